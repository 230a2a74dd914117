/*
 * Exercises how the desktop app model refreshes its mailbox: failed or malformed reads keep what
 * is shown and put the reason in the status text, long conversations are paged in whole, status
 * text is replaced after a success, labels are ordered and scoped to an account, and realtime
 * notices coalesce into few refreshes. Each fixture test starts from a harness that seeds a
 * two-thread mailbox, stores a session, bootstraps the model and waits until both realtime
 * channels are joined. Refreshes are driven through awaitTask and notices through the fake
 * server's broadcast. Counts of snapshot reads or gateway requests show how much work each
 * scenario caused.
 */
#include "app_model/AppModelHarness.h"

#include "model/SampleMailboxData.h"
#include "services/ReplySizeLimit.h"
#include "support/BackendRowFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_refresh_test {

class RefreshTest : public ::testing::Test {
protected:
    // Order matters: the mailbox and session must exist before the model is made and bootstrapped.
    // The asserts stop a test early if bootstrap left no session or not exactly the two seeded
    // threads.
    void SetUp() override {
        harness.seedMailbox();
        harness.storeSession();
        awaitTask(harness.makeModel().bootstrap());
        ASSERT_TRUE(model().session());
        ASSERT_EQ(model().threads().size(), 2);
        // Both channels: a notice on a channel still joining is never delivered.
        ASSERT_TRUE(waitUntil([&] {
            return harness.realtime.isJoined(harness.mailboxTopic()) &&
                   harness.realtime.isJoined(harness.draftsTopic());
        }));
    }

    // Dereferences the model the harness made in SetUp, so it is only valid after makeModel has
    // run.
    DesktopAppModel &model() { return *harness.model; }

    // Registers a 200 reply with ok true and the given array for the labels POST, so the next
    // refresh's label read returns exactly these labels.
    void respondWithLabels(const QJsonArray &labels) {
        harness.controlPlane.on(
            "POST", AppModelHarness::labelsPath(),
            FakeHttpReply::json(200, QJsonObject{{QStringLiteral("ok"), true},
                                                 {QStringLiteral("labels"), labels}}));
    }

    // Owns the fakes and the model; each test gets a fresh one.
    AppModelHarness harness;
};

// One table fails at a time. Each pass resets the status first, so the check proves the text came
// from this pass's failure, and clears the failure before the next table.
TEST_F(RefreshTest, AFailingSnapshotReadKeepsEverythingAndSaysWhy) {
    const QString tables[] = {"thread_state", "gmail_messages", "linked_accounts", "drafts",
                              "gmail_threads"};
    const QList<ThreadSummary> threads = model().threads();
    const QList<MailboxLabel> labels = model().mailboxLabels();
    for (const QString &table : tables) {
        model().setStatusMessage(QStringLiteral("Inbox updated."));
        // A 500 with code XX000 and a message naming the table, so the status can be traced back
        // to the read that failed.
        harness.gateway->failTable(table,
                                   gatewayError(500, QStringLiteral("XX000"), "broken " + table));
        awaitTask(model().refreshMailbox());
        EXPECT_TRUE(model().statusMessage().contains("broken " + table))
            << model().statusMessage().toStdString();
        // Threads and labels must equal the copies taken before the loop, so no failed read
        // replaced anything.
        EXPECT_EQ(model().threads(), threads);
        EXPECT_EQ(model().mailboxLabels(), labels);
        EXPECT_FALSE(model().isLoadingMailbox());
        EXPECT_TRUE(model().session());
        harness.gateway->clearFailure(table);
    }
}

// The row lacks its subject and has a string message_count, so decoding it fails. The refresh must
// then keep the old threads and change the status, just as a failed read does.
TEST_F(RefreshTest, MalformedRowsFailTheRefreshLikeAnyOtherRead) {
    QJsonObject broken = threadRow(QStringLiteral("t9"), minutesBefore(1));
    broken.remove(QStringLiteral("subject"));
    broken.insert(QStringLiteral("message_count"), QStringLiteral("many"));
    harness.gateway->addRow(QStringLiteral("gmail_threads"), broken);
    const QList<ThreadSummary> threads = model().threads();

    awaitTask(model().refreshMailbox());

    EXPECT_EQ(model().threads(), threads);
    EXPECT_NE(model().statusMessage(), QStringLiteral("Desktop shell ready."));
    EXPECT_FALSE(model().isLoadingMailbox());
}

// New thread t3 is added while the labels POST answers 502. The threads still update to 3 while
// the labels stay as they were, and the reply body becomes the status.
TEST_F(RefreshTest, ALabelFailureKeepsTheNewMailAndTheOldLabels) {
    const QList<MailboxLabel> labels = model().mailboxLabels();
    harness.gateway->addRow(QStringLiteral("gmail_threads"),
                            threadRow(QStringLiteral("t3"), minutesBefore(1)));
    harness.controlPlane.on("POST", AppModelHarness::labelsPath(),
                            FakeHttpReply::status(502, "labels are down"));

    awaitTask(model().refreshMailbox());

    EXPECT_EQ(model().threads().size(), 3);
    EXPECT_EQ(model().mailboxLabels(), labels);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("labels are down"));
    EXPECT_FALSE(model().isLoadingMailbox());
}

TEST_F(RefreshTest, MessagesOfThreadsNoLongerLoadedStay) {
    // Adds an entry for a thread id that the snapshot does not contain. The refresh must keep it
    // alongside the freshly loaded t1 rather than replace the map.
    QHash<QString, QList<ThreadMessage>> messages = model().messagesByThread();
    messages.insert(QStringLiteral("old"), {ThreadMessage{.id = QStringLiteral("m-old")}});
    model().setMessagesByThread(messages);

    awaitTask(model().refreshMailbox());

    EXPECT_TRUE(model().messagesByThread().contains(QStringLiteral("old")));
    EXPECT_TRUE(model().messagesByThread().contains(QStringLiteral("t1")));
}

TEST_F(RefreshTest, AConversationLongerThanTheSnapshotIsReadWholeOnceAndStaysWhole) {
    // 5,000 messages in one thread: the snapshot holds the newest 200 of them.
    QList<QJsonObject> rows;
    for (int number = 0; number < 5000; ++number) {
        // Zero-padding gives ids long-0000 to long-4999, and minutesBefore(5 + number) makes
        // higher numbers older. So long-4999 is the oldest message, and it must come first once
        // the whole conversation is loaded.
        rows.append(messageRow(QStringLiteral("long-%1").arg(number, 4, 10, QLatin1Char('0')),
                               QStringLiteral("t1"), minutesBefore(5 + number)));
    }
    harness.gateway->setRows(QStringLiteral("gmail_messages"), rows);
    awaitTask(model().refreshMailbox());
    ASSERT_EQ(model().messagesByThread().value(QStringLiteral("t1")).size(), 200);
    // Reads of whole messages, or of their keys only.
    const auto fetchesOf = [&](const char *thread, bool keys = false) {
        qsizetype count = 0;
        for (const FakeHttpRequest &request :
             harness.gateway->requestsTo(QStringLiteral("gmail_messages"))) {
            if (request.rawQuery.contains(QByteArray("thread_id=eq.") + thread) &&
                request.rawQuery.startsWith(keys ? "select=id%2Csent_at" : "select=%2A"))
                ++count;
        }
        return count;
    };

    model().setSelectedThread(QStringLiteral("t1"));
    // Whole once the short page after the last full one has been read, and the keys found
    // nothing changed meanwhile; 5,000 pages' worth of merging takes a while under the
    // sanitizers on a loaded machine.
    ASSERT_TRUE(waitUntil([&] { return model().isConversationComplete(QStringLiteral("t1")); },
                          std::chrono::seconds(90)));
    EXPECT_EQ(model().messagesByThread().value(QStringLiteral("t1")).size(), 5000);
    // 5000 / 100 + 1 = 51 whole-message reads: fifty full pages of 100 and the short page that
    // ends the paging.
    EXPECT_EQ(fetchesOf("t1"), 5000 / 100 + 1);
    // Keys are read in pages of 1000: five full pages and one short one, so 6 reads.
    EXPECT_EQ(fetchesOf("t1", true), 5000 / 1000 + 1);
    EXPECT_EQ(model().messagesByThread().value(QStringLiteral("t1")).first().id,
              QStringLiteral("long-4999"));

    // Shown again, its messages are not fetched again; opened, it is checked: what follows its
    // last message, and its keys.
    model().setSelectedThread(QStringLiteral("t2"));
    ASSERT_TRUE(
        waitUntil([&] { return model().messagesByThread().contains(QStringLiteral("t2")); }));
    model().setSelectedThread(QStringLiteral("t1"));
    model().openSelectedThread();
    ASSERT_TRUE(waitUntil([&] { return model().isConversationComplete(QStringLiteral("t1")); }));
    // Opening adds exactly one whole-message read (what follows the last message) and a second
    // full key pass: 52 and 2 × 6 = 12.
    EXPECT_EQ(fetchesOf("t1"), 5000 / 100 + 1 + 1);
    EXPECT_EQ(fetchesOf("t1", true), 2 * (5000 / 1000 + 1));
    // A refresh merges its newest messages in: the conversation stays whole, the new one last.
    harness.gateway->addRow(
        QStringLiteral("gmail_messages"),
        messageRow(QStringLiteral("newest"), QStringLiteral("t1"), minutesBefore(0)));
    // The refresh delivers only the newest snapshot messages. The 5,001-long result shows they
    // were merged into the loaded conversation, not substituted for it.
    awaitTask(model().refreshMailbox());
    const QList<ThreadMessage> conversation =
        model().messagesByThread().value(QStringLiteral("t1"));
    ASSERT_EQ(conversation.size(), 5001);
    EXPECT_EQ(conversation.first().id, QStringLiteral("long-4999"));
    EXPECT_EQ(conversation.last().id, QStringLiteral("newest"));
    // The conversation changed: what follows its last message is read, and its keys tell
    // nothing else did. Its whole messages are read once, in pages of 100 up to the short (here
    // empty) one after the last.
    ASSERT_TRUE(waitUntil([&] { return model().isConversationComplete(QStringLiteral("t1")); }));
    EXPECT_EQ(model().messagesByThread().value(QStringLiteral("t1")).size(), 5001);
    // One more whole-message read after the merge (53) and a third key pass (18). The single t2
    // read confirms t2 was never fetched again.
    EXPECT_EQ(fetchesOf("t1"), 5000 / 100 + 1 + 1 + 1);
    EXPECT_EQ(fetchesOf("t1", true), 3 * (5000 / 1000 + 1));
    EXPECT_EQ(fetchesOf("t2"), 1);
}

TEST_F(RefreshTest, ASuccessfulRefreshReplacesOnlyAnEarlierRefreshsFailure) {
    // Fails the table for exactly one refresh and then restores it, so the next refresh succeeds.
    const auto failOnce = [&](const QString &table, FakeHttpReply reply) {
        harness.gateway->failTable(table, std::move(reply));
        awaitTask(model().refreshMailbox());
        harness.gateway->clearFailure(table);
    };
    failOnce(QStringLiteral("gmail_threads"),
             gatewayError(500, QStringLiteral("XX000"), QStringLiteral("threads are down")));
    ASSERT_EQ(model().statusMessage(), QStringLiteral("threads are down"));
    // A plain success after a failed refresh replaces the failure text with "Inbox updated."
    awaitTask(model().refreshMailbox());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Inbox updated."));

    // A label failure is a refresh's failure too.
    harness.controlPlane.failNext("POST", AppModelHarness::labelsPath(),
                                  FakeHttpReply::status(502, "labels are down"));
    awaitTask(model().refreshMailbox());
    ASSERT_EQ(model().statusMessage(), QStringLiteral("labels are down"));
    awaitTask(model().refreshMailbox());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Inbox updated."));

    // Whatever was said since the failure stays, even when it reads the same.
    failOnce(QStringLiteral("drafts"),
             gatewayError(500, QStringLiteral("XX000"), QStringLiteral("drafts are down")));
    // The text matches the failure word for word but was set after it. The expectation is that the
    // refresh keeps it, so replacement depends on whether the status was set since the failure,
    // not on its content.
    model().setStatusMessage(QStringLiteral("drafts are down"));
    awaitTask(model().refreshMailbox());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("drafts are down"));

    // Without an earlier failure a refresh keeps the text.
    model().setStatusMessage(QStringLiteral("Signed in."));
    // No failure precedes this refresh, so a success must leave the text that was set.
    awaitTask(model().refreshMailbox());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Signed in."));
}

TEST_F(RefreshTest, ASuccessfulRefreshReplacesTheFailureOfASearchNoLongerShown) {
    const QString search = QStringLiteral("rpc/search_threads");
    const auto failedSearch = [&](const QString &query) {
        // A truncated JSON start padded to one byte over the default reply limit, so the search
        // fails on size rather than on parsing.
        harness.gateway->failNext(search, FakeHttpReply::sized(200, QByteArray("[{\"id\":\""),
                                                               ReplySizeLimit::defaultBytes + 1));
        awaitTask(model().performSearch(query, std::nullopt, false));
        ASSERT_EQ(model().statusMessage(), QStringLiteral("The server sent too much data."));
    };

    // The search left (the field cleared): the refresh read what the list shows now.
    failedSearch(QStringLiteral("quarterly"));
    // Clearing the field means the list no longer shows the search. The refresh reads what is
    // shown, and its success replaces the search error.
    model().updateSearchQuery(QString());
    awaitTask(model().refreshMailbox());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Inbox updated."));

    // A search still shown was not read again, so its failure still holds.
    awaitTask(model().performSearch(QStringLiteral("plan"), std::nullopt, false));
    // Setting the query to "plans" before the failed search keeps that search as what the list
    // shows. The refresh does not re-read it, so the size error must survive.
    model().setSearchQuery(QStringLiteral("plans"));
    failedSearch(QStringLiteral("plans"));
    awaitTask(model().refreshMailbox());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("The server sent too much data."));
}

TEST_F(RefreshTest, LabelsWithoutANameGoAfterTheNamedOnesAndReadNoName) {
    const auto label = [](const char *id, const QString &name) {
        return QJsonObject{{QStringLiteral("id"), QString::fromLatin1(id)},
                           {QStringLiteral("linkedAccountId"), QStringLiteral("acc-1")},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("type"), QStringLiteral("user")}};
    };
    // L1 has an empty name, L3 only a zero-width space and a right-to-left override, and L4 wraps
    // "evil" in direction controls.
    respondWithLabels(QJsonArray{label("L1", QString()), label("L2", QStringLiteral("zeta")),
                                 label("L3", QStringLiteral("\u200B\u202E")),
                                 label("L4", QStringLiteral("\u202Eevil\u202C")),
                                 label("L5", QStringLiteral("Alpha"))});
    awaitTask(model().refreshMailbox());

    QStringList ids;
    for (const MailboxLabel &shown : model().mailboxLabels())
        ids.append(shown.id);
    // L4 sorts as "evil" between Alpha and zeta, so its invisible control characters are ignored.
    // L3, made only of such characters, counts as unnamed like L1, and both follow the named
    // labels in the order received.
    EXPECT_EQ(ids, (QStringList{"L5", "L4", "L2", "L1", "L3"}));
    // Index 3 is L1, which must be shown as "(no name)". Index 1 is L4, which must be shown
    // without its control characters.
    model().selectMailboxView(MailboxView::label(model().mailboxLabels().at(3)));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Showing (no name)."));
    model().selectMailboxView(MailboxView::label(model().mailboxLabels().at(1)));
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Showing evil."));
}

TEST_F(RefreshTest, TheLabelRequestIsScopedToTheSelectedAccount) {
    // Clears earlier requests so that only this test's three label requests are counted.
    harness.controlPlane.clearRequests();
    awaitTask(model().refreshMailbox());
    model().setSelectedAccountID(QStringLiteral("acc-1"));
    awaitTask(model().refreshMailbox());
    // An account that is gone falls back to every account.
    model().setSelectedAccountID(QStringLiteral("acc-gone"));
    awaitTask(model().refreshMailbox());

    const auto requests = harness.controlPlane.requestsTo(AppModelHarness::labelsPath());
    // One label request per refresh. An empty body asks for every account, and a linkedAccountId
    // scopes the request.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].jsonBody().toObject(), QJsonObject());
    const QJsonObject scoped{{QStringLiteral("linkedAccountId"), QStringLiteral("acc-1")}};
    EXPECT_EQ(requests[1].jsonBody().toObject(), scoped);
    EXPECT_EQ(requests[2].jsonBody().toObject(), QJsonObject());
    // An unknown account id is reset to "all", which is why the third body is empty.
    EXPECT_EQ(model().selectedAccountID(), QStringLiteral("all"));
    EXPECT_TRUE(requests[0].header("authorization").startsWith("Bearer "));
}

TEST_F(RefreshTest, AStormOfNoticesCausesAtMostTwoRefreshes) {
    // Delaying the threads read keeps the first refresh running while all 120 notices arrive.
    harness.gateway->delayTable(QStringLiteral("gmail_threads"), 100ms);
    const int before = harness.snapshotReads();

    for (int i = 0; i < 100; ++i)
        harness.realtime.broadcast(harness.mailboxTopic(), QStringLiteral("invalidate"));
    for (int i = 0; i < 20; ++i)
        harness.realtime.broadcast(harness.draftsTopic(), QStringLiteral("invalidate"));

    ASSERT_TRUE(waitUntil([&] { return harness.snapshotReads() > before; }));
    ASSERT_TRUE(waitUntil([&] { return !model().isLoadingMailbox(); }));
    // Gives a refresh queued behind the first one time to run and finish before the counts are
    // read.
    spinFor(400ms);
    EXPECT_FALSE(model().isLoadingMailbox());
    const int refreshes = harness.snapshotReads() - before;
    EXPECT_GE(refreshes, 1);
    // One running refresh plus at most one queued behind it, however many notices arrived.
    EXPECT_LE(refreshes, 2);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Inbox updated."));
}

TEST_F(RefreshTest, NoticesArrivingThroughoutLeaveAtMostOneRefreshBehindTheRunningOne) {
    // Notices keep coming, a burst on both channels each time a refresh has started: each burst
    // finds a refresh running and may leave one more behind it, never one per notice.
    harness.gateway->delayTable(QStringLiteral("gmail_threads"), 50ms);
    const int before = harness.snapshotReads();
    constexpr int bursts = 10;
    for (int burst = 0; burst < bursts; ++burst) {
        // Each burst waits for a snapshot read beyond this count, so the next burst always lands
        // while a refresh has started.
        const int started = harness.snapshotReads();
        for (int i = 0; i < 15; ++i)
            harness.realtime.broadcast(harness.mailboxTopic(), QStringLiteral("invalidate"));
        for (int i = 0; i < 5; ++i)
            harness.realtime.broadcast(harness.draftsTopic(), QStringLiteral("invalidate"));
        ASSERT_TRUE(waitUntil([&] { return harness.snapshotReads() > started; }));
    }
    ASSERT_TRUE(waitUntil([&] { return !model().isLoadingMailbox(); }));
    // With ten bursts each leaving at most one refresh behind, the total is bounded by bursts + 1
    // = 11 reads.
    EXPECT_LE(harness.snapshotReads() - before, bursts + 1);
}

TEST_F(RefreshTest, ANoticeLoadsWhatChanged) {
    // One new draft row makes the list reach two only if the notice triggered a reload of the
    // drafts.
    harness.gateway->addRow(QStringLiteral("drafts"),
                            draftRow(QStringLiteral("d2"), minutesBefore(0)));
    harness.realtime.broadcast(harness.draftsTopic(), QStringLiteral("invalidate"));
    ASSERT_TRUE(waitUntil([&] { return model().drafts().size() == 2; }));
    // The drafts channel writes no status.
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Desktop shell ready."));
}

TEST_F(RefreshTest, AReplacedSubscriptionIsCancelled) {
    // Two starts race; whichever finishes last keeps its listeners and the other's go.
    const auto first = startTask(model().startRealtime());
    const auto second = startTask(model().startRealtime());
    ASSERT_TRUE(waitUntil([&] { return first->finished && second->finished; }));
    ASSERT_TRUE(model().realtimeSubscription());
    ASSERT_TRUE(waitUntil([&] { return harness.realtime.isJoined(harness.mailboxTopic()); }));

    const int before = harness.snapshotReads();
    harness.realtime.broadcast(harness.mailboxTopic(), QStringLiteral("invalidate"));
    ASSERT_TRUE(waitUntil([&] { return harness.snapshotReads() > before; }));
    ASSERT_TRUE(waitUntil([&] { return !model().isLoadingMailbox(); }));
    // Leaves time for a second read to appear. Listeners left over from the replaced subscription
    // would turn the one notice into two snapshot reads.
    spinFor(100ms);
    EXPECT_EQ(harness.snapshotReads(), before + 1);
}

TEST_F(RefreshTest, ARefusedSubscriptionSaysWhyAndListensToNothing) {
    // Only the drafts join is refused, yet the mailbox channel joined in SetUp must also end up
    // unjoined, so no half subscription remains.
    harness.realtime.setJoinAnswer(harness.draftsTopic(), FakeRealtimeServer::JoinAnswer::error);

    awaitTask(model().startRealtime());

    EXPECT_FALSE(model().realtimeSubscription());
    EXPECT_TRUE(model().statusMessage().contains(QStringLiteral("access denied")))
        << model().statusMessage().toStdString();
    EXPECT_FALSE(harness.realtime.isJoined(harness.mailboxTopic()));
    // The data and the session stay.
    EXPECT_TRUE(model().session());
    EXPECT_EQ(model().threads().size(), 2);
}

TEST_F(RefreshTest, StartingWithoutASessionKeepsTheSubscription) {
    // Clearing the session before starting must not drop the subscription made in SetUp.
    model().setSession(std::nullopt);
    awaitTask(model().startRealtime());
    EXPECT_TRUE(model().realtimeSubscription());
}

TEST(DesktopAppModelRefresh, WithoutASessionOnlyTheDemoInstallsSampleData) {
    {
        // Demo mode is checked without a bootstrap: the refresh itself installs the demo threads
        // and labels and leaves the status untouched.
        AppModelHarness harness(HarnessMode::demo);
        DesktopAppModel &model = harness.makeModel();
        awaitTask(model.refreshMailbox());
        EXPECT_EQ(model.threads(), demoMailboxData().threads);
        EXPECT_EQ(model.mailboxLabels(), demoMailboxData().mailboxLabels);
        EXPECT_EQ(model.statusMessage(), QStringLiteral("Desktop shell ready."));
        EXPECT_FALSE(model.isLoadingMailbox());
    }
    {
        // Default mode with no stored session: bootstrap and refresh leave the threads and labels
        // empty.
        AppModelHarness harness;
        DesktopAppModel &model = harness.makeModel();
        awaitTask(model.bootstrap());
        awaitTask(model.refreshMailbox());
        EXPECT_TRUE(model.threads().isEmpty());
        EXPECT_TRUE(model.mailboxLabels().isEmpty());
    }
    {
        AppModelHarness harness(HarnessMode::uiTest);
        DesktopAppModel &model = harness.makeModel();
        awaitTask(model.bootstrap());
        // The UI-test refresh must close the palette and the open thread as it installs its sample
        // threads.
        model.setCommandPaletteOpen(true);
        model.setOpenThreadID(uiTestMailboxData().threads.first().id);
        awaitTask(model.refreshMailbox());
        EXPECT_FALSE(model.commandPaletteOpen());
        EXPECT_FALSE(model.openThreadID());
        EXPECT_EQ(model.threads(), uiTestMailboxData().threads);
    }
}

} // namespace desktop_app_model_refresh_test
} // namespace kestrevale::testing
