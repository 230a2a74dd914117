#pragma once

#include "app_model/SignedInComposeFixture.h"

#include "app_model/UnsavedDraftFile.h"
#include "model/DisplayFormatting.h"
#include "support/BackendRowFixtures.h"
#include "support/FakeControlPlane.h"

#include <QFile>

namespace kestrevale::testing {

// A signed-in model with a control plane that acts on the gateway's drafts, short back-offs and
// a short time-out for a lost send, and helpers that type, lapse the sign-in and restart.
class DraftLineFixture : public SignedInComposeFixture {
protected:
    static inline const QString sentText = QStringLiteral("Draft sent through the control plane.");
    static inline const QString notSentText = QStringLiteral("The reply was not sent.");
    // What the status line says while a lost send of a reply in the conversation `subject` is
    // checked.
    static QString checkingSendTextFor(const QString &subject) {
        return QStringLiteral("The reply to ") + isolatedName(subject) +
               QStringLiteral(" may have gone out. Kestrevale is checking whether it was sent.");
    }
    // The seeded conversation "t1".
    static inline const QString checkingSendText =
        checkingSendTextFor(QStringLiteral("Subject of t1"));
    // What the user's local file holds now.
    QByteArray fileBytes() const {
        QFile file(localFile().path(userID()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The program is killed: the local file stays as it was, nothing more reaches it.
    void kill() {
        const QByteArray atKill = fileBytes();
        harness.destroyModel();
        const QString path = localFile().path(userID());
        QFile::remove(path);
        if (!atKill.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(atKill);
        }
    }

    // A reply to "t1" open in the composer.
    void openReplyOnT1() {
        model().setSelectedThreadID(QStringLiteral("t1"));
        model().setOpenThreadID(QStringLiteral("t1"));
        model().openReply();
        ASSERT_TRUE(model().composerDraft());
    }

    DraftLineFixture() {
        using namespace std::chrono_literals;
        harness.durations.draftRetryFirst = 40ms;
        harness.durations.draftRetryLongest = 200ms;
        harness.durations.sendSettleRecheck = 100ms;
        // A request out when the program ends holds its draft's next one back at the next start
        // until this time-out: short here.
        gatewayTimeout = 3s;
        // A lost send is judged "not sent" only after its own time-out: short here.
        harness.controlPlaneClient = std::make_unique<ControlPlaneClient>(
            harness.environment, harness.network, scaledDeadline(700ms));
    }

    void SetUp() override {
        SignedInComposeFixture::SetUp();
        actions = std::make_unique<FakeControlPlane>(harness.controlPlane, *harness.gateway);
    }

    void TearDown() override {
        harness.gateway->server().closeAllConnections();
        harness.controlPlane.closeAllConnections();
    }

    QString storedText(const QString &id) const {
        return storedDraft(id).value(QStringLiteral("plain_text_body")).toString();
    }

    UnsavedDraftFile localFile() const { return UnsavedDraftFile(harness.dataDirectory()); }
    QString userID() const { return FakeAuthServer::User().id; }
    QString keptText(const QString &id) const {
        for (const Draft &draft : localFile().read(userID()).drafts) {
            if (draft.id == id)
                return draft.plainTextBody;
        }
        return {};
    }

    // Types `words` into the open composer one at a time, as keys would.
    Draft type(const QStringList &words) {
        Draft draft = *model().composerDraft();
        for (const QString &word : words) {
            draft.plainTextBody +=
                (draft.plainTextBody.isEmpty() ? QString() : QStringLiteral(" ")) + word;
            draft.htmlBody = QStringLiteral("<p>") + draft.plainTextBody + QStringLiteral("</p>");
            model().editComposerDraft(draft);
        }
        return draft;
    }

    // The program ends (its network with it) and starts again signed in.
    void restart() {
        harness.destroyModel();
        awaitTask(harness.makeModel().bootstrap());
        ASSERT_TRUE(model().session());
    }

    void lapseSignIn() { ASSERT_TRUE(harness.lapseSignIn()); }
    void signInAgain() { ASSERT_TRUE(harness.signInAgain()); }

    // Nothing of the draft is left to carry.
    bool settled(const QString &id) const {
        const DraftLine *line = harness.model->draftLine(id);
        return !line || (line->pending().isEmpty() && !line->inFlight());
    }

    std::unique_ptr<FakeControlPlane> actions;
};

} // namespace kestrevale::testing
