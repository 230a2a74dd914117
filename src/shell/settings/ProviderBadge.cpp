/*
 * Paints a fixed-size round badge with a one-letter mark for a mailbox provider, its fill, outline
 * and letter colors chosen by the widget's effective color scheme.
 */
#include "shell/settings/ProviderBadge.h"

#include "design/AppFonts.h"
#include "shell/settings/AppSettingsColors.h"

#include <QPainter>

namespace kestrevale {

ProviderBadge::ProviderBadge(ProviderName provider, QWidget *parent)
    : QWidget(parent), provider_(provider) {
    setFixedSize(side, side);
}

// Only the google provider has a mark; any other value falls through to an empty string and leaves
// the circle blank.
QString ProviderBadge::mark() const {
    switch (provider_) {
    case ProviderName::google:
        return QStringLiteral("G");
    }
    return {};
}

void ProviderBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = effectiveColorScheme(this);
    // Inset by half the 1-pixel pen so the outline is drawn fully inside the widget.
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(AppSettingsColors::badgeFill().resolve(scheme));
    painter.setPen(QPen(AppSettingsColors::hairline().resolve(scheme), 1));
    painter.drawEllipse(circle);
    painter.setFont(systemFont(12, QFont::Bold));
    painter.setPen(AppSettingsColors::accent().resolve(scheme));
    painter.drawText(rect(), Qt::AlignCenter, mark());
}

} // namespace kestrevale
