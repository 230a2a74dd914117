/*
 * Draws a sidebar entry itself: an optional selection capsule, an optional focus ring, the pane
 * symbol and the elided title. Selection and focus are plain flags set through setters, and each
 * setter repaints only when its flag changes. Colours are DynamicColor pairs resolved against the
 * widget's effective scheme once per paint. Sizing uses the same font as painting, so the size
 * hint fits the drawn title.
 */
#include "shell/settings/AppSettingsSidebarItem.h"

#include "design/AppFonts.h"
#include "design/AppSymbols.h"
#include "shell/settings/AppSettingsColors.h"

#include <QPainter>
#include <QPainterPath>

namespace kestrevale {

namespace {

QFont itemFont() {
    return systemFont(13, QFont::DemiBold);
}

} // namespace

AppSettingsSidebarItem::AppSettingsSidebarItem(AppSettingsPane pane, bool isSelected,
                                               QWidget *parent)
    : QWidget(parent), pane_(pane), selected_(isSelected) {
    // Painted text is invisible to screen readers, so the title is also set as the accessible
    // name.
    setAccessibleName(title(pane));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppSettingsSidebarItem::setIsSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

DynamicColor AppSettingsSidebarItem::symbolColor() const {
    return selected_ ? AppSettingsColors::accent() : AppSettingsColors::secondaryText();
}

DynamicColor AppSettingsSidebarItem::titleColor() const {
    return selected_ ? AppSettingsColors::bodyText() : AppSettingsColors::mutedText();
}

DynamicColor AppSettingsSidebarItem::capsuleFill() const {
    return selected_ ? AppSettingsColors::selectionFill()
                     : DynamicColor{Qt::transparent, Qt::transparent};
}

QSize AppSettingsSidebarItem::sizeHint() const {
    const QFontMetrics metrics(itemFont());
    // For example, with a font height of 16 and a symbol box of 15.2, the content height is 16 and
    // the hint is 34 high. The width is 52 (12 + 16 + 12 + 12) plus the title's advance.
    const int height = std::max(metrics.height(), int(std::ceil(AppSymbols::boxSize(13).height())));
    return {2 * horizontalInset + symbolFrameWidth + spacing +
                metrics.horizontalAdvance(title(pane_)),
            2 * verticalInset + height};
}

QSize AppSettingsSidebarItem::minimumSizeHint() const {
    // Wide enough for the symbol alone, 40 points; a narrower title area makes paintEvent elide
    // the text.
    return {2 * horizontalInset + symbolFrameWidth, sizeHint().height()};
}

void AppSettingsSidebarItem::setShowsFocus(bool shows) {
    if (shows == showsFocus_)
        return;
    showsFocus_ = shows;
    update();
}

void AppSettingsSidebarItem::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = effectiveColorScheme(this);
    const QRectF bounds = QRectF(rect());
    if (selected_) {
        QPainterPath capsule;
        // A radius of half the height turns the ends into semicircles.
        capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
        painter.fillPath(capsule, capsuleFill().resolve(scheme));
    }
    if (showsFocus_) {
        // Insetting by half the 1.5 pen width keeps the whole stroke inside the widget.
        const QRectF ring = bounds.adjusted(0.75, 0.75, -0.75, -0.75);
        painter.setPen(QPen(AppSettingsColors::accent().resolve(scheme), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(ring, ring.height() / 2, ring.height() / 2);
        painter.setPen(Qt::NoPen);
    }
    const QRectF content =
        bounds.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    const QRectF symbolRect(content.left(), content.top(), symbolFrameWidth, content.height());
    AppSymbols::draw(painter, symbolRect, systemImage(pane_), 13, symbolColor().resolve(scheme));
    const QRectF titleRect = content.adjusted(symbolFrameWidth + spacing, 0, 0, 0);
    painter.setFont(itemFont());
    painter.setPen(titleColor().resolve(scheme));
    const QString shown =
        QFontMetrics(itemFont()).elidedText(title(pane_), Qt::ElideRight, int(titleRect.width()));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace kestrevale
