#pragma once

#include "workspace/context/ThreadContextInputs.h"
#include "workspace/shell/InboxLayoutMode.h"
#include "workspace/shell/WorkspaceViewFactories.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace kestrevale {

class DeferredSync;
class ReaderScroll;

// The workspace right of the rail: the thread list beside the context rail, the reader (with the
// reply composer under it while a draft exists) beside the context rail, or a new message alone,
// over the status line, which stays whatever the layout.
// The layout follows the model; a layout's panes are made when it comes and destroyed when it
// goes, never kept aside. The context rail alone is kept: it holds nothing of the user's and
// shows what a new one would.
class MainColumn final : public QWidget {
    Q_OBJECT
public:
    using ContextSummary =
        std::function<std::optional<ThreadContextInputs>(const std::optional<ThreadSummary> &)>;

    MainColumn(DesktopAppModel &model, WorkspaceViewFactories views, ContextSummary contextSummary,
               QWidget *parent = nullptr);

    static constexpr int threadListMinimumWidth = 540;
    static constexpr int threadListIdealWidth = 720;
    static constexpr int contextRailWidth = 310;
    static constexpr int composerMaxWidth = 920;

    // The layout on screen (the model's may be newer until the next sync).
    InboxLayoutMode shownMode() const { return shownMode_; }
    QWidget *layoutWidget() const { return layout_; }
    QWidget *threadList() const { return threadList_; }
    // The rail beside the list or the reader; none beside a new message.
    ContextRailSlot *contextRail() const;
    // The reader layout's scroll; none while the open thread is missing or another layout shows.
    ReaderScroll *readerScroll() const { return readerScroll_; }
    QWidget *readerEmptyState() const { return readerEmptyState_; }
    // The composer of the composer layout, or the reply composer of the reader.
    QWidget *composer() const;
    QWidget *statusLine() const { return statusLine_; }

    void syncNow();
    // The band laid over the column's top (the window's title band): the reader keeps the reply's
    // caret below it.
    void setTopCover(QWidget *cover);

private:
    void sync();
    void buildLayout(InboxLayoutMode mode);
    QWidget *buildListLayout();
    QWidget *buildReaderLayout();
    QWidget *buildComposerLayout();
    void syncReaderColumn();
    // Gives the reader the keyboard once it shows, unless the focus is somewhere else on screen.
    static void focusReaderWhenShown(QWidget *reader);
    void syncContextRail();

    DesktopAppModel &model_;
    WorkspaceViewFactories views_;
    ContextSummary contextSummary_;
    DeferredSync *sync_;
    QVBoxLayout *stack_;
    // The layout's panes, then the divider and the context rail.
    QWidget *row_ = nullptr;
    QHBoxLayout *rowLayout_ = nullptr;
    QWidget *railDivider_ = nullptr;
    ContextRailSlot *rail_ = nullptr;
    QWidget *statusLine_ = nullptr;
    InboxLayoutMode shownMode_ = InboxLayoutMode::list;
    QWidget *layout_ = nullptr;
    QWidget *threadList_ = nullptr;
    QWidget *readerColumn_ = nullptr;
    QPointer<QWidget> topCover_;
    ReaderScroll *readerScroll_ = nullptr;
    QWidget *readerEmptyState_ = nullptr;
    QWidget *composer_ = nullptr;
    std::optional<ThreadContextInputs> shownContext_;
    bool contextShown_ = false;
};

} // namespace kestrevale
