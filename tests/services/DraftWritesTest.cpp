/*
 * Tests saving and deleting drafts through the client against the fixture's fake gateway. A save
 * is an upsert POST whose query lists every writable column. Because of that, optional fields the
 * draft no longer has are reset to their defaults instead of being kept from an earlier save.
 * Other tests cover deleting an unknown id, a gateway refusal surfacing as PostgrestError,
 * cancellation when the client is destroyed mid-request, and an unconfigured client failing before
 * it sends anything.
 */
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
    // The user id here is not the session's, and a selection is set, so the first test can show
    // that both are left out of the saved row.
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

    // The rows the fake gateway holds in its drafts table after the client's writes.
    QList<QJsonObject> draftRows() const { return gateway.rows(QStringLiteral("drafts")); }
};

TEST_F(DraftWritesTest, SavesTheRowUnderTheSessionUserWithoutNullsOrSelection) {
    awaitTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("Hello"))));

    const FakeHttpRequest sent = gateway.requestsTo(QStringLiteral("drafts")).last();
    EXPECT_EQ(sent.method, "POST");
    // on_conflict=id turns the insert into an upsert on id; the column list is the 14 writable
    // columns in name order.
    EXPECT_EQ(sent.rawQuery,
              "on_conflict=id&columns=bcc%2Ccc%2Cfrom_alias%2Chtml_body%2Cid%2Clinked_account_id%2C"
              "mode%2Cplain_text_body%2Cscheduled_for%2Csignature_id%2Csubject%2Cthread_id%2C"
              "to_recipients%2Cuser_id");
    // merge-duplicates updates an existing row, missing=default fills listed columns that are
    // absent from the body, and return=minimal asks for no body back.
    EXPECT_EQ(sent.header("prefer"), "resolution=merge-duplicates,missing=default,return=minimal");
    EXPECT_EQ(sent.header("authorization"), "Bearer access-token-of-ada");
    // Ten keys are sent: the session's user id replaces the draft's, empty recipient lists go out
    // as [], and neither selection field appears.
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
    // The ten keys that are always sent, plus the four optional ones.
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
    // These columns are absent from the body but still named in the query, so they are reset to
    // null instead of keeping the first save's values.
    for (const char *column : {"from_alias", "scheduled_for", "signature_id", "thread_id"})
        EXPECT_EQ(draftRows().first().value(QLatin1StringView(column)), QJsonValue::Null) << column;
    EXPECT_EQ(draftRows().first().value(QStringLiteral("mode")), QStringLiteral("reply"));
}

TEST_F(DraftWritesTest, DeletesTheRowAndToleratesAnUnknownIdentifier) {
    gateway.setRows(QStringLiteral("drafts"), {draftRow(QStringLiteral("d1"), minutesBefore(1)),
                                               draftRow(QStringLiteral("d2"), minutesBefore(2))});
    // Deleting an id that has no row raises no error.
    awaitTask(client->deleteDraft(QStringLiteral("d1")));
    awaitTask(client->deleteDraft(QStringLiteral("never-saved")));
    ASSERT_EQ(draftRows().size(), 1);
    EXPECT_EQ(draftRows().first().value(QStringLiteral("id")), QStringLiteral("d2"));
}

TEST_F(DraftWritesTest, AFailedWriteFailsWithTheGatewaysAnswer) {
    // The draft's line tells a refusal from an outage by it.
    gateway.failTable(
        QStringLiteral("drafts"),
        gatewayError(409, QStringLiteral("23503"), QStringLiteral("violates foreign key")));
    // Each entry builds its task only when called, so every write starts inside the loop.
    const std::function<QCoro::Task<>()> writes[] = {
        [&] {
            return client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("a")));
        },
        [&] { return client->deleteDraft(QStringLiteral("d1")); }};
    for (const auto &write : writes) {
        // runTask waits up to 10 s; finished is false if the task had not ended by then.
        const auto outcome = runTask(write(), 10s);
        ASSERT_TRUE(outcome->finished);
        const auto error = outcome->errorAs<PostgrestError>();
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status(), 409);
    }
}

TEST_F(DraftWritesTest, AWriteOutWhenTheClientGoesAwayFailsAsCancelled) {
    gateway.failTable(QStringLiteral("drafts"), FakeHttpReply::never());
    const auto inFlight =
        startTask(client->saveDraft(session, draft(QStringLiteral("d1"), QStringLiteral("a"))));
    // Waits until the save is in flight before the client goes away.
    ASSERT_TRUE(gateway.server().waitForRequests(1));

    // Destroying the client cancels its outstanding request.
    client.reset();

    ASSERT_TRUE(waitUntil([&] { return inFlight->finished; }));
    const auto error = inFlight->errorAs<NetworkTransportError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), QNetworkReply::OperationCanceledError);
    // Releases the connection that the never() reply is still holding.
    gateway.server().closeAllConnections();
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
    // Neither write reached the gateway.
    EXPECT_EQ(gateway.server().requestCount(), 0);
}

} // namespace draft_writes_test
