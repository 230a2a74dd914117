#pragma once

// Where a hover hint's pill goes beside the control it describes: the placement names, the
// timing of the pill's appearance and the pure placement computation.

#include "keyboard/ShortcutHoverDescriptor.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <optional>

namespace kestrevale {

QString rawValue(ShortcutHoverPlacement placement);
// Exactly the four case names, letter case included; anything else is none.
std::optional<ShortcutHoverPlacement> shortcutHoverPlacementFromRaw(const QString &raw);

// The pill's motion. Tests shorten the delays; the animation lengths follow them.
struct ShortcutHoverTiming {
    // From the pointer's entry to the start of the pill's appearance.
    std::chrono::milliseconds showDelay{160};
    std::chrono::milliseconds appearDuration{140};
    std::chrono::milliseconds disappearDuration{80};
    // From the start of the disappearance to the removal of the hint.
    std::chrono::milliseconds clearDelay{80};

    bool operator==(const ShortcutHoverTiming &) const = default;
};

struct ShortcutHoverLayout {
    // Kept free along every edge of the overlay.
    static constexpr qreal inset = 12.0;
    // Between the control and the pill.
    static constexpr qreal gap = 8.0;
    static constexpr qreal estimatedHeight = 34.0;
    static constexpr qreal minimumEstimatedWidth = 136.0;
    // How far below its place a hidden pill sits, and how small it is.
    static constexpr qreal hiddenOffset = 4.0;
    static constexpr qreal hiddenScale = 0.98;
};

// The size used for a pill not yet measured: from the lengths of its label and of its shortcut's
// display text, counted in user-perceived characters.
QSizeF estimatedShortcutHoverPillSize(const ShortcutHoverDescriptor &descriptor);

// The pill's top-leading corner in the overlay's coordinates, for a control at `anchor` in an
// overlay of `overlaySize`. `measuredSize` is the pill's measured size, or zero (or invalid)
// while it has not been measured, in which case the estimate stands in.
QPointF placeShortcutHoverPill(const ShortcutHoverDescriptor &descriptor, const QRectF &anchor,
                               const QSizeF &overlaySize, const QSizeF &measuredSize);

} // namespace kestrevale
