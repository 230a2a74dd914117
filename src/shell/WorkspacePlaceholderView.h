#pragma once

#include <QWidget>

namespace kestrevale {

class AppText;
class DesktopAppModel;
class ThreadListPane;
class ViewSync;
class WindowChromeController;

// Stands in for the workspace until its layout exists: a title band that moves and closes the
// frameless window, the thread list pane, and a card with the mailbox's size and the status
// line. Its focus goes to the thread table, the thread list's focus target.
class WorkspacePlaceholderView final : public QWidget {
    Q_OBJECT
public:
    WorkspacePlaceholderView(DesktopAppModel &model, WindowChromeController &chrome,
                             QWidget *parent = nullptr);

    AppText *statusText() const { return status_; }
    AppText *summaryText() const { return summary_; }
    ThreadListPane *threadList() const { return threadList_; }

    void sync();

private:
    DesktopAppModel &model_;
    ThreadListPane *threadList_;
    AppText *summary_;
    AppText *status_;
    ViewSync *viewSync_;
};

} // namespace kestrevale
