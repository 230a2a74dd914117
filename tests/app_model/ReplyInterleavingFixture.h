#pragma once

// What the seeded runs over replies share: the replies typed and what became of them, the faults
// a step may give the saves and the sends, restarts from the local file, another user's sign-in,
// a quit or a crash right after a Send pressed behind a held save, and the rules every reply
// keeps once everything is let through: the newest text typed into a reply neither sent nor
// discarded is on the backend and in the drafts list; nothing is mailed twice; nothing sent or
// discarded comes back; nothing discarded stays scheduled; a Send pressed before a quit is
// mailed with the text it was pressed with, or the status line said the reply was not sent.

#include "app_model/DraftLineFixture.h"

#include <QFile>
#include <QRandomGenerator>

#include <vector>

namespace kestrevale::testing {

class ReplyInterleavingFixture : public DraftLineFixture,
                                 public ::testing::WithParamInterface<quint32> {
protected:
    static inline const QString drafts = QStringLiteral("drafts");
    // Saves alone meet the faults: a read that fails is an outage of its own, not a save's.
    static inline const QString savePath = QStringLiteral("/rest/v1/drafts");

    ReplyInterleavingFixture() {
        using namespace std::chrono_literals;
        // A hung save is given up on soon, as a silent gateway is in use.
        gatewayTimeout = 600ms;
    }

    void SetUp() override {
        DraftLineFixture::SetUp();
        followStatus();
    }

    // What the status line says, of the model now running.
    void followStatus() {
        QObject::connect(&model(), &DesktopAppModel::statusMessageChanged, &model(), [this] {
            // Alone, or after what else a sign-out says.
            if (model().statusMessage().contains(QStringLiteral("The reply was not sent."))) {
                noteToldNotSent();
                notSentSaid = true;
            }
        });
    }

    // A Send pressed behind a held save just before a quit, and what became of it.
    struct PressedAtQuit {
        // The text at the press: the only one it may be mailed with.
        QString text;
        // The status line has said the reply was not sent since its send left the line unsent.
        bool toldNotSent = false;
    };

    // The status line says a reply was not sent: of each press made before a quit whose send is
    // no longer in its line and has not been mailed, or, signed out, has not gone out (the
    // sign-out drops every such send in the turn that says it, one line after another).
    void noteToldNotSent() {
        const bool signedOut = !model().session();
        for (auto it = pressedAtQuit.begin(); it != pressedAtQuit.end(); ++it) {
            const DraftLine *line = model().draftLine(it.key());
            const bool unstarted =
                line && std::any_of(line->pending().cbegin(), line->pending().cend(),
                                    [](const DraftOperation &operation) {
                                        return operation.kind == DraftOperation::Kind::send &&
                                               !operation.started;
                                    });
            if (actions->mailsSentOf(it.key()) == 0 &&
                (!(line && line->hasSendQueued()) || (signedOut && unstarted)))
                it->toldNotSent = true;
        }
    }

    // Once the turn that said so is over, and before the program ends: what a "not sent" said
    // of several lines at once.
    void settleToldNotSent() {
        if (std::exchange(notSentSaid, false) && harness.model)
            noteToldNotSent();
    }

    // Typing only adds words, so a longer text of a draft is a newer one.
    struct Tracked {
        // What the user last typed into it.
        QString newest;
        // What must survive: the newest text, or after a crash what the file or the backend held
        // then (keys typed within the file's delay before a crash may be lost).
        QString floor;
        bool discarded = false;
    };

    // Whether `text` is the draft's: no older than what must survive, and nothing but typed.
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

    // The composer just opened: a reply typed before shows its newest text, and one discarded,
    // or sent and known to be, never opens again (one whose send is still out or being checked
    // may).
    void checkReopened() {
        const Draft &open = *model().composerDraft();
        const auto known = tracked.constFind(open.id);
        if (known == tracked.cend())
            return;
        const DraftLine *line = model().draftLine(open.id);
        const bool knownSent = actions->mailsSentOf(open.id) > 0 && (!line || line->ended());
        if (known->discarded || knownSent) {
            violations.append(QStringLiteral("reopened %1, which was %2")
                                  .arg(open.id, known->discarded ? QStringLiteral("discarded")
                                                                 : QStringLiteral("sent")));
        } else if (!holds(*known, open.plainTextBody)) {
            QStringList listed;
            for (const Draft &draft : model().drafts())
                listed.append(draft.id.left(4) + QLatin1Char(':') + draft.plainTextBody);
            violations.append(QStringLiteral("reopened %1 shows \"%2\", typed \"%3\" [%4]")
                                  .arg(open.id, open.plainTextBody, known->newest,
                                       listed.join(QLatin1Char('|'))));
        }
    }

    // Types a few words into the open composer. One whose send is out takes none of them, and
    // the status line says so.
    void typeWordsIntoComposer() {
        QStringList words;
        for (int i = pick(3) + 1; i > 0; --i)
            words.append(QStringLiteral("w%1").arg(++wordCount));
        const bool sending = model().composerSending();
        const Draft draft = type(words);
        if (model().composerDraft() != draft) {
            if (!sending)
                violations.append(QStringLiteral("typing into %1 was lost").arg(draft.id));
            else if (!model().statusMessage().endsWith(
                         QStringLiteral("What changed after Send was not sent.")))
                violations.append(QStringLiteral("typing into %1 while it was sent was dropped "
                                                 "unsaid: \"%2\"")
                                      .arg(draft.id, model().statusMessage()));
            note(QStringLiteral("type %1 in %2, being sent")
                     .arg(words.join(QLatin1Char(' ')), draft.id.left(6)));
            return;
        }
        tracked[draft.id].newest = draft.plainTextBody;
        tracked[draft.id].floor = draft.plainTextBody;
        note(QStringLiteral("type %1 in %2").arg(words.join(QLatin1Char(' ')), draft.id.left(6)));
    }

    void setSaves() {
        using namespace std::chrono_literals;
        harness.gateway->clearFailure(drafts);
        harness.gateway->delayTable(drafts, 0ms);
        harness.gateway->setLateWrites(drafts, std::nullopt);
        switch (pick(savesMayBeRefused ? 6 : 5)) {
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
        case 5:
            refuseNextSaves(1 + pick(2));
            note(QStringLiteral("saves refused"));
            break;
        }
    }

    // Not an outage: a refused save waits for the next edit, press or sign-in to ask again.
    void refuseNextSaves(int count) {
        harness.gateway->server().failNext(
            "POST", savePath,
            gatewayError(403, QStringLiteral("42501"), QStringLiteral("the account is not linked")),
            count);
    }

    // Send: answered, lost or refused.
    void send() {
        if (!model().composerDraft())
            return;
        const FakeControlPlane::SendFault faults[] = {
            FakeControlPlane::SendFault::none,
            FakeControlPlane::SendFault::loseConnectionAfterSending,
            FakeControlPlane::SendFault::refuse,
            FakeControlPlane::SendFault::none,
        };
        actions->setSendFault(faults[pick(4)], 1);
        // The control plane removes a sent draft's row at once, or a while after it answers (but
        // within the send's own time-out, after which a read that finds the row says "not
        // sent").
        const auto linger = std::chrono::milliseconds(pick(3) == 0 ? 0 : 100 + pick(400));
        actions->setSentRowLinger(linger);
        tasks.push_back(startTask(model().sendNow()));
        note(QStringLiteral("send %1, row lingers %2 ms")
                 .arg(model().composerDraft()->id.left(6))
                 .arg(linger.count()));
    }

    void discard() {
        if (!model().composerDraft())
            return;
        tracked[model().composerDraft()->id].discarded = true;
        note(QStringLiteral("discard ") + model().composerDraft()->id.left(6));
        model().discardComposer();
    }

    // The program ends, cleanly or killed (nothing more reaches the disk), and starts again;
    // `whileEnded` runs in between.
    void restart(bool crash, const std::function<void()> &whileEnded = {}) {
        settleToldNotSent();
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
        if (whileEnded)
            whileEnded();
        harness.makeModel();
        followStatus();
        awaitTask(model().bootstrap());
        note(crash ? QStringLiteral("crash and start") : QStringLiteral("quit and start"));
    }

    // The gateway holds the saves of the words typed next (by `typeWords`); Send is pressed;
    // the program quits, or is killed, up to a tenth of a second later; the held save lands
    // once it has gone, and the program starts again.
    void quitRightAfterSendBehindHeldSave(const std::function<void()> &typeWords) {
        using namespace std::chrono_literals;
        // Held by the gate, a save must still land within its time-out, as the gateway's do:
        // none is made later still.
        harness.gateway->delayTable(drafts, 0ms);
        harness.gateway->setLateWrites(drafts, std::nullopt);
        const std::shared_ptr<FakeHttpGate> gate = harness.gateway->holdWrites(drafts, "POST");
        typeWords();
        if (!model().composerDraft() || model().composerSending()) {
            gate->open();
            return;
        }
        const Draft pressed = *model().composerDraft();
        send();
        const auto after = std::chrono::milliseconds(50 * pick(3));
        spinFor(after);
        // Still queued as the program ends (one that ended before, a refused save's, was answered
        // in this run).
        const DraftLine *line = model().draftLine(pressed.id);
        const bool queued = line && line->hasSendQueued() && actions->mailsSentOf(pressed.id) == 0;
        if (queued)
            pressedAtQuit[pressed.id] = PressedAtQuit{.text = pressed.plainTextBody};
        note(QStringLiteral("%1 ms later, %2:")
                 .arg(after.count())
                 .arg(queued ? QStringLiteral("the send queued")
                             : QStringLiteral("the send ended")));
        restart(pick(2) == 0, [&] { gate->open(); });
    }

    // Each Send pressed before a quit was mailed once, with the text at the press, or the status
    // line said the reply was not sent (or the user discarded the reply).
    void checkPressesAtQuit(const QString &when) {
        settleToldNotSent();
        for (auto it = pressedAtQuit.cbegin(); it != pressedAtQuit.cend(); ++it) {
            const QString &id = it.key();
            if (it->toldNotSent || tracked.value(id).discarded)
                continue;
            QString mailed;
            for (const QJsonObject &mail : actions->sentMails()) {
                if (mail[QStringLiteral("id")].toString() == id)
                    mailed = mail[QStringLiteral("plain_text_body")].toString();
            }
            if (actions->mailsSentOf(id) == 0)
                violations.append(when + QStringLiteral(": the Send of %1 pressed before a quit "
                                                        "was dropped unsaid (%2)")
                                             .arg(id, writesOf(id)));
            else if (mailed != it->text)
                violations.append(when + QStringLiteral(": %1 was mailed with \"%2\", pressed "
                                                        "with \"%3\"")
                                             .arg(id, mailed, it->text));
        }
    }

    // The sign-in lapses, when there is one.
    void lapseIfSignedIn() {
        if (signedIn()) {
            lapseSignIn();
            note(QStringLiteral("sign-in lapsed"));
        }
    }

    // Answers arrive for up to a quarter of a second with no step taken.
    void waitAWhile() {
        const auto wait = std::chrono::milliseconds(pick(250));
        spinFor(wait);
        note(QStringLiteral("wait %1 ms").arg(wait.count()));
    }

    // Someone else signs in (after a sign-out or a lapse) and out; the first user signs in again.
    void otherUserSignsInAndOut() {
        if (signedIn()) {
            if (pick(2) == 0) {
                model().signOut();
            } else {
                lapseSignIn();
            }
        }
        harness.auth.setUser(FakeAuthServer::otherUser());
        signInAgain();
        const auto wait = std::chrono::milliseconds(pick(150));
        spinFor(wait);
        model().signOut();
        harness.auth.setUser({});
        signInAgain();
        note(QStringLiteral("another user in for %1 ms, then the first again").arg(wait.count()));
    }

    bool repliesSettled() const {
        for (auto it = tracked.cbegin(); it != tracked.cend(); ++it) {
            if (!settled(it.key()))
                return false;
        }
        return true;
    }

    // Every fault of the saves and sends ends; the user signs in; the sent rows go; everything
    // still carried is let through and every press has ended.
    void healReplies() {
        using namespace std::chrono_literals;
        harness.gateway->server().clearFailNext("POST", savePath);
        harness.gateway->clearFailure(drafts);
        harness.gateway->delayTable(drafts, 0ms);
        harness.gateway->setLateWrites(drafts, std::nullopt);
        actions->setSendFault(FakeControlPlane::SendFault::none);
        actions->setScheduleFault(FakeControlPlane::ScheduleFault::none);
        actions->setSentRowLinger(0ms);
        ensureSignedIn();
        // Each press ends by itself, a refused save before it included: none waits for an edit
        // or another sign-in.
        for (const auto &task : tasks) {
            if (!waitUntil([&] { return task->finished; }, 5s))
                violations.append(QStringLiteral("a press never ended"));
        }
        if (!waitUntil([&] { return actions->lingeringRows() == 0; }))
            violations.append(QStringLiteral("a sent row was never removed"));
        // A save refused with no press behind it is asked again at the next sign-in; one still
        // on its way as the faults ended may be refused while the lines settle.
        for (int round = 0; round < 4; ++round) {
            if (anySaveRefused()) {
                model().signOut();
                signInAgain();
                note(QStringLiteral("sign out and in for a refused save"));
            }
            if (waitUntil([&] { return repliesSettled() || anySaveRefused(); }, 30s) &&
                !anySaveRefused())
                return;
        }
        violations.append(QStringLiteral("the lines never settled"));
    }

    bool anySaveRefused() const {
        for (auto it = tracked.cbegin(); it != tracked.cend(); ++it) {
            const DraftLine *line = harness.model->draftLine(it.key());
            if (line && line->refusal())
                return true;
        }
        return false;
    }

    // The gateway's writes of one draft, in arrival order.
    QString writesOf(const QString &id) const {
        QStringList writes;
        for (const FakeHttpRequest &request : harness.gateway->requestsTo(drafts)) {
            if (request.method == "POST" &&
                request.jsonBody()[QStringLiteral("id")].toString() == id)
                writes.append(QStringLiteral("save \"") +
                              request.jsonBody()[QStringLiteral("plain_text_body")].toString() +
                              QLatin1Char('"'));
            else if (request.method == "DELETE" && QString::fromUtf8(request.target).contains(id))
                writes.append(QStringLiteral("delete"));
        }
        writes.append(QStringLiteral("mails %1, sends %2, row %3")
                          .arg(actions->mailsSentOf(id))
                          .arg(harness.controlPlane.requestsTo(FakeControlPlane::sendPath()).size())
                          .arg(QString::fromUtf8(
                              QJsonDocument(storedDraft(id)).toJson(QJsonDocument::Compact))));
        return writes.join(QStringLiteral(", "));
    }

    void checkReplies(const QString &when) {
        for (auto it = tracked.cbegin(); it != tracked.cend(); ++it) {
            const QString &id = it.key();
            const qsizetype mails = actions->mailsSentOf(id);
            if (mails > 1)
                violations.append(when + QStringLiteral(": %1 sent %2 times").arg(id).arg(mails));
            // Typed and lost in a crash before any of it was kept anywhere: nothing to hold.
            const bool neverKept =
                it->floor.isEmpty() && storedText(id).isEmpty() && !localDraft(id);
            const bool gone = it->discarded || mails > 0 || neverKept;
            if (gone && !storedDraft(id).isEmpty())
                violations.append(
                    when +
                    QStringLiteral(": %1 is back on the backend (%2)")
                        .arg(id, writesOf(id) + (it->discarded ? QStringLiteral("; discarded")
                                                               : QStringLiteral("; sent"))));
            if (gone && localDraft(id))
                violations.append(when + QStringLiteral(": %1 is back in the drafts").arg(id));
            if (it->discarded && actions->scheduledDrafts().contains(id))
                violations.append(when + QStringLiteral(": %1 stays scheduled").arg(id));
            if (!gone && !holds(*it, storedText(id)))
                violations.append(when + QStringLiteral(": %1 holds \"%2\", typed \"%3\" (%4)")
                                             .arg(id, storedText(id), it->newest, writesOf(id)));
            if (!gone && (!localDraft(id) || localDraft(id)->plainTextBody != storedText(id)))
                violations.append(when + QStringLiteral(": %1 shows \"%2\", typed \"%3\"")
                                             .arg(id,
                                                  localDraft(id) ? localDraft(id)->plainTextBody
                                                                 : QStringLiteral("nothing"),
                                                  it->newest));
        }
    }

    // The violations found, with the steps that led to them.
    std::string report() const {
        return "seed " + std::to_string(GetParam()) + ":\n  " +
               violations.join(QStringLiteral("\n  ")).toStdString() + "\nlast steps:\n  " +
               steps.join(QStringLiteral("\n  ")).toStdString();
    }

    QRandomGenerator random;
    QHash<QString, Tracked> tracked;
    QHash<QString, PressedAtQuit> pressedAtQuit;
    bool notSentSaid = false;
    std::vector<std::shared_ptr<TaskOutcome<void>>> tasks;
    QStringList steps;
    QStringList violations;
    int wordCount = 0;
    // Whether a step may have the backend refuse saves (a 403, not an outage).
    bool savesMayBeRefused = false;
};

} // namespace kestrevale::testing
