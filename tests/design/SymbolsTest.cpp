/*
 * Checks the symbol-name table against the embedded icon font. Every name the screens use must map
 * to a code point the font contains, and the table must hold no other names. Unknown or
 * differently cased names must resolve to nothing and draw nothing, and a drawn glyph must be
 * centred in its box at the requested size. The last test draws every symbol in a captioned grid
 * and saves the sheet as an image.
 */
#include "design/AppSymbols.h"
#include "support/WidgetRender.h"

#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace symbols_test {

// Every symbol name the screens draw.
const QStringList screenSymbols = {
    "archivebox",
    "arrow.clockwise",
    "arrow.left",
    "arrowshape.turn.up.left",
    "arrowshape.turn.up.right",
    "calendar",
    "checkmark.circle",
    "chevron.down",
    "chevron.right",
    "chevron.up.chevron.down",
    "circle.grid.2x2",
    "circle.lefthalf.filled",
    "clock",
    "command",
    "ellipsis",
    "exclamationmark.bubble",
    "gearshape.2",
    "magnifyingglass",
    "paperplane",
    "paperplane.fill",
    "person.crop.circle.fill",
    "pin",
    "pin.slash",
    "plus.circle",
    "rectangle.portrait.and.arrow.right",
    "sidebar.left",
    "sparkles",
    "square.and.pencil",
    "star",
    "tag",
    "terminal",
    "text.alignleft",
    "trash",
    "tray",
    "tray.full",
};

TEST(AppSymbols, EveryScreenSymbolHasAGlyphInTheEmbeddedFont) {
    ASSERT_TRUE(AppSymbols::isAvailable()) << "the icon font resource did not load";
    // QRawFont stands for one concrete font file, so supportsCharacter checks that font's
    // character map rather than anything drawn by substitution.
    const QRawFont raw = QRawFont::fromFont(AppSymbols::font(24));
    ASSERT_TRUE(raw.isValid());
    for (const QString &name : screenSymbols) {
        const auto codepoint = AppSymbols::codepoint(name);
        ASSERT_TRUE(codepoint.has_value()) << "no glyph mapped for " << name.toStdString();
        EXPECT_TRUE(raw.supportsCharacter(static_cast<uint>(*codepoint)))
            << name.toStdString() << " maps to a code point the font lacks";
    }
    // Every screen name resolved above, so equal counts mean the table has no entry beyond them.
    EXPECT_EQ(AppSymbols::names().size(), screenSymbols.size()) << "the table maps unused names";
}

TEST(AppSymbols, UnknownNamesDrawNothing) {
    EXPECT_EQ(AppSymbols::codepoint(u"no.such.symbol"), std::nullopt);
    // Lookup is case-sensitive: "Tray" differs from the known "tray".
    EXPECT_EQ(AppSymbols::codepoint(u"Tray"), std::nullopt);
    EXPECT_EQ(AppSymbols::codepoint(u""), std::nullopt);

    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    AppSymbols::draw(painter, QRectF(0, 0, 40, 40), u"no.such.symbol", 24, Qt::black);
    AppSymbols::draw(painter, QRectF(0, 0, 40, 40), u"tray", 24, Qt::black);
    painter.end();
    // The known one drew; only it.
    QImage blank(40, 40, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    QPainter blankPainter(&blank);
    // `blank` gets only the unknown draw and must equal plain white, while `image`, which also
    // drew "tray", must differ from it.
    AppSymbols::draw(blankPainter, QRectF(0, 0, 40, 40), u"no.such.symbol", 24, Qt::black);
    blankPainter.end();
    EXPECT_NE(image, blank);
    QImage white(40, 40, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    EXPECT_EQ(blank, white);
}

TEST(AppSymbols, GlyphsAreCentredInTheirBoxAtTheRequestedSize) {
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    AppSymbols::draw(painter, QRectF(0, 0, 60, 60), u"ellipsis", 20, Qt::black);
    painter.end();
    // The ink's bounding box: centred, and within the box a symbol of that size occupies.
    int left = 60, right = -1, top = 60, bottom = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // The bounds start inverted (left 60, right -1), so if no pixel is darker than mid-grey, right
    // stays below left and this stops the test.
    ASSERT_GE(right, left);
    // A 60 px box indexed 0 to 59 has its centre at 29.5; the ink's centre may be off by at most
    // 1.5 px on each axis.
    EXPECT_NEAR((left + right) / 2.0, 29.5, 1.5);
    EXPECT_NEAR((top + bottom) / 2.0, 29.5, 1.5);
    // The ink must fit the box a size-20 symbol occupies, yet be at least 12 px wide, so a missing
    // or tiny glyph fails.
    EXPECT_LE(right - left + 1, AppSymbols::boxSize(20).width());
    EXPECT_GE(right - left + 1, 12);
}

TEST(AppSymbols, SheetForReview) {
    const int cell = 96;
    const int columns = 6;
    // Rounds up: 35 names in 6 columns need 6 rows.
    const int rows = int((screenSymbols.size() + columns - 1) / columns);
    QImage sheet(columns * cell, rows * cell, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont caption;
    caption.setPixelSize(9);
    painter.setFont(caption);
    for (int i = 0; i < screenSymbols.size(); ++i) {
        const QRectF box((i % columns) * cell, (i / columns) * cell, cell, cell);
        // The bottom 20 px of each 96 px cell are left for the caption drawn next.
        AppSymbols::draw(painter, box.adjusted(0, 0, 0, -20), screenSymbols[i], 28, Qt::black);
        painter.setPen(Qt::darkGray);
        painter.drawText(box.adjusted(2, cell - 22, -2, 0), Qt::AlignHCenter | Qt::TextWordWrap,
                         screenSymbols[i]);
    }
    painter.end();
    saveRender(sheet, QStringLiteral("symbols"));
}

} // namespace symbols_test
