/*
 * Drives the backend client's thread-state write against the fixture's fake HTTP gateway and
 * checks what reaches the wire: an upsert POST keyed on thread and user, whose body carries only
 * the columns that have values. Each test builds its row through the fixture helper, awaits the
 * client task, then inspects the gateway's recorded requests and stored rows. The two
 * network-failure tests wait a short while after the write fails, so that a late resend would
 * still show up in the request count. The last test checks that a client with no backend
 * configured throws before anything is sent.
 */
#include "BackendDataFixture.h"

#include "services/DesktopError.h"
#include "support/AsyncTestHelpers.h"

using namespace kestrevale;
using namespace kestrevale::testing;

namespace thread_state_write_test {

// Adds one row builder on top of the backend fixture so each test varies only the state fields it
// cares about.
class ThreadStateWriteTest : public BackendDataFixture {
protected:
    // Thread and user are fixed at t1 and the session's user, so every write in a test targets the
    // same conflict key and later writes merge into the earlier row.
    ThreadStateWriteRow row(bool pinned, std::optional<QString> snoozedUntil, TriageStatus triage) {
        return ThreadStateWriteRow{.pinned = pinned,
                                   .snoozedUntil = std::move(snoozedUntil),
                                   .threadID = QStringLiteral("t1"),
                                   .triageStatus = triage,
                                   .userID = session.user.id};
    }
};

// Two writes to one thread: the first snoozes and sets waiting, the second pins and unsnoozes, and
// the gateway must end with a single merged row.
TEST_F(ThreadStateWriteTest, WritesOneRowPerThreadAndUser) {
    awaitTask(client->writeThreadState(
        row(false, QStringLiteral("2026-03-02T09:00:00Z"), TriageStatus::waiting)));
    const FakeHttpRequest snooze = gateway.requestsTo(QStringLiteral("thread_state")).last();
    EXPECT_EQ(snooze.method, "POST");
    // The query names thread_id and user_id as the conflict target and lists all five columns in
    // name order, with the commas percent-encoded as %2C.
    EXPECT_EQ(snooze.rawQuery,
              "on_conflict=thread_id%2Cuser_id&columns=pinned%2Csnoozed_until%2Cthread_id%2C"
              "triage_status%2Cuser_id");
    // The fake gateway acts on these preferences: the second write leaves snoozed_until out, and
    // the stored row then reads null there instead of keeping the first write's value.
    EXPECT_EQ(snooze.header("prefer"),
              "resolution=merge-duplicates,missing=default,return=minimal");
    EXPECT_EQ(snooze.jsonBody(),
              QJsonValue(QJsonObject{
                  {QStringLiteral("pinned"), false},
                  {QStringLiteral("snoozed_until"), QStringLiteral("2026-03-02T09:00:00Z")},
                  {QStringLiteral("thread_id"), QStringLiteral("t1")},
                  {QStringLiteral("triage_status"), QStringLiteral("waiting")},
                  {QStringLiteral("user_id"), session.user.id}}));

    // With no snooze, the key is left out of the body entirely rather than sent as null, which the
    // key list below checks.
    awaitTask(client->writeThreadState(row(true, std::nullopt, TriageStatus::pending)));
    const QJsonObject pin =
        gateway.requestsTo(QStringLiteral("thread_state")).last().jsonBody().toObject();
    EXPECT_EQ(pin.keys(),
              (QStringList{QStringLiteral("pinned"), QStringLiteral("thread_id"),
                           QStringLiteral("triage_status"), QStringLiteral("user_id")}));

    // Undoing the snooze leaves one row, pinned, with the snooze gone rather than kept.
    ASSERT_EQ(gateway.rows(QStringLiteral("thread_state")).size(), 1);
    const QJsonObject stored = gateway.rows(QStringLiteral("thread_state")).first();
    EXPECT_TRUE(stored.value(QStringLiteral("pinned")).toBool());
    EXPECT_TRUE(stored.value(QStringLiteral("snoozed_until")).isNull());
    EXPECT_EQ(stored.value(QStringLiteral("triage_status")), QStringLiteral("pending"));
    // A thread row for t1 is added only now, so the snapshot has a thread to carry the stored
    // state; the cleared snooze must read back as absent there too.
    const MailboxSnapshot snapshot = [&] {
        gateway.addRow(QStringLiteral("gmail_threads"),
                       threadRow(QStringLiteral("t1"), minutesBefore(1)));
        return awaitTask(client->loadMailboxSnapshot());
    }();
    EXPECT_EQ(snapshot.threads.first().snoozedUntil, std::nullopt);
}

// Unlike failNext below, this failure is set on the table as a whole, so any resend would meet the
// same drop and still be recorded.
TEST_F(ThreadStateWriteTest, AWriteWhoseConnectionClosesBeforeTheReplyIsSentOnce) {
    // An older copy sent again by the HTTP stack could land after a newer write of the row.
    gateway.failTable(QStringLiteral("thread_state"), FakeHttpReply::dropConnection());
    try {
        awaitTask(client->writeThreadState(row(true, std::nullopt, TriageStatus::pending)));
        ADD_FAILURE() << "the write succeeded";
    } catch (const std::exception &error) {
        // A dropped connection must surface as the lost-connection text, not as a generic failure.
        EXPECT_EQ(describe(error), QStringLiteral("The network connection was lost."));
    }
    // Waiting 100 ms gives any delayed retry time to arrive before the count of one is checked.
    spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(gateway.requestsTo(QStringLiteral("thread_state")).size(), 1);
}

TEST_F(ThreadStateWriteTest, AWriteRedirectedOnAKeptAliveConnectionReachesEachAddressOnce) {
    // The gateway answers 307 or 308 and keeps the connection open: the row goes once to the
    // new address and its answer is the write's; a loss there reads as one and sends nothing
    // more.
    const QString table = QStringLiteral("thread_state");
    const QString moved = QStringLiteral("/moved/thread_state");
    // Four runs: each redirect code, once with the new address answering 409 and once with it
    // dropping the connection.
    for (const int status : {307, 308}) {
        for (const bool lost : {false, true}) {
            SCOPED_TRACE(::testing::Message() << status << (lost ? " lost" : " answered"));
            // Recorded requests are cleared on every run, so both counts below see only this run's
            // write.
            gateway.server().clearRequests();
            // Only the first POST to the table gets the redirect, with its Location pointing at
            // the moved path.
            gateway.failNext(table,
                             FakeHttpReply::status(status).withHeader("Location", moved.toUtf8()));
            // The moved path either refuses with a plain-text 409 whose body becomes the error
            // text, or drops the connection.
            gateway.server().on("POST", moved,
                                lost ? FakeHttpReply::dropConnection()
                                     : FakeHttpReply::status(409, "row is locked", "text/plain"));
            try {
                awaitTask(client->writeThreadState(row(true, std::nullopt, TriageStatus::pending)));
                ADD_FAILURE() << "the write succeeded";
            } catch (const std::exception &error) {
                // The new address's answer, not the redirect's.
                EXPECT_EQ(describe(error), lost ? QStringLiteral("The network connection was lost.")
                                                : QStringLiteral("row is locked"));
            }
            spinFor(std::chrono::milliseconds(100));
            // One request at each address, and the redirected POST must carry the original body
            // byte for byte.
            EXPECT_EQ(gateway.requestsTo(table).size(), 1);
            ASSERT_EQ(gateway.server().requestsTo(moved).size(), 1);
            EXPECT_EQ(gateway.server().requestsTo(moved).first().body,
                      gateway.requestsTo(table).first().body);
        }
    }
}

TEST_F(ThreadStateWriteTest, FailsUnconfiguredWithoutARequest) {
    EXPECT_THROW(awaitTask(unconfiguredClient()->writeThreadState(
                     row(true, std::nullopt, TriageStatus::done))),
                 DesktopError);
    // The count covers every request to the server, not just those to the table, so any call made
    // before the throw would fail the test.
    EXPECT_EQ(gateway.server().requestCount(), 0);
}

} // namespace thread_state_write_test
