#include "keyboard/OverlayPresenter.h"

#include "design/AppFocusRing.h"
#include "design/AppOverlayContainer.h"
#include "design/KeyboardOwner.h"
#include "design/WindowFocusCoordinator.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace kestrevale {

OverlayPresenter::OverlayPresenter(QObject &model, QWidget *parent)
    : QWidget(parent), model_(model) {
    KeyboardOwner::markTransient(*this);
    QWidget::setVisible(false);
    if (parent)
        parent->installEventFilter(this);
    followParent();
}

QWidget *OverlayPresenter::cardHeader(QWidget *title, QWidget *hero, QWidget *caption) {
    auto *header = new QWidget;
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(14);
    layout->addWidget(title);
    layout->addWidget(hero);
    layout->addWidget(caption);
    return header;
}

AppOverlayContainer *OverlayPresenter::placeCard(const QList<QWidget *> &sections, int width,
                                                 std::function<void()> dismiss) {
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    for (QWidget *section : sections)
        stack->addWidget(section);
    dismiss_ = dismiss;
    auto *container = new AppOverlayContainer(std::move(dismiss), width, content, this);
    auto *fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(container);
    return container;
}

OverlayPresenter::~OverlayPresenter() {
    // The children go first, and their inputs tell the model on their way out.
    disconnect(&model_, nullptr, this, nullptr);
}

void OverlayPresenter::setOpen(bool open) {
    if (open == open_)
        return;
    open_ = open;
    if (open) {
        // Without a parent yet, the root view that takes it shows it.
        if (parentWidget()) {
            QMetaObject::invokeMethod(
                this, [this] { showNow(); }, Qt::QueuedConnection);
        }
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { hideNow(); }, Qt::QueuedConnection);
}

void OverlayPresenter::prepare() {
    ensurePolished();
    for (QWidget *child : findChildren<QWidget *>())
        child->ensurePolished();
    if (layout())
        layout()->activate();
    // Hidden, the content's new size reaches the card only through the layout requests it posts,
    // one level per round, and never the container: they are delivered now and the card placed.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (AppOverlayContainer *container : findChildren<AppOverlayContainer *>())
        container->placeCard();
}

void OverlayPresenter::showNow() {
    // Already up (its taker showed it first, or it was reopened before it hid): nothing to do.
    if (!open_ || !parentWidget() || isVisible())
        return;
    followParent();
    raise();
    show();
}

void OverlayPresenter::setFocusCoordinator(WindowFocusCoordinator *coordinator) {
    coordinator_ = coordinator;
}

void OverlayPresenter::hideNow() {
    if (open_) {
        hideDeferred_ = false;
        return;
    }
    // The model asked, as it closed the overlay, for an input that its views build on a call
    // posted meanwhile (the composer a command run from the palette opens): the overlay waits
    // for that call, so that the keyboard goes from it straight to that input. Hidden first, it
    // would hand the keyboard to what lies beneath, whose taking it ends the model's request.
    const std::optional<DesktopFocusTarget> wanted =
        coordinator_ ? coordinator_->pendingTarget() : std::nullopt;
    if (!hideDeferred_ && wanted && !coordinator_->registeredInput(*wanted)) {
        hideDeferred_ = true;
        QMetaObject::invokeMethod(
            this, [this] { hideNow(); }, Qt::QueuedConnection);
        return;
    }
    hideDeferred_ = false;
    hide();
}

bool OverlayPresenter::windowImageIsCurrent() const {
    // Shown over a window that is on screen, at the size it was last painted: its image holds
    // what lies beneath. A window resized or not yet shown is painted whole.
    const QWidget *const window = this->window();
    const QWindow *const handle = window->windowHandle();
    QBackingStore *const store = window->backingStore();
    return parentWidget() && window != this && handle && handle->isExposed() && store &&
           store->paintDevice() && store->paintDevice()->devType() == QInternal::Image &&
           store->size() == handle->size() && geometry() == parentWidget()->rect();
}

void OverlayPresenter::showEvent(QShowEvent *event) {
    if (!event->spontaneous() && windowImageIsCurrent()) {
        overWindowImage_ = true;
        focusBefore_ = QApplication::focusWidget();
        // Opaque, the views beneath are left out of the frames and their last pixels stay in
        // the window's image.
        setAttribute(Qt::WA_OpaquePaintEvent, true);
    }
    QWidget::showEvent(event);
    if (open_ && !event->spontaneous())
        appeared();
}

void OverlayPresenter::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    if (overWindowImage_) {
        // Only this frame lies over the window's last image. Any later one, even of a view
        // beneath repainting before the queued call below, composes what lies beneath: laid
        // over the frame just made, the dimming would blend over itself.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        // Once this frame is out.
        QMetaObject::invokeMethod(
            this, [this] { composeBeneathAsUsual(); }, Qt::QueuedConnection);
    }
}

void OverlayPresenter::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // The window's last frame was of another size: everything is painted anew.
    if (overWindowImage_) {
        overWindowImage_ = false;
        focusBefore_ = nullptr;
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
}

void OverlayPresenter::composeBeneathAsUsual() {
    if (!overWindowImage_)
        return;
    overWindowImage_ = false;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // What lost the keyboard to the overlay drew itself as focused in the last frame; that part
    // is composed anew in the next one.
    QWidget *const before = focusBefore_.data();
    focusBefore_ = nullptr;
    if (isVisible() && before && !before->hasFocus() && before->window() == window() &&
        !isAncestorOf(before)) {
        const QRect area = AppFocusRing::focusLookArea(*before);
        update(QRect(mapFrom(window(), before->mapTo(window(), area.topLeft())), area.size()));
    }
}

void OverlayPresenter::hideEvent(QHideEvent *event) {
    composeBeneathAsUsual();
    // Qt hands the focus of a hidden widget to the next one in the chain right after this event;
    // letting go here leaves the focus to whatever the model asks for instead.
    if (!event->spontaneous()) {
        if (QWidget *const focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            focused->clearFocus();
    }
    QWidget::hideEvent(event);
}

void OverlayPresenter::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && dismiss_) {
        event->accept();
        dismiss_();
        return;
    }
    // The overlay covers the window: a key its controls leave untaken stops here rather than
    // going on to the window, where the reader would scroll beneath it by Page Down or Home.
    event->accept();
}

bool OverlayPresenter::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        followParent();
    return QWidget::eventFilter(watched, event);
}

bool OverlayPresenter::event(QEvent *event) {
    if (event->type() == QEvent::ParentAboutToChange && parentWidget())
        parentWidget()->removeEventFilter(this);
    if (event->type() == QEvent::ParentChange && parentWidget()) {
        parentWidget()->installEventFilter(this);
        followParent();
    }
    return QWidget::event(event);
}

bool OverlayPresenter::focusNextPrevChild(bool next) {
    return KeyboardOwner::tabWithin(*this, next);
}

void OverlayPresenter::followParent() {
    if (QWidget *const parent = parentWidget())
        setGeometry(parent->rect());
}

} // namespace kestrevale
