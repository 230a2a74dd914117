/*
 * Lays out one thread row from left to right: an optional unread dot, the fixed participants
 * column, the badges, then the subject, an optional separator and the snippet, with the time flush
 * against the right edge. ThreadRowFonts builds every font and its metrics once, so each make call
 * only measures strings. The subject keeps its width first and the snippet gets what is left
 * before the time.
 */
#include "workspace/ThreadRowLayout.h"

#include "design/AppFonts.h"

#include <algorithm>

namespace kestrevale {

namespace {

QFont font(qreal size, QFont::Weight weight) {
    return systemFont(size, weight);
}

// A rectangle `width` wide at `x`, as tall as `height` and centred on the band.
QRect centred(int x, int width, int height, const QRect &band) {
    // A negative width becomes an empty rectangle; an odd leftover height rounds the top down, so
    // a 17-high box in a 30-high band starts 6 below the band's top.
    return QRect(x, band.top() + (band.height() - height) / 2, std::max(0, width), height);
}

} // namespace

ThreadRowFonts::ThreadRowFonts()
    : unreadLead(font(13, QFont::DemiBold)), readLead(font(13, QFont::Medium)),
      snippet(font(13, QFont::Normal)), separator(font(11, QFont::Medium)),
      time(font(12, QFont::Medium)), badge(font(10, QFont::DemiBold)),
      unreadLeadMetrics(unreadLead), readLeadMetrics(readLead), snippetMetrics(snippet),
      separatorMetrics(separator), timeMetrics(time), badgeMetrics(badge) {}

ThreadRowLayout ThreadRowLayout::make(const ThreadRowDisplay &display, const QRect &row,
                                      const ThreadRowFonts &fonts) {
    ThreadRowLayout layout;
    layout.background = row.adjusted(4, 2, -4, -2);
    const QRect band =
        row.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    const QFontMetrics &lead = fonts.leadMetrics(display.unread);

    int x = band.left();
    if (display.unread) {
        layout.dot = centred(x, dotSide, dotSide, band);
        x += dotSide + dotSpacing;
    }
    layout.participants = centred(x, participantsWidth, lead.height(), band);
    x += participantsWidth + spacing;

    if (!display.badges.isEmpty()) {
        const int badgeHeight = fonts.badgeMetrics.height() + 2 * badgeVerticalPadding;
        for (const QString &badge : display.badges) {
            const int width =
                fonts.badgeMetrics.horizontalAdvance(badge) + 2 * badgeHorizontalPadding;
            layout.badges.append(centred(x, width, badgeHeight, band));
            x += width + badgeSpacing;
        }
        // Swaps the spacing after the last badge for the row's spacing, so the subject sits as far
        // from the badges as from the participants.
        x += spacing - badgeSpacing;
    }

    const int timeWidth = fonts.timeMetrics.horizontalAdvance(display.time);
    // right() is one short of the band's edge, so adding one puts the time's last pixel on the
    // band's last pixel.
    layout.time =
        centred(band.right() + 1 - timeWidth, timeWidth, fonts.timeMetrics.height(), band);

    // Between the subject and the time: the separator and the snippet, then the flexible gap,
    // each with the row's spacing before it.
    const int separatorWidth =
        display.separatorShown ? fonts.separatorMetrics.horizontalAdvance(QStringLiteral("—")) : 0;
    const int gaps = spacing * (display.separatorShown ? 4 : 3);
    // Clamped at zero for when the badges already reach the time, so both widths below stay
    // non-negative.
    const int room = std::max(0, layout.time.left() - x - gaps - separatorWidth);
    const int subjectWidth = lead.horizontalAdvance(display.subject);
    const int snippetWidth = fonts.snippetMetrics.horizontalAdvance(display.snippet);
    // The subject gets priority: with room 300, subject 200 and snippet 150, the snippet shows 100
    // and the subject all 200; with room 150 the snippet shows 0 and the subject 150.
    const int shownSnippet = std::clamp(room - subjectWidth, 0, snippetWidth);
    const int shownSubject = std::min(subjectWidth, room - shownSnippet);

    layout.subject = centred(x, shownSubject, lead.height(), band);
    x += shownSubject + spacing;
    if (display.separatorShown) {
        layout.separator = centred(x, separatorWidth, fonts.separatorMetrics.height(), band);
        x += separatorWidth + spacing;
    }
    layout.snippet = centred(x, shownSnippet, fonts.snippetMetrics.height(), band);
    return layout;
}

} // namespace kestrevale
