#pragma once

#include <QWidget>

namespace kestrevale {

class RootView;

// The one main window: a top-level widget whose whole content is the root view.
class MainWindow final : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    // Takes `rootView` as the window's content.
    void setRootView(RootView *rootView);
    RootView *rootView() const { return rootView_; }

signals:
    void closed();
    // Once, after the window has painted for the first time.
    void firstPainted();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

private:
    RootView *rootView_ = nullptr;
    bool painted_ = false;
};

} // namespace kestrevale
