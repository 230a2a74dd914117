#pragma once

#include <QWidget>

namespace kestrevale {

// The workbench colour filling whatever room it is given: the background of the workspace and of
// the root view, the same pair as the window background.
class AppChromeWorkbenchBackground : public QWidget {
    Q_OBJECT
public:
    explicit AppChromeWorkbenchBackground(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrevale
