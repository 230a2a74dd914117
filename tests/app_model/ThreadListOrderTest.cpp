/*
 * Tests the order in which `DerivedThreadList` shows threads, and the sort-key helpers behind it.
 * The expected order is: pinned threads first, then by `lastMessageAt` from greatest to least,
 * with ties keeping their input order. The times are compared as text, without any date parsing.
 * Non-ASCII text is compared after canonical normalisation and by code point. Each case is run
 * through a full `rebuild` whose other sources filter nothing, so only the order is tested.
 */
#include "app_model/ThreadListOrder.h"
#include "app_model/DerivedThreadList.h"

#include <gtest/gtest.h>

namespace kestrevale {
namespace thread_list_order_test {

// Every thread carries INBOX, so the inbox view keeps all of them and only their order can differ.
ThreadSummary thread(const char *id, const QString &lastMessageAt, bool pinned = false) {
    ThreadSummary summary;
    summary.id = QString::fromLatin1(id);
    summary.lastMessageAt = lastMessageAt;
    summary.pinned = pinned;
    summary.labels = {QStringLiteral("INBOX")};
    return summary;
}

QStringList idsOf(const QList<ThreadSummary> &threads) {
    QStringList ids;
    for (const ThreadSummary &summary : threads)
        ids.append(summary.id);
    return ids;
}

TEST(ThreadListOrder, PinnedFirstThenNewestFirstWithTiesInTheirOrder) {
    // Each case has a name that is printed on failure, the input threads, and the ids expected in
    // order.
    const struct {
        const char *name;
        QList<ThreadSummary> threads;
        QStringList order;
    } cases[] = {
        {"newest first",
         {thread("old", "2026-03-01T10:00:00Z"), thread("new", "2026-03-01T12:00:00Z"),
          thread("mid", "2026-03-01T11:00:00Z")},
         {"new", "mid", "old"}},
        {"a pinned thread above newer ones however old",
         {thread("new", "2026-03-01T12:00:00Z"), thread("ancient", "2019-01-01T00:00:00Z", true),
          thread("pinned-new", "2026-03-01T09:00:00Z", true)},
         {"pinned-new", "ancient", "new"}},
        {"ties keep their order",
         {thread("a", "2026-03-01T12:00:00Z"), thread("b", "2026-03-01T12:00:00Z"),
          thread("c", "2026-03-01T12:00:00Z", true), thread("d", "2026-03-01T12:00:00Z"),
          thread("e", "2026-03-01T12:00:00Z", true)},
         {"c", "e", "a", "b", "d"}},
        // Text order: the full stop of a fraction is less than the letter Z.
        {"a fraction sorts below the same second without one",
         {thread("fraction", "2026-03-01T12:00:00.000Z"), thread("plain", "2026-03-01T12:00:00Z")},
         {"plain", "fraction"}},
        {"texts, not instants: another offset is not converted",
         {thread("utc", "2026-03-01T12:00:00Z"), thread("plus-two", "2026-03-01T13:00:00+02:00")},
         {"plus-two", "utc"}},
        {"canonically equal times tie",
         {thread("decomposed", QStringLiteral("2026-03-01T12:00:00Ze\u0301")),
          thread("composed", QStringLiteral("2026-03-01T12:00:00Z\u00e9"))},
         {"decomposed", "composed"}},
        {"a non-ASCII text beside ASCII ones",
         {thread("f", "2026-03-01T12:00:00.000Z-f"),
          thread("e-acute", "2026-03-01T12:00:00.000Z-\u00e9"),
          thread("later", "2026-03-01T12:00:01Z")},
         {"later", "e-acute", "f"}},
        {"an empty time sorts last",
         {thread("none", ""), thread("some", "2026-03-01T12:00:00Z")},
         {"some", "none"}},
        {"a longer text with the same start sorts above",
         {thread("short", "2026-03-01"), thread("long", "2026-03-01T00:00:00Z")},
         {"long", "short"}},
    };
    // Neutral sources for the rebuild: an empty query, no search results, no overrides, empty
    // sets, the "all" account and the inbox view.
    const QString query;
    const std::optional<QList<ThreadSummary>> noResults;
    const QHash<QString, ThreadSummary> noOverrides;
    const QSet<QString> none;
    const QString all = QStringLiteral("all");
    const MailboxView inbox = MailboxView::inbox();
    for (const auto &row : cases) {
        // A fresh list for each case, so no state from an earlier case carries over.
        DerivedThreadList list;
        list.rebuild(
            ThreadListSources{row.threads, query, noResults, noOverrides, none, all, inbox, none});
        EXPECT_EQ(idsOf(list.visible()), row.order) << row.name;
    }
}

TEST(ThreadListOrder, NonAsciiTextsCompareCanonicallyByCodePoint) {
    // One text composed, the other decomposed: canonically the same, so neither is greater.
    const QString composed = QStringLiteral("2026-03-01T12:00:00Z\u00e9");
    const QString decomposed = QStringLiteral("2026-03-01T12:00:00Ze\u0301");
    // Composed é (U+00E9) and e followed by a combining acute (U+0301) produce keys that compare
    // equal.
    EXPECT_EQ(compareMessageTimes(messageTimeSortKey(composed), messageTimeSortKey(decomposed)), 0);
    // A code point beyond U+FFFF (written with surrogates) is greater than U+FFFD.
    const QString astral = QString::fromUcs4(U"x\U0001F600");
    const QString bmp = QString::fromUcs4(U"x\uFFFD");
    // Compared by code point, U+1F600 is greater than U+FFFD. Compared by UTF-16 unit, its first
    // surrogate, 0xD83D, would sort below 0xFFFD.
    EXPECT_GT(compareMessageTimes(messageTimeSortKey(astral), messageTimeSortKey(bmp)), 0);
    EXPECT_LT(compareMessageTimes(messageTimeSortKey(bmp), messageTimeSortKey(astral)), 0);
    // ASCII keys are the text itself, shared rather than copied.
    const QString ascii = QStringLiteral("2026-03-01T12:00:00Z");
    // The check compares data pointers, so it fails if the key allocated a copy of the text.
    EXPECT_EQ(messageTimeSortKey(ascii).constData(), ascii.constData());
}

} // namespace thread_list_order_test
} // namespace kestrevale
