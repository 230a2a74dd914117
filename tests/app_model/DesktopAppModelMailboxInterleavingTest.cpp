// Two replies in two conversations, and what the keys do to those conversations, driven by random
// steps over the loopback fakes all at once: typing, saves answered late, failing, hung or applied
// late, sends answered, lost or refused with the sent row removed a moment after the answer,
// discards, archive, star, read, label, pin and undo answered late, refused or lost, realtime
// notices, refreshes, a lapsed sign-in while saves and actions are out, another user's sign-in and
// back, quits and crashes with a start from the local file. Once every fault has ended and every
// line is empty:
//   - the newest text typed into a reply neither sent nor discarded is on the backend and in the
//     drafts list;
//   - nothing is mailed twice, and nothing sent or discarded comes back;
//   - each conversation shows what the fake mailbox holds of it, and after a refresh every list
//     is what a fresh sign-in shows.
//
// A few seeds run with the suite; KESTREVALE_SEEDS="first:count" runs others, e.g.
// scripts/interleavings mailbox 2000.

#include "app_model/ReplyInterleavingFixture.h"
#include "app_model/TriageServer.h"

#include "support/SeedRange.h"

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_mailbox_interleaving_test {

const QString account = QStringLiteral("acc-1");
const QStringList conversations{"t1", "t2", "t3"};
// The two conversations replied to; the third only sees actions.
const QStringList replied{"t1", "t2"};
const MailboxLabel receipts{QStringLiteral("L2"), account, QStringLiteral("Receipts"),
                            QStringLiteral("user")};

QString text(const std::optional<ThreadSummary> &thread) {
    if (!thread)
        return QStringLiteral("none");
    return QString::fromUtf8(
        QJsonDocument(encodeJson(*thread).toObject()).toJson(QJsonDocument::Compact));
}

QString text(const QList<ThreadSummary> &threads) {
    QStringList ids;
    for (const ThreadSummary &thread : threads)
        ids.append(thread.id);
    return ids.join(QLatin1Char(' '));
}

class MailboxInterleavingTest : public ReplyInterleavingFixture {
protected:
    void SetUp() override {
        ReplyInterleavingFixture::SetUp();
        // Two conversations with a message each to reply to, and a third.
        harness.gateway->setRows(QStringLiteral("gmail_threads"),
                                 {threadRow(QStringLiteral("t1"), minutesBefore(5)),
                                  threadRow(QStringLiteral("t2"), minutesBefore(10)),
                                  threadRow(QStringLiteral("t3"), minutesBefore(15))});
        harness.gateway->setRows(
            QStringLiteral("gmail_messages"),
            {messageRow(QStringLiteral("m1"), QStringLiteral("t1"), minutesBefore(5)),
             messageRow(QStringLiteral("m2"), QStringLiteral("t2"), minutesBefore(10))});
        harness.gateway->setRows(drafts, {});
        awaitTask(model().refreshMailbox());
        ASSERT_EQ(model().threads().size(), 3);
        server = std::make_unique<TriageServer>(harness);
        // The draft actions answer at their own paths again, over the conversations' server.
        actions = std::make_unique<FakeControlPlane>(harness.controlPlane, *harness.gateway);
        server->fate = [this](const FakeHttpRequest &) {
            TriageServer::Fate fate;
            fate.delay = std::chrono::milliseconds(pick(80));
            const int roll = pick(100);
            if (roll < 15)
                fate.outcome = TriageServer::Outcome::refused;
            else if (roll < 23)
                fate.outcome = TriageServer::Outcome::lost;
            return fate;
        };
        ASSERT_TRUE(waitUntil([&] { return harness.realtime.isJoined(harness.mailboxTopic()); }));
    }

    // Shows the conversation in All Mail, where an archived one stays listed, and opens it.
    void openConversation(const QString &id) {
        model().selectMailboxView(MailboxView::allMail());
        model().setSelectedThreadID(id);
        model().setOpenThreadID(id);
    }

    // Opens the reply on the conversation: the draft the model holds for it, else a new one.
    void openReply(const QString &id) {
        if (model().composerDraft())
            model().handleEscape();
        openConversation(id);
        if (model().openThreadID() != id)
            return;
        model().openReply();
        if (!model().composerDraft())
            return;
        checkReopened();
        note(QStringLiteral("reply on ") + id);
    }

    void typeWords() {
        if (!model().composerDraft())
            openReply(replied[pick(2)]);
        if (model().composerDraft())
            typeWordsIntoComposer();
    }

    // An action on one of the conversations, chosen at random, when it can be selected.
    void act() {
        const QString id = conversations[pick(3)];
        if (model().composerDraft())
            model().handleEscape();
        openConversation(id);
        const int kind = pick(7);
        if (kind == 6) {
            note(QStringLiteral("undo"));
            tasks.push_back(startTask(model().undoLastAction()));
            return;
        }
        if (model().openThreadID() != id)
            return;
        if (pick(5) == 0) {
            harness.gateway->failNext(
                QStringLiteral("thread_state"),
                gatewayError(503, QStringLiteral("XX000"), QStringLiteral("database down")), 1,
                "POST");
        }
        switch (kind) {
        case 0:
            tasks.push_back(startTask(model().mutateThread(ThreadMutationOperation::archive)));
            note(QStringLiteral("archive ") + id);
            break;
        case 1:
        case 2:
            tasks.push_back(startTask(model().toggleStar()));
            note(QStringLiteral("star ") + id);
            break;
        case 3:
            tasks.push_back(startTask(model().toggleRead()));
            note(QStringLiteral("read ") + id);
            break;
        case 4:
            tasks.push_back(startTask(model().applyLabelFromPrompt(receipts)));
            note(QStringLiteral("label ") + id);
            break;
        case 5:
            tasks.push_back(startTask(model().togglePin()));
            note(QStringLiteral("pin ") + id);
            break;
        }
    }

    void notice() {
        const bool mailbox = pick(2) == 0;
        harness.realtime.broadcast(mailbox ? harness.mailboxTopic() : harness.draftsTopic(),
                                   QStringLiteral("invalidate"));
        note(mailbox ? QStringLiteral("mailbox notice") : QStringLiteral("drafts notice"));
    }

    void step() {
        switch (pick(19)) {
        case 0:
        case 1:
        case 2:
            ensureSignedIn();
            typeWords();
            break;
        case 3:
            ensureSignedIn();
            openReply(replied[pick(2)]);
            break;
        case 4:
            setSaves();
            break;
        case 5:
            ensureSignedIn();
            send();
            break;
        case 6:
            ensureSignedIn();
            discard();
            break;
        case 7:
        case 8:
        case 9:
            ensureSignedIn();
            act();
            break;
        case 10:
            notice();
            break;
        case 11:
            lapseIfSignedIn();
            break;
        case 12:
            otherUserSignsInAndOut();
            break;
        case 13:
            restart(pick(2) == 0);
            break;
        case 14:
            tasks.push_back(startTask(model().refreshMailbox()));
            note(QStringLiteral("refresh"));
            break;
        case 18:
            ensureSignedIn();
            quitRightAfterSendBehindHeldSave([this] { typeWords(); });
            break;
        default:
            waitAWhile();
            break;
        }
    }

    bool conversationsSettled() const {
        return std::none_of(conversations.cbegin(), conversations.cend(),
                            [&](const QString &id) { return harness.model->threadActionLine(id); });
    }

    // Every fault ends and everything still carried is let through; then refreshes until one
    // ran alone and nothing is shown over what the reads brought. A read begun before an
    // answer may land after a later one (a notice's reload, slow in an outage): what the answer
    // confirmed rightly shows over its older rows until a read begun after it lands; an edit
    // that a run of refreshes never clears is stuck.
    void heal() {
        server->fate = {};
        healReplies();
        if (!waitUntil([&] { return conversationsSettled(); }, 30s))
            violations.append(QStringLiteral("the conversations' lines never settled"));
        awaitTask(model().stopRealtime());
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int reads = harness.snapshotReads();
            awaitTask(model().refreshMailbox());
            if (!waitUntil([&] { return !model().isLoadingMailbox(); }, 20s))
                break;
            if (harness.snapshotReads() == reads + 1 && model().threadOverrides().isEmpty() &&
                model().hiddenThreadIDs().isEmpty())
                return;
        }
        violations.append(QStringLiteral("the refreshes never ran alone, or left edits shown"));
    }

    // Each conversation shows what the fake mailbox holds, and every list is what a fresh
    // sign-in shows.
    void checkConversations(const QString &when) {
        if (!model().threadOverrides().isEmpty())
            violations.append(
                when +
                QStringLiteral(": edits still shown over %1")
                    .arg(QStringList(model().threadOverrides().keys()).join(QLatin1Char(' '))));
        if (!model().hiddenThreadIDs().isEmpty())
            violations.append(
                when +
                QStringLiteral(": %1 still hidden")
                    .arg(QStringList(model().hiddenThreadIDs().values()).join(QLatin1Char(' '))));
        for (const QString &id : conversations) {
            const ThreadSummary held = server->thread(id);
            const std::optional<ThreadSummary> shown = model().baseThread(id);
            if (shown != held)
                violations.append(when + QStringLiteral(": %1 shows %2, Gmail holds %3")
                                             .arg(id, text(shown), text(held)));
        }
        const QList<MailboxView> views{MailboxView::inbox(), MailboxView::starred(),
                                       MailboxView::allMail(), MailboxView::label(receipts)};
        const QList<QList<ThreadSummary>> fresh = server->listsAfterFullRefresh(views);
        for (qsizetype index = 0; index < views.size(); ++index) {
            model().selectMailboxView(views[index]);
            if (model().visibleThreads() != fresh[index])
                violations.append(when + QStringLiteral(": view %1 shows %2, a fresh sign-in %3")
                                             .arg(QString::number(index),
                                                  text(model().visibleThreads()),
                                                  text(fresh[index])));
        }
    }

    std::unique_ptr<TriageServer> server;
};

TEST_P(MailboxInterleavingTest, RandomStepsKeepEveryRule) {
    random.seed(GetParam());
    for (int i = 0; i < 30; ++i)
        step();
    heal();
    checkReplies(QStringLiteral("after the steps"));
    checkPressesAtQuit(QStringLiteral("after the steps"));
    checkConversations(QStringLiteral("after the steps"));
    restart(false);
    heal();
    checkReplies(QStringLiteral("after a restart"));
    checkPressesAtQuit(QStringLiteral("after a restart"));
    checkConversations(QStringLiteral("after a restart"));
    EXPECT_TRUE(violations.isEmpty()) << report();
}

INSTANTIATE_TEST_SUITE_P(Seeds, MailboxInterleavingTest, ::testing::ValuesIn(seedRange(4).seeds()));

} // namespace desktop_app_model_mailbox_interleaving_test
} // namespace kestrevale::testing
