#pragma once

#include <QWidget>

namespace kestrevale {

// The side rail's surface: the workbench colour with a one-point hairline down its trailing edge.
// The content fills the rail from the top-leading corner; the rail's width is its user's.
class AppChromeRail : public QWidget {
    Q_OBJECT
public:
    explicit AppChromeRail(QWidget *content, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace kestrevale
