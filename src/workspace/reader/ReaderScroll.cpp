#include "workspace/reader/ReaderScroll.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppAnimation.h"
#include "design/AppClearEnclosingScrollView.h"
#include "design/AppScrollBarStyle.h"

#include <QApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <memory>
#include <utility>

namespace kestrevale {

namespace {

// Runs `edited` whenever the text of `input`, one of Qt's text inputs, changes, in the user's hands
// or not; nothing for another widget.
QMetaObject::Connection onTextEdited(QWidget &input, const QObject *context,
                                     const std::function<void()> &edited) {
    if (auto *plain = qobject_cast<QPlainTextEdit *>(&input))
        return QObject::connect(plain, &QPlainTextEdit::textChanged, context, edited);
    if (auto *rich = qobject_cast<QTextEdit *>(&input))
        return QObject::connect(rich, &QTextEdit::textChanged, context, edited);
    if (auto *line = qobject_cast<QLineEdit *>(&input))
        return QObject::connect(line, &QLineEdit::textChanged, context, [edited] { edited(); });
    return {};
}

} // namespace

ReaderScroll::ReaderScroll(DesktopAppModel &model, QWidget *reader,
                           std::function<QWidget *(DesktopAppModel &)> makeComposer,
                           QWidget *parent)
    : QScrollArea(parent), model_(model), makeComposer_(std::move(makeComposer)),
      column_(new QWidget), stack_(new QVBoxLayout(column_)), reader_(reader),
      scrollAnimation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("inbox.reader.scroll"));
    setFrameShape(QFrame::NoFrame);
    // Clicks on blank space move the attention, never the keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AppScrollBarStyle::apply(this);
    setWidgetResizable(true);

    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(32, 62, 32, 24);
    row->setSpacing(0);
    column_->setMaximumWidth(maxContentWidth);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(spacing);
    stack_->addWidget(reader_);
    stack_->addStretch(1);
    // The column takes the width it is given up to its maximum, then keeps to the leading edge.
    row->addWidget(column_, 1);
    row->addStretch(0);
    new AppClearEnclosingScrollView(content);
    setWidget(content);

    AppAnimation::standard().configure(*scrollAnimation_);
    connect(scrollAnimation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { verticalScrollBar()->setValue(value.toInt()); });
    // The reply's body settles its height only once its text is laid out at its width, which can
    // be after the scroll towards it began: the scroll follows it while it runs.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (scrollAnimation_->state() == QAbstractAnimation::Running)
            scrollAnimation_->setEndValue(composerScrollTarget());
    });
    // A control of the reader reached by Tab comes into view (the list builds only the rows
    // near the screen, so Tab walks those).
    focusFollow_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now && (now->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
                reader_->isAncestorOf(now))
                ensureWidgetVisible(now, 0, 48);
            // The keyboard taken to another control of the window comes back to the caret as a
            // move of the user's; the keyboard that left with the window (another one activated)
            // comes back to it as it was.
            if (now && now != followedInput_ && now->window() == window())
                followedInput_ = nullptr;
            // The input with the caret grows with its text after the caret has moved there.
            if (caretInput_)
                caretInput_->removeEventFilter(this);
            disconnect(caretEdits_);
            caretInput_ = now && composer_ && composer_->isAncestorOf(now) ? now : nullptr;
            if (caretInput_) {
                caretInput_->installEventFilter(this);
                caretEdits_ =
                    onTextEdited(*caretInput_, this, [this] { followCaret(CaretChange::edited); });
                followCaret(CaretChange::notice);
            }
        });
    // The text inputs renew their answer to the input method's caret query whenever their caret
    // moves or their text changes under it.
    caretFollow_ = connect(QGuiApplication::inputMethod(), &QInputMethod::cursorRectangleChanged,
                           this, [this] {
                               if (composer_)
                                   followCaret(CaretChange::notice);
                           });
    // The user's own scrolling (wheel, bar, reading keys) decides where the caret stands on
    // screen from then on, or that it stands nowhere on it.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        caretScrolledTo_ = false;
        caretNoticed_ = false;
        caretEdited_ = false;
        caretOwed_ = false;
        const std::optional<Caret> caret = composerCaret();
        holdCaret(caret ? std::optional(caret->inContent) : std::nullopt,
                  verticalScrollBar()->sliderPosition());
    });
    connect(scrollAnimation_, &QVariantAnimation::finished, this,
            [this] { followCaret(CaretChange::scrolledTo); });
    syncComposer();
}

ReaderScroll::~ReaderScroll() {
    // Taking the widgets down moves the focus among them: nothing is scrolled to meanwhile.
    disconnect(focusFollow_);
    disconnect(caretFollow_);
    disconnect(caretEdits_);
}

void ReaderScroll::syncComposer() {
    const bool wanted = model_.composerDraft().has_value() && makeComposer_;
    if (wanted == (composer_ != nullptr))
        return;
    if (!wanted) {
        // Hidden first: the keyboard it holds goes where the window's keyboard owner sends it
        // rather than dying with it.
        composer_->hide();
        delete composer_;
        composer_ = nullptr;
        caretOnScreen_.reset();
        caretOwed_ = false;
        return;
    }
    composer_ = makeComposer_(model_);
    composer_->setParent(column_);
    // Mail laid in above it moves it; its body growing resizes it.
    composer_->installEventFilter(this);
    stack_->insertWidget(1, composer_);
    // Shown in this turn, not in a later one the layout would queue: the model asked for its body
    // as it opened, and an overlay closing meanwhile hands the keyboard straight to it.
    composer_->show();
    composerAppeared();
}

int ReaderScroll::composerScrollTarget() const {
    if (!composer_)
        return verticalScrollBar()->value();
    const int bottom = composer_->mapTo(widget(), QPoint(0, composer_->height())).y();
    return std::clamp(bottom - viewport()->height(), verticalScrollBar()->minimum(),
                      verticalScrollBar()->maximum());
}

namespace {

bool isComposerInput(std::optional<DesktopFocusTarget> target) {
    return target == DesktopFocusTarget::composerBody ||
           target == DesktopFocusTarget::composerSubject ||
           target == DesktopFocusTarget::composerRecipients;
}

} // namespace

void ReaderScroll::composerAppeared() {
    const QPointer<ReaderScroll> self(this);
    const QPointer<DesktopAppModel> model(&model_);
    const QString draftID = model_.composerDraft() ? model_.composerDraft()->id : QString();
    // Once the keyboard has reached one of the composer's inputs (the draft's own opening puts
    // it there), the late request below has nothing to do: a Tab or Shift+Tab made since stays
    // where the user took it.
    const auto reached = std::make_shared<bool>(isComposerInput(model_.activeFocusTarget()));
    connect(&model_, &DesktopAppModel::activeFocusTargetChanged, composer_, [reached, model] {
        if (model && isComposerInput(model->activeFocusTarget()))
            *reached = true;
    });
    QTimer::singleShot(0, &model_, [self, model, draftID, reached] {
        if (self && self->composer_) {
            // The composer's place is known once the pending layout passes have run.
            self->stack_->activate();
            self->widget()->layout()->activate();
            QEvent request(QEvent::LayoutRequest);
            QApplication::sendEvent(self, &request);
            self->stack_->activate();
            self->scrollAnimation_->stop();
            self->scrollAnimation_->setStartValue(self->verticalScrollBar()->value());
            self->scrollAnimation_->setEndValue(self->composerScrollTarget());
            self->scrollAnimation_->start();
        }
        // The focus follows even when the reader has gone in the meantime; it answers only to
        // the draft it was started for.
        QTimer::singleShot(composerFocusDelay, model.data(), [model, draftID, reached] {
            if (!model || !model->composerDraft() || model->composerDraft()->id != draftID)
                return;
            if (model->commandPaletteOpen() || model->actionPromptKind() || *reached)
                return;
            model->requestFocus(DesktopFocusTarget::composerBody);
        });
    });
}

std::optional<ReaderScroll::Caret> ReaderScroll::composerCaret() const {
    QWidget *const input = QApplication::focusWidget();
    if (!composer_ || !input || !composer_->isAncestorOf(input) ||
        !input->testAttribute(Qt::WA_InputMethodEnabled))
        return std::nullopt;
    const QRect caret = input->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    return Caret{input, caret, caret.translated(input->mapTo(widget(), QPoint()))};
}

void ReaderScroll::setTopCover(QWidget *cover) {
    topCover_ = cover;
}

int ReaderScroll::coveredTop() const {
    if (!topCover_ || !topCover_->isVisible() || topCover_->window() != window())
        return 0;
    // The cover is no ancestor of the view: both go through the window.
    const QWidget *const top = window();
    const QRect cover(topCover_->mapTo(top, QPoint()), topCover_->size());
    const QRect view(viewport()->mapTo(top, QPoint()), viewport()->size());
    const QRect covered = cover.intersected(view);
    if (covered.isEmpty() || covered.top() > view.top())
        return 0;
    return covered.height();
}

void ReaderScroll::followCaret(CaretChange change) {
    caretScrolledTo_ = caretScrolledTo_ || change == CaretChange::scrolledTo;
    caretNoticed_ = caretNoticed_ || change == CaretChange::notice;
    caretEdited_ = caretEdited_ || change == CaretChange::edited;
    if (caretFollowQueued_)
        return;
    caretFollowQueued_ = true;
    // Queued behind the layout passes the change asked for (they run before the window paints):
    // the caret's place is known once the body has grown to its text and the composer stands
    // where the messages above it end.
    QMetaObject::invokeMethod(this, &ReaderScroll::bringCaretInStep, Qt::QueuedConnection);
}

void ReaderScroll::bringCaretInStep() {
    caretFollowQueued_ = false;
    const bool scrolledTo = std::exchange(caretScrolledTo_, false);
    const bool noticed = std::exchange(caretNoticed_, false);
    const bool edited = std::exchange(caretEdited_, false);
    const std::optional<Caret> caret = composerCaret();
    if (!caret) {
        caretOnScreen_.reset();
        return;
    }
    // The scroll towards a composer that has just come ends by following the caret.
    if (scrollAnimation_->state() == QAbstractAnimation::Running)
        return;
    // The input method renews its notice of the caret whenever the keyboard comes back to the
    // window: a caret found where it was last followed has not been moved. An edit shows the
    // caret wherever it stands: Delete changes the text on the caret's line and leaves the caret.
    const bool moved =
        caretOwed_ || scrolledTo || edited ||
        (noticed && (caret->input != followedInput_ || caret->inInput != followedCaret_));
    followedInput_ = caret->input;
    followedCaret_ = caret->inInput;
    QScrollBar *const bar = verticalScrollBar();
    const QRect &at = caret->inContent;
    int target = bar->value();
    if (!moved && caretOnScreen_)
        target = std::clamp(at.top() - *caretOnScreen_, bar->minimum(), bar->maximum());
    // A caret the user moved is brought in view with half a line of room on either side; the
    // layout's changes leave it where it stood unless the reader can no longer scroll that far.
    if (moved || caretOnScreen_)
        target = scrollShowing(target, at, at.height() / 2);
    // One scroll at most.
    if (target != bar->value())
        bar->setValue(target);
    holdCaret(at, bar->value());
    // A caret moved further than the reader reaches yet (a long text pasted) is brought in view
    // as the layout makes room for it, unless the user scrolls meanwhile.
    caretOwed_ = moved && !caretOnScreen_;
}

int ReaderScroll::scrollShowing(int from, const QRect &caret, int margin) const {
    const int covered = coveredTop();
    const int top = caret.top() - margin;
    const int bottom = caret.bottom() + 1 + margin;
    int to = from;
    if (top < from + covered)
        to = top - covered;
    else if (bottom > from + viewport()->height())
        to = bottom - viewport()->height();
    return std::clamp(to, verticalScrollBar()->minimum(), verticalScrollBar()->maximum());
}

void ReaderScroll::holdCaret(const std::optional<QRect> &caret, int scrollValue) {
    const int top = caret ? caret->top() - scrollValue : 0;
    if (caret && top >= coveredTop() && top + caret->height() <= viewport()->height())
        caretOnScreen_ = top;
    else
        caretOnScreen_.reset();
}

bool ReaderScroll::readByKey(const QKeyEvent &event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    std::optional<QAbstractSlider::SliderAction> action;
    switch (event.key()) {
    case Qt::Key_PageDown:
        if (modifiers == Qt::NoModifier)
            action = QAbstractSlider::SliderPageStepAdd;
        break;
    case Qt::Key_PageUp:
        if (modifiers == Qt::NoModifier)
            action = QAbstractSlider::SliderPageStepSub;
        break;
    case Qt::Key_Space:
        if (modifiers == Qt::NoModifier)
            action = QAbstractSlider::SliderPageStepAdd;
        else if (modifiers == Qt::ShiftModifier)
            action = QAbstractSlider::SliderPageStepSub;
        break;
    case Qt::Key_Home:
        if (modifiers == Qt::NoModifier)
            action = QAbstractSlider::SliderToMinimum;
        break;
    case Qt::Key_End:
        if (modifiers == Qt::NoModifier)
            action = QAbstractSlider::SliderToMaximum;
        break;
    default:
        break;
    }
    if (!action)
        return false;
    // A key takes over from the scroll towards a new composer.
    scrollAnimation_->stop();
    verticalScrollBar()->triggerAction(*action);
    return true;
}

void ReaderScroll::keyPressEvent(QKeyEvent *event) {
    // Presses that a widget of the reader or the composer left untaken.
    if (readByKey(*event)) {
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void ReaderScroll::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    followCaret(CaretChange::layout);
}

void ReaderScroll::showEvent(QShowEvent *event) {
    QScrollArea::showEvent(event);
    if (keyWindow_ == window())
        return;
    if (keyWindow_)
        keyWindow_->removeEventFilter(this);
    keyWindow_ = window();
    if (keyWindow_ != this)
        keyWindow_->installEventFilter(this);
}

bool ReaderScroll::eventFilter(QObject *watched, QEvent *event) {
    if (((watched == composer_ && composer_) || (watched == caretInput_ && caretInput_)) &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        followCaret(CaretChange::layout);
    // A press reaches the window itself when nothing has the focus, or when the focused widget
    // and those around it left it untaken.
    if (watched == keyWindow_ && event->type() == QEvent::KeyPress && isVisible() &&
        readByKey(*static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void ReaderScroll::mousePressEvent(QMouseEvent *event) {
    // Only clicks that no control of the reader or the composer took arrive here.
    if (event->button() == Qt::LeftButton)
        model_.setFocusedZone(FocusedZone::reader);
    event->accept();
}

} // namespace kestrevale
