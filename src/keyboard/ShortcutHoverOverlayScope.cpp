#include "keyboard/ShortcutHoverOverlayScope.h"

#include "design/AppAnimation.h"
#include "design/AppShadow.h"
#include "design/MotionProbe.h"
#include "keyboard/ShortcutHoverPill.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace kestrevale {

namespace {

constexpr const char *hoverPropertyName = "kestrevaleShortcutHover";

const ShadowSpec &pillShadow() {
    static const ShadowSpec spec{QColor(0, 0, 0, 61), 10.0, 4.0};
    return spec;
}

// Draws the pill faded and scaled about its centre as its presentation says, with its shadow;
// the slide is the pill's own position.
class PillPresentationEffect final : public QGraphicsEffect {
public:
    explicit PillPresentationEffect(QObject *parent) : QGraphicsEffect(parent) {}

    void setPresentation(double presentation, qreal scale) {
        presentation_ = presentation;
        scale_ = scale;
        update();
    }

    QRectF boundingRectFor(const QRectF &rect) const override {
        return rect.marginsAdded(pillShadow().extent());
    }

protected:
    void draw(QPainter *painter) override {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, NoPad);
        if (pixmap.isNull())
            return;
        const QRectF bounds = sourceBoundingRect(Qt::LogicalCoordinates);
        const qreal scale = scale_;
        painter->save();
        painter->setOpacity(presentation_);
        painter->translate(bounds.center());
        painter->scale(scale, scale);
        painter->translate(-bounds.center());
        paintShadow(*painter, bounds, bounds.height() / 2.0, pillShadow());
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double presentation_ = 0.0;
    qreal scale_ = 1.0;
};

} // namespace

ShortcutHoverOverlayScope::ShortcutHoverOverlayScope(QWidget *content, QWidget *parent,
                                                     ShortcutHoverTiming timing)
    : QWidget(parent), content_(content), layer_(new QWidget(this)), timing_(timing),
      animation_(new QVariantAnimation(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    layer_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layer_->setAttribute(Qt::WA_NoSystemBackground);
    layer_->raise();

    showTimer_.setSingleShot(true);
    hideTimer_.setSingleShot(true);
    connect(&showTimer_, &QTimer::timeout, this, [this] {
        pendingShowID_.reset();
        if (const std::optional<ShortcutHoverDescriptor> descriptor =
                std::exchange(pendingShow_, {}))
            present(*descriptor);
    });
    connect(&hideTimer_, &QTimer::timeout, this, [this] {
        if (displayed_ && !presented_)
            dismissNow();
    });
    animation_->setEasingCurve(AppAnimation::quick().curve);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        presentation_ = value.toDouble();
        // A movement is set up and started from inside the pointer's leaving a control, which
        // a control also sends while it is being destroyed; walking the widget tree for its
        // place then would meet the half-deleted children, so what that set-up shows is placed
        // (and its control looked for) on the next turn of the event loop. The steps of a
        // running movement come from the animation's clock and are placed at once: the
        // presentation the scope reports is the one on screen, even when a busy machine lets
        // the whole movement pass in one step.
        if (animation_->state() != QAbstractAnimation::Running || animation_->currentTime() == 0) {
            refresh_.start();
            return;
        }
        refresh_.stop();
        checkAnchor();
        placePill();
    });
    refresh_.setSingleShot(true);
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, [this] {
        checkAnchor();
        placePill();
    });
    qApp->installEventFilter(this);
}

ShortcutHoverOverlayScope::~ShortcutHoverOverlayScope() {
    qApp->removeEventFilter(this);
    cancelPendingWork();
}

ShortcutHoverPill *ShortcutHoverOverlayScope::pill() const {
    return pill_ && pill_->isVisible() ? pill_.data() : nullptr;
}

void ShortcutHoverOverlayScope::hoverChanged(const ShortcutHoverDescriptor &descriptor,
                                             bool hovering) {
    if (hovering)
        scheduleShow(descriptor);
    else
        scheduleHide(descriptor);
}

bool ShortcutHoverOverlayScope::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave: {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !content_->isAncestorOf(widget))
            break;
        if (const std::optional<ShortcutHoverDescriptor> descriptor = shortcutHover(widget))
            hoverChanged(*descriptor, event->type() == QEvent::Enter);
        break;
    }
    case QEvent::ToolTip: {
        // A control with a pill says its name and keys there; a tooltip on top would cover it.
        // Its tooltip text stays, for whoever reads it otherwise.
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !content_->isAncestorOf(widget))
            break;
        for (QWidget *control = widget; control && control != content_;
             control = control->parentWidget()) {
            if (shortcutHover(control))
                return true;
        }
        break;
    }
    case QEvent::DynamicPropertyChange:
        if (displayed_ &&
            static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName() == hoverPropertyName)
            checkAnchor();
        break;
    case QEvent::Hide:
        if (displayed_ && watched->isWidgetType() &&
            content_->isAncestorOf(static_cast<QWidget *>(watched)))
            checkAnchor(watched);
        break;
    case QEvent::Resize:
        if (pill_ && watched == pill_.data()) {
            pillSize_ = QSizeF(pill_->size());
            refresh_.start();
            break;
        }
        [[fallthrough]];
    case QEvent::Move:
        if (displayed_ && watched != pill_.data() && watched->isWidgetType() &&
            content_->isAncestorOf(static_cast<QWidget *>(watched)))
            refresh_.start();
        break;
    default:
        break;
    }
    return false;
}

void ShortcutHoverOverlayScope::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    layer_->setGeometry(rect());
    layer_->raise();
    placePill();
}

void ShortcutHoverOverlayScope::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    cancelPendingWork();
}

void ShortcutHoverOverlayScope::scheduleShow(const ShortcutHoverDescriptor &descriptor) {
    hideTimer_.stop();
    if (displayed_ && displayed_->id == descriptor.id) {
        animatePresented(true);
        return;
    }
    showTimer_.stop();
    pendingShowID_ = descriptor.id;
    pendingShow_ = descriptor;
    showTimer_.start(timing_.showDelay);
}

void ShortcutHoverOverlayScope::scheduleHide(const ShortcutHoverDescriptor &descriptor) {
    if (pendingShowID_ == descriptor.id) {
        showTimer_.stop();
        pendingShowID_.reset();
        pendingShow_.reset();
    }
    if (!displayed_ || displayed_->id != descriptor.id)
        return;
    hideTimer_.stop();
    animatePresented(false);
    hideTimer_.start(timing_.clearDelay);
}

void ShortcutHoverOverlayScope::present(const ShortcutHoverDescriptor &descriptor) {
    if (!displayed_ || displayed_->id != descriptor.id)
        pillSize_ = QSizeF();
    if (displayed_ != descriptor || !pill_) {
        delete pill_.data();
        auto *pill = new ShortcutHoverPill(descriptor, layer_);
        auto *effect = new PillPresentationEffect(pill);
        pill->setGraphicsEffect(effect);
        pill_ = pill;
    }
    displayed_ = descriptor;
    presentation_ = 0.0;
    reducesMotion_ = applicationReducesMotion();
    placePill();
    pill_->show();
    // Measured once laid out: from then on the real size places it.
    pill_->resize(pill_->sizeHint().width(), ShortcutHoverPill::fixedHeight);
    animatePresented(true);
    emit displayedChanged();
}

void ShortcutHoverOverlayScope::dismissNow() {
    hideTimer_.stop();
    animation_->stop();
    displayed_.reset();
    presented_ = false;
    presentation_ = 0.0;
    pillSize_ = QSizeF();
    delete pill_.data();
    emit displayedChanged();
}

void ShortcutHoverOverlayScope::cancelPendingWork() {
    showTimer_.stop();
    hideTimer_.stop();
    refresh_.stop();
    pendingShowID_.reset();
    pendingShow_.reset();
}

qreal ShortcutHoverOverlayScope::pillScale() const {
    if (reducesMotion_)
        return 1.0;
    return ShortcutHoverLayout::hiddenScale +
           (1.0 - ShortcutHoverLayout::hiddenScale) * presentation_;
}

qreal ShortcutHoverOverlayScope::pillSlide() const {
    return reducesMotion_ ? 0.0 : ShortcutHoverLayout::hiddenOffset * (1.0 - presentation_);
}

void ShortcutHoverOverlayScope::animatePresented(bool presented) {
    presented_ = presented;
    // Read as each movement starts, so a change of the desktop's setting shows at the next hint.
    reducesMotion_ = applicationReducesMotion();
    animation_->stop();
    animation_->setStartValue(presentation_);
    animation_->setEndValue(presented ? 1.0 : 0.0);
    animation_->setDuration(
        int((presented ? timing_.appearDuration : timing_.disappearDuration).count()));
    animation_->start();
}

QWidget *ShortcutHoverOverlayScope::anchorFor(const QString &id, const QObject *leaving) const {
    QWidget *found = nullptr;
    // Depth first, in child order: the later of two controls with one id wins.
    const QList<QWidget *> widgets = content_->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        if (widget == leaving || widget->isHidden() || !widget->isVisibleTo(content_))
            continue;
        if (leaving && leaving->isWidgetType() &&
            static_cast<const QWidget *>(leaving)->isAncestorOf(widget))
            continue;
        const std::optional<ShortcutHoverDescriptor> mark = shortcutHover(widget);
        if (mark && mark->id == id)
            found = widget;
    }
    return found;
}

void ShortcutHoverOverlayScope::checkAnchor(const QObject *leaving) {
    if (displayed_ && !anchorFor(displayed_->id, leaving))
        dismissNow();
}

void ShortcutHoverOverlayScope::placePill() {
    if (!pill_)
        return;
    QWidget *const anchor = displayed_ ? anchorFor(displayed_->id) : nullptr;
    if (!anchor) {
        pill_->hide();
        return;
    }
    const QRectF anchorRect(anchor->mapTo(this, QPoint(0, 0)), QSizeF(anchor->size()));
    const QPointF origin =
        placeShortcutHoverPill(*displayed_, anchorRect, QSizeF(size()), pillSize_);
    // Move only: the pill keeps the size it measured itself at. With motion reduced it only
    // fades, in place and at full size.
    pill_->move(qRound(origin.x()), qRound(origin.y() + pillSlide()));
    if (auto *effect = static_cast<PillPresentationEffect *>(pill_->graphicsEffect()))
        effect->setPresentation(presentation_, pillScale());
    pill_->show();
}

} // namespace kestrevale
