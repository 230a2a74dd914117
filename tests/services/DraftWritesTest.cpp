#include "BackendDataFixture.h"

#include "services/DesktopError.h"
#include "services/NetworkTransportError.h"
#include "services/rest/PostgrestError.h"
#include "support/AsyncTestHelpers.h"

#include <QJsonArray>

using namespace kestrevale;
using namespace kestrevale::testing;
using namespace std::chrono_literals;

namespace draft_writes_test {

class DraftWritesTest : public BackendDataFixture {
protected:
    static Draft draft(const QString &id, const QString &text) {
        return Draft{
            .id = id,
            .userID = QStringLiteral("someone-else"),
            .linkedAccountID = QStringLiteral("acc-1"),
            .mode = DraftMode::compose,
            .subject = QStringLiteral("Plans"),
            .htmlBody = QStringLiteral("<p>%1</p>").arg(text),
            .plainTextBody = text,
            .selectionStart = 3,
            .selectionEnd = 5,
        };
    }

    QList<QJsonObject> draftRows() const { return gateway.rows(QStringLiteral("drafts")); }
    qsizetype writesOf(const QByteArray &method) const {
        qsizetype count = 0;
        for (const FakeHttpRequest &request : gateway.requestsTo(QStringLiteral("drafts")))
            count += request.method == method ? 1 : 0;
        return count;
    }
    // Slows the first write of the drafts table; later ones are answered at once.
    void slowFirstWrite(std::chrono::milliseconds delay = 150ms) {
        gateway.delayTable(QStringLiteral("drafts"),
                           [delay, first = true](const FakeHttpRequest &) mutable {
                               return std::exchange(first, false) ? delay : 0ms;
                           });
    }
};

TEST_F(DraftWritesTest, SavesTheRowUnderTheSessionUserWithoutNullsOrSelection) {
    awaitTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("Hello"))));

    const FakeHttpRequest sent = gateway.requestsTo(QStringLiteral("drafts")).last();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.rawQuery,
              "on_conflict=id&columns=bcc%2Ccc%2Cfrom_alias%2Chtml_body%2Cid%2Clinked_account_id%2C"
              "mode%2Cplain_text_body%2Cscheduled_for%2Csignature_id%2Csubject%2Cthread_id%2C"
              "to_recipients%2Cuser_id");
    EXPECT_EQ(sent.header("prefer"), "resolution=merge-duplicates,missing=default,return=minimal");
    EXPECT_EQ(sent.header("authorization"), "Bearer access-token-of-ada");
    const QJsonObject expected{
        {QStringLiteral("bcc"), QJsonArray()},
        {QStringLiteral("cc"), QJsonArray()},
        {QStringLiteral("html_body"), QStringLiteral("<p>Hello</p>")},
        {QStringLiteral("id"), QStringLiteral("d1")},
        {QStringLiteral("linked_account_id"), QStringLiteral("acc-1")},
        {QStringLiteral("mode"), QStringLiteral("compose")},
        {QStringLiteral("plain_text_body"), QStringLiteral("Hello")},
        {QStringLiteral("subject"), QStringLiteral("Plans")},
        {QStringLiteral("to_recipients"), QJsonArray()},
        {QStringLiteral("user_id"), QString::fromLatin1(userID)},
    };
    EXPECT_EQ(sent.jsonBody(), QJsonValue(expected));
    // The columns left out take their default.
    QJsonObject stored = expected;
    for (const char *column : {"from_alias", "scheduled_for", "signature_id", "thread_id"})
        stored.insert(QLatin1StringView(column), QJsonValue::Null);
    EXPECT_EQ(draftRows(), QList<QJsonObject>{stored});
}

TEST_F(DraftWritesTest, SendsTheOptionalColumnsWhileTheDraftHasThemAndClearsThemAfter) {
    Draft reply = draft(QStringLiteral("d1"), QStringLiteral("Hi"));
    reply.mode = DraftMode::reply;
    reply.threadID = QStringLiteral("t1");
    reply.fromAlias = QStringLiteral("ada@work.example.com");
    reply.signatureID = QStringLiteral("sig-1");
    reply.scheduledFor = QStringLiteral("2026-03-02T09:00:00Z");
    reply.to = {QStringLiteral("bob@example.com")};
    awaitTask(client->saveDraft(session, reply));

    const QJsonObject body =
        gateway.requestsTo(QStringLiteral("drafts")).last().jsonBody().toObject();
    EXPECT_EQ(body.value(QStringLiteral("thread_id")), QStringLiteral("t1"));
    EXPECT_EQ(body.value(QStringLiteral("from_alias")), QStringLiteral("ada@work.example.com"));
    EXPECT_EQ(body.value(QStringLiteral("signature_id")), QStringLiteral("sig-1"));
    EXPECT_EQ(body.value(QStringLiteral("scheduled_for")), QStringLiteral("2026-03-02T09:00:00Z"));
    EXPECT_EQ(body.value(QStringLiteral("mode")), QStringLiteral("reply"));
    EXPECT_EQ(body.value(QStringLiteral("to_recipients")),
              QJsonArray{QStringLiteral("bob@example.com")});
    EXPECT_EQ(body.size(), 14);

    // The user takes them all away again: the backend must not keep the old ones, or a later
    // send would still go from the alias, at the time, under the thread of the first save.
    Draft plain = reply;
    plain.threadID.reset();
    plain.fromAlias.reset();
    plain.signatureID.reset();
    plain.scheduledFor.reset();
    awaitTask(client->saveDraft(session, plain));
    const QJsonObject sent =
        gateway.requestsTo(QStringLiteral("drafts")).last().jsonBody().toObject();
    EXPECT_EQ(sent.size(), 10) << "no nulls on the wire";
    ASSERT_EQ(draftRows().size(), 1);
    for (const char *column : {"from_alias", "scheduled_for", "signature_id", "thread_id"})
        EXPECT_EQ(draftRows().first().value(QLatin1StringView(column)), QJsonValue::Null) << column;
    EXPECT_EQ(draftRows().first().value(QStringLiteral("mode")), QStringLiteral("reply"));
}

TEST_F(DraftWritesTest, TenQuickSavesLeaveTheNewestTextOnTheServer) {
    // The first save is slow; a client that sent all ten side by side would see it applied last.
    slowFirstWrite();
    QList<std::shared_ptr<TaskOutcome<void>>> saves;
    for (int version = 1; version <= 10; ++version) {
        saves.append(startTask(client->saveDraft(
            session, draft(QStringLiteral("d1"), QStringLiteral("version %1").arg(version)))));
    }
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(saves.begin(), saves.end(),
                           [](const auto &save) { return save->finished; });
    }));

    for (const auto &save : saves)
        EXPECT_FALSE(save->error);
    ASSERT_EQ(draftRows().size(), 1);
    EXPECT_EQ(draftRows().first().value(QStringLiteral("plain_text_body")),
              QStringLiteral("version 10"));
    // One in flight, the waiting ones collapsed into the newest.
    EXPECT_EQ(writesOf("POST"), 2);
}

TEST_F(DraftWritesTest, SendCanWaitForThePendingSaveOfItsDraft) {
    // Nothing queued: returns at once.
    awaitTask(client->waitForDraftWrites(QStringLiteral("d1")));

    slowFirstWrite();
    const auto first =
        startTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("a"))));
    const auto second =
        startTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("ab"))));
    awaitTask(client->waitForDraftWrites(QStringLiteral("d1")));

    EXPECT_EQ(draftRows().first().value(QStringLiteral("plain_text_body")), QStringLiteral("ab"));
    EXPECT_TRUE(first->finished);
    EXPECT_TRUE(second->finished);
}

TEST_F(DraftWritesTest, DraftsDoNotWaitForEachOther) {
    // The first write is held until its connection is cut; sent again, it is answered at once.
    slowFirstWrite(30s);
    const auto slow =
        startTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("a"))));
    ASSERT_TRUE(gateway.server().waitForRequests(1));
    awaitTask(client->saveDraft(session, draft(QStringLiteral("d2"), QStringLiteral("b"))));
    EXPECT_FALSE(slow->finished);
    gateway.server().closeAllConnections();
    ASSERT_TRUE(waitUntil([&] { return slow->finished; }));
    EXPECT_FALSE(slow->error);
}

TEST_F(DraftWritesTest, AStalledSaveFailsInTimeAndTheDraftsNextSaveAndSendGoOn) {
    client = configuredClient(300ms);
    gateway.failTable(QStringLiteral("drafts"), FakeHttpReply::never());
    const auto stalled =
        startTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("a"))));
    ASSERT_TRUE(gateway.server().waitForRequests(1));
    gateway.clearFailure(QStringLiteral("drafts"));
    const auto next =
        startTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("ab"))));

    // What a send does before it goes: wait for the draft's writes.
    const auto settled = runTask(client->waitForDraftWrites(QStringLiteral("d1")), 10s);
    ASSERT_TRUE(settled->finished);
    EXPECT_FALSE(settled->error);
    ASSERT_TRUE(stalled->finished);
    const auto error = stalled->errorAs<NetworkTransportError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QNetworkReply::TimeoutError);
    ASSERT_TRUE(next->finished);
    EXPECT_FALSE(next->error);
    ASSERT_EQ(draftRows().size(), 1);
    EXPECT_EQ(draftRows().first().value(QStringLiteral("plain_text_body")), QStringLiteral("ab"));
}

TEST_F(DraftWritesTest, ADiscardAfterAnEditLeavesNoDraftBehind) {
    slowFirstWrite();
    const auto inFlight =
        startTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("a"))));
    const auto waiting =
        startTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("ab"))));
    awaitTask(client->deleteDraft(QStringLiteral("d1")));

    EXPECT_TRUE(draftRows().isEmpty());
    EXPECT_TRUE(inFlight->finished && !inFlight->error);
    EXPECT_TRUE(waiting->finished && !waiting->error);
    EXPECT_EQ(writesOf("POST"), 1);
    const FakeHttpRequest deletion = gateway.requestsTo(QStringLiteral("drafts")).last();
    EXPECT_EQ(deletion.method, "DELETE");
    EXPECT_EQ(deletion.rawQuery, "id=eq.d1");
    EXPECT_EQ(deletion.header("prefer"), "return=representation");
}

TEST_F(DraftWritesTest, DeletesTheRowAndToleratesAnUnknownIdentifier) {
    gateway.setRows(QStringLiteral("drafts"), {draftRow(QStringLiteral("d1"), minutesBefore(1)),
                                               draftRow(QStringLiteral("d2"), minutesBefore(2))});
    awaitTask(client->deleteDraft(QStringLiteral("d1")));
    awaitTask(client->deleteDraft(QStringLiteral("never-saved")));
    ASSERT_EQ(draftRows().size(), 1);
    EXPECT_EQ(draftRows().first().value(QStringLiteral("id")), QStringLiteral("d2"));
}

TEST_F(DraftWritesTest, AFailedSaveIsReportedToItsCallersAndLeavesNothingQueued) {
    gateway.failTable(QStringLiteral("drafts"), gatewayError(409, QStringLiteral("23503"),
                                                             QStringLiteral("violates foreign key"))
                                                    .after(100ms));
    const auto save =
        startTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("a"))));
    EXPECT_THROW(awaitTask(client->waitForDraftWrites(QStringLiteral("d1"))), PostgrestError);
    ASSERT_TRUE(save->finished);
    EXPECT_EQ(save->errorAs<PostgrestError>()->status(), 409);

    gateway.clearFailure(QStringLiteral("drafts"));
    awaitTask(client->waitForDraftWrites(QStringLiteral("d1")));
    awaitTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("b"))));
    EXPECT_EQ(draftRows().size(), 1);
}

TEST_F(DraftWritesTest, WritesStillQueuedWhenTheClientGoesAwayFailAsCancelled) {
    slowFirstWrite(30s);
    const auto inFlight =
        startTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("a"))));
    const auto waiting =
        startTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("ab"))));
    ASSERT_TRUE(gateway.server().waitForRequests(1));

    client.reset();

    ASSERT_TRUE(waitUntil([&] { return inFlight->finished && waiting->finished; }));
    for (const auto &save : {inFlight, waiting}) {
        const auto error = save->errorAs<NetworkTransportError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code(), QNetworkReply::OperationCanceledError);
    }
    EXPECT_EQ(gateway.requestsTo(QStringLiteral("drafts")).size(), 1);
}

TEST_F(DraftWritesTest, BothFailUnconfiguredWithoutARequest) {
    const auto unconfigured = unconfiguredClient();
    const std::function<QCoro::Task<>()> writes[] = {
        [&] { return unconfigured->saveDraft(session, draft(QStringLiteral("d1"), {})); },
        [&] { return unconfigured->deleteDraft(QStringLiteral("d1")); }};
    for (const auto &task : writes) {
        try {
            awaitTask(task());
            ADD_FAILURE() << "no error";
        } catch (const DesktopError &error) {
            EXPECT_EQ(error.errorDescription(), QStringLiteral("Supabase is not configured."));
        }
    }
    EXPECT_EQ(gateway.server().requestCount(), 0);
}

} // namespace draft_writes_test
