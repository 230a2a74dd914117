/*
 * Converts placements to names and back, estimates the size of a pill not yet measured, and
 * decides where the pill sits beside its control. Placement picks above or below from the room on
 * each side, aligns the pill to the control's leading or trailing edge, then clamps it inside the
 * overlay's inset.
 */
#include "keyboard/ShortcutHoverPlacement.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <array>
#include <utility>

namespace kestrevale {

namespace {

// Both conversion directions walk this one table, which keeps each value paired with its name.
constexpr std::array<std::pair<ShortcutHoverPlacement, const char *>, 4> placementNames{{
    {ShortcutHoverPlacement::bottomLeading, "bottomLeading"},
    {ShortcutHoverPlacement::topLeading, "topLeading"},
    {ShortcutHoverPlacement::bottomTrailing, "bottomTrailing"},
    {ShortcutHoverPlacement::topTrailing, "topTrailing"},
}};

// Counts grapheme clusters, so a letter with a combining accent counts once. An empty string finds
// no boundary and gives 0.
qsizetype perceivedLength(const QString &text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

bool prefersBelow(ShortcutHoverPlacement placement) {
    return placement == ShortcutHoverPlacement::bottomLeading ||
           placement == ShortcutHoverPlacement::bottomTrailing;
}

bool isLeading(ShortcutHoverPlacement placement) {
    return placement == ShortcutHoverPlacement::bottomLeading ||
           placement == ShortcutHoverPlacement::topLeading;
}

} // namespace

// Gives an empty string for a value missing from the table.
QString rawValue(ShortcutHoverPlacement placement) {
    for (const auto &[value, name] : placementNames) {
        if (value == placement)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<ShortcutHoverPlacement> shortcutHoverPlacementFromRaw(const QString &raw) {
    for (const auto &[value, name] : placementNames) {
        if (raw == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

// For a 4-character label and a 3-character shortcut text: 7.3×4 + 6.4×3 + 42 = 90.4, raised to
// the 136 minimum, giving 136 by 34.
QSizeF estimatedShortcutHoverPillSize(const ShortcutHoverDescriptor &descriptor) {
    const qreal width = 7.3 * qreal(perceivedLength(descriptor.label)) +
                        6.4 * qreal(perceivedLength(descriptor.shortcut.displayText())) + 42.0;
    return {std::max(ShortcutHoverLayout::minimumEstimatedWidth, width),
            ShortcutHoverLayout::estimatedHeight};
}

QPointF placeShortcutHoverPill(const ShortcutHoverDescriptor &descriptor, const QRectF &anchor,
                               const QSizeF &overlaySize, const QSizeF &measuredSize) {
    constexpr qreal inset = ShortcutHoverLayout::inset;
    constexpr qreal gap = ShortcutHoverLayout::gap;
    // An empty size (zero, or Qt's invalid -1) has not been measured.
    const bool measured = measuredSize.width() > 0.0 || measuredSize.height() > 0.0;
    const QSizeF size = measured ? measuredSize : estimatedShortcutHoverPillSize(descriptor);
    const qreal w = size.width();
    const qreal h = size.height();
    const qreal overlayWidth = overlaySize.width();
    const qreal overlayHeight = overlaySize.height();

    // Room on each side excludes the inset and the gap and never goes below 0.
    const qreal spaceAbove = std::max(0.0, anchor.top() - inset - gap);
    const qreal spaceBelow = std::max(0.0, (overlayHeight - inset) - anchor.bottom() - gap);

    const bool preferBelow = prefersBelow(descriptor.preferredPlacement);
    const qreal preferredRoom = preferBelow ? spaceBelow : spaceAbove;
    const qreal otherRoom = preferBelow ? spaceAbove : spaceBelow;
    // The preferred side is used if it fits, then the other side if that fits. On a tie the
    // preferred side wins, otherwise the larger room does. For example, with an overlay 300 high,
    // an anchor spanning 20 to 50, h 34 and above preferred, the room above is 0 and the room
    // below is 230, so the pill goes below.
    bool below = preferBelow;
    if (preferredRoom >= h)
        below = preferBelow;
    else if (otherRoom >= h)
        below = !preferBelow;
    else if (spaceAbove == spaceBelow)
        below = preferBelow;
    else
        below = spaceBelow > spaceAbove;

    // A leading pill shares the control's left edge; a trailing pill shares its right edge.
    qreal x = isLeading(descriptor.preferredPlacement) ? anchor.left() : anchor.right() - w;
    qreal y = below ? anchor.bottom() + gap : anchor.top() - gap - h;
    // The upper bound never drops below inset. With an overlay 100 wide and w 136, the bound is
    // max(-48, 12) = 12, so the pill pins at 12 rather than going negative.
    x = std::min(std::max(x, inset), std::max(overlayWidth - inset - w, inset));
    y = std::min(std::max(y, inset), std::max(overlayHeight - inset - h, inset));
    return {x, y};
}

} // namespace kestrevale
