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

#include "app_model/DraftLineFixture.h"
#include "app_model/TriageServer.h"

#include "support/SeedRange.h"

#include <QFile>
#include <QRandomGenerator>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_mailbox_interleaving_test {

const QString drafts = QStringLiteral("drafts");
const QString savePath = QStringLiteral("/rest/v1/drafts");
const QString account = QStringLiteral("acc-1");
const QStringList conversations{"t1", "t2", "t3"};
// The two conversations replied to; the third only sees actions.
const QStringList replied{"t1", "t2"};
const MailboxLabel receipts{QStringLiteral("L2"), account, QStringLiteral("Receipts"),
                            QStringLiteral("user")};

std::string text(const std::optional<ThreadSummary> &thread) {
    if (!thread)
        return "none";
    return QJsonDocument(encodeJson(*thread).toObject())
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

std::string text(const QList<ThreadSummary> &threads) {
    std::string joined;
    for (const ThreadSummary &thread : threads)
        joined += thread.id.toStdString() + " ";
    return joined;
}

class MailboxInterleavingTest : public DraftLineFixture,
                                public ::testing::WithParamInterface<quint32> {
protected:
    MailboxInterleavingTest() { gatewayTimeout = 600ms; }

    void SetUp() override {
        DraftLineFixture::SetUp();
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
        // The draft actions answer at their own paths; the conversations' fates are drawn.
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

    struct Tracked {
        QString newest;
        QString floor;
        bool discarded = false;
    };

    static bool holds(const Tracked &draft, const QString &text) {
        return draft.newest.startsWith(text) && text.size() >= draft.floor.size();
    }

    int pick(int bound) { return int(random.bounded(quint32(bound))); }

    void note(const QString &step) {
        steps.append(step);
        if (steps.size() > 80)
            steps.removeFirst();
    }

    bool signedIn() const { return harness.model && harness.model->session().has_value(); }

    void ensureSignedIn() {
        if (!signedIn())
            signInAgain();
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
        const Draft &open = *model().composerDraft();
        const auto known = tracked.constFind(open.id);
        if (known != tracked.cend() && !known->discarded && !actions->mailsSentOf(open.id) &&
            !holds(*known, open.plainTextBody))
            violations.append(QStringLiteral("reopened %1 shows \"%2\", typed \"%3\"")
                                  .arg(open.id, open.plainTextBody, known->newest));
        if (known != tracked.cend() && (known->discarded || actions->mailsSentOf(open.id)))
            violations.append(QStringLiteral("reopened %1, which was %2")
                                  .arg(open.id, known->discarded ? QStringLiteral("discarded")
                                                                 : QStringLiteral("sent")));
        note(QStringLiteral("reply on ") + id);
    }

    void typeWords() {
        if (!model().composerDraft())
            openReply(replied[pick(2)]);
        if (!model().composerDraft())
            return;
        QStringList words;
        for (int i = pick(3) + 1; i > 0; --i)
            words.append(QStringLiteral("w%1").arg(++wordCount));
        const Draft draft = type(words);
        tracked[draft.id].newest = draft.plainTextBody;
        tracked[draft.id].floor = draft.plainTextBody;
        note(QStringLiteral("type ") + words.join(QLatin1Char(' ')) + QStringLiteral(" in ") +
             draft.id.left(6));
    }

    void setSaves() {
        harness.gateway->clearFailure(drafts);
        harness.gateway->delayTable(drafts, 0ms);
        harness.gateway->setLateWrites(drafts, std::nullopt);
        switch (pick(5)) {
        case 0:
            note(QStringLiteral("saves answered"));
            break;
        case 1: {
            const auto delay = std::chrono::milliseconds(50 + pick(300));
            harness.gateway->delayTable(drafts, delay);
            note(QStringLiteral("saves slow %1 ms").arg(delay.count()));
            break;
        }
        case 2:
            harness.gateway->server().failNext(
                "POST", savePath,
                gatewayError(503, QStringLiteral("XX000"), QStringLiteral("database asleep")),
                1 + pick(3));
            note(QStringLiteral("saves failing"));
            break;
        case 3:
            harness.gateway->server().failNext("POST", savePath, FakeHttpReply::never(), 1);
            note(QStringLiteral("next save hung"));
            break;
        case 4:
            harness.gateway->setLateWrites(drafts, std::chrono::milliseconds(100 + pick(400)));
            note(QStringLiteral("saves applied late"));
            break;
        }
    }

    void send() {
        if (!model().composerDraft())
            return;
        const FakeControlPlane::SendFault faults[] = {
            FakeControlPlane::SendFault::none,
            FakeControlPlane::SendFault::loseConnectionAfterSending,
            FakeControlPlane::SendFault::refuse,
            FakeControlPlane::SendFault::none,
        };
        const FakeControlPlane::SendFault fault = faults[pick(4)];
        actions->setSendFault(fault, 1);
        const auto linger = std::chrono::milliseconds(pick(2) == 0 ? 0 : 100 + pick(400));
        actions->setSentRowLinger(linger);
        tasks.push_back(startTask(model().sendNow()));
        note(QStringLiteral("send %1 (fault %2, row kept %3 ms)")
                 .arg(model().composerDraft()->id.left(6))
                 .arg(int(fault))
                 .arg(linger.count()));
    }

    void discard() {
        if (!model().composerDraft())
            return;
        tracked[model().composerDraft()->id].discarded = true;
        note(QStringLiteral("discard ") + model().composerDraft()->id.left(6));
        model().discardComposer();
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

    // Another user signs in and out; the first one comes back.
    void anotherUser() {
        if (signedIn())
            model().signOut();
        const FakeAuthServer::User first = FakeAuthServer::User();
        harness.auth.setUser({.id = QStringLiteral("0b7e2c44-1111-4e0e-9a1d-000000000002"),
                              .email = QStringLiteral("grace@example.com")});
        model().signIn();
        const bool in = waitUntil([&] {
            return model().session() && model().session()->user.id != first.id &&
                   !model().isSigningIn();
        });
        if (!in)
            violations.append(QStringLiteral("the other user could not sign in"));
        if (pick(2) == 0)
            spinFor(std::chrono::milliseconds(pick(200)));
        model().signOut();
        harness.auth.setUser(first);
        note(QStringLiteral("another user in and out"));
        signInAgain();
    }

    // The program ends, cleanly or killed (nothing more reaches the disk), and starts again.
    void restart(bool crash) {
        const QString path = localFile().path(userID());
        QByteArray atKill;
        bool existed = false;
        if (QFile file(path); crash && file.open(QIODevice::ReadOnly)) {
            existed = true;
            atKill = file.readAll();
        }
        if (crash) {
            for (auto it = tracked.begin(); it != tracked.end(); ++it) {
                const QString kept = keptText(it.key());
                const QString stored = storedText(it.key());
                const QString survivor = kept.size() > stored.size() ? kept : stored;
                if (survivor.size() < it->floor.size())
                    it->floor = survivor;
            }
        }
        harness.destroyModel();
        if (crash) {
            QFile::remove(path);
            if (existed) {
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write(atKill);
            }
        }
        awaitTask(harness.makeModel().bootstrap());
        note(crash ? QStringLiteral("crash and start") : QStringLiteral("quit and start"));
    }

    void step() {
        switch (pick(18)) {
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
            if (signedIn()) {
                lapseSignIn();
                note(QStringLiteral("sign-in lapsed"));
            }
            break;
        case 12:
            ensureSignedIn();
            anotherUser();
            break;
        case 13:
            restart(pick(2) == 0);
            break;
        case 14:
            tasks.push_back(startTask(model().refreshMailbox()));
            note(QStringLiteral("refresh"));
            break;
        default: {
            const auto wait = std::chrono::milliseconds(pick(250));
            spinFor(wait);
            note(QStringLiteral("wait %1 ms").arg(wait.count()));
            break;
        }
        }
    }

    bool draftsSettled() const {
        for (auto it = tracked.cbegin(); it != tracked.cend(); ++it) {
            if (!settled(it.key()))
                return false;
        }
        return true;
    }

    bool conversationsSettled() const {
        return std::all_of(conversations.cbegin(), conversations.cend(),
                           [&](const QString &id) { return !harness.model->threadActionLine(id); });
    }

    // Every fault ends; the user signs in; everything still carried is let through, and the
    // notices' reloads have run.
    void heal() {
        harness.gateway->clearFailure(drafts);
        harness.gateway->delayTable(drafts, 0ms);
        harness.gateway->setLateWrites(drafts, std::nullopt);
        actions->setSendFault(FakeControlPlane::SendFault::none);
        actions->setSentRowLinger(0ms);
        server->fate = {};
        ensureSignedIn();
        if (!waitUntil([&] { return draftsSettled() && conversationsSettled(); }, 30s))
            violations.append(QStringLiteral("the lines never settled"));
        for (const auto &task : tasks) {
            if (!waitUntil([&] { return task->finished; }, 5s))
                violations.append(QStringLiteral("a press never ended"));
        }
        awaitTask(model().stopRealtime());
        // A reload a notice asked for may still start: refresh until a refresh ran alone.
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int reads = harness.snapshotReads();
            awaitTask(model().refreshMailbox());
            if (!waitUntil([&] { return !model().isLoadingMailbox(); }, 20s))
                break;
            if (harness.snapshotReads() == reads + 1)
                return;
        }
        violations.append(QStringLiteral("the refreshes never ran alone"));
    }

    void checkDrafts(const QString &when) {
        for (auto it = tracked.cbegin(); it != tracked.cend(); ++it) {
            const QString &id = it.key();
            const qsizetype mails = actions->mailsSentOf(id);
            if (mails > 1)
                violations.append(when + QStringLiteral(": %1 mailed %2 times").arg(id).arg(mails));
            const bool neverKept =
                it->floor.isEmpty() && storedText(id).isEmpty() && !localDraft(id);
            const bool gone = it->discarded || mails > 0 || neverKept;
            if (gone && !storedDraft(id).isEmpty())
                violations.append(when + QStringLiteral(": %1 is back on the backend, %2")
                                             .arg(id, it->discarded ? QStringLiteral("discarded")
                                                                    : QStringLiteral("sent")));
            if (gone && localDraft(id))
                violations.append(when + QStringLiteral(": %1 is back in the drafts").arg(id));
            if (!gone && !holds(*it, storedText(id)))
                violations.append(when + QStringLiteral(": %1 holds \"%2\", typed \"%3\"")
                                             .arg(id, storedText(id), it->newest));
            if (!gone && (!localDraft(id) || localDraft(id)->plainTextBody != storedText(id)))
                violations.append(when + QStringLiteral(": %1 shows \"%2\", typed \"%3\"")
                                             .arg(id,
                                                  localDraft(id) ? localDraft(id)->plainTextBody
                                                                 : QStringLiteral("nothing"),
                                                  it->newest));
        }
    }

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
                                             .arg(id, QString::fromStdString(text(shown)),
                                                  QString::fromStdString(text(held))));
        }
        const QList<MailboxView> views{MailboxView::inbox(), MailboxView::starred(),
                                       MailboxView::allMail(), MailboxView::label(receipts)};
        const QList<QList<ThreadSummary>> fresh = server->listsAfterFullRefresh(views);
        for (qsizetype index = 0; index < views.size(); ++index) {
            model().selectMailboxView(views[index]);
            if (model().visibleThreads() != fresh[index])
                violations.append(when +
                                  QStringLiteral(": view %1 shows %2, a fresh sign-in %3")
                                      .arg(index)
                                      .arg(QString::fromStdString(text(model().visibleThreads())),
                                           QString::fromStdString(text(fresh[index]))));
        }
    }

    std::unique_ptr<TriageServer> server;
    QRandomGenerator random;
    QHash<QString, Tracked> tracked;
    std::vector<std::shared_ptr<TaskOutcome<void>>> tasks;
    QStringList steps;
    QStringList violations;
    int wordCount = 0;
};

TEST_P(MailboxInterleavingTest, RandomStepsKeepEveryRule) {
    random.seed(GetParam());
    for (int i = 0; i < 30; ++i)
        step();
    heal();
    checkDrafts(QStringLiteral("after the steps"));
    checkConversations(QStringLiteral("after the steps"));
    restart(false);
    heal();
    checkDrafts(QStringLiteral("after a restart"));
    checkConversations(QStringLiteral("after a restart"));
    EXPECT_TRUE(violations.isEmpty())
        << "seed " << GetParam() << ":\n  " << violations.join(QStringLiteral("\n  ")).toStdString()
        << "\nlast steps:\n  " << steps.join(QStringLiteral("\n  ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Seeds, MailboxInterleavingTest, ::testing::ValuesIn(seedRange(4).seeds()));

} // namespace desktop_app_model_mailbox_interleaving_test
} // namespace kestrevale::testing
