// Random runs of what the keys do to conversations (archive, trash, star, read, label, move,
// pin, snooze, undo, moving the selection and switching views) against a control plane and a
// gateway that answer late, refuse some requests and lose some answers, with refreshes, realtime
// notices, sign-ins that lapse (the auth service refuses the refresh token, answers arrive while
// signed out, then the same user signs in again) and another user's sign-in and back between.
// The rules, once every action has had its answer and every line is empty:
//   - a conversation none of whose answers was lost shows exactly what Gmail holds of it, and
//     is taken out of the lists only when Gmail has it out of the inbox;
//   - after a refresh, every list shows what a fresh sign-in shows.
//
// A few seeds run with the suite; KESTREVALE_SEEDS="first:count" runs others, e.g.
// scripts/interleavings triage 2000.

#include "app_model/AppModelHarness.h"
#include "app_model/TriageServer.h"

#include "support/BackendRowFixtures.h"
#include "support/SeedRange.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <random>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_triage_interleaving_test {

const QString account = QStringLiteral("acc-1");
const MailboxLabel receipts{QStringLiteral("L1"), account, QStringLiteral("Receipts"),
                            QStringLiteral("user")};
const MailboxLabel travel{QStringLiteral("L2"), account, QStringLiteral("Travel"),
                          QStringLiteral("user")};
const QStringList conversations{"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8"};

QList<MailboxView> comparedViews() {
    return {MailboxView::inbox(),   MailboxView::starred(),       MailboxView::reminders(),
            MailboxView::allMail(), MailboxView::label(receipts), MailboxView::label(travel),
            MailboxView::trash(),   MailboxView::spam()};
}

std::string text(const QList<ThreadSummary> &threads) {
    std::string joined;
    for (const ThreadSummary &thread : threads)
        joined += thread.id.toStdString() + " ";
    return joined;
}

QString nameOf(const MailboxView &view) {
    if (const MailboxLabel *label = view.labelValue())
        return QStringLiteral("label ") + label->id;
    return QStringLiteral("view %1").arg(int(*view.named()));
}

class SeededRun {
public:
    explicit SeededRun(int seed) : steps_(quint32(seed)), answers_(quint32(seed) * 7919u + 1u) {
        QList<QJsonObject> rows;
        for (qsizetype index = 0; index < conversations.size(); ++index)
            rows.append(threadRow(conversations[index], minutesBefore(int(index) + 1)));
        harness_.gateway->setRows(QStringLiteral("linked_accounts"), {accountRow(account, 0)});
        harness_.gateway->setRows(QStringLiteral("gmail_threads"), rows);
        harness_.storeSession();
        awaitTask(harness_.makeModel().bootstrap());
        started_ = waitUntil([&] { return harness_.realtime.isJoined(harness_.mailboxTopic()); });

        server_.fate = [this](const FakeHttpRequest &request) {
            TriageServer::Fate fate;
            fate.delay = std::chrono::milliseconds(pick(answers_, 0, 80));
            const int roll = pick(answers_, 0, 99);
            if (roll < 15) {
                fate.outcome = TriageServer::Outcome::refused;
            } else if (roll < 23) {
                fate.outcome = TriageServer::Outcome::lost;
                lost_.insert(request.jsonBody()[QStringLiteral("threadId")].toString());
            }
            return fate;
        };
        harness_.gateway->delayTable(QStringLiteral("thread_state"),
                                     [this](const FakeHttpRequest &) {
                                         return std::chrono::milliseconds(pick(answers_, 0, 60));
                                     });
    }

    bool started() const { return started_; }
    DesktopAppModel &model() { return *harness_.model; }
    const QStringList &log() const { return log_; }

    void step() {
        switch (pick(steps_, 0, 19)) {
        case 0:
        case 1:
            model().moveSelection(1);
            note(QStringLiteral("down"));
            break;
        case 2:
            model().moveSelection(-1);
            note(QStringLiteral("up"));
            break;
        case 3: {
            const QList<MailboxView> views{MailboxView::inbox(), MailboxView::starred(),
                                           MailboxView::reminders(), MailboxView::allMail()};
            const MailboxView &view = views[pick(steps_, 0, int(views.size()) - 1)];
            model().selectMailboxView(view);
            note(nameOf(view));
            break;
        }
        case 4:
            act(QStringLiteral("archive"),
                [&] { return model().mutateThread(ThreadMutationOperation::archive); });
            break;
        case 5: {
            // Back to a list with something in it.
            const MailboxView view =
                pick(steps_, 0, 1) == 0 ? MailboxView::allMail() : MailboxView::inbox();
            model().selectMailboxView(view);
            note(nameOf(view));
            break;
        }
        case 6:
            act(QStringLiteral("trash"),
                [&] { return model().mutateThread(ThreadMutationOperation::trash); });
            break;
        case 7:
        case 8:
            act(QStringLiteral("star"), [&] { return model().toggleStar(); });
            break;
        case 9:
            act(QStringLiteral("read"), [&] { return model().toggleRead(); });
            break;
        case 10: {
            const MailboxLabel &label = pick(steps_, 0, 1) == 0 ? receipts : travel;
            act(QStringLiteral("label ") + label.id,
                [&] { return model().applyLabelFromPrompt(label); });
            break;
        }
        case 11: {
            const MailboxLabel &label = pick(steps_, 0, 1) == 0 ? receipts : travel;
            act(QStringLiteral("move ") + label.id,
                [&] { return model().applyLabel(label, ThreadLabelMutationOperation::move); });
            break;
        }
        case 12:
            mayRefuseStateRow();
            act(QStringLiteral("pin"), [&] { return model().togglePin(); });
            break;
        case 13:
            mayRefuseStateRow();
            act(QStringLiteral("snooze"),
                [&] { return model().snoozeThread(QStringLiteral("Tomorrow 9am")); });
            break;
        case 14:
        case 15:
            mayRefuseStateRow();
            act(QStringLiteral("undo"), [&] { return model().undoLastAction(); });
            break;
        case 16:
            tasks_.append(startTask(model().refreshMailbox()));
            note(QStringLiteral("refresh"));
            break;
        case 17:
            harness_.realtime.broadcast(harness_.mailboxTopic(), QStringLiteral("invalidate"));
            note(QStringLiteral("notice"));
            break;
        case 18:
            lapseAndSignInAgain();
            break;
        case 19:
            anotherUserAndBack();
            break;
        }
        letAnswersArrive();
    }

    // Waits until every action and refresh has ended and no notice's reload runs any more.
    bool settle() {
        awaitTask(model().stopRealtime());
        server_.fate = {};
        harness_.gateway->delayTable(QStringLiteral("thread_state"), 0ms);
        if (!waitUntil([&] { return allFinished() && !model().isLoadingMailbox(); }, 60s))
            return false;
        // A reload a notice asked for may still start: refresh until a refresh ran alone.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int reads = harness_.snapshotReads();
            awaitTask(model().refreshMailbox());
            if (!waitUntil([&] { return !model().isLoadingMailbox(); }, 20s))
                return false;
            if (harness_.snapshotReads() == reads + 1)
                return true;
        }
        return false;
    }

    // Before the final refresh: what the list shows of each conversation whose answers all
    // arrived is what Gmail holds.
    void checkAnsweredConversations() {
        for (const QString &id : conversations) {
            if (lost_.contains(id))
                continue;
            SCOPED_TRACE(id.toStdString());
            const ThreadSummary held = server_.thread(id);
            const std::optional<ThreadSummary> shown = model().baseThread(id);
            EXPECT_EQ(shown, held)
                << "shown " << threadText(shown) << "\nGmail " << threadText(held);
            if (model().hiddenThreadIDs().contains(id)) {
                EXPECT_FALSE(held.labels.contains(QStringLiteral("INBOX")));
            }
        }
    }

    // After it: every list is what a fresh sign-in shows.
    void checkLists() {
        EXPECT_TRUE(model().threadOverrides().isEmpty());
        EXPECT_TRUE(model().hiddenThreadIDs().isEmpty());
        const QList<MailboxView> views = comparedViews();
        const QList<QList<ThreadSummary>> fresh = server_.listsAfterFullRefresh(views);
        for (qsizetype index = 0; index < views.size(); ++index) {
            SCOPED_TRACE(nameOf(views[index]).toStdString());
            model().selectMailboxView(views[index]);
            EXPECT_EQ(model().visibleThreads(), fresh[index])
                << "shown " << text(model().visibleThreads()) << "\nfresh " << text(fresh[index]);
        }
    }

    // Settles the lines and the reads still out first, as the rules are about the state they
    // leave: an answer that lands after its user came back asks for a read of its own.
    void finishActions() {
        ASSERT_TRUE(waitUntil([&] { return allFinished() && !model().isLoadingMailbox(); }, 60s));
    }

private:
    static int pick(std::mt19937 &random, int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    }

    // Lets answers arrive between the keys, sometimes none, sometimes several.
    void letAnswersArrive() {
        const int turns = pick(steps_, 0, 12);
        for (int turn = 0; turn < turns; ++turn)
            QTest::qWait(1);
    }

    void signIn() {
        if (!harness_.signInAgain())
            ADD_FAILURE() << "the sign-in did not end";
    }

    // The auth service refuses the refresh token at the next renewal, whoever asks for it first;
    // answers arrive while signed out, then the same user signs in again.
    void lapseAndSignInAgain() {
        if (!harness_.lapseSignIn()) {
            note(QStringLiteral("sign-in renewed"));
            return;
        }
        note(QStringLiteral("sign-in lapsed"));
        letAnswersArrive();
        signIn();
        note(QStringLiteral("signed in again"));
    }

    // Another user signs in, and out again; the first one signs back in.
    void anotherUserAndBack() {
        model().signOut();
        harness_.auth.setUser(FakeAuthServer::otherUser());
        signIn();
        note(QStringLiteral("another user"));
        letAnswersArrive();
        model().signOut();
        harness_.auth.setUser({});
        signIn();
        note(QStringLiteral("back"));
    }

    // Notes the conversation the action is about to change, then starts it.
    void act(const QString &name, const std::function<QCoro::Task<>()> &start) {
        std::optional<ThreadSummary> target =
            model().openThread() ? model().openThread() : model().selectedThread();
        if (name == QStringLiteral("undo"))
            target = model().undoState() ? model().baseThread(model().undoState()->threadID)
                                         : std::nullopt;
        note(name + QLatin1Char(' ') + (target ? target->id : QStringLiteral("-")));
        tasks_.append(startTask(start()));
    }

    void mayRefuseStateRow() {
        if (pick(steps_, 0, 9) < 2) {
            harness_.gateway->failNext(
                QStringLiteral("thread_state"),
                gatewayError(503, QStringLiteral("XX000"), QStringLiteral("database down")), 1,
                "POST");
        }
    }

    bool allFinished() const {
        return std::all_of(tasks_.cbegin(), tasks_.cend(),
                           [](const auto &task) { return task->finished; });
    }

    void note(const QString &step) { log_.append(step); }

    std::mt19937 steps_;
    std::mt19937 answers_;
    AppModelHarness harness_{HarnessMode::live};
    TriageServer server_{harness_};
    bool started_ = false;
    QList<std::shared_ptr<TaskOutcome<void>>> tasks_;
    QSet<QString> lost_;
    QStringList log_;
};

TEST(TriageInterleaving, EveryListEndsAsGmailHoldsIt) {
    for (const quint32 seed : seedRange(6).seeds()) {
        SeededRun run{int(seed)};
        ASSERT_TRUE(run.started());
        for (int step = 0; step < 40; ++step)
            run.step();
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ": "
                                          << run.log().join(QStringLiteral(", ")).toStdString());
        run.finishActions();
        run.checkAnsweredConversations();
        ASSERT_TRUE(run.settle());
        run.checkLists();
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace desktop_app_model_triage_interleaving_test
} // namespace kestrevale::testing
