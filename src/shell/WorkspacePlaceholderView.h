#pragma once

#include <QWidget>

namespace kestrevale {

class AppText;
class DesktopAppModel;
class ViewSync;
class WindowChromeController;

// Stands in for the workspace until its views exist: a title band that moves and closes the
// frameless window, the mailbox's size and the status line. It registers as the thread list's
// focus target and takes the window's first focus, as the thread table will.
class WorkspacePlaceholderView final : public QWidget {
    Q_OBJECT
public:
    WorkspacePlaceholderView(DesktopAppModel &model, WindowChromeController &chrome,
                             QWidget *parent = nullptr);
    ~WorkspacePlaceholderView() override;

    AppText *statusText() const { return status_; }
    AppText *summaryText() const { return summary_; }

    void sync();

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    DesktopAppModel &model_;
    AppText *summary_;
    AppText *status_;
    ViewSync *viewSync_;
};

} // namespace kestrevale
