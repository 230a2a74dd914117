/*
 * Tests that ThreadTableModel turns each new thread list into row insertions and removals,
 * announcements for rows already read, or a single reset. They also check that rowOf finds every
 * thread afterwards. Some tests pass a DerivedThreadList edit or row lookup, and the model should
 * follow it when it fits what is shown and compare the lists when it does not. Each test that runs
 * QAbstractItemModelTester in Warning mode holds a TesterMessages, which turns the tester's
 * warnings into a final failing check. Spies counts the four row signals emitted since its last
 * clear(), so each check covers one setThreads or setRows call.
 */
#include "ThreadFixtures.h"

#include "app_model/DerivedThreadList.h"
#include "workspace/list/ThreadTableModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace thread_table_model_test {

// Collects what QAbstractItemModelTester reports, so a test fails on any complaint.
class TesterMessages {
public:
    // qInstallMessageHandler takes a plain function pointer, so the lambda cannot capture `this`
    // and reaches the instance through the static `current`. Warnings and worse are kept; lower
    // levels go on to the handler that was installed before, if any.
    TesterMessages() {
        current = this;
        previous_ = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
                if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
                    current->messages.append(message);
                else if (current->previous_)
                    current->previous_(type, context, message);
            });
    }
    // The earlier handler is restored before `current` is cleared, so no message reaches the
    // capturing lambda once `current` is null.
    ~TesterMessages() {
        qInstallMessageHandler(previous_);
        current = nullptr;
    }
    QStringList messages;

private:
    // Shared by every instance; the last one constructed receives the messages.
    static inline TesterMessages *current = nullptr;
    QtMessageHandler previous_ = nullptr;
};

// Reads ThreadIDRole of column 0 row by row, giving the identifiers in the order the model shows
// them; an empty model gives an empty list.
QStringList idsOf(const ThreadTableModel &model) {
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row)
        ids.append(model.data(model.index(row, 0), ThreadTableModel::ThreadIDRole).toString());
    return ids;
}

// Builds one inbox fixture per identifier in the given order, keeping repeats, which the
// repeated-identifier steps rely on.
QList<ThreadSummary> threadsWithIDs(const QStringList &ids) {
    QList<ThreadSummary> threads;
    for (const QString &id : ids)
        threads.append(inboxThread(id));
    return threads;
}

struct Counts {
    int inserted = 0;
    int removed = 0;
    int changed = 0;
    int resets = 0;
};

// Each QSignalSpy records from construction, so a Spies made after the setup calls counts only
// what follows.
struct Spies {
    explicit Spies(ThreadTableModel &model)
        : inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          changed(&model, &QAbstractItemModel::dataChanged),
          resets(&model, &QAbstractItemModel::modelReset) {}
    // The number of emissions of each signal since construction or the last clear().
    Counts counts() const {
        return {int(inserted.count()), int(removed.count()), int(changed.count()),
                int(resets.count())};
    }
    void clear() {
        inserted.clear();
        removed.clear();
        changed.clear();
        resets.clear();
    }
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy changed;
    QSignalSpy resets;
};

// Each step's list replaces the one left by the step before, so the expected counts describe that
// difference. For example, {n,a,b,d,e} to {e,n,a,b,d} removes e from the end and inserts it on
// top: one run each. {p,q} to {p,p} removes q and inserts a second p. The next step, back to
// {p,q}, must reset because the rows shown repeat p. {p,q} to {p,x,x} resets because the incoming
// rows repeat x.
TEST(ThreadTableModel, AppliesEachNewListAsTheRowsThatChanged) {
    struct Step {
        const char *name;
        QStringList ids;
        // Rows arriving and leaving, as separate runs; data changes announced; resets.
        int insertRuns;
        int removeRuns;
        int resets;
    };
    const QList<Step> steps{
        {"first fill", {"a", "b", "c", "d", "e"}, 1, 0, 0},
        {"same list", {"a", "b", "c", "d", "e"}, 0, 0, 0},
        {"one archived", {"a", "b", "d", "e"}, 0, 1, 0},
        {"new mail on top", {"n", "a", "b", "d", "e"}, 1, 0, 0},
        {"a thread moves to the top", {"e", "n", "a", "b", "d"}, 1, 1, 0},
        {"two gaps filled", {"e", "x", "n", "a", "y", "b", "d"}, 2, 0, 0},
        {"swap of neighbours", {"e", "x", "n", "y", "a", "b", "d"}, 1, 1, 0},
        {"everything gone", {}, 0, 1, 0},
        {"filled again", {"p", "q"}, 1, 0, 0},
        {"a repeated identifier", {"p", "p"}, 1, 1, 0},
        {"rows repeating an identifier are replaced by a reset", {"p", "q"}, 0, 0, 1},
        {"repeats within the changed rows reset at once", {"p", "x", "x"}, 0, 0, 1},
    };
    // Created before the tester, so the tester's warnings from the very first change are captured.
    TesterMessages messages;
    ThreadTableModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    Spies spies(model);
    for (const Step &step : steps) {
        // Cleared per step, so each count is the signals of this one setThreads call.
        spies.clear();
        model.setThreads(threadsWithIDs(step.ids));
        // After a reset only the signal counts are checked.
        if (step.resets == 0) {
            EXPECT_EQ(idsOf(model), step.ids) << step.name;
        }
        const Counts counts = spies.counts();
        EXPECT_EQ(counts.inserted, step.insertRuns) << step.name;
        EXPECT_EQ(counts.removed, step.removeRuns) << step.name;
        EXPECT_EQ(counts.resets, step.resets) << step.name;
        // No step reads a subject or other shown role, and none expects a dataChanged.
        EXPECT_EQ(counts.changed, 0) << step.name;
    }
    // Checked once after all steps; any tester warning in any step fails here with the collected
    // text.
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

TEST(ThreadTableModel, ChangedThreadsAreAnnouncedAndRowsKeepTheirIdentity) {
    TesterMessages messages;
    ThreadTableModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QList<ThreadSummary> threads = inboxThreads(6);
    model.setThreads(threads);
    // A persistent index on t3, followed below to see whether the row keeps its identity through a
    // removal above it.
    const QPersistentModelIndex fourth = model.index(3, 0);
    // Shown rows, as a view showing all of them would have read them.
    for (int row = 0; row < model.rowCount(); ++row)
        model.data(model.index(row, 0), ThreadTableModel::SubjectRole);

    // Made after the reads, so only the second setThreads is counted.
    Spies spies(model);
    threads[1].unreadCount = 2;
    threads[2].labels.append(QStringLiteral("Work"));
    threads[4].messageCount = 9; // not shown: no row repaints
    // Removing t0 shifts every row up one, so the changed threads t1 and t2 end on rows 0 and 1, a
    // contiguous range announced as one dataChanged.
    threads.removeAt(0);
    model.setThreads(threads);
    const Counts counts = spies.counts();
    EXPECT_EQ(counts.removed, 1);
    EXPECT_EQ(counts.changed, 1); // rows 0 and 1 now, one run
    ASSERT_EQ(spies.changed.count(), 1);
    EXPECT_EQ(spies.changed[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(spies.changed[0][1].toModelIndex().row(), 1);
    EXPECT_TRUE(model.data(model.index(0, 0), ThreadTableModel::UnreadRole).toBool());
    // The badge is expected in lower case although the label was added as "Work".
    EXPECT_EQ(model.data(model.index(1, 0), ThreadTableModel::BadgesRole).toStringList(),
              QStringList{QStringLiteral("work")});
    EXPECT_EQ(model.threads(), threads);
    // A persistent index survives only because the change was announced as a row removal; a model
    // reset would have invalidated it.
    ASSERT_TRUE(fourth.isValid());
    EXPECT_EQ(fourth.row(), 2);
    EXPECT_EQ(fourth.data(ThreadTableModel::ThreadIDRole).toString(), QStringLiteral("t3"));
    EXPECT_EQ(model.rowOf(QStringLiteral("t3")), 2);
    // A thread that left the list has no row.
    EXPECT_EQ(model.rowOf(QStringLiteral("t0")), std::nullopt);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

// Row 7 was never read, so changing it emits no dataChanged, yet reading it afterwards already
// gives the new subject and unread state.
TEST(ThreadTableModel, RowsNeverShownAreFormattedWhenFirstRead) {
    ThreadTableModel model;
    QList<ThreadSummary> threads = inboxThreads(10);
    model.setThreads(threads);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    threads[7].unreadCount = 5;
    threads[7].subject = QStringLiteral("Changed before it was ever shown");
    model.setThreads(threads);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(model.data(model.index(7, 0), ThreadTableModel::SubjectRole).toString(),
              QStringLiteral("Changed before it was ever shown"));
    EXPECT_TRUE(model.data(model.index(7, 0), ThreadTableModel::UnreadRole).toBool());

    // Once read, a change is announced.
    threads[7].unreadCount = 0;
    // Row 7 was read by the checks above, so this change is announced, as one dataChanged starting
    // at row 7.
    model.setThreads(threads);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 7);
}

TEST(ThreadTableModel, ASelectionMoveTouchesOnlyTheTwoRows) {
    ThreadTableModel model;
    model.setThreads(inboxThreads(100));
    // The first selection is set before the spy, so only the move from t10 to t11 is counted.
    model.setSelectedThreadID(QStringLiteral("t10"));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setSelectedThreadID(QStringLiteral("t11"));
    // The row losing the selection is announced first, then the row gaining it, each as its own
    // dataChanged.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].toModelIndex().row(), 10);
    EXPECT_EQ(changed[1][0].toModelIndex().row(), 11);
    EXPECT_EQ(model.data(model.index(11, 0), ThreadTableModel::SelectionValueRole).toString(),
              QStringLiteral("selected"));
    EXPECT_EQ(model.data(model.index(10, 0), ThreadTableModel::SelectionValueRole).toString(),
              QStringLiteral("not selected"));
    EXPECT_EQ(model.data(model.index(11, 0), ThreadTableModel::AutomationIDRole).toString(),
              QStringLiteral("inbox.thread.t11"));
    // Screen readers hear who, what and when, not the subject alone.
    EXPECT_EQ(model.data(model.index(11, 0), Qt::AccessibleTextRole).toString(),
              QStringLiteral("Ada Lovelace, Subject t11, ") +
                  model.data(model.index(11, 0), ThreadTableModel::TimeRole).toString());

    changed.clear();
    // An identifier with no row announces only t11 losing the selection; setting the same
    // identifier again emits nothing.
    model.setSelectedThreadID(QStringLiteral("elsewhere"));
    EXPECT_EQ(changed.count(), 1);
    model.setSelectedThreadID(QStringLiteral("elsewhere"));
    EXPECT_EQ(changed.count(), 1);
}

// After a hundred scattered swaps the model is expected to give one reset rather than a long
// series of row moves, and to end in the shuffled order.
TEST(ThreadTableModel, AWholesaleNewListIsOneReset) {
    ThreadTableModel model;
    model.setThreads(inboxThreads(200));
    // Every pair of neighbours swapped: a hundred separate edits.
    QList<ThreadSummary> shuffled = inboxThreads(200);
    for (qsizetype row = 0; row + 1 < shuffled.size(); row += 2)
        std::swap(shuffled[row], shuffled[row + 1]);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setThreads(shuffled);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.threads(), shuffled);
}

TEST(ThreadTableModel, RandomEditsEndInTheGivenListWithEveryRowFound) {
    TesterMessages messages;
    ThreadTableModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    // A fixed seed, so a failing round reproduces.
    QRandomGenerator random(27);
    QList<ThreadSummary> threads = inboxThreads(60);
    int fresh = 0;
    // Each round applies one to four random edits before handing the whole list over: a removal,
    // an insertion of a fresh "n<k>" thread, a move, or an unread bump. `fresh` only grows, so no
    // list ever repeats an identifier.
    for (int round = 0; round < 300; ++round) {
        const int edits = 1 + int(random.bounded(4));
        for (int edit = 0; edit < edits; ++edit) {
            switch (random.bounded(4)) {
            case 0:
                if (!threads.isEmpty())
                    threads.removeAt(random.bounded(threads.size()));
                break;
            case 1:
                // bounded(size + 1) lets the new thread also land after the last row.
                threads.insert(random.bounded(threads.size() + 1),
                               inboxThread(QStringLiteral("n%1").arg(fresh++)));
                break;
            case 2:
                if (threads.size() > 1)
                    threads.move(random.bounded(threads.size()), random.bounded(threads.size()));
                break;
            default:
                if (!threads.isEmpty())
                    threads[random.bounded(threads.size())].unreadCount += 1;
                break;
            }
        }
        model.setThreads(threads);
        // ASSERT stops at the first bad round, since later rounds build on the model's state.
        ASSERT_EQ(model.threads(), threads) << "round " << round;
        for (int row = 0; row < threads.size(); ++row)
            ASSERT_EQ(model.rowOf(threads[row].id), row) << "round " << round;
    }
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

// The inbox of `count` threads, as the derived list reads it.
struct TableListInputs {
    explicit TableListInputs(int count) : threads(inboxThreads(count)) {}
    bool derive(DerivedThreadList &list) const {
        // The results revision is passed as a literal 1; TableListInputs has no field for it and
        // never changes results.
        return list.rebuild(ThreadListSources{threads, query, results, overrides, hidden, account,
                                              view, drafts, threadsRevision, 1, overridesRevision});
    }

    QList<ThreadSummary> threads;
    QString query;
    std::optional<QList<ThreadSummary>> results;
    QHash<QString, ThreadSummary> overrides;
    QSet<QString> hidden;
    QString account = QStringLiteral("all");
    MailboxView view = MailboxView::inbox();
    QSet<QString> drafts;
    quint64 threadsRevision = 1;
    quint64 overridesRevision = 0;
};

// Archives, their undo and edits of single threads reach the model as the edit the derived list
// made: only the rows named leave and arrive, and the model ends in the derived list every time
// (an edit that does not fit what the model shows is not given, as the list pane does).
TEST(ThreadTableModel, ListEditsTouchOnlyTheRowsNamed) {
    TesterMessages messages;
    ThreadTableModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QRandomGenerator random(41);
    TableListInputs inputs(60);
    // These are references into `inputs`, so each round's changes reach the next derive.
    const QList<ThreadSummary> &threads = inputs.threads;
    QHash<QString, ThreadSummary> &overrides = inputs.overrides;
    QSet<QString> &hidden = inputs.hidden;
    quint64 &overridesRevision = inputs.overridesRevision;
    DerivedThreadList list;
    // Wraps derive so each round rebuilds from the edited inputs into the same list, whose
    // lastEdit then describes the rows that changed.
    const auto derive = [&] { return inputs.derive(list); };
    derive();
    model.setThreads(list.visible());
    // Read every row once, so that stale formatting would show.
    for (int row = 0; row < model.rowCount(); ++row)
        model.data(model.index(row, 0), ThreadTableModel::SubjectRole);
    Spies spies(model);
    int edits = 0;
    for (int round = 0; round < 300; ++round) {
        const QString id = threads.at(random.bounded(threads.size())).id;
        // The thread's current state is its override if it has one, otherwise its base record. The
        // base record is found by the number after the first character of the id, which relies on
        // inboxThreads putting "t<n>" at index n.
        ThreadSummary current = overrides.value(id, threads.at(id.mid(1).toInt()));
        // Four edits: archive (drop INBOX, override and hide), undo (drop override and hiding),
        // rename with a new time within two hours before a fixed moment (which may move the row),
        // or a pin toggle.
        switch (random.bounded(4)) {
        case 0:
            current.labels.removeAll(QStringLiteral("INBOX"));
            overrides.insert(id, current);
            hidden.insert(id);
            break;
        case 1:
            overrides.remove(id);
            hidden.remove(id);
            break;
        case 2:
            current.subject = QStringLiteral("Renamed %1").arg(round);
            current.lastMessageAt = QDateTime(QDate(2026, 3, 24), QTime(8, 0), Qt::UTC)
                                        .addSecs(-random.bounded(7200))
                                        .toString(Qt::ISODate);
            overrides.insert(id, current);
            break;
        default:
            current.pinned = !current.pinned;
            overrides.insert(id, current);
            break;
        }
        // Without the bump rebuild would not know the overrides changed.
        ++overridesRevision;
        spies.clear();
        // Rounds that change nothing shown, such as undoing a thread never archived, give no edit
        // and are skipped.
        if (!derive())
            continue;
        ASSERT_TRUE(list.lastEdit()) << "round " << round;
        ++edits;
        // The edit is given only in rounds where derive reported a change and produced a lastEdit.
        model.setThreads(list.visible(), &*list.lastEdit());
        ASSERT_EQ(model.threads(), list.visible()) << "round " << round;
        for (int row = 0; row < model.rowCount(); ++row) {
            ASSERT_EQ(model.rowOf(list.visible().at(row).id), row) << "round " << round;
            ASSERT_EQ(model.data(model.index(row, 0), ThreadTableModel::SubjectRole).toString(),
                      list.visible().at(row).subject)
                << "round " << round;
        }
        const Counts counts = spies.counts();
        // The signal counts must equal the sizes of the edit's removedRows and insertedRows,
        // showing the model applied the edit rather than comparing the lists itself.
        EXPECT_EQ(counts.removed, int(list.lastEdit()->removedRows.size())) << "round " << round;
        EXPECT_EQ(counts.inserted, int(list.lastEdit()->insertedRows.size())) << "round " << round;
        // No dataChanged and no reset: every change in these rounds must come through the edit's
        // rows.
        EXPECT_EQ(counts.changed + counts.resets, 0) << "round " << round;
    }
    // Requires that most of the 300 rounds produced an edit, so the loop really exercised the edit
    // path.
    EXPECT_GT(edits, 150);
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

// A refresh that brings every thread again, one renamed and one newer, reaches the rows as the
// one row that moved and the renamed row announced, not as a new list.
TEST(ThreadTableModel, ARefreshOfEveryThreadTouchesOnlyTheRowsThatChanged) {
    // The newer thread stays in its place in the reply, or comes first in it as a reply sorted
    // by time brings it.
    for (const bool movedInReply : {false, true}) {
        TesterMessages messages;
        ThreadTableModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        TableListInputs inputs(40);
        QList<ThreadSummary> &threads = inputs.threads;
        DerivedThreadList list;
        const auto derive = [&] { return inputs.derive(list); };
        derive();
        model.setThreads(list.visible());
        for (int row = 0; row < model.rowCount(); ++row)
            model.data(model.index(row, 0), ThreadTableModel::SubjectRole);

        // Each id and subject is rebuilt from its characters, so the refresh carries equal values
        // held in new strings, as a fresh reply would.
        QList<ThreadSummary> refreshed;
        for (const ThreadSummary &record : std::as_const(threads)) {
            ThreadSummary copy = record;
            copy.id = QString(record.id.constData(), record.id.size());
            copy.subject = QString(record.subject.constData(), record.subject.size());
            refreshed.append(copy);
        }
        // The rename target is on visible row 5 and the thread made newer on visible row 30.
        const QString renamed = list.visible().at(5).id;
        const QString newer = list.visible().at(30).id;
        for (qsizetype index = 0; index < refreshed.size(); ++index) {
            ThreadSummary &record = refreshed[index];
            if (record.id == renamed)
                record.subject = QStringLiteral("Renamed");
            if (record.id == newer) {
                // The test expects this thread on row 0 after the refresh, so this time must sort
                // ahead of every other thread's.
                record.lastMessageAt = QStringLiteral("2030-01-01T00:00:00Z");
                if (movedInReply)
                    refreshed.move(index, 0);
            }
        }
        threads = refreshed;
        ++inputs.threadsRevision;
        Spies spies(model);
        ASSERT_TRUE(derive()) << movedInReply;
        ASSERT_TRUE(list.lastEdit()) << movedInReply;
        model.setThreads(list.visible(), &*list.lastEdit());

        EXPECT_EQ(model.threads(), list.visible()) << movedInReply;
        EXPECT_EQ(model.rowOf(newer), 0) << movedInReply;
        // The renamed thread was on row 5; with the newer thread moved above it, it is now on row
        // 6.
        EXPECT_EQ(model.data(model.index(6, 0), ThreadTableModel::SubjectRole).toString(),
                  QStringLiteral("Renamed"))
            << movedInReply;
        const Counts counts = spies.counts();
        // The move is one removal and one insertion, and the rename one dataChanged, whether or
        // not the reply itself put the newer thread first.
        EXPECT_EQ(counts.removed, 1) << movedInReply;
        EXPECT_EQ(counts.inserted, 1) << movedInReply;
        EXPECT_EQ(counts.changed, 1) << movedInReply;
        EXPECT_EQ(counts.resets, 0) << movedInReply;
        EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
    }
}

// An edit that cannot describe the rows shown (its sizes do not add up, or a thread it brings in
// is still on another row) is set aside, and the lists are compared instead.
TEST(ThreadTableModel, AnEditThatDoesNotFitIsSetAside) {
    // Each edit is paired with a change from {a,b,c} to {a,b,c,d}. The first has no rows although
    // the list grows by one. The second inserts row 1, where b is already shown. The third lists
    // its removed rows out of order.
    const struct {
        const char *name;
        ThreadListEdit edit;
    } cases[] = {
        {"sizes that do not add up", {{}, {}}},
        {"a thread arriving that is still shown", {{}, {1}}},
        {"rows out of order", {{2, 0}, {0, 2, 3}}},
    };
    for (const auto &row : cases) {
        TesterMessages messages;
        ThreadTableModel model;
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::Warning);
        model.setThreads(threadsWithIDs({"a", "b", "c"}));
        const QList<ThreadSummary> next = threadsWithIDs({"a", "b", "c", "d"});
        // Whatever the edit says, the model must end showing `next` with every row found and no
        // tester warning.
        model.setThreads(next, &row.edit);
        EXPECT_EQ(model.threads(), next) << row.name;
        for (int index = 0; index < next.size(); ++index)
            EXPECT_EQ(model.rowOf(next[index].id), index) << row.name;
        EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
    }
}

// With the derived list's own index as its row lookup, the model follows every kind of change
// the list makes (single threads, view switches, searches, refreshes) to the list's rows, keeps
// announcing the rows shown that changed, and finds every row.
TEST(ThreadTableModel, RowsFollowTheDerivedListThroughItsLookup) {
    TesterMessages messages;
    ThreadTableModel model;
    QAbstractItemModelTester tester(&model,
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    QRandomGenerator random(53);
    QList<ThreadSummary> threads = inboxThreads(80);
    // Replaces the labels of every fourth thread with STARRED alone.
    for (qsizetype index = 0; index < threads.size(); index += 4)
        threads[index].labels = {QStringLiteral("STARRED")};
    QString query;
    std::optional<QList<ThreadSummary>> results;
    QHash<QString, ThreadSummary> overrides;
    QSet<QString> hidden;
    const QString account = QStringLiteral("all");
    MailboxView view = MailboxView::inbox();
    const QSet<QString> drafts;
    quint64 threadsRevision = 1;
    quint64 resultsRevision = 1;
    quint64 overridesRevision = 1;
    DerivedThreadList list;
    quint64 revision = 0;
    quint64 shownRevision = 0;
    // The lookup's first function tells the model whether the list's index describes the rows
    // being shown; the second gives a thread's row from that index.
    model.setRowLookup(
        ThreadTableModel::RowLookup{[&] { return shownRevision == revision; },
                                    [&](const QString &id) { return list.visibleIndexOf(id); }});
    const auto show = [&] {
        const bool changed = list.rebuild(
            ThreadListSources{threads, query, results, overrides, hidden, account, view, drafts,
                              threadsRevision, resultsRevision, overridesRevision});
        if (!changed)
            return;
        // The revision is bumped and copied to shownRevision before setRows, so the lookup reports
        // itself usable while setRows runs.
        ++revision;
        // Without a last edit setRows gets null.
        const ThreadListEdit *edit = list.lastEdit() ? &*list.lastEdit() : nullptr;
        shownRevision = revision;
        model.setRows(list.rows(), edit);
    };
    show();
    for (int round = 0; round < 300; ++round) {
        // The first rows are on screen, as a view showing them would have read them.
        for (int row = 0; row < std::min(model.rowCount(), 12); ++row)
            model.data(model.index(row, 0), ThreadTableModel::SubjectRole);
        const ThreadSummary &some = threads.at(random.bounded(threads.size()));
        switch (random.bounded(6)) {
        case 0:
            // Toggles hiding: a thread that was hidden is shown again, otherwise it is hidden.
            if (!hidden.remove(some.id))
                hidden.insert(some.id);
            break;
        case 1: {
            ThreadSummary changed = overrides.value(some.id, some);
            changed.subject = QStringLiteral("Renamed %1").arg(round);
            changed.unreadCount = random.bounded(2);
            overrides.insert(some.id, changed);
            ++overridesRevision;
            break;
        }
        case 2:
            view = view == MailboxView::inbox() ? MailboxView::allMail() : MailboxView::inbox();
            break;
        case 3:
            // When results exist, half the time the query is cleared while the old results stay
            // set; otherwise a search for "subject" finds every fifth thread from a random offset
            // and bumps the results revision.
            if (results && random.bounded(2) == 0) {
                query.clear();
            } else {
                query = QStringLiteral("subject");
                QList<ThreadSummary> found;
                for (qsizetype index = random.bounded(5); index < threads.size(); index += 5)
                    found.append(threads.at(index));
                results = found;
                ++resultsRevision;
            }
            break;
        default: {
            // A refresh with every record anew, a few of them changed.
            QList<ThreadSummary> refreshed;
            for (const ThreadSummary &thread : std::as_const(threads)) {
                ThreadSummary copy = thread;
                copy.subject = QString(thread.subject.constData(), thread.subject.size());
                refreshed.append(copy);
            }
            // Zero to two threads have their unread count flipped and get a time within the day
            // before a fixed moment, which can move them.
            for (int edit = int(random.bounded(3)); edit > 0; --edit) {
                ThreadSummary &thread = refreshed[random.bounded(refreshed.size())];
                thread.unreadCount = 1 - thread.unreadCount;
                thread.lastMessageAt = QDateTime(QDate(2026, 3, 24), QTime(8, 0), Qt::UTC)
                                           .addSecs(-random.bounded(86400))
                                           .toString(Qt::ISODate);
            }
            threads = refreshed;
            ++threadsRevision;
            break;
        }
        }
        show();
        // After each round the model must show exactly the list's visible threads with each one's
        // subject and unread state, including rows whose formatting was read earlier.
        ASSERT_EQ(model.threads(), list.visible()) << "round " << round;
        for (int row = 0; row < model.rowCount(); ++row) {
            const ThreadSummary &thread = list.visibleAt(row);
            ASSERT_EQ(model.rowOf(thread.id), row) << "round " << round;
            ASSERT_EQ(model.data(model.index(row, 0), ThreadTableModel::SubjectRole).toString(),
                      thread.subject)
                << "round " << round;
            ASSERT_EQ(model.data(model.index(row, 0), ThreadTableModel::UnreadRole).toBool(),
                      thread.unreadCount > 0)
                << "round " << round;
        }
    }
    EXPECT_TRUE(messages.messages.isEmpty()) << messages.messages.join(u'\n').toStdString();
}

} // namespace thread_table_model_test
