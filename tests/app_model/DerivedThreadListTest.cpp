#include "app_model/DerivedThreadList.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace kestrevale {
namespace derived_thread_list_test {

ThreadSummary thread(const char *id, int minute, QStringList labels = {QStringLiteral("INBOX")}) {
    ThreadSummary summary;
    summary.id = QString::fromLatin1(id);
    summary.linkedAccountID = QStringLiteral("acc-1");
    summary.subject = summary.id;
    summary.lastMessageAt =
        QStringLiteral("2026-03-01T12:%1:00Z").arg(minute, 2, 10, QLatin1Char('0'));
    summary.labels = std::move(labels);
    return summary;
}

QStringList idsOf(const QList<ThreadSummary> &threads) {
    QStringList ids;
    for (const ThreadSummary &summary : threads)
        ids.append(summary.id);
    return ids;
}

// The model's inputs, held here so the derivation can refer to them.
struct Inputs {
    QList<ThreadSummary> threads{thread("t1", 10), thread("t2", 20), thread("t3", 30)};
    QString searchQuery;
    std::optional<QList<ThreadSummary>> searchResults;
    QHash<QString, ThreadSummary> overrides;
    QSet<QString> hidden;
    QString account = QStringLiteral("all");
    MailboxView view = MailboxView::inbox();
    QSet<QString> drafts;

    // Every container counts as replaced unless `keepRecords` says they are the same as before.
    ThreadListSources sources(bool keepRecords = false) {
        if (!keepRecords) {
            ++threadsRevision;
            ++resultsRevision;
            ++overridesRevision;
        }
        return ThreadListSources{
            threads, searchQuery, searchResults,   overrides,       hidden,           account,
            view,    drafts,      threadsRevision, resultsRevision, overridesRevision};
    }

    QStringList derive(DerivedThreadList &list, bool keepRecords = false) {
        list.rebuild(sources(keepRecords));
        return idsOf(list.visible());
    }

    quint64 threadsRevision = 0;
    quint64 resultsRevision = 0;
    quint64 overridesRevision = 0;
};

TEST(DerivedThreadList, SearchResultsShowOnlyWhileTheQueryIsNotBlankAndAResultIsHeld) {
    const struct {
        const char *name;
        QString query;
        bool resultsHeld;
        QStringList shown;
    } cases[] = {
        {"no query", QString(), false, {"t3", "t2", "t1"}},
        {"query without a result yet", QStringLiteral("invoice"), false, {"t3", "t2", "t1"}},
        {"query with results", QStringLiteral("invoice"), true, {"s2", "s1"}},
        {"blank query with old results", QStringLiteral(" \n\t "), true, {"t3", "t2", "t1"}},
    };
    for (const auto &row : cases) {
        Inputs inputs;
        inputs.searchQuery = row.query;
        if (row.resultsHeld)
            inputs.searchResults = QList<ThreadSummary>{thread("s1", 5), thread("s2", 6)};
        DerivedThreadList list;
        EXPECT_EQ(inputs.derive(list), row.shown) << row.name;
    }
}

TEST(DerivedThreadList, AnOverrideReplacesTheWholeThreadAndHiddenThreadsLeaveEveryList) {
    Inputs inputs;
    ThreadSummary archived = thread("t3", 30, {});
    ThreadSummary pinned = thread("t1", 10);
    pinned.pinned = true;
    inputs.overrides = {{QStringLiteral("t3"), archived},
                        {QStringLiteral("t1"), pinned},
                        {QStringLiteral("elsewhere"), thread("elsewhere", 59)}};
    DerivedThreadList list;
    // t3 left the inbox with its labels; t1 climbed with its pin; the stray override adds nothing.
    EXPECT_EQ(inputs.derive(list), (QStringList{"t1", "t2"}));
    ASSERT_TRUE(list.baseThread(QStringLiteral("t3")));
    EXPECT_EQ(*list.baseThread(QStringLiteral("t3")), archived);
    EXPECT_FALSE(list.baseThread(QStringLiteral("elsewhere")));
    EXPECT_EQ(list.baseCount(), 3);

    inputs.view = MailboxView::done();
    EXPECT_EQ(inputs.derive(list), (QStringList{"t3"}));

    inputs.searchQuery = QStringLiteral("t");
    inputs.searchResults = QList<ThreadSummary>{thread("t2", 20), thread("t9", 40)};
    inputs.hidden = {QStringLiteral("t9")};
    inputs.view = MailboxView::inbox();
    EXPECT_EQ(inputs.derive(list), (QStringList{"t2"}));
    // Hidden, yet still found by its identifier in the base list.
    ASSERT_TRUE(list.baseThread(QStringLiteral("t9")));
    EXPECT_FALSE(list.visibleIndexOf(QStringLiteral("t9")));
}

TEST(DerivedThreadList, IndexesFindTheFirstThreadOfAnIdentifier) {
    Inputs inputs;
    inputs.searchQuery = QStringLiteral("q");
    ThreadSummary older = thread("dup", 1);
    older.subject = QStringLiteral("first page");
    ThreadSummary newer = thread("dup", 50);
    newer.subject = QStringLiteral("second page");
    inputs.searchResults = QList<ThreadSummary>{older, thread("x", 20), newer};
    DerivedThreadList list;
    EXPECT_EQ(inputs.derive(list), (QStringList{"dup", "x", "dup"}));
    EXPECT_EQ(list.visibleIndexOf(QStringLiteral("dup")), 0);
    EXPECT_EQ(list.visibleIndexOf(QStringLiteral("x")), 1);
    EXPECT_FALSE(list.visibleIndexOf(QStringLiteral("missing")));
    // The base list keeps the order received: its first "dup" is the first page's.
    EXPECT_EQ(list.baseThread(QStringLiteral("dup"))->subject, QStringLiteral("first page"));
    EXPECT_EQ(idsOf(list.baseThreads()), (QStringList{"dup", "x", "dup"}));
}

TEST(DerivedThreadList, RebuildTellsWhetherTheVisibleListChanged) {
    Inputs inputs;
    DerivedThreadList list;
    EXPECT_TRUE(list.rebuild(inputs.sources()));
    // Another hidden thread that is not in this view changes nothing that shows.
    inputs.hidden = {QStringLiteral("not-here")};
    EXPECT_FALSE(list.rebuild(inputs.sources(true)));
    // Records replaced by equal ones: nothing shows differently either.
    inputs.threads = QList<ThreadSummary>{thread("t1", 10), thread("t2", 20), thread("t3", 30)};
    EXPECT_FALSE(list.rebuild(inputs.sources()));
    inputs.hidden = {QStringLiteral("t2")};
    EXPECT_TRUE(list.rebuild(inputs.sources(true)));
    inputs.threads[0].subject = QStringLiteral("edited");
    EXPECT_TRUE(list.rebuild(inputs.sources()));
}

TEST(DerivedThreadList, RowsKeptAcrossFilterAndOverrideChangesStayTrue) {
    Inputs inputs;
    inputs.threads = {thread("a", 1), thread("b", 2, {}), thread("c", 3),
                      thread("d", 4, {QStringLiteral("SENT")}), thread("e", 5)};
    DerivedThreadList list;
    EXPECT_EQ(inputs.derive(list), (QStringList{"e", "c", "a"}));

    // Filters only: the same records, new rows.
    inputs.view = MailboxView::allMail();
    EXPECT_EQ(inputs.derive(list, true), (QStringList{"e", "d", "c", "b", "a"}));
    inputs.hidden = {QStringLiteral("c")};
    EXPECT_EQ(inputs.derive(list, true), (QStringList{"e", "d", "b", "a"}));

    // An override arrives, changes and goes: each row shows the record that is current.
    ThreadSummary pinned = thread("a", 1);
    pinned.pinned = true;
    pinned.subject = QStringLiteral("pinned a");
    inputs.overrides = {{QStringLiteral("a"), pinned}};
    ++inputs.overridesRevision;
    EXPECT_EQ(inputs.derive(list, true), (QStringList{"a", "e", "d", "b"}));
    EXPECT_EQ(list.visible().first(), pinned);
    inputs.overrides[QStringLiteral("a")].subject = QStringLiteral("renamed a");
    ++inputs.overridesRevision;
    EXPECT_EQ(list.rebuild(inputs.sources(true)), true);
    EXPECT_EQ(list.visible().first().subject, QStringLiteral("renamed a"));
    inputs.overrides.clear();
    ++inputs.overridesRevision;
    EXPECT_EQ(inputs.derive(list, true), (QStringList{"e", "d", "b", "a"}));
    for (qsizetype row = 0; row < list.visible().size(); ++row)
        EXPECT_EQ(list.visible().at(row), *list.baseThread(list.visible().at(row).id));
    EXPECT_EQ(list.visible().last().subject, QStringLiteral("a"));
}

// Going back and forth between views ("g a", "g i") filters the mailbox once per view, not once
// per switch, and every list shown is the one a fresh derivation gives; a change of the threads
// themselves makes each view filter again.
TEST(DerivedThreadList, GoingBackToAViewFiltersNoRecordAgainUntilTheThreadsChange) {
    Inputs inputs;
    inputs.threads = {thread("a", 1), thread("b", 2, {}), thread("c", 3),
                      thread("d", 4, {QStringLiteral("STARRED")}), thread("e", 5)};
    const qint64 all = inputs.threads.size();
    DerivedThreadList list;
    inputs.derive(list);
    struct Step {
        const char *name;
        std::function<void()> change;
        qint64 filtered;
    };
    const std::vector<Step> steps = {
        {"all mail", [&] { inputs.view = MailboxView::allMail(); }, all},
        {"inbox again", [&] { inputs.view = MailboxView::inbox(); }, 0},
        {"all mail again", [&] { inputs.view = MailboxView::allMail(); }, 0},
        {"starred", [&] { inputs.view = MailboxView::starred(); }, all},
        {"one account", [&] { inputs.account = QStringLiteral("acc-1"); }, all},
        {"every account again", [&] { inputs.account = QStringLiteral("all"); }, 0},
        {"inbox again", [&] { inputs.view = MailboxView::inbox(); }, 0},
        {"a thread hidden", [&] { inputs.hidden = {QStringLiteral("c")}; }, 0},
        {"all mail after the hiding", [&] { inputs.view = MailboxView::allMail(); }, all},
        {"inbox after the hiding", [&] { inputs.view = MailboxView::inbox(); }, 0},
        {"starred after the hiding", [&] { inputs.view = MailboxView::starred(); }, all},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        const qint64 before = list.recordsFiltered();
        step.change();
        const QStringList shown = inputs.derive(list, true);
        EXPECT_EQ(list.recordsFiltered() - before, step.filtered);
        DerivedThreadList fresh;
        EXPECT_EQ(shown, inputs.derive(fresh, true));
        for (const QString &id : shown)
            EXPECT_EQ(list.visibleIndexOf(id), fresh.visibleIndexOf(id)) << id.toStdString();
        EXPECT_EQ(list.visibleIndexOf(QStringLiteral("b")),
                  fresh.visibleIndexOf(QStringLiteral("b")));
    }
}

TEST(DerivedThreadList, AReaderKeepsItsCopyWhileTheListMovesOn) {
    Inputs inputs;
    DerivedThreadList list;
    inputs.derive(list);
    const QList<ThreadSummary> held = list.visible();
    inputs.hidden = {QStringLiteral("t3")};
    EXPECT_EQ(inputs.derive(list, true), (QStringList{"t2", "t1"}));
    EXPECT_EQ(idsOf(held), (QStringList{"t3", "t2", "t1"}));
    EXPECT_EQ(held.at(1), list.visible().at(0));
}

// The list a derivation from scratch gives for the same inputs, compared row by row with the one
// kept up to date, along with where each thread is found.
void expectSameAsFromScratch(const DerivedThreadList &list, const ThreadListSources &sources,
                             int round) {
    DerivedThreadList fresh;
    fresh.rebuild(sources);
    ASSERT_EQ(list.visible(), fresh.visible()) << "round " << round;
    for (const ThreadSummary &summary : sources.threads) {
        ASSERT_EQ(list.visibleIndexOf(summary.id), fresh.visibleIndexOf(summary.id))
            << "round " << round << ", thread " << summary.id.toStdString();
        ASSERT_EQ(list.baseThread(summary.id) != nullptr, fresh.baseThread(summary.id) != nullptr)
            << "round " << round;
        if (list.baseThread(summary.id)) {
            ASSERT_EQ(*list.baseThread(summary.id), *fresh.baseThread(summary.id))
                << "round " << round << " id " << summary.id.toStdString() << " got "
                << list.baseThread(summary.id)->id.toStdString() << " search "
                << searchResultsShown(sources.searchQuery, sources.searchResults);
        }
    }
}

// The previous list with the edit applied: the rows named leave, then the new list's rows named
// arrive; when the records were replaced, the rows kept take the new record of their thread.
QList<ThreadSummary> applied(QList<ThreadSummary> previous, const ThreadListEdit &edit,
                             const QList<ThreadSummary> &next) {
    for (auto row = edit.removedRows.crbegin(); row != edit.removedRows.crend(); ++row)
        previous.remove(*row);
    for (const qsizetype row : edit.insertedRows)
        previous.insert(row, next.at(row));
    if (edit.recordsReplaced) {
        for (qsizetype row = 0; row < std::min(previous.size(), next.size()); ++row) {
            if (previous.at(row).id == next.at(row).id)
                previous[row] = next.at(row);
        }
    }
    return previous;
}

// A refresh brings every record again, as a reply decodes them: the list is told as an edit of the
// rows that moved, left or arrived, with every other row taking its thread's new record.
TEST(DerivedThreadList, ARefreshOfEveryThreadIsAnEditOfTheRowsItMoves) {
    struct RefreshCase {
        const char *name;
        std::function<void(QList<ThreadSummary> &)> change;
        std::vector<qsizetype> removed;
        std::vector<qsizetype> inserted;
    };
    const QList<RefreshCase> cases{
        {"a count", [](QList<ThreadSummary> &threads) { threads[1].messageCount = 7; }, {}, {}},
        {"a newer time",
         [](QList<ThreadSummary> &threads) {
             threads[0].lastMessageAt = thread("x", 40).lastMessageAt;
         },
         {3},
         {0}},
        {"archived", [](QList<ThreadSummary> &threads) { threads[2].labels.clear(); }, {1}, {}},
        {"another account",
         [](QList<ThreadSummary> &threads) {
             threads[3].linkedAccountID = QStringLiteral("acc-2");
         },
         {0},
         {}},
        // A new message brings a thread to the top of the reply.
        {"moved to the top",
         [](QList<ThreadSummary> &threads) {
             ThreadSummary newest = threads.takeAt(2);
             newest.lastMessageAt = thread("x", 40).lastMessageAt;
             threads.prepend(newest);
         },
         {1},
         {0}},
        {"moved to the end",
         [](QList<ThreadSummary> &threads) {
             ThreadSummary newest = threads.takeAt(1);
             newest.lastMessageAt = thread("x", 40).lastMessageAt;
             threads.append(newest);
         },
         {2},
         {0}},
        // Threads of the same time are listed in the order they came.
        {"moved before a thread of the same time",
         [](QList<ThreadSummary> &threads) {
             threads[2].lastMessageAt = threads[3].lastMessageAt;
             threads.move(2, 0);
         },
         {1},
         {0}},
    };
    for (const RefreshCase &refresh : cases) {
        Inputs inputs;
        inputs.account = QStringLiteral("acc-1");
        inputs.threads = {thread("t1", 10), thread("t2", 20), thread("t3", 30), thread("t4", 35)};
        DerivedThreadList list;
        list.rebuild(inputs.sources());
        const QList<ThreadSummary> previous = list.visible();
        QList<ThreadSummary> replies;
        for (const ThreadSummary &record : std::as_const(inputs.threads)) {
            ThreadSummary copy = record;
            copy.id = QString(record.id.constData(), record.id.size());
            replies.append(copy);
        }
        inputs.threads = replies;
        EXPECT_FALSE(list.rebuild(inputs.sources())) << refresh.name;

        refresh.change(inputs.threads);
        ASSERT_TRUE(list.rebuild(inputs.sources())) << refresh.name;
        ASSERT_TRUE(list.lastEdit()) << refresh.name;
        EXPECT_EQ(list.lastEdit()->removedRows, refresh.removed) << refresh.name;
        EXPECT_EQ(list.lastEdit()->insertedRows, refresh.inserted) << refresh.name;
        EXPECT_TRUE(list.lastEdit()->recordsReplaced) << refresh.name;
        EXPECT_EQ(applied(previous, *list.lastEdit(), list.visible()), list.visible())
            << refresh.name;
        expectSameAsFromScratch(list, inputs.sources(true), 0);
    }
}

// Random overrides (a new time, a pin, a label gone), archives and their undo, hidden threads,
// view switches and new record lists (a few repeating an identifier), one or a few at a time.
// Each derived list is checked against the list worked out by hand in the inbox (the base records
// with their overrides, filtered, in a stable sort by pin and then newest first) and against a
// derivation from scratch in every view; when it says how it changed, that must be so.
TEST(DerivedThreadList, RandomChangesGiveTheListAFullDerivationGives) {
    QRandomGenerator random(31);
    const auto freshThreads = [&random] {
        QList<ThreadSummary> threads;
        for (int index = 0; index < 40; ++index) {
            ThreadSummary summary = thread(QByteArray::number(index).constData(),
                                           int(random.bounded(20))); // ties on purpose
            summary.pinned = random.bounded(8) == 0;
            if (random.bounded(5) == 0)
                summary.labels.append(QStringLiteral("STARRED"));
            threads.append(summary);
        }
        // Now and then a record repeats an identifier, as a search with two pages may.
        if (random.bounded(3) == 0)
            threads.append(thread(QByteArray::number(random.bounded(40)).constData(),
                                  int(random.bounded(20))));
        return threads;
    };
    const MailboxView views[] = {MailboxView::inbox(), MailboxView::allMail(), MailboxView::done(),
                                 MailboxView::starred()};
    Inputs inputs;
    inputs.threads = freshThreads();
    DerivedThreadList list;
    int edits = 0;
    for (int round = 0; round < 1000; ++round) {
        bool keepRecords = true;
        const int changes = random.bounded(4) == 0 ? 1 + int(random.bounded(3)) : 1;
        for (int change = 0; change < changes; ++change) {
            const QString id = QString::number(random.bounded(40));
            // Records move about in a refresh: the thread is looked for by its identifier.
            const auto loaded =
                std::find_if(inputs.threads.cbegin(), inputs.threads.cend(),
                             [&id](const ThreadSummary &record) { return record.id == id; });
            const ThreadSummary current = inputs.overrides.value(id, *loaded);
            switch (random.bounded(8)) {
            case 0:
            case 1: {
                ThreadSummary changed = current;
                changed.lastMessageAt = thread("x", int(random.bounded(20))).lastMessageAt;
                changed.pinned = random.bounded(4) == 0;
                if (random.bounded(6) == 0)
                    changed.labels.clear();
                inputs.overrides.insert(id, changed);
                ++inputs.overridesRevision;
                break;
            }
            case 2: {
                // An archive: the inbox label goes and the thread is hidden until it is synced.
                ThreadSummary archived = current;
                archived.labels.removeAll(QStringLiteral("INBOX"));
                inputs.overrides.insert(id, archived);
                ++inputs.overridesRevision;
                inputs.hidden.insert(id);
                break;
            }
            case 3:
                // An undo: the thread is shown as loaded again.
                if (inputs.overrides.remove(id))
                    ++inputs.overridesRevision;
                inputs.hidden.remove(id);
                break;
            case 4:
                if (!inputs.hidden.remove(id))
                    inputs.hidden.insert(id);
                break;
            case 5:
                if (random.bounded(4) == 0)
                    inputs.view = views[random.bounded(4)];
                else if (random.bounded(12) == 0)
                    inputs.account = inputs.account == allAccounts ? QStringLiteral("acc-1")
                                                                   : QString(allAccounts);
                break;
            case 6:
                // A search shown and cleared: each source keeps its own index meanwhile.
                if (random.bounded(3) == 0) {
                    if (inputs.searchResults && random.bounded(2) == 0) {
                        inputs.searchQuery.clear();
                    } else {
                        inputs.searchQuery = QStringLiteral("q");
                        QList<ThreadSummary> results;
                        for (qsizetype index = random.bounded(3); index < inputs.threads.size();
                             index += 3)
                            results.append(inputs.threads.at(index));
                        if (!inputs.searchResults || random.bounded(2) == 0) {
                            inputs.searchResults = results;
                            ++inputs.resultsRevision;
                        }
                    }
                }
                break;
            default:
                if (random.bounded(10) == 0) {
                    inputs.threads = freshThreads();
                    keepRecords = false;
                } else if (random.bounded(4) == 0) {
                    // A refresh: every record again, as a reply decodes them, a few of them with
                    // a new time, pin, labels, account or count.
                    QList<ThreadSummary> refreshed;
                    for (const ThreadSummary &record : std::as_const(inputs.threads)) {
                        ThreadSummary copy = record;
                        copy.id = QString(record.id.constData(), record.id.size());
                        refreshed.append(copy);
                    }
                    for (int edit = int(random.bounded(4)); edit > 0; --edit) {
                        const qsizetype at = random.bounded(refreshed.size());
                        ThreadSummary &record = refreshed[at];
                        switch (random.bounded(7)) {
                        case 0:
                            record.lastMessageAt =
                                thread("x", int(random.bounded(20))).lastMessageAt;
                            break;
                        case 1:
                            record.pinned = !record.pinned;
                            break;
                        case 2:
                            // Nothing that places or filters the thread.
                            record.messageCount += 1;
                            break;
                        case 3:
                            record.linkedAccountID = record.linkedAccountID == u"acc-1"
                                                         ? QStringLiteral("acc-2")
                                                         : QStringLiteral("acc-1");
                            break;
                        case 4:
                            // A new message: the thread comes first in the reply.
                            record.lastMessageAt = thread("x", 19).lastMessageAt;
                            refreshed.move(at, 0);
                            break;
                        case 5:
                            // Moved elsewhere in the reply, as it is, or with a new time.
                            if (random.bounded(2) == 0)
                                record.lastMessageAt =
                                    thread("x", int(random.bounded(20))).lastMessageAt;
                            refreshed.move(at, random.bounded(refreshed.size()));
                            break;
                        default:
                            if (!record.labels.removeAll(QStringLiteral("INBOX")))
                                record.labels.append(QStringLiteral("INBOX"));
                            break;
                        }
                    }
                    inputs.threads = refreshed;
                    ++inputs.threadsRevision;
                }
                break;
            }
        }

        const QList<ThreadSummary> previous = list.visible();
        const bool changed = list.rebuild(inputs.sources(keepRecords));
        if (changed && list.lastEdit()) {
            ++edits;
            ASSERT_EQ(applied(previous, *list.lastEdit(), list.visible()), list.visible())
                << "round " << round;
        }
        ASSERT_EQ(changed, previous != list.visible()) << "round " << round;
        expectSameAsFromScratch(list, inputs.sources(true), round);
        if (::testing::Test::HasFatalFailure())
            return;
        if (!(inputs.view == MailboxView::inbox()) || inputs.account != allAccounts ||
            searchResultsShown(inputs.searchQuery, inputs.searchResults))
            continue;

        QList<std::pair<qsizetype, ThreadSummary>> expected;
        for (qsizetype base = 0; base < inputs.threads.size(); ++base) {
            const ThreadSummary &record = inputs.threads.at(base);
            const ThreadSummary current = inputs.overrides.value(record.id, record);
            if (!inputs.hidden.contains(current.id) &&
                current.labels.contains(QStringLiteral("INBOX")))
                expected.append({base, current});
        }
        std::stable_sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) {
            if (a.second.pinned != b.second.pinned)
                return a.second.pinned;
            return a.second.lastMessageAt > b.second.lastMessageAt;
        });
        QStringList expectedIDs;
        for (const auto &entry : expected)
            expectedIDs.append(entry.second.id);
        ASSERT_EQ(idsOf(list.visible()), expectedIDs) << "round " << round;
        for (qsizetype row = 0; row < expected.size(); ++row)
            ASSERT_EQ(list.visible().at(row), expected.at(row).second) << "round " << round;
    }
    // Most changes touched a thread or two and were applied as an edit of the rows.
    EXPECT_GT(edits, 150);
}

} // namespace derived_thread_list_test
} // namespace kestrevale
