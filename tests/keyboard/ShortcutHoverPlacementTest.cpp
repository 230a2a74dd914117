// Where the hover pill goes: preferred side when it fits, the other side when only that one
// fits, the larger room (or the preference on a tie) when neither does, always inside the inset.
#include "keyboard/ShortcutHoverPlacement.h"

#include <gtest/gtest.h>

using namespace kestrevale;

namespace shortcut_hover_placement_test {

ShortcutHoverDescriptor descriptor(ShortcutHoverPlacement placement,
                                   const QString &label = QStringLiteral("Archive"),
                                   const QStringList &strokes = {QStringLiteral("e")}) {
    KeySequence shortcut;
    for (const QString &stroke : strokes)
        shortcut.strokes.append(KeyStroke::fromText(stroke));
    return {QStringLiteral("archive"), label, shortcut, placement};
}

QRectF edges(qreal minX, qreal minY, qreal maxX, qreal maxY) {
    return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
}

struct PlacementCase {
    const char *name;
    ShortcutHoverPlacement placement;
    QSizeF overlay;
    QRectF anchor;
    QSizeF pill;
    QPointF expected;
};

TEST(ShortcutHoverPlacement, WorkedCases) {
    using P = ShortcutHoverPlacement;
    const QSizeF overlay(1000, 700);
    const PlacementCase cases[] = {
        {"below fits", P::bottomLeading, overlay, edges(20, 100, 220, 132), {180, 34}, {20, 140}},
        {"no room below: above, trailing edges aligned",
         P::bottomTrailing,
         overlay,
         edges(900, 660, 980, 688),
         {180, 34},
         {800, 618}},
        {"leading edge left of the inset",
         P::bottomLeading,
         overlay,
         edges(4, 100, 60, 132),
         {180, 34},
         {12, 140}},
        {"pill wider than the overlay less its insets",
         P::bottomTrailing,
         {300, 700},
         edges(200, 100, 280, 132),
         {290, 34},
         {12, 140}},
        {"overlay shorter than the pill and its insets",
         P::bottomLeading,
         {1000, 50},
         edges(20, 10, 220, 40),
         {180, 34},
         {20, 12}},
        {"preferred above fits",
         P::topLeading,
         overlay,
         edges(20, 300, 220, 332),
         {180, 34},
         {20, 258}},
        {"above preferred but no room: below",
         P::topLeading,
         overlay,
         edges(20, 20, 220, 52),
         {180, 34},
         {20, 60}},
        // Overlay 100 high, control 44...56: 24 free on each side, neither fits 34.
        {"no room, equal rooms: preferred side",
         P::topLeading,
         {1000, 100},
         edges(20, 44, 220, 56),
         {180, 34},
         {20, 12}},
        {"no room, equal rooms: preferred below",
         P::bottomLeading,
         {1000, 100},
         edges(20, 44, 220, 56),
         {180, 34},
         {20, 54}},
        // Above 30 - 20 = 10, below 100 - 12 - 58 - 8 = 22: below against the preference.
        {"no room, larger room wins",
         P::topTrailing,
         {1000, 100},
         edges(20, 30, 220, 58),
         {180, 34},
         {40, 54}},
    };
    for (const PlacementCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeShortcutHoverPill(descriptor(c.placement), c.anchor, c.overlay, c.pill),
                  c.expected);
    }
}

TEST(ShortcutHoverPlacement, UnmeasuredPillsUseTheEstimate) {
    // 7 label characters and one glyph: 99.5, raised to the minimum.
    EXPECT_EQ(estimatedShortcutHoverPillSize(descriptor(ShortcutHoverPlacement::bottomLeading)),
              QSizeF(136, 34));
    // 20 characters and a chord of two keys (glyph, space, glyph) on a platform with one glyph
    // per key: 146 + 19.2 + 42.
    KeySequence chord{{KeyStroke::fromText(QStringLiteral("mod+k"))}};
    const ShortcutHoverDescriptor wide{QStringLiteral("palette"), QString(20, QLatin1Char('x')),
                                       chord, ShortcutHoverPlacement::bottomTrailing};
    const qreal displayLength = qreal(chord.displayText().size());
    EXPECT_DOUBLE_EQ(estimatedShortcutHoverPillSize(wide).width(),
                     std::max(136.0, 146.0 + 6.4 * displayLength + 42.0));
    // A user-perceived character counts once, however many code units it takes.
    const ShortcutHoverDescriptor accented{QStringLiteral("x"),
                                           QStringLiteral("e\u0301").repeated(20), chord,
                                           ShortcutHoverPlacement::bottomLeading};
    EXPECT_DOUBLE_EQ(estimatedShortcutHoverPillSize(accented).width(),
                     estimatedShortcutHoverPillSize(wide).width());

    // Not measured yet: a trailing pill aligns the estimate's width with the control's edge.
    EXPECT_EQ(placeShortcutHoverPill(wide, edges(500, 100, 700, 132), {1000, 700}, {}),
              QPointF(700 - estimatedShortcutHoverPillSize(wide).width(), 140));
}

TEST(ShortcutHoverPlacement, RawValuesAreTheExactCaseNames) {
    for (const ShortcutHoverPlacement placement :
         {ShortcutHoverPlacement::bottomLeading, ShortcutHoverPlacement::topLeading,
          ShortcutHoverPlacement::bottomTrailing, ShortcutHoverPlacement::topTrailing})
        EXPECT_EQ(shortcutHoverPlacementFromRaw(rawValue(placement)), placement);
    EXPECT_EQ(rawValue(ShortcutHoverPlacement::topTrailing), QStringLiteral("topTrailing"));
    EXPECT_EQ(shortcutHoverPlacementFromRaw(QStringLiteral("BottomLeading")), std::nullopt);
    EXPECT_EQ(shortcutHoverPlacementFromRaw(QString()), std::nullopt);
}

} // namespace shortcut_hover_placement_test
