#pragma once

#include "workspace/context/ThreadContextInputs.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevale {

class DesktopAppModel;

// The context rail beside the list and the reader: the shell tells it which thread to summarise
// (none when no thread is selected or the open one is gone).
class ContextRailSlot : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void showContext(const std::optional<ThreadContextInputs> &context) = 0;
    // Back to the top of what it shows, as when it was made.
    virtual void scrollToTop() {}
};

// Where the workspace gets the panes its layouts hold. Each slot makes a fresh view when its
// layout comes on screen; the layout owns it and destroys it when the layout goes, so two
// composers never exist at once. The context rail is made once, with the column. The workspace's
// own views are chosen here, in standard(), and nowhere else; tests may give their own.
struct WorkspaceViewFactories {
    // The thread list pane of the list layout.
    std::function<QWidget *(DesktopAppModel &)> threadList;
    // The reader of the open thread; it follows the model's open thread and its messages, and
    // its back action is the model's return to the inbox.
    std::function<QWidget *(DesktopAppModel &)> reader;
    // What the reader column shows when the open thread is not in the list.
    std::function<QWidget *(DesktopAppModel &)> readerEmptyState;
    // The composer of the model's draft: the reply under the reader, or the new message alone.
    std::function<QWidget *(DesktopAppModel &)> composer;
    // The rail beside the list and the reader.
    std::function<ContextRailSlot *(DesktopAppModel &)> contextRail;
    // The model's status line at the foot of the column; made once and kept through every layout.
    std::function<QWidget *(DesktopAppModel &)> statusLine;

    static WorkspaceViewFactories standard();
};

} // namespace kestrevale
