/*
 * Maps the design's symbol names to code points of an icon font embedded as a resource, and draws
 * each as a single glyph. Lookup is a binary search over a name-sorted table. Drawing combines
 * that lookup with a font family loaded once, a font whose pixel size uses the same scaling as the
 * box, and a placement inside the caller's rect. An unknown name or an unloaded font makes draw
 * return without painting.
 */
#include "design/AppSymbols.h"

#include "design/AppFonts.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <array>

namespace kestrevale {

namespace {

// One table row: the name callers use and the font code point drawn for it; two names may share a
// code point.
struct SymbolGlyph {
    const char *name;
    char32_t codepoint;
};

// Sorted by name. Code points are those of the Material Design Icons release Debian ships (the
// glyph's icon name follows each entry), chosen for the closest shape to the symbol's meaning.
constexpr std::array<SymbolGlyph, 35> glyphs{{
    {"archivebox", 0xF03C},                         // archive
    {"arrow.clockwise", 0xF450},                    // refresh
    {"arrow.left", 0xF04D},                         // arrow-left
    {"arrowshape.turn.up.left", 0xF45A},            // reply
    {"arrowshape.turn.up.right", 0xF496},           // share
    {"calendar", 0xF0EE},                           // calendar-blank
    {"checkmark.circle", 0xF5E1},                   // check-circle-outline
    {"chevron.down", 0xF140},                       // chevron-down
    {"chevron.right", 0xF142},                      // chevron-right
    {"chevron.up.chevron.down", 0xF54F},            // unfold-more
    {"circle.grid.2x2", 0xF570},                    // view-grid
    {"circle.lefthalf.filled", 0xF0DF},             // brightness-6
    {"clock", 0xF150},                              // clock
    {"command", 0xF633},                            // apple-keyboard-command
    {"ellipsis", 0xF1D8},                           // dots-horizontal
    {"exclamationmark.bubble", 0xF17E},             // comment-alert-outline
    {"gearshape.2", 0xF493},                        // settings
    {"magnifyingglass", 0xF349},                    // magnify
    {"paperplane", 0xF48A},                         // send
    {"paperplane.fill", 0xF48A},                    // send
    {"person.crop.circle.fill", 0xF009},            // account-circle
    {"pin", 0xF403},                                // pin
    {"pin.slash", 0xF404},                          // pin-off
    {"plus.circle", 0xF419},                        // plus-circle-outline
    {"rectangle.portrait.and.arrow.right", 0xF206}, // exit-to-app
    {"sidebar.left", 0xF574},                       // view-quilt
    {"sparkles", 0xF068},                           // auto-fix
    {"square.and.pencil", 0xF3ED},                  // pencil-box-outline
    {"star", 0xF4D2},                               // star-outline
    {"tag", 0xF4FC},                                // tag-outline
    {"terminal", 0xF18D},                           // console
    {"text.alignleft", 0xF262},                     // format-align-left
    {"trash", 0xF1C0},                              // delete
    {"tray", 0xF2FB},                               // inbox
    {"tray.full", 0xF2FB},                          // inbox
}};

// Material glyphs sit inside a 24-unit box with 2 units of air on each side; scaling the box by
// 1.2 makes the drawn shape as tall as the requested size, as a text-sized symbol would be.
constexpr qreal boxScale = 1.2;

// The font is registered only on the first call, through the static's initialiser. A failed load
// yields no families, so the family name stays empty and isAvailable reports false for the rest of
// the run.
const QString &iconFamily() {
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral(":/kestrevale/fonts/materialdesignicons-webfont.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

} // namespace

// Binary search with lower_bound, comparing names as Latin-1 strings, so the table must stay
// sorted in that order; an entry out of place would hide itself and others from lookup. The
// equality test turns the first name not below the key into a miss when it is not the key itself.
std::optional<char32_t> AppSymbols::codepoint(QStringView name) {
    const auto found = std::lower_bound(glyphs.begin(), glyphs.end(), name,
                                        [](const SymbolGlyph &glyph, QStringView key) {
                                            return QLatin1StringView(glyph.name) < key;
                                        });
    if (found == glyphs.end() || QLatin1StringView(found->name) != name)
        return std::nullopt;
    return found->codepoint;
}

// Built in table order, so the list comes out already sorted.
QStringList AppSymbols::names() {
    QStringList result;
    for (const auto &glyph : glyphs)
        result.append(QString::fromLatin1(glyph.name));
    return result;
}

// Only the name is chosen here; both names have entries in the table.
QString AppSymbols::commandSymbol() {
#ifdef Q_OS_MACOS
    return QStringLiteral("command");
#else
    return QStringLiteral("terminal");
#endif
}

bool AppSymbols::isAvailable() {
    return !iconFamily().isEmpty();
}

QFont AppSymbols::font(qreal size) {
    // The pixel size is the requested size times 1.2, rounded, and at least 1: size 10 gives 12
    // pixels, and size 0 still gives 1.
    const int pixels = std::max(1, qRound(size * boxScale));
    // The pixel count is the key passed to keptFont together with a lambda that builds the font,
    // so every size that rounds to the same pixel count gives the same key.
    return keptFont(KeptFontSource::symbolFont, quint32(pixels), [pixels] {
        QFont font(iconFamily());
        font.setPixelSize(pixels);
        // Stops Qt from taking glyphs from other fonts, so a code point the icon font lacks is not
        // drawn as some other font's character.
        font.setStyleStrategy(QFont::NoFontMerging);
        return font;
    });
}

QSizeF AppSymbols::boxSize(qreal size) {
    // Uses the same rounding as font(), so the glyph's pixel size and its box agree: size 10 gives
    // a 12 × 12 box.
    const qreal side = std::max(1, qRound(size * boxScale));
    return {side, side};
}

void AppSymbols::draw(QPainter &painter, const QRectF &rect, QStringView name, qreal size,
                      const QColor &color, Qt::Alignment alignment) {
    const auto glyph = codepoint(name);
    if (!glyph || !isAvailable())
        return;
    const QSizeF box = boxSize(size);
    // The box starts at the rect's top-left, and only centre, right or bottom flags move it. When
    // a centre flag is set together with right or bottom, centring wins.
    QRectF target(rect.topLeft(), box);
    if (alignment & Qt::AlignHCenter)
        target.moveLeft(rect.left() + (rect.width() - box.width()) / 2.0);
    else if (alignment & Qt::AlignRight)
        target.moveLeft(rect.right() - box.width());
    if (alignment & Qt::AlignVCenter)
        target.moveTop(rect.top() + (rect.height() - box.height()) / 2.0);
    else if (alignment & Qt::AlignBottom)
        target.moveTop(rect.bottom() - box.height());

    // Saving and restoring leaves the caller's font, pen and render hints as they were after the
    // glyph is drawn.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(size));
    painter.setPen(color);
    const char32_t code = *glyph;
    // fromUcs4 builds the one-character string, using a surrogate pair when the code point lies
    // beyond the Basic Multilingual Plane.
    painter.drawText(target, Qt::AlignCenter, QString::fromUcs4(&code, 1));
    painter.restore();
}

} // namespace kestrevale
