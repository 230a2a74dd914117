/*
 * Tests the per-thread queue that orders actions, first on its own and then through the desktop
 * model. `ThreadActionLines` hands out a `Place` per `join`, keyed by thread id. The first place
 * on a line gets its turn at once, and each later place waits until every place ahead of it is
 * destroyed, here by resetting its `std::optional`. A waiting turn ends with `false` when
 * `dropWaiting` runs or when the lines are destroyed, and with `true` when it is granted. A line
 * exists only while some place on it is alive. The model tests use a `TriageServer` whose reply
 * delay keeps one request in flight, so the line of the selected thread can be inspected while
 * others queue behind it.
 */
#include "app_model/ThreadActionLine.h"
#include "app_model/AppModelHarness.h"
#include "app_model/TriageServer.h"

#include "support/BackendRowFixtures.h"

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace thread_action_line_test {

// Collects the operation names in queue order, so a whole waiting list can be checked in one
// expectation.
QStringList namesOf(const QList<ThreadActionLine::Operation> &operations) {
    QStringList names;
    for (const ThreadActionLine::Operation &operation : operations)
        names.append(operation.name);
    return names;
}

// Returns `nullopt` both when the thread has no line and when its line has nothing in flight, so
// callers can compare the result with a name without first checking the pointer.
std::optional<QString> inFlightName(const ThreadActionLine *line) {
    if (!line || !line->inFlight())
        return std::nullopt;
    return line->inFlight()->name;
}

// Two places join line "t" and one joins "u". Only the second place on "t" has to wait, and every
// line vanishes once its last place is gone.
TEST(ThreadActionLines, EachPlaceGoesWhenTheOneAheadLetsGoAndLinesStayApart) {
    ThreadActionLines lines;
    std::optional<ThreadActionLines::Place> archive =
        lines.join(QStringLiteral("t"), QStringLiteral("archive"));
    std::optional<ThreadActionLines::Place> undo =
        lines.join(QStringLiteral("t"), QStringLiteral("undo archive"));
    std::optional<ThreadActionLines::Place> pin =
        lines.join(QStringLiteral("u"), QStringLiteral("pin"));

    // Stops the test here, because the next line dereferences the line of "t".
    ASSERT_TRUE(lines.line(QStringLiteral("t")));
    EXPECT_EQ(inFlightName(lines.line(QStringLiteral("t"))), QStringLiteral("archive"));
    EXPECT_EQ(namesOf(lines.line(QStringLiteral("t"))->waiting()), QStringList{"undo archive"});
    EXPECT_EQ(inFlightName(lines.line(QStringLiteral("u"))), QStringLiteral("pin"));
    // A thread no one has joined has no line at all.
    EXPECT_FALSE(lines.line(QStringLiteral("v")));

    // The first of each line has its turn at once; the second waits for the first.
    EXPECT_TRUE(awaitTask(archive->turn()));
    EXPECT_TRUE(awaitTask(pin->turn()));
    // `startTask` runs the turn without blocking. The 20 ms spin gives the event loop time to run,
    // so a turn granted too early would already show as finished.
    const auto undoTurn = startTask(undo->turn());
    spinFor(20ms);
    EXPECT_FALSE(undoTurn->finished);
    // Destroying the archive place is what lets "undo archive" go. The granted turn yields `true`,
    // and it moves from waiting to in flight.
    archive.reset();
    ASSERT_TRUE(waitUntil([&] { return undoTurn->finished; }));
    EXPECT_EQ(undoTurn->value, std::optional(true));
    EXPECT_EQ(inFlightName(lines.line(QStringLiteral("t"))), QStringLiteral("undo archive"));
    EXPECT_TRUE(lines.line(QStringLiteral("t"))->waiting().isEmpty());

    // With both places on "t" gone and the one on "u" gone, neither line remains.
    undo.reset();
    pin.reset();
    EXPECT_FALSE(lines.line(QStringLiteral("t")));
    EXPECT_FALSE(lines.line(QStringLiteral("u")));
}

// `dropWaiting` ends the waiting turn with `false` but leaves the request under way at the head of
// the line.
TEST(ThreadActionLines, DroppingTheWaitingKeepsTheOneUnderWayFirst) {
    ThreadActionLines lines;
    std::optional<ThreadActionLines::Place> underWay =
        lines.join(QStringLiteral("t"), QStringLiteral("archive"));
    std::optional<ThreadActionLines::Place> waiting =
        lines.join(QStringLiteral("t"), QStringLiteral("undo archive"));
    const auto turn = startTask(waiting->turn());

    // The dropped turn must finish with `false`, and the line's waiting list must be empty
    // afterwards.
    lines.dropWaiting();
    ASSERT_TRUE(waitUntil([&] { return turn->finished; }));
    EXPECT_EQ(turn->value, std::optional(false));
    EXPECT_TRUE(lines.line(QStringLiteral("t"))->waiting().isEmpty());

    // A later place still queues behind the request under way.
    std::optional<ThreadActionLines::Place> later =
        lines.join(QStringLiteral("t"), QStringLiteral("archive"));
    const auto laterTurn = startTask(later->turn());
    // Destroying the dropped place must not pass the turn on: "later" still waits for `underWay`.
    waiting.reset();
    spinFor(20ms);
    EXPECT_FALSE(laterTurn->finished);
    // Only once the request under way is released does the later place get its turn, with `true`.
    underWay.reset();
    ASSERT_TRUE(waitUntil([&] { return laterTurn->finished; }));
    EXPECT_EQ(laterTurn->value, std::optional(true));
}

TEST(ThreadActionLines, GoingAwayWakesEveryWaiterAsDropped) {
    // The lines are held in an optional, so the test can destroy them while "b" still waits behind
    // "a".
    std::optional<ThreadActionLines> lines(std::in_place);
    const ThreadActionLines::Place first = lines->join(QStringLiteral("t"), QStringLiteral("a"));
    const ThreadActionLines::Place second = lines->join(QStringLiteral("t"), QStringLiteral("b"));
    const auto turn = startTask(second.turn());
    // Destroying the lines wakes the waiter with `false`, not with a granted turn.
    lines.reset();
    ASSERT_TRUE(waitUntil([&] { return turn->finished; }));
    EXPECT_EQ(turn->value, std::optional(false));
}

// A signed-in model over inbox threads a, b, c; the selection on b.
class ThreadLineModelTest : public ::testing::Test {
protected:
    // Three inbox threads are set up, with "a" newest and "c" oldest. Clearing the recorded
    // requests after bootstrap means `operationsSent` only sees requests made by the test itself.
    void SetUp() override {
        harness.gateway->setRows(QStringLiteral("linked_accounts"),
                                 {accountRow(QStringLiteral("acc-1"), 0)});
        harness.gateway->setRows(QStringLiteral("gmail_threads"),
                                 {threadRow(QStringLiteral("a"), minutesBefore(1)),
                                  threadRow(QStringLiteral("b"), minutesBefore(2)),
                                  threadRow(QStringLiteral("c"), minutesBefore(3))});
        harness.storeSession();
        awaitTask(harness.makeModel().bootstrap());
        model().setSelectedThread(QStringLiteral("b"));
        harness.controlPlane.clearRequests();
    }

    DesktopAppModel &model() { return *harness.model; }
    // The line of the selected thread "b". It is null whenever nothing is queued or under way for
    // it.
    const ThreadActionLine *line() { return model().threadActionLine(QStringLiteral("b")); }
    // The "operation" field of each JSON body posted to the mutate path, in the order the requests
    // were sent.
    QStringList operationsSent() const {
        QStringList operations;
        for (const FakeHttpRequest &request :
             harness.controlPlane.requestsTo(TriageServer::mutatePath()))
            operations.append(request.jsonBody()[QStringLiteral("operation")].toString());
        return operations;
    }

    // Declared before `server`: members are initialised in declaration order, and the server's
    // constructor registers its handlers on this harness.
    AppModelHarness harness{HarnessMode::live};
    TriageServer server{harness};
};

TEST_F(ThreadLineModelTest, TheLineShowsWhatIsUnderWayAndWhatWaits) {
    // The 500 ms delay holds the archive request in flight. Waiting for one recorded request makes
    // sure it has actually gone out before the delay is set back.
    server.delay = 500ms;
    const auto archive = startTask(model().mutateThread(ThreadMutationOperation::archive));
    ASSERT_TRUE(harness.controlPlane.waitForRequests(1));
    // The server reads `delay` when each request arrives, so the requests queued after this point
    // are answered at once.
    server.delay = 0ms;
    const auto undo = startTask(model().undoLastAction());
    // A second undo, pressed while the first undo is still waiting.
    const auto undoAgain = startTask(model().undoLastAction());
    model().setSelectedThread(QStringLiteral("b"));
    const auto star = startTask(model().mutateThread(ThreadMutationOperation::star));

    ASSERT_TRUE(line());
    EXPECT_EQ(inFlightName(line()), QStringLiteral("archive"));
    EXPECT_EQ(namesOf(line()->waiting()), (QStringList{"undo archive", "star"}));
    // The second press ended at once, with nothing queued.
    EXPECT_TRUE(undoAgain->finished);
    EXPECT_FALSE(model().threadActionLine(QStringLiteral("a")));

    // Once all three have finished, the line of "b" is gone. The server saw the operations in
    // queue order, with the undo sent as "unarchive".
    ASSERT_TRUE(waitUntil([&] { return archive->finished && undo->finished && star->finished; }));
    EXPECT_FALSE(line());
    EXPECT_EQ(operationsSent(), (QStringList{"archive", "unarchive", "star"}));
}

TEST_F(ThreadLineModelTest, SigningOutDropsWhatWaitsAndLetsTheRequestUnderWayFinish) {
    // The archive stays in flight for 500 ms, so the undo queues behind it before sign-out.
    server.delay = 500ms;
    const auto archive = startTask(model().mutateThread(ThreadMutationOperation::archive));
    ASSERT_TRUE(harness.controlPlane.waitForRequests(1));
    const auto undo = startTask(model().undoLastAction());
    ASSERT_EQ(namesOf(line()->waiting()), QStringList{"undo archive"});

    // Signing out empties the waiting list at once, while the archive stays in flight.
    model().signOut();
    EXPECT_EQ(inFlightName(line()), QStringLiteral("archive"));
    EXPECT_TRUE(line()->waiting().isEmpty());
    // The dropped undo still finishes, and the line disappears once the archive ends.
    ASSERT_TRUE(waitUntil([&] { return archive->finished && undo->finished; }));
    EXPECT_FALSE(line());
    // Nothing of the ended session went out after the request that was under way.
    EXPECT_EQ(operationsSent(), QStringList{"archive"});
    // The status message shows the sign-out, not the outcome of the archive that finished after
    // it.
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Signed out."));
}

} // namespace thread_action_line_test
} // namespace kestrevale::testing
