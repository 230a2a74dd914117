// The user searches and acts at once, through the application's window: `/`, a query, Escape or
// Return, and a key of the list pressed right away. The key acts on what the query finds, never
// on the rows from before: leaving the field starts the search without the pause, and in the
// live workspace the key waits for the backend's answer, or does nothing once the answer fails
// or keeps it waiting, with the status line saying why.
#include "app_model/DesktopAppModel.h"
#include "app_model/TriageServer.h"
#include "shell/ShellHarness.h"
#include "support/AsyncTestHelpers.h"
#include "support/BackendRowFixtures.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace kestrevale;
using namespace kestrevale::testing;

namespace search_keys_test {

// A pause before the search that no test outlasts: only leaving the field starts it.
DesktopAppModelDurations longPause(std::chrono::milliseconds keysWait = std::chrono::seconds(2)) {
    DesktopAppModelDurations durations;
    durations.searchDebounce = std::chrono::minutes(10);
    durations.searchKeysWait = keysWait;
    return durations;
}

struct SearchAndAct {
    const char *name;
    // Leaves the field: Escape or Return.
    Qt::Key leave;
    // Pressed at once on the list: e archives, j moves down.
    Qt::Key act;
    const char *query;
};

class DemoSearchKeysTest : public DemoWindowTest,
                           public ::testing::WithParamInterface<SearchAndAct> {
public:
    DemoSearchKeysTest() : DemoWindowTest(longPause()) {}

    // The demo conversation whose subject holds `words`.
    QString conversation(const char *words) {
        for (const ThreadSummary &thread : model().threads()) {
            if (thread.subject.contains(QLatin1String(words)))
                return thread.id;
        }
        ADD_FAILURE() << "no conversation about " << words;
        return {};
    }
};

TEST_P(DemoSearchKeysTest, TheKeyActsOnWhatTheQueryFinds) {
    const SearchAndAct &step = GetParam();
    const QString renewal = conversation("Q2 renewal");
    const QString webhook = conversation("Webhook");
    ASSERT_EQ(model().selectedThreadID(), renewal);

    press(Qt::Key_Slash);
    ASSERT_TRUE(waitUntil([&] { return focusedOn(DesktopFocusTarget::searchField); }));
    type(step.query);
    press(step.leave);
    ASSERT_TRUE(waitUntil([&] { return focusedOn(DesktopFocusTarget::threadList); }));
    press(step.act);

    if (step.act == Qt::Key_E) {
        // "relay" finds the webhook alert from Relaywire alone.
        ASSERT_TRUE(waitUntil([&] { return model().undoState().has_value(); }));
        EXPECT_EQ(model().undoState()->threadID, webhook);
        EXPECT_FALSE(model().hiddenThreadIDs().contains(renewal));
    } else {
        // "ee" finds the coffee invitation, then the webhook alert, and not the renewal.
        EXPECT_TRUE(waitUntil([&] { return model().selectedThreadID() == webhook; }))
            << model().selectedThreadID().value_or(QStringLiteral("none")).toStdString();
    }
    EXPECT_EQ(model().searchQuery(), QString::fromLatin1(step.query));
}

INSTANTIATE_TEST_SUITE_P(
    EachWayOut, DemoSearchKeysTest,
    ::testing::Values(SearchAndAct{"EscapeThenArchive", Qt::Key_Escape, Qt::Key_E, "relay"},
                      SearchAndAct{"ReturnThenArchive", Qt::Key_Return, Qt::Key_E, "relay"},
                      SearchAndAct{"EscapeThenNext", Qt::Key_Escape, Qt::Key_J, "ee"},
                      SearchAndAct{"ReturnThenNext", Qt::Key_Return, Qt::Key_J, "ee"}),
    [](const ::testing::TestParamInfo<SearchAndAct> &info) { return info.param.name; });

enum class SearchAnswer { arrives, neverComes, fails };

struct LiveSearchAndAct {
    SearchAndAct keys;
    SearchAnswer answer;
};

const QString searchFunction = QStringLiteral("rpc/search_threads");

// The live application over the seeded mailbox (t1 and t2, t1 selected), with three invoices on
// the server for "invoice" to find, Gmail carrying out the actions and the search's answers
// held until the test lets them through.
class LiveSearchKeysTest : public LiveWindowTest,
                           public ::testing::WithParamInterface<LiveSearchAndAct> {
protected:
    LiveSearchKeysTest()
        : LiveWindowTest(longPause(
              GetParam().answer == SearchAnswer::neverComes ? 100ms : scaledDeadline(20s))) {
        addInvoices(*harness.gateway, 3);
        if (GetParam().answer == SearchAnswer::fails)
            harness.gateway->failTable(
                searchFunction, gatewayError(500, QStringLiteral("XX000"), "search is down"));
    }
    ~LiveSearchKeysTest() override {
        answer->open();
        stopApp();
    }

    TriageServer server{harness};
    std::shared_ptr<FakeHttpGate> answer = harness.gateway->holdCalls(searchFunction);
};

TEST_P(LiveSearchKeysTest, TheKeyWaitsForTheAnswerOrDoesNothingAndSaysWhy) {
    const SearchAndAct &step = GetParam().keys;
    ASSERT_EQ(model().selectedThreadID(), QStringLiteral("t1"));

    press(Qt::Key_Slash);
    ASSERT_TRUE(
        waitUntil([&] { return model().activeFocusTarget() == DesktopFocusTarget::searchField; }));
    type(step.query);
    press(step.leave);
    ASSERT_TRUE(
        waitUntil([&] { return model().activeFocusTarget() == DesktopFocusTarget::threadList; }));
    press(step.act);
    const bool archives = step.act == Qt::Key_E;

    if (GetParam().answer == SearchAnswer::arrives) {
        // The search went out as the field was left, and its answer waits: so does the key.
        ASSERT_TRUE(
            waitUntil([&] { return !harness.gateway->requestsTo(searchFunction).isEmpty(); }));
        EXPECT_EQ(server.mutatedThreads(), QStringList());
        EXPECT_EQ(model().selectedThreadID(), QStringLiteral("t1"));
        answer->open();
        if (archives) {
            ASSERT_TRUE(waitUntil([&] { return !server.mutatedThreads().isEmpty(); }));
            EXPECT_EQ(server.mutatedThreads(), QStringList{QStringLiteral("invoice-00")});
        } else {
            EXPECT_TRUE(waitUntil(
                [&] { return model().selectedThreadID() == QStringLiteral("invoice-01"); }));
        }
        return;
    }

    ASSERT_TRUE(waitUntil([&] {
        return model().statusMessage().contains(QStringLiteral("did nothing"));
    })) << model().statusMessage().toStdString();
    EXPECT_TRUE(model().statusMessage().contains(GetParam().answer == SearchAnswer::fails
                                                     ? QStringLiteral("search is down")
                                                     : QStringLiteral("in time")))
        << model().statusMessage().toStdString();
    EXPECT_EQ(server.mutatedThreads(), QStringList());
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("t1"));
}

INSTANTIATE_TEST_SUITE_P(
    EachAnswer, LiveSearchKeysTest,
    ::testing::Values(
        LiveSearchAndAct{{"EscapeThenArchiveAnswered", Qt::Key_Escape, Qt::Key_E, "invoice"},
                         SearchAnswer::arrives},
        LiveSearchAndAct{{"ReturnThenNextAnswered", Qt::Key_Return, Qt::Key_J, "invoice"},
                         SearchAnswer::arrives},
        LiveSearchAndAct{{"EscapeThenArchiveUnanswered", Qt::Key_Escape, Qt::Key_E, "invoice"},
                         SearchAnswer::neverComes},
        LiveSearchAndAct{{"ReturnThenNextSearchFails", Qt::Key_Return, Qt::Key_J, "invoice"},
                         SearchAnswer::fails}),
    [](const ::testing::TestParamInfo<LiveSearchAndAct> &info) { return info.param.keys.name; });

} // namespace search_keys_test
