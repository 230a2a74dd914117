/*
 * Works out where each part of a thread row goes, left to right, inside a band inset from the row.
 * ThreadRowFonts builds the row's fonts and their metrics once, and measures texts in whole
 * pixels. make places the fixed-width parts first, then splits what is left before the time
 * between the subject and the snippet.
 */
#include "workspace/list/ThreadRowLayout.h"

#include "design/AppFonts.h"

#include <algorithm>
#include <cmath>

namespace kestrevale {

namespace {

QFont font(qreal size, QFont::Weight weight) {
    return systemFont(size, weight);
}

// A rectangle `width` wide at `x`, as tall as `height` and centred on the band.
QRect centred(int x, int width, int height, const QRect &band) {
    // A negative width becomes zero; an odd height difference rounds the top edge upwards by
    // integer division.
    return QRect(x, band.top() + (band.height() - height) / 2, std::max(0, width), height);
}

} // namespace

// The metrics members are declared after the fonts, so each is built from a font already
// constructed.
ThreadRowFonts::ThreadRowFonts()
    : unreadLead(font(13, QFont::DemiBold)), readLead(font(13, QFont::Medium)),
      snippet(font(13, QFont::Normal)), separator(font(11, QFont::Medium)),
      time(font(12, QFont::Medium)), badge(font(10, QFont::DemiBold)),
      unreadLeadMetrics(unreadLead), readLeadMetrics(readLead), snippetMetrics(snippet),
      separatorMetrics(separator), timeMetrics(time), badgeMetrics(badge) {}

int ThreadRowFonts::width(const QFontMetricsF &metrics, const QString &text) {
    // Rounded up so the rectangle holds the whole text: an advance of 41.2 gives 42.
    return int(std::ceil(metrics.horizontalAdvance(text)));
}

int ThreadRowFonts::height(const QFontMetricsF &metrics) {
    return int(std::ceil(metrics.height()));
}

ThreadRowLayout ThreadRowLayout::make(const ThreadRowDisplay &display, const QRect &row,
                                      const ThreadRowFonts &fonts) {
    ThreadRowLayout layout;
    // In a 60-pixel row the background is 56 tall; the content band below is 40 tall.
    layout.background = row.adjusted(4, 2, -4, -2);
    const QRect band =
        row.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    const QFontMetricsF &lead = fonts.leadMetrics(display.unread);

    int x = band.left();
    if (display.unread) {
        layout.dot = centred(x, dotSide, dotSide, band);
        // An unread row shifts every later part right by the dot and its spacing, 14 pixels.
        x += dotSide + dotSpacing;
    }
    layout.participants = centred(x, participantsWidth, ThreadRowFonts::height(lead), band);
    x += participantsWidth + spacing;

    if (!display.badges.isEmpty()) {
        const int badgeHeight =
            ThreadRowFonts::height(fonts.badgeMetrics) + 2 * badgeVerticalPadding;
        for (const QString &badge : display.badges) {
            const int width =
                ThreadRowFonts::width(fonts.badgeMetrics, badge) + 2 * badgeHorizontalPadding;
            layout.badges.append(centred(x, width, badgeHeight, band));
            x += width + badgeSpacing;
        }
        // Swaps the last badge's trailing badge spacing for the row's wider spacing.
        x += spacing - badgeSpacing;
    }

    const int timeWidth = ThreadRowFonts::width(fonts.timeMetrics, display.time);
    // band.right() + 1 is the band's exclusive edge, so the time ends flush with it.
    layout.time = centred(band.right() + 1 - timeWidth, timeWidth,
                          ThreadRowFonts::height(fonts.timeMetrics), band);

    // Between the subject and the time: the separator and the snippet, then the flexible gap,
    // each with the row's spacing before it.
    const int separatorWidth =
        display.separatorShown ? ThreadRowFonts::width(fonts.separatorMetrics, QStringLiteral("—"))
                               : 0;
    const int gaps = spacing * (display.separatorShown ? 4 : 3);
    const int room = std::max(0, layout.time.left() - x - gaps - separatorWidth);
    const int subjectWidth = ThreadRowFonts::width(lead, display.subject);
    const int snippetWidth = ThreadRowFonts::width(fonts.snippetMetrics, display.snippet);
    // Room goes to the subject first: with room 300, subject 200 and snippet 180 the snippet gets
    // 100; with room 150 it gets 0 and the subject 150.
    const int shownSnippet = std::clamp(room - subjectWidth, 0, snippetWidth);
    // Never negative: shownSnippet is at most room minus subject, or zero when the subject alone
    // overflows.
    const int shownSubject = std::min(subjectWidth, room - shownSnippet);

    layout.subject = centred(x, shownSubject, ThreadRowFonts::height(lead), band);
    x += shownSubject + spacing;
    if (display.separatorShown) {
        layout.separator =
            centred(x, separatorWidth, ThreadRowFonts::height(fonts.separatorMetrics), band);
        x += separatorWidth + spacing;
    }
    // A snippet squeezed to zero width leaves an empty rectangle, which drawText skips.
    layout.snippet = centred(x, shownSnippet, ThreadRowFonts::height(fonts.snippetMetrics), band);
    return layout;
}

} // namespace kestrevale
