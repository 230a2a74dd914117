#pragma once

// An invisible marker that, placed anywhere inside a scroll area's content, strips that scroll
// area of its own chrome (frame, background, margins) so the view around it shows through.

#include <QWidget>

namespace kestrevale {

class AppClearEnclosingScrollView final : public QWidget {
    Q_OBJECT

public:
    explicit AppClearEnclosingScrollView(QWidget *parent = nullptr);

    void resetEnclosingScrollView();

protected:
    bool event(QEvent *event) override;

private:
    void scheduleReset();
};

} // namespace kestrevale
