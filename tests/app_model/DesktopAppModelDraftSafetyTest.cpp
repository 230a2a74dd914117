// Drafts under races and outages: a discard beats a late reply or refresh, a refresh never puts
// an older copy over newer text, a failed save is tried again by itself and kept on this
// computer until it lands (also across a restart), scheduling saves first, and nothing typed
// after a send brings the sent draft back.

#include "app_model/SignedInComposeFixture.h"

#include "app_model/UnsavedDraftFile.h"
#include "support/BackendRowFixtures.h"
#include "support/SeedRange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_draft_safety_test {

// Paths on the control plane that the tests answer and count requests to: the request that
// schedules a draft and the one that calls a schedule off.
const QString schedulePath = QStringLiteral("/api/actions/schedule");
const QString scheduleCancelPath = QStringLiteral("/api/actions/schedule/cancel");
// Said once saves keep failing; the retry test waits for it after at least three failed writes.
const QString notSavedYet = QStringLiteral("The draft is not saved yet. Kestrevale keeps trying.");
// Said while a save has gone unanswered past the draftSaveUnanswered bound; the tests check that
// the local file holds the text while this shows.
const QString notOnServerYet =
    QStringLiteral("The draft is not on the server yet. It is kept on this computer.");
const QString savedOnServer = QStringLiteral("The draft is saved on the server.");
// Only the start of the notice: the status line goes on with the name of the file put aside and
// one more character, which the unusable-file test strips with chopped(1).
const QString unreadableFile = QStringLiteral(
    "The drafts kept on this computer could not be read, so they were left out and put aside in ");

// Signed in with a composer at hand, and with short waits between tries of a failed save, so
// retries happen many times within one test.
class DraftSafetyTest : public SignedInComposeFixture {
protected:
    // Waits grow from 40 ms up to at most 200 ms; the retry test's bound of 8 tries in a second
    // rests on the 200 ms cap.
    DraftSafetyTest() {
        harness.durations.draftRetryFirst = 40ms;
        harness.durations.draftRetryLongest = 200ms;
    }

    // Closes every connection of the fake server, so a request a test held or slowed ends with the
    // test.
    void TearDown() override { harness.gateway->server().closeAllConnections(); }

    // The html of the backend's copy of the draft; empty when the backend holds no row for the id.
    QString storedHtml(const QString &id) const {
        return storedDraft(id).value(QStringLiteral("html_body")).toString();
    }

    // The per-user file of drafts not yet on the server, in the harness's data directory; userID
    // is the default fake user, whose file these tests read.
    UnsavedDraftFile localFile() const { return UnsavedDraftFile(harness.dataDirectory()); }
    QString userID() const { return FakeAuthServer::User().id; }

    // Draft writes slowed down by `delay`, reads answered at once.
    void delayDraftWrites(const QByteArray &method, std::chrono::milliseconds delay) {
        // Only requests of `method` wait, so a refresh still reads the drafts at once while writes
        // are slow.
        harness.gateway->delayTable(QStringLiteral("drafts"),
                                    [method, delay](const FakeHttpRequest &request) {
                                        return request.method == method ? delay : 0ms;
                                    });
    }

    // The schedule is answered after `delay`, which leaves a window in which it is still out; a
    // cancel is answered at once.
    void answerSchedule(std::chrono::milliseconds delay) {
        FakeHttpReply reply = FakeHttpReply::json(
            200, R"({"ok":true,"executeAt":"2026-03-06T12:00:00Z","previewOnly":false,)"
                 R"("scheduledActionId":"sa-1"})");
        reply.delay = delay;
        harness.controlPlane.on("POST", schedulePath, reply);
        harness.controlPlane.on("POST", scheduleCancelPath,
                                FakeHttpReply::json(200, R"({"ok":true})"));
    }
};

TEST_F(DraftSafetyTest, AReplyDiscardedWhileItsScheduleIsOutStaysDiscardedAndUnscheduled) {
    answerSchedule(300ms);
    const Draft draft = openEditedReply(QStringLiteral("<p>Never mind</p>"));
    ASSERT_TRUE(waitUntil([&] { return storedHtml(draft.id) == draft.htmlBody; }));

    // Started, not awaited, so the test can discard once the request has reached the control plane
    // and before its answer comes.
    const auto schedule = startTask(model().scheduleDraft());
    ASSERT_TRUE(
        waitUntil([&] { return harness.controlPlane.requestsTo(schedulePath).size() == 1; }));
    model().discardComposer();
    ASSERT_TRUE(waitUntil([&] { return schedule->finished; }));

    EXPECT_FALSE(localDraft(draft.id));
    EXPECT_FALSE(model().composerDraft());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Reply discarded."));
    // The send the server had already planned is called off, and the backend copy goes.
    ASSERT_TRUE(
        waitUntil([&] { return harness.controlPlane.requestsTo(scheduleCancelPath).size() == 1; }));
    EXPECT_EQ(harness.controlPlane.requestsTo(scheduleCancelPath)
                  .first()
                  .jsonBody()[QStringLiteral("draftId")]
                  .toString(),
              draft.id);
    // The backend copy goes with a DELETE; the short spin lets any late write show before the row
    // is checked.
    ASSERT_TRUE(waitUntil([&] { return draftWrites("DELETE") == 1; }));
    spinFor(100ms);
    EXPECT_TRUE(storedDraft(draft.id).isEmpty());
    // A refresh after all of it still finds no draft with this id.
    awaitTask(model().refreshMailbox());
    EXPECT_FALSE(localDraft(draft.id));
}

TEST_F(DraftSafetyTest, ARefreshReadBeforeTheDeleteLandsDoesNotBringADiscardedDraftBack) {
    const Draft draft = openEditedReply(QStringLiteral("<p>Gone</p>"));
    ASSERT_TRUE(waitUntil([&] { return storedHtml(draft.id) == draft.htmlBody; }));
    // The delete is held, so the backend still holds the row when the refresh reads it.
    const auto deleteLands = harness.gateway->holdWrites(QStringLiteral("drafts"), "DELETE");

    model().discardComposer();
    awaitTask(model().refreshMailbox());
    // The backend still held it when the refresh read the drafts.
    ASSERT_FALSE(storedDraft(draft.id).isEmpty());
    // The discard wins over what the refresh read: the draft does not come back into the list.
    EXPECT_FALSE(localDraft(draft.id));
    deleteLands->open();
    ASSERT_TRUE(waitUntil([&] { return storedDraft(draft.id).isEmpty(); }));
}

TEST_F(DraftSafetyTest, ARefreshDuringASaveKeepsTheNewerTextUntilItLands) {
    Draft draft = openEditedReply(QStringLiteral("<p>Older</p>"));
    ASSERT_TRUE(waitUntil([&] { return storedHtml(draft.id) == draft.htmlBody; }));
    // The save of the newer text is held, so the backend keeps "Older" while the refresh below
    // reads it.
    const auto saveLands = harness.gateway->holdWrites(QStringLiteral("drafts"), "POST");

    draft.htmlBody = QStringLiteral("<p>Newer</p>");
    model().editComposerDraft(draft);
    model().handleEscape();
    // The refresh reads "Older", yet the list and the reopened composer keep "Newer", the text not
    // yet landed.
    awaitTask(model().refreshMailbox());
    ASSERT_EQ(storedHtml(draft.id), QStringLiteral("<p>Older</p>"));
    ASSERT_TRUE(localDraft(draft.id));
    EXPECT_EQ(localDraft(draft.id)->htmlBody, draft.htmlBody);
    model().openReply();
    ASSERT_TRUE(model().composerDraft());
    EXPECT_EQ(model().composerDraft()->htmlBody, draft.htmlBody);

    // Landed: from then on the backend's copy is the one to show.
    saveLands->open();
    ASSERT_TRUE(waitUntil([&] { return storedHtml(draft.id) == draft.htmlBody; }));
    model().closeComposer();
    // The row is changed on the backend directly, as an edit from elsewhere; with nothing of ours
    // still out, the refresh takes it over the local text.
    QList<QJsonObject> rows = harness.gateway->rows(QStringLiteral("drafts"));
    for (QJsonObject &row : rows) {
        if (row.value(QStringLiteral("id")).toString() == draft.id)
            row.insert(QStringLiteral("html_body"), QStringLiteral("<p>Edited elsewhere</p>"));
    }
    harness.gateway->setRows(QStringLiteral("drafts"), rows);
    spinFor(50ms);
    awaitTask(model().refreshMailbox());
    ASSERT_TRUE(localDraft(draft.id));
    EXPECT_EQ(localDraft(draft.id)->htmlBody, QStringLiteral("<p>Edited elsewhere</p>"));
}

TEST_F(DraftSafetyTest, AFailedSaveIsRetriedByItselfAndKeptLocallyUntilItLands) {
    // Every write to drafts fails with 503 until clearFailure.
    harness.gateway->failTable(QStringLiteral("drafts"),
                               gatewayError(503, QStringLiteral("XX000"), "database asleep"));
    const Draft draft = openEditedReply(QStringLiteral("<p>Typed offline</p>"));

    // No further keystroke: the tries go on by themselves, and the third failure is told.
    ASSERT_TRUE(waitUntil([&] { return draftWrites("POST") >= 3; }));
    EXPECT_TRUE(waitUntil([&] { return model().statusMessage() == notSavedYet; }))
        << model().statusMessage().toStdString();
    // Each wait is longer than the one before, up to the longest: about one try per 200 ms,
    // where the first wait kept would make 25 a second.
    const qsizetype tries = draftWrites("POST");
    spinFor(1000ms);
    EXPECT_LE(draftWrites("POST") - tries, 8);

    // Meanwhile the text is on this computer, for its owner's eyes only.
    const QString path = localFile().path(userID());
    ASSERT_TRUE(QFile::exists(path));
    // Mode bits masked with 0777 drop the file-type bits; 0600 is read and write for the owner
    // alone.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The file parses (unusable is false) and holds the one draft with the text typed.
    const UnsavedDraftFile::Contents kept = localFile().read(userID());
    EXPECT_FALSE(kept.unusable);
    ASSERT_EQ(kept.drafts.size(), 1);
    EXPECT_EQ(kept.drafts.first().htmlBody, draft.htmlBody);

    // Once writes succeed, the next try lands, the notice turns to saved, the file is removed, and
    // no further write goes in the 400 ms after.
    harness.gateway->clearFailure(QStringLiteral("drafts"));
    ASSERT_TRUE(waitUntil([&] { return storedHtml(draft.id) == draft.htmlBody; }));
    EXPECT_TRUE(waitUntil([&] { return model().statusMessage() == savedOnServer; }))
        << model().statusMessage().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(path); }));
    const qsizetype landed = draftWrites("POST");
    spinFor(400ms);
    EXPECT_EQ(draftWrites("POST"), landed);
}

TEST_F(DraftSafetyTest, ASaveTheBackendSitsOnIsSaidNotToBeOnTheServerUntilItLands) {
    // Set before the model is made again, so the rebuilt model starts with the 100 ms bound.
    harness.durations.draftSaveUnanswered = 100ms;
    harness.destroyModel();
    awaitTask(harness.makeModel().bootstrap());
    ASSERT_TRUE(model().session());
    // A write takes 1500 ms, well past the 100 ms bound, so the notice shows before the save
    // lands.
    delayDraftWrites("POST", 1500ms);

    const Draft draft = openEditedReply(QStringLiteral("<p>Typed while the backend sits</p>"));
    ASSERT_TRUE(waitUntil([&] { return draftWrites("POST") == 1; }));
    EXPECT_TRUE(waitUntil([&] { return model().statusMessage() == notOnServerYet; }))
        << model().statusMessage().toStdString();
    // The notice is true: the text is on this computer.
    EXPECT_TRUE(waitUntil([&] { return localFile().read(userID()).drafts.size() == 1; }));
    // At the notice the backend holds nothing yet; the text is only on this computer.
    EXPECT_TRUE(storedHtml(draft.id).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return storedHtml(draft.id) == draft.htmlBody; }));
    EXPECT_TRUE(waitUntil([&] { return model().statusMessage() == savedOnServer; }))
        << model().statusMessage().toStdString();

    // A text said since then is kept when the next slow save lands.
    Draft edited = draft;
    edited.htmlBody = QStringLiteral("<p>Typed again</p>");
    model().editComposerDraft(edited);
    ASSERT_TRUE(waitUntil([&] { return model().statusMessage() == notOnServerYet; }));
    // Another text is shown while the second slow save is out; when that save lands, the saved
    // notice must not replace it.
    model().setStatusMessage(QStringLiteral("Opened Quarterly plan."));
    ASSERT_TRUE(waitUntil([&] { return storedHtml(draft.id) == edited.htmlBody; }));
    spinFor(50ms);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Opened Quarterly plan."));
}

// Random edits over a backend that answers saves at once, late, never in time or with an
// outage, with other texts said between them. Rules: "saved on the server" is said only when
// the newest text is what the last save carried; once everything has landed, the status line no
// longer says the draft is not on the server. A few seeds run by default;
// KESTREVALE_SEEDS="first:count" runs others (scripts/interleavings draft-notices).
TEST_F(DraftSafetyTest, WhatTheStatusLineSaysOfSavesHoldsUnderRandomAnswers) {
    // A short bound, so notices change often against delays of up to 200 ms.
    harness.durations.draftSaveUnanswered = 60ms;
    // Each seed starts from a new model with no failure and no delay, so seeds do not depend on
    // each other.
    for (const quint32 seed : seedRange(3).seeds()) {
        SCOPED_TRACE(seed);
        QRandomGenerator random{seed};
        harness.destroyModel();
        harness.gateway->clearFailure(QStringLiteral("drafts"));
        harness.gateway->delayTable(QStringLiteral("drafts"), 0ms);
        awaitTask(harness.makeModel().bootstrap());
        ASSERT_TRUE(model().session());

        model().openReply();
        ASSERT_TRUE(model().composerDraft());
        Draft draft = openEditedReply(QStringLiteral("<p>seed %1 start</p>").arg(seed));
        bool outage = false;
        QStringList broken;
        // The body of the newest write of a draft, or empty when none went out; the watcher counts
        // "saved" as broken unless that body carries the current html.
        const auto lastSent = [&] {
            const QList<FakeHttpRequest> writes =
                harness.gateway->requestsTo(QStringLiteral("drafts"));
            for (auto write = writes.crbegin(); write != writes.crend(); ++write) {
                if (write->method == "POST")
                    return QString::fromUtf8(write->body);
            }
            return QString();
        };
        // Disconnected at the end of each seed: the lambda reads `draft` and `broken`, which end
        // with the iteration.
        const QMetaObject::Connection watch =
            QObject::connect(&model(), &DesktopAppModel::statusMessageChanged, [&] {
                if (model().statusMessage() == savedOnServer &&
                    !lastSent().contains(draft.htmlBody))
                    broken.append(QStringLiteral("saved said before the newest text left"));
            });
        for (int step = 0; step < 25; ++step) {
            // Six outcomes: 0, 1 and 5 edit (half the steps), 2 changes the delay, 3 starts or
            // ends an outage, 4 shows another text.
            switch (random.bounded(6)) {
            case 0:
            case 1:
            case 5:
                draft.htmlBody = QStringLiteral("<p>seed %1 step %2</p>").arg(seed).arg(step);
                model().editComposerDraft(draft);
                break;
            case 2:
                // One time in three no delay at all, else 0 to 199 ms.
                harness.gateway->delayTable(
                    QStringLiteral("drafts"),
                    std::chrono::milliseconds(random.bounded(3) == 0 ? 0 : random.bounded(200)));
                break;
            case 3:
                // An outage begins or ends.
                outage = !outage;
                if (outage)
                    harness.gateway->failTable(
                        QStringLiteral("drafts"),
                        gatewayError(503, QStringLiteral("XX000"), "database asleep"));
                else
                    harness.gateway->clearFailure(QStringLiteral("drafts"));
                break;
            case 4:
                model().setStatusMessage(QStringLiteral("Something else, step %1.").arg(step));
                break;
            }
            // Time passes between the user's steps: saves leave, answers come, bounds pass.
            spinFor(std::chrono::milliseconds(random.bounded(120)));
        }
        // With delays and failures gone, the newest text must land and neither not-saved notice
        // may stay.
        harness.gateway->delayTable(QStringLiteral("drafts"), 0ms);
        harness.gateway->clearFailure(QStringLiteral("drafts"));
        EXPECT_TRUE(waitUntil([&] { return storedHtml(draft.id) == draft.htmlBody; }));
        EXPECT_TRUE(waitUntil([&] {
            return model().statusMessage() != notOnServerYet &&
                   model().statusMessage() != notSavedYet;
        })) << model().statusMessage().toStdString();
        QObject::disconnect(watch);
        // Compared with an empty string, so a failure prints every broken case, one per line.
        EXPECT_EQ(broken.join(QLatin1Char('\n')).toStdString(), "");
        // Discarded, so the next seed starts without this draft.
        model().discardComposer();
    }
}

TEST_F(DraftSafetyTest, TextTypedDuringAnOutageReachesTheBackendAfterAQuitAndAStart) {
    // Every write to drafts has its connection dropped, so none of the edits lands.
    harness.gateway->failTable(QStringLiteral("drafts"), FakeHttpReply::dropConnection());
    model().openReply();
    Draft draft = *model().composerDraft();
    QString typed;
    for (const QString &word :
         {QStringLiteral("Landing"), QStringLiteral("at"), QStringLiteral("nine,"),
          QStringLiteral("gate"), QStringLiteral("B12")}) {
        // Built word by word, "Landing" then "Landing at" and so on; each step is a new text to
        // save.
        typed += (typed.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        draft.htmlBody = QStringLiteral("<p>") + typed + QStringLiteral("</p>");
        draft.plainTextBody = typed;
        model().editComposerDraft(draft);
    }
    // The newest text failed to land; then the user quits, and the program ends with the
    // backend still down.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(localFile().path(userID())); }));
    harness.destroyModel();
    harness.makeSupabaseClient(scaledDeadline(5s));

    // The backend is back before the start: the text comes from the file, lands, and the file is
    // removed after.
    harness.gateway->clearFailure(QStringLiteral("drafts"));
    awaitTask(harness.makeModel().bootstrap());
    ASSERT_TRUE(model().session());
    ASSERT_TRUE(waitUntil(
        [&] { return storedDraft(draft.id).value(QStringLiteral("plain_text_body")) == typed; }));
    EXPECT_EQ(storedHtml(draft.id), draft.htmlBody);
    ASSERT_TRUE(localDraft(draft.id));
    EXPECT_EQ(localDraft(draft.id)->plainTextBody, typed);
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(localFile().path(userID())); }));
    // Reopening the conversation finds the draft with every word.
    model().setOpenThreadID(QStringLiteral("t1"));
    model().openReply();
    ASSERT_TRUE(model().composerDraft());
    EXPECT_EQ(model().composerDraft()->id, draft.id);
}

TEST_F(DraftSafetyTest, AnUnusableLocalFileIsLeftOutAndReportedOnce) {
    // Taken before any case; each case must leave the list exactly so, with nothing from the file.
    const QList<Draft> backendDrafts = model().drafts();
    const QString path = localFile().path(userID());
    const Draft someone{.id = QStringLiteral("d-kept"),
                        .userID = userID(),
                        .linkedAccountID = QStringLiteral("acc-1"),
                        .htmlBody = QStringLiteral("<p>Kept</p>")};
    const struct {
        const char *name;
        std::function<void()> write;
    } cases[] = {
        {"truncated",
         [&] {
             // A file written whole, then cut to half its size, so it no longer parses.
             localFile().write(userID(), {DraftLine::fromOlderCopy(someone)});
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.resize(file.size() / 2);
         }},
        {"not JSON",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("drafts: none");
         }},
        {"another user's",
         [&] {
             // Written for "someone-else", then moved to this user's path: well-formed, but not
             // this user's.
             localFile().write(QStringLiteral("someone-else"), {DraftLine::fromOlderCopy(someone)});
             QFile::remove(path);
             ASSERT_TRUE(QFile::rename(localFile().path(QStringLiteral("someone-else")), path));
         }},
        {"unreadable", [&] { ASSERT_TRUE(QDir().mkpath(path)); }},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Whatever an earlier case left at the path, file or directory, goes first.
        harness.destroyModel();
        QFile::remove(path);
        QDir(path).removeRecursively();
        row.write();
        awaitTask(harness.makeModel().bootstrap());
        ASSERT_TRUE(model().session());
        EXPECT_TRUE(waitUntil([&] { return model().statusMessage().startsWith(unreadableFile); }))
            << model().statusMessage().toStdString();
        // The copy is named by its file alone, which sits beside the one it replaces.
        const QString named = model().statusMessage().mid(unreadableFile.size()).chopped(1);
        // The name starts "unsaved-drafts-", has no slash, then ".unreadable-", eight digits, "T",
        // six digits, "Z", an optional dash and number, and ".json".
        EXPECT_TRUE(
            QRegularExpression(
                QStringLiteral(R"(^unsaved-drafts-[^/]+\.unreadable-\d{8}T\d{6}Z(-\d+)?\.json$)"))
                .match(named)
                .hasMatch())
            << named.toStdString();
        // The copy sits in the data directory, beside the file it replaces.
        EXPECT_TRUE(QFileInfo::exists(QDir(harness.dataDirectory()).filePath(named)));
        EXPECT_EQ(model().drafts(), backendDrafts);
        EXPECT_FALSE(localDraft(someone.id));
    }

    // Said once: signing in again in the same run does not repeat it.
    model().setStatusMessage(QStringLiteral("before"));
    model().signOut();
    ASSERT_TRUE(waitUntil([&] { return !model().session(); }));
    model().signIn();
    ASSERT_TRUE(waitUntil([&] { return model().session() && !model().isSigningIn(); }));
    spinFor(50ms);
    EXPECT_FALSE(model().statusMessage().startsWith(unreadableFile));
}

TEST_F(DraftSafetyTest, SchedulingSavesTheNewestTextFirst) {
    // Writes are slow, so a schedule that did not wait for its save would see the older backend
    // copy.
    delayDraftWrites("POST", 200ms);
    QStringList heldAtSchedule;
    // Records what the backend holds for the draft at the moment the schedule is asked; one entry
    // equal to the newest html shows the save came first.
    harness.controlPlane.on("POST", schedulePath, [&](const FakeHttpRequest &request) {
        heldAtSchedule.append(storedHtml(request.jsonBody()[QStringLiteral("draftId")].toString()));
        return FakeHttpReply::json(200, R"({"ok":true,"executeAt":"2026-03-06T12:00:00Z",)"
                                        R"("previewOnly":false})");
    });
    const Draft draft = openEditedReply(QStringLiteral("<p>Send this later</p>"));
    awaitTask(model().scheduleDraft());
    EXPECT_EQ(heldAtSchedule, QStringList{draft.htmlBody});
    EXPECT_EQ(model().composerDraft()->scheduledFor, QStringLiteral("2026-03-06T12:00:00Z"));
}

TEST_F(DraftSafetyTest, AScheduleWhoseSaveFailsStopsAndSaysSo) {
    // Writes to drafts fail, so the schedule must stop before asking the control plane.
    harness.gateway->failTable(QStringLiteral("drafts"),
                               gatewayError(503, QStringLiteral("XX000"), "database asleep"));
    const Draft draft = openEditedReply(QStringLiteral("<p>Unsaved</p>"));
    awaitTask(model().scheduleDraft());
    EXPECT_TRUE(harness.controlPlane.requestsTo(schedulePath).isEmpty());
    EXPECT_TRUE(model().statusMessage().startsWith(
        QStringLiteral("The draft could not be saved, so it was not scheduled: ")))
        << model().statusMessage().toStdString();
    EXPECT_TRUE(model().statusMessage().contains(QStringLiteral("database asleep")));
    // The draft stays as typed, with no schedule time.
    EXPECT_EQ(model().composerDraft(), draft);
    EXPECT_FALSE(model().composerDraft()->scheduledFor);
}

TEST_F(DraftSafetyTest, EditsTypedWhileTheSendIsOutDoNotBringTheSentDraftBack) {
    // The control plane sends the backend's copy and deletes it, then answers a while later.
    harness.controlPlane.on("POST", sendPath(), [&](const FakeHttpRequest &request) {
        const QString id = request.jsonBody()[QStringLiteral("draftId")].toString();
        QList<QJsonObject> rows = harness.gateway->rows(QStringLiteral("drafts"));
        rows.removeIf([&](const QJsonObject &row) { return row[QStringLiteral("id")] == id; });
        harness.gateway->setRows(QStringLiteral("drafts"), rows);
        FakeHttpReply reply =
            FakeHttpReply::json(200, R"({"ok":true,"result":{"id":"sent-1","threadId":"t1"}})");
        reply.delay = 300ms;
        return reply;
    });
    Draft draft = openEditedReply(QStringLiteral("<p>Sent text</p>"));
    const auto send = startTask(model().sendNow());
    ASSERT_TRUE(waitUntil([&] { return harness.controlPlane.requestsTo(sendPath()).size() == 1; }));
    draft.htmlBody = QStringLiteral("<p>Sent text, and a late thought</p>");
    // Made after the send request has left and before its answer.
    model().editComposerDraft(draft);
    ASSERT_TRUE(waitUntil([&] { return send->finished; }));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Draft sent through the control plane."));

    // Time for any save of the late edit to go out; none may bring the draft back on the backend,
    // in the list or in the composer.
    spinFor(300ms);
    EXPECT_TRUE(storedDraft(draft.id).isEmpty());
    EXPECT_FALSE(localDraft(draft.id));
    EXPECT_FALSE(model().composerDraft());
    // The file keeps no work of it, only that it ended.
    EXPECT_TRUE(localFile().read(userID()).lines.isEmpty());
}

} // namespace desktop_app_model_draft_safety_test
} // namespace kestrevale::testing
