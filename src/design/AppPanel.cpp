/*
 * Puts the content in a padded one-child column and paints the level's fill and border. A shadow
 * caster is made only for levels whose look has a positive shadow radius. The static paintSurface
 * lets other painters draw the same surface without a panel.
 */
#include "design/AppPanel.h"

#include "design/ContinuousShape.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrevale {

AppPanel::AppPanel(AppSurfaceLevel level, int padding, QWidget *content, QWidget *parent)
    : QWidget(parent), level_(level), padding_(padding), content_(content) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(0);
    // A null content leaves an empty padded panel with no layout item.
    if (content)
        layout->addWidget(content);

    const AppSurfaceLook &look = AppSurfaceLook::of(level);
    if (look.shadowRadius > 0) {
        shadow_ = new AppShadowCaster(
            this,
            [level](ColorScheme scheme) -> std::optional<AppShadowCaster::Shape> {
                const AppSurfaceLook &look = AppSurfaceLook::of(level);
                return AppShadowCaster::Shape{look.shadow(scheme), look.cornerRadius};
            },
            look.shadow(ColorScheme::light));
    }
}

AppPanel::~AppPanel() = default;

void AppPanel::paintSurface(QPainter &painter, const QRectF &rect, AppSurfaceLevel level,
                            ColorScheme scheme) {
    const AppSurfaceLook &look = AppSurfaceLook::of(level);
    // Gradient levels run the diagonal from fillStart to fillEnd; flat levels use fillStart alone.
    const QBrush fill = look.isGradient() ? diagonalGradient(look.fillStart.resolve(scheme),
                                                             look.fillEnd.resolve(scheme))
                                          : QBrush(look.fillStart.resolve(scheme));
    paintRoundedSurface(painter, rect, look.cornerRadius, fill, look.border.resolve(scheme));
}

void AppPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    paintSurface(painter, QRectF(rect()), level_, effectiveColorScheme(this));
}

} // namespace kestrevale
