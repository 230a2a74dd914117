#pragma once

#include "design/AppSurfaceLevel.h"

#include <QPointer>
#include <QWidget>

class QPainter;

namespace kestrevale {

class AppShadowCaster;

// The rounded card of the design: its content inset by `padding` on a fill, border and shadow that
// the surface level fixes.
class AppPanel : public QWidget {
    Q_OBJECT
public:
    AppPanel(AppSurfaceLevel level, int padding, QWidget *content, QWidget *parent = nullptr);
    ~AppPanel() override;

    AppSurfaceLevel level() const { return level_; }
    int padding() const { return padding_; }
    QWidget *content() const { return content_; }

    // Fill and border of a level in `rect` (the shadow is the caller's: see paintShadow).
    static void paintSurface(QPainter &painter, const QRectF &rect, AppSurfaceLevel level,
                             ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppSurfaceLevel level_;
    int padding_;
    QPointer<QWidget> content_;
    QPointer<AppShadowCaster> shadow_;
};

} // namespace kestrevale
