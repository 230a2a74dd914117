#pragma once

#include "workspace/list/ThreadRowDisplay.h"

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QRect>

namespace kestrevale {

// The fonts of a thread row and their metrics, made once.
struct ThreadRowFonts {
    ThreadRowFonts();

    QFont unreadLead;
    QFont readLead;
    QFont snippet;
    QFont separator;
    QFont time;
    QFont badge;
    QFontMetricsF unreadLeadMetrics;
    QFontMetricsF readLeadMetrics;
    QFontMetricsF snippetMetrics;
    QFontMetricsF separatorMetrics;
    QFontMetricsF timeMetrics;
    QFontMetricsF badgeMetrics;

    const QFont &lead(bool unread) const { return unread ? unreadLead : readLead; }
    const QFontMetricsF &leadMetrics(bool unread) const {
        return unread ? unreadLeadMetrics : readLeadMetrics;
    }
    // Whole pixels that hold the text without cutting it.
    static int width(const QFontMetricsF &metrics, const QString &text);
    static int height(const QFontMetricsF &metrics);
};

// Where each part of one row goes. Parts that do not show have an empty rectangle; a text gets
// less than its natural width only when the row is too narrow, and is then cut at its tail.
struct ThreadRowLayout {
    QRect background;
    QRect dot;
    QRect participants;
    QList<QRect> badges;
    QRect subject;
    QRect separator;
    QRect snippet;
    QRect time;

    static constexpr int rowHeight = 60;
    static constexpr int horizontalInset = 18;
    static constexpr int verticalInset = 10;
    static constexpr int spacing = 10;
    static constexpr int participantsWidth = 188;
    static constexpr int dotSide = 6;
    static constexpr int dotSpacing = 8;
    static constexpr int badgeSpacing = 6;
    static constexpr int badgeHorizontalPadding = 6;
    static constexpr int badgeVerticalPadding = 2;

    // Left to right: unread dot, participants (always their fixed width), badges, subject,
    // separator, snippet, a flexible gap, time. Participants, badges and time never give up
    // room; when the row is too narrow the snippet shrinks first, then the subject.
    static ThreadRowLayout make(const ThreadRowDisplay &display, const QRect &row,
                                const ThreadRowFonts &fonts);
};

} // namespace kestrevale
