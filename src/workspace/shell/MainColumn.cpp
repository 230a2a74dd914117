#include "workspace/shell/MainColumn.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppChromeDivider.h"
#include "design/AppClearEnclosingScrollView.h"
#include "design/AppScrollBarStyle.h"
#include "workspace/reader/MessageTextColumn.h"
#include "workspace/reader/ReaderScroll.h"
#include "workspace/shell/DeferredSync.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

// A pane that takes at least `minimum` and prefers `ideal`, growing with the room it is given.
class SizedSlot final : public QWidget {
public:
    SizedSlot(QWidget *content, int minimum, int ideal, QWidget *parent)
        : QWidget(parent), ideal_(ideal) {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        setMinimumWidth(minimum);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return {ideal_, QWidget::sizeHint().height()}; }

private:
    int ideal_;
};

} // namespace

MainColumn::MainColumn(DesktopAppModel &model, WorkspaceViewFactories views,
                       ContextSummary contextSummary, QWidget *parent)
    : QWidget(parent), model_(model), views_(std::move(views)),
      contextSummary_(std::move(contextSummary)),
      sync_(new DeferredSync([this] { sync(); }, this)) {
    setObjectName(QStringLiteral("inbox.mainColumn"));
    stack_ = new QVBoxLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->setSpacing(0);
    // The list and the reader both sit beside the context rail. It is made once and kept through
    // every layout: it holds nothing of the user's, and building it again in the turn that opens
    // a thread would cost that turn a good part of a frame. Hidden beside a new message.
    row_ = new QWidget(this);
    row_->setObjectName(QStringLiteral("inbox.layout.row"));
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    rowLayout_->setSpacing(0);
    railDivider_ = new AppChromeDivider(Qt::Vertical, row_);
    rowLayout_->addWidget(railDivider_);
    rail_ = views_.contextRail ? views_.contextRail(model_) : nullptr;
    if (rail_) {
        rail_->setParent(row_);
        rail_->setFixedWidth(contextRailWidth);
        rowLayout_->addWidget(rail_);
    }
    stack_->addWidget(row_, 1);
    // The status line stays at the foot while the layouts above it come and go.
    statusLine_ = views_.statusLine ? views_.statusLine(model_) : nullptr;
    if (statusLine_)
        stack_->addWidget(statusLine_);
    sync_->follow(&model, &DesktopAppModel::openThreadIDChanged,
                  &DesktopAppModel::composerDraftChanged, &DesktopAppModel::selectedThreadIDChanged,
                  &DesktopAppModel::visibleThreadsChanged, &DesktopAppModel::accountsChanged,
                  &DesktopAppModel::messagesByThreadChanged);
    buildLayout(inboxLayoutMode(model.openThreadID(), model.composerDraft()));
    sync();
}

QWidget *MainColumn::composer() const {
    if (composer_)
        return composer_;
    return readerScroll_ ? readerScroll_->composer() : nullptr;
}

void MainColumn::syncNow() {
    sync_->syncNow();
}

void MainColumn::setTopCover(QWidget *cover) {
    topCover_ = cover;
    if (readerScroll_)
        readerScroll_->setTopCover(cover);
}

void MainColumn::sync() {
    const InboxLayoutMode mode = inboxLayoutMode(model_.openThreadID(), model_.composerDraft());
    if (mode != shownMode_ || !layout_)
        buildLayout(mode);
    if (shownMode_ == InboxLayoutMode::reader)
        syncReaderColumn();
    syncContextRail();
}

void MainColumn::buildLayout(InboxLayoutMode mode) {
    // The old layout goes once the new one shows: the keyboard it holds then passes straight to
    // where it belongs in the new one (the list asked for, the reader), with no stop on the way
    // and nothing focused as it is destroyed. An input registered anew replaces the old one's
    // registration, which the old input's going then leaves alone.
    QPointer<QWidget> old = layout_;
    // Out of the row before the new one shows: showing lays the row out, and a row still holding
    // the old layout would squeeze it beside the new one, laying out every line of a long body
    // again only for it to go.
    if (old)
        rowLayout_->removeWidget(old);
    layout_ = nullptr;
    threadList_ = nullptr;
    readerColumn_ = nullptr;
    readerScroll_ = nullptr;
    readerEmptyState_ = nullptr;
    composer_ = nullptr;
    shownMode_ = mode;
    switch (mode) {
    case InboxLayoutMode::list:
        layout_ = buildListLayout();
        break;
    case InboxLayoutMode::reader:
        layout_ = buildReaderLayout();
        break;
    case InboxLayoutMode::composer:
        layout_ = buildComposerLayout();
        break;
    }
    rowLayout_->insertWidget(0, layout_, 1);
    const bool withRail = mode != InboxLayoutMode::composer;
    railDivider_->setVisible(withRail);
    if (rail_) {
        rail_->setVisible(withRail);
        // Each layout shows the rail from its top, as a rail made for it would.
        rail_->scrollToTop();
    }
    // Shown in this turn, not in a later one the layout would queue: the repaint the old layout's
    // removal asked for would otherwise come first and show the column empty for a frame.
    layout_->show();
    // Before the keyboard moves: an input of the new layout that takes it (a reply's body) then
    // sets the zone of its own.
    if (mode == InboxLayoutMode::reader)
        model_.setFocusedZone(FocusedZone::reader);
    if (old) {
        // What its message bodies hold is freed over the turns that follow, not in this one. Taken
        // out before the layout hides, so that the thousands of widgets of a long body are hidden
        // once, as they are retired, not again with the layout; a body holding the keyboard hands
        // it on as it is hidden there.
        MessageTextColumn::retireEachIn(old);
        old->hide();
        delete old;
        // Laid out again now without it, so nothing paints the row with both in it.
        rowLayout_->activate();
    }
}

QWidget *MainColumn::buildListLayout() {
    threadList_ = views_.threadList ? views_.threadList(model_) : new QWidget;
    auto *pane = new SizedSlot(threadList_, threadListMinimumWidth, threadListIdealWidth, row_);
    pane->setObjectName(QStringLiteral("inbox.layout.list"));
    return pane;
}

QWidget *MainColumn::buildReaderLayout() {
    readerColumn_ = new QWidget(row_);
    readerColumn_->setObjectName(QStringLiteral("inbox.layout.reader"));
    auto *column = new QVBoxLayout(readerColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    syncReaderColumn();
    return readerColumn_;
}

void MainColumn::syncReaderColumn() {
    const bool found = model_.openThread().has_value();
    if (found && !readerScroll_) {
        delete readerEmptyState_;
        readerEmptyState_ = nullptr;
        QWidget *reader = views_.reader ? views_.reader(model_) : new QWidget;
        readerScroll_ = new ReaderScroll(model_, reader, views_.composer);
        readerScroll_->setTopCover(topCover_);
        readerColumn_->layout()->addWidget(readerScroll_);
        focusReaderWhenShown(reader);
    } else if (!found && !readerEmptyState_) {
        MessageTextColumn::retireEachIn(readerScroll_);
        delete readerScroll_;
        readerScroll_ = nullptr;
        readerEmptyState_ = new QWidget;
        readerEmptyState_->setObjectName(QStringLiteral("inbox.reader.empty"));
        auto *centre = new QVBoxLayout(readerEmptyState_);
        centre->setContentsMargins(24, 24, 24, 24);
        centre->setSpacing(16);
        if (views_.readerEmptyState)
            centre->addWidget(views_.readerEmptyState(model_), 0, Qt::AlignCenter);
        readerColumn_->layout()->addWidget(readerEmptyState_);
    }
    if (readerScroll_) {
        const bool replying = readerScroll_->composer() != nullptr;
        readerScroll_->syncComposer();
        // The reply closed (kept, discarded or sent): the keyboard it held goes back to the
        // reader, where it was before the reply opened.
        if (replying && !readerScroll_->composer())
            focusReaderWhenShown(readerScroll_->reader());
    }
}

void MainColumn::focusReaderWhenShown(QWidget *reader) {
    // What held the keyboard went away (the list with the list layout, a reply with its
    // composer): the keyboard, and a screen reader with it, goes to the reader, once it is shown
    // (on the next turn of the event loop).
    // Focus that is still somewhere on screen stays where it is.
    QTimer::singleShot(0, reader, [reader] {
        const QWidget *focus = QApplication::focusWidget();
        if (focus && focus->isVisible())
            return;
        reader->setFocus(Qt::OtherFocusReason);
    });
}

QWidget *MainColumn::buildComposerLayout() {
    auto *scroll = new QScrollArea(row_);
    scroll->setObjectName(QStringLiteral("inbox.layout.composer"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Clicks on blank space move the attention, never the keyboard focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AppScrollBarStyle::apply(scroll);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(32, 70, 32, 24);
    row->setSpacing(0);
    composer_ = views_.composer ? views_.composer(model_) : new QWidget;
    composer_->setMaximumWidth(composerMaxWidth);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(composer_);
    column->addStretch(1);
    row->addStretch(0);
    row->addLayout(column, 1);
    row->addStretch(0);
    new AppClearEnclosingScrollView(content);
    scroll->setWidget(content);
    return scroll;
}

ContextRailSlot *MainColumn::contextRail() const {
    return shownMode_ == InboxLayoutMode::composer ? nullptr : rail_;
}

void MainColumn::syncContextRail() {
    ContextRailSlot *rail = contextRail();
    if (!rail)
        return;
    const std::optional<ThreadSummary> thread =
        shownMode_ == InboxLayoutMode::reader ? model_.openThread() : model_.selectedThread();
    std::optional<ThreadContextInputs> context =
        contextSummary_ ? contextSummary_(thread) : std::nullopt;
    if (contextShown_ && context == shownContext_)
        return;
    shownContext_ = context;
    contextShown_ = true;
    rail->showContext(context);
}

} // namespace kestrevale
