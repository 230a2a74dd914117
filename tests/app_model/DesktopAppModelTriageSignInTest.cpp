// A conversation's action ends whatever the sign-in does meanwhile: an action whose request is
// out when the sign-in lapses is concluded by its answer, and one still waiting for its turn,
// whose request never left, withdraws. Once the same user is signed in again and the mailbox is
// read afresh, the list shows what Gmail holds, and new mail in the conversation lists it again.

#include "app_model/LiveMailbox.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <string_view>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_triage_sign_in_test {

const MailboxLabel receipts{QStringLiteral("L1"), QStringLiteral("acc-1"),
                            QStringLiteral("Receipts"), QStringLiteral("user")};

QList<MailboxView> comparedViews() {
    return {MailboxView::inbox(), MailboxView::starred(), MailboxView::reminders(),
            MailboxView::allMail(), MailboxView::label(receipts)};
}

std::string text(const QList<ThreadSummary> &threads) {
    std::string joined;
    for (const ThreadSummary &thread : threads)
        joined += threadText(thread) + "\n";
    return joined;
}

// The live mailbox, with the sign-in lapsing under its actions.
class SignInLapse : public LiveMailbox {
public:
    int requestsOut() const {
        int count = 0;
        for (const QString &path :
             {TriageServer::mutatePath(), TriageServer::labelPath(), TriageServer::schedulePath()})
            count += int(harness.controlPlane.requestsTo(path).size());
        for (const FakeHttpRequest &request :
             harness.gateway->requestsTo(QStringLiteral("thread_state")))
            count += request.method == "POST" ? 1 : 0;
        return count;
    }

    void lapseSignIn() { ASSERT_TRUE(harness.lapseSignIn()); }
    void signInAgain() { ASSERT_TRUE(harness.signInAgain()); }

    // New mail arrives in the conversation: Gmail files it in the inbox again.
    void newMailIn(const QString &id) {
        QList<QJsonObject> rows = harness.gateway->rows(QStringLiteral("gmail_threads"));
        for (QJsonObject &row : rows) {
            if (row[QStringLiteral("id")].toString() != id)
                continue;
            QStringList labels = row[QStringLiteral("label_ids")].toVariant().toStringList();
            if (!labels.contains(QStringLiteral("INBOX")))
                labels.append(QStringLiteral("INBOX"));
            row[QStringLiteral("label_ids")] = QJsonArray::fromStringList(labels);
            row[QStringLiteral("last_message_at")] = minutesBefore(0);
            row[QStringLiteral("message_count")] = row[QStringLiteral("message_count")].toInt() + 1;
        }
        harness.gateway->setRows(QStringLiteral("gmail_threads"), std::move(rows));
    }

    // What every compared view lists is what a fresh sign-in lists, and the conversation is
    // Gmail's.
    void expectGmailsState() {
        const std::optional<ThreadSummary> shown = model().baseThread(QStringLiteral("b"));
        const ThreadSummary held = server.thread(QStringLiteral("b"));
        EXPECT_TRUE(shown == held)
            << "shown " << threadText(shown) << "\nGmail " << threadText(held);
        const QList<MailboxView> views = comparedViews();
        const QList<QList<ThreadSummary>> fresh = server.listsAfterFullRefresh(views);
        for (qsizetype index = 0; index < views.size(); ++index) {
            model().selectMailboxView(views[index]);
            EXPECT_TRUE(model().visibleThreads() == fresh[index])
                << "view " << index << " shows\n"
                << text(model().visibleThreads()) << "a fresh sign-in\n"
                << text(fresh[index]);
        }
        model().selectMailboxView(MailboxView::inbox());
    }
};

TEST(TriageSignIn, AnActionOutOrWaitingWhenTheSignInLapsesEndsAsGmailHoldsIt) {
    using Act = std::function<QCoro::Task<>(SignInLapse &)>;
    const Act archive = [](SignInLapse &run) {
        return run.model().mutateThread(ThreadMutationOperation::archive);
    };
    const Act star = [](SignInLapse &run) { return run.model().toggleStar(); };
    const Act read = [](SignInLapse &run) { return run.model().toggleRead(); };
    const Act label = [](SignInLapse &run) { return run.model().applyLabelFromPrompt(receipts); };
    const Act pin = [](SignInLapse &run) { return run.model().togglePin(); };
    const Act snooze = [](SignInLapse &run) {
        return run.model().snoozeThread(QStringLiteral("Tomorrow 9am"));
    };
    const Act undo = [](SignInLapse &run) { return run.model().undoLastAction(); };

    enum class At { out, waiting };
    const struct {
        const char *name;
        Act act;
        At at;
        // Out: whether Gmail refuses the action rather than carry it out.
        bool refused;
    } cases[] = {
        {"archive", archive, At::out, false},
        {"star", star, At::out, true},
        {"read", read, At::out, true},
        {"label", label, At::out, true},
        {"pin", pin, At::out, true},
        {"snooze", snooze, At::out, true},
        {"undo", undo, At::out, true},
        {"archive", archive, At::waiting, false},
        {"star", star, At::waiting, false},
        {"read", read, At::waiting, false},
        {"label", label, At::waiting, false},
        {"pin", pin, At::waiting, false},
        {"snooze", snooze, At::waiting, false},
        {"undo", undo, At::waiting, false},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(::testing::Message()
                     << row.name << (row.at == At::out ? " out" : " waiting") << " at the lapse");
        SignInLapse run;
        DesktopAppModel &model = run.model();
        const bool undoes = std::string_view(row.name) == "undo";
        // The undo takes back an archive Gmail carried out; waiting, it waits behind the
        // archive itself. Every other action waits behind a star.
        if (undoes && row.at == At::out)
            awaitTask(archive(run));
        const auto answers = std::make_shared<FakeHttpGate>();
        run.server.gate = answers;
        std::shared_ptr<FakeHttpGate> rows;
        if (row.refused) {
            run.server.failure = FakeHttpReply::status(503, "Gmail is unavailable.", "text/plain");
            run.server.scheduleFailure = run.server.failure;
            run.harness.gateway->failNext(
                QStringLiteral("thread_state"),
                gatewayError(503, QStringLiteral("XX000"), QStringLiteral("database down"))
                    .heldBy(answers),
                1, "POST");
        } else {
            rows = run.harness.gateway->holdWrites(QStringLiteral("thread_state"), "POST");
        }
        const auto openAll = [&] {
            answers->open();
            if (rows)
                rows->open();
        };
        QList<std::shared_ptr<TaskOutcome<void>>> tasks;
        const int before = run.requestsOut();
        if (row.at == At::waiting)
            tasks.append(startTask((undoes ? archive : star)(run)));
        tasks.append(startTask(row.act(run)));
        ASSERT_TRUE(waitUntil([&] { return run.requestsOut() == before + 1; }));

        run.lapseSignIn();
        // A waiting action's request never leaves, and the one ahead of it answers while
        // signed out; an action out answers once the same user is back.
        if (row.at == At::waiting)
            openAll();
        run.signInAgain();
        openAll();
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(tasks.cbegin(), tasks.cend(),
                               [](const auto &task) { return task->finished; }) &&
                   !model.threadActionLine(QStringLiteral("b"));
        }));
        EXPECT_EQ(run.requestsOut(), before + 1);
        run.server.failure.reset();
        run.server.scheduleFailure.reset();

        awaitTask(model.refreshMailbox());
        run.expectGmailsState();

        run.newMailIn(QStringLiteral("b"));
        awaitTask(model.refreshMailbox());
        EXPECT_TRUE(idsOf(model.visibleThreads()).contains(QStringLiteral("b")));
        run.expectGmailsState();
    }
}

// A pin's write still out while another user signs in and out again lands once its user is back
// and the mailbox was read without it: the list comes to show what the backend then holds.
TEST(TriageSignIn, APinLandingAfterAnotherUserCameAndWentShowsOnceItsUserIsBack) {
    SignInLapse run;
    DesktopAppModel &model = run.model();
    const auto landing = run.harness.gateway->holdWrites(QStringLiteral("thread_state"), "POST");
    const int before = run.requestsOut();
    const auto task = startTask(model.togglePin());
    ASSERT_TRUE(waitUntil([&] { return run.requestsOut() == before + 1; }));

    model.signOut();
    run.harness.auth.setUser(FakeAuthServer::otherUser());
    run.signInAgain();
    model.signOut();
    run.harness.auth.setUser({});
    run.signInAgain();
    ASSERT_TRUE(waitUntil([&] { return !model.isLoadingMailbox(); }));
    EXPECT_FALSE(run.server.thread(QStringLiteral("b")).pinned);

    landing->open();
    ASSERT_TRUE(waitUntil([&] { return task->finished; }));
    ASSERT_TRUE(run.server.thread(QStringLiteral("b")).pinned);
    EXPECT_TRUE(waitUntil([&] {
        return model.baseThread(QStringLiteral("b")) == run.server.thread(QStringLiteral("b"));
    })) << "shown "
        << threadText(model.baseThread(QStringLiteral("b"))) << "\nbackend "
        << threadText(run.server.thread(QStringLiteral("b")));
}

} // namespace desktop_app_model_triage_sign_in_test
} // namespace kestrevale::testing
