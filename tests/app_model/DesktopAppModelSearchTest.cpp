/*
 * Tests of the desktop app model's search, run against a fake REST gateway whose search calls can
 * be delayed, failed or held. SearchTest boots a signed-in model over a seeded two-thread mailbox
 * (t1, t2) and adds server-side invoices for the search to find; each test drives typing, direct
 * performSearch calls, paging, account switches or sign-out, then checks the requests sent and the
 * list shown. KeysBeforeResultsTest holds every search answer behind a gate until the test opens
 * it, so list keys can be pressed while the typed query is still unanswered; a TriageServer
 * records which threads were acted on. The last two tests use demo mode, where search runs locally
 * and no backend is asked.
 */
#include "app_model/AppModelHarness.h"
#include "app_model/CatalogTestSupport.h"
#include "app_model/TriageServer.h"

#include "support/BackendRowFixtures.h"

#include <QJsonArray>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_search_test {

// The RPC path the tests delay, fail, hold and count requests to; the model's search must call
// exactly this path for those counts to mean anything.
const QString searchFunction = QStringLiteral("rpc/search_threads");

// Keeps the input order, so comparing against a literal list checks ordering as well as
// membership; an empty list gives an empty result.
QStringList idsOf(const QList<ThreadSummary> &threads) {
    QStringList ids;
    for (const ThreadSummary &thread : threads)
        ids.append(thread.id);
    return ids;
}

// Reads the "search_term" of every recorded search request, in the order sent; a body without that
// key contributes an empty string, since QJsonValue::toString gives one for a missing value.
QStringList searchTerms(const FakeRestGateway &gateway) {
    QStringList terms;
    for (const FakeHttpRequest &request : gateway.requestsTo(searchFunction))
        terms.append(request.jsonBody().toObject().value(QStringLiteral("search_term")).toString());
    return terms;
}

// A signed-in model over a mailbox of two threads, with more threads on the server for the
// search to find.
class SearchTest : public ::testing::Test {
protected:
    // The session is stored before bootstrap so the model starts signed in; the two asserts pin
    // the t1, t2 baseline that later tests compare against.
    void SetUp() override {
        harness.seedMailbox();
        harness.storeSession();
        awaitTask(harness.makeModel().bootstrap());
        ASSERT_TRUE(model().session());
        ASSERT_EQ(model().threads().size(), 2);
    }

    // Valid only between makeModel and destroyModel; tests that destroy the model must make it
    // again before calling this.
    DesktopAppModel &model() { return *harness.model; }

    // Threads "invoice-00".. on the server, newest first, whose subjects hold "Invoice".
    void addInvoices(int count) { testing::addInvoices(*harness.gateway, count); }

    // Tests that change harness.durations destroy and remake the model afterwards, so the new
    // durations reach a freshly made model.
    AppModelHarness harness;
};

TEST_F(SearchTest, KeystrokesWithinTheDebounceMakeOneSearchForTheWholeText) {
    // A debounce no loaded machine outruns between two keys.
    harness.durations.searchDebounce = scaledDeadline(800ms);
    // Remade so the bootstrap and every later keystroke run under the longer debounce set just
    // above.
    harness.destroyModel();
    awaitTask(harness.makeModel().bootstrap());
    addInvoices(3);

    // Each update restarts the debounce; four gaps of about 5 ms each stay far under 800 ms, so
    // only the last text reaches the backend.
    for (const char *text : {"i", "in", "inv", "invo", " invoice "}) {
        model().updateSearchQuery(QString::fromLatin1(text));
        QTest::qWait(5);
    }
    EXPECT_EQ(model().searchQuery(), QStringLiteral(" invoice "));
    ASSERT_TRUE(waitUntil([&] { return model().searchResults().has_value(); }));

    // Exactly one request, and its term is trimmed: the field's " invoice " went out as "invoice".
    EXPECT_EQ(searchTerms(*harness.gateway), QStringList{QStringLiteral("invoice")});
    EXPECT_EQ(idsOf(*model().searchResults()),
              (QStringList{"invoice-00", "invoice-01", "invoice-02"}));
    // The list shows the results, in list order, and the selection moved into them.
    EXPECT_EQ(idsOf(model().visibleThreads()),
              (QStringList{"invoice-00", "invoice-01", "invoice-02"}));
    // Selection follows into the results, landing on the first row.
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("invoice-00"));
}

TEST_F(SearchTest, ClearingTheFieldCancelsTheWaitingSearchAndShowsTheMailbox) {
    harness.durations.searchDebounce = 50ms;
    harness.destroyModel();
    awaitTask(harness.makeModel().bootstrap());
    addInvoices(2);
    // Lets the first search finish, so there are results for the blank query to drop.
    model().updateSearchQuery(QStringLiteral("invoice"));
    ASSERT_TRUE(waitUntil([&] { return model().searchResults().has_value(); }));

    model().updateSearchQuery(QStringLiteral("invoiced"));
    // A whitespace-only query counts as empty: it cancels the still-debouncing "invoiced" search
    // and clears results and cursor at once, without waiting.
    model().updateSearchQuery(QStringLiteral("  \n"));
    EXPECT_FALSE(model().searchResults());
    EXPECT_FALSE(model().searchNextCursor());
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"t1", "t2"}));
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("t1"));

    // Had the cancelled search run, it would have been asked long before this one.
    model().updateSearchQuery(QStringLiteral("t2"));
    ASSERT_TRUE(waitUntil([&] { return model().searchResults().has_value(); }));
    // "invoiced" is absent, so the cancelled search never went out, even after the 50 ms debounce
    // passed.
    EXPECT_EQ(searchTerms(*harness.gateway), (QStringList{"invoice", "t2"}));
}

TEST_F(SearchTest, AReplyToASupersededQueryIsDropped) {
    addInvoices(2);
    // Only the "subject" search is slowed, by 300 ms, so the later "invoice" search answers first.
    harness.gateway->delayTable(searchFunction, [](const FakeHttpRequest &request) {
        const QString term =
            request.jsonBody().toObject().value(QStringLiteral("search_term")).toString();
        return term == QLatin1String("subject") ? 300ms : 0ms;
    });
    model().setSearchQuery(QStringLiteral("subject"));
    // setSearchQuery plus a direct performSearch skip the debounce; startTask leaves this one
    // running while the test goes on.
    const auto stale = startTask(model().performSearch(QStringLiteral("subject"), {}, false));
    // Waits until the slow request is really on the wire, so the second search truly overlaps it.
    ASSERT_TRUE(waitUntil([&] { return harness.gateway->requestsTo(searchFunction).size() == 1; }));

    model().setSearchQuery(QStringLiteral("invoice"));
    awaitTask(model().performSearch(QStringLiteral("invoice"), {}, false));
    ASSERT_TRUE(model().searchResults());
    EXPECT_EQ(idsOf(*model().searchResults()), (QStringList{"invoice-00", "invoice-01"}));

    // Once the stale reply has come back, the results must still be the newer query's: a reply for
    // a query that is no longer current is dropped.
    ASSERT_TRUE(waitUntil([&] { return stale->finished; }));
    EXPECT_EQ(idsOf(*model().searchResults()), (QStringList{"invoice-00", "invoice-01"}));
}

TEST_F(SearchTest, LoadMoreAppendsTheNextPageUntilThereIsNone) {
    addInvoices(30);
    model().setSearchQuery(QStringLiteral("invoice"));
    awaitTask(model().performSearch(QStringLiteral("invoice"), {}, false));
    // With 30 matches, the first page holds 25 and leaves a cursor for the rest.
    ASSERT_EQ(model().searchResults()->size(), 25);
    ASSERT_TRUE(model().searchNextCursor());

    // A second request while the first runs asks nothing more.
    const auto more = startTask(model().loadMoreSearchResults());
    // The loading flag is set as soon as the call starts, before any reply arrives.
    EXPECT_TRUE(model().isLoadingMoreSearchResults());
    // This second call finds a load already running and asks nothing; the request count of 2 below
    // proves it.
    awaitTask(model().loadMoreSearchResults());
    ASSERT_TRUE(waitUntil([&] { return more->finished; }));

    EXPECT_FALSE(model().isLoadingMoreSearchResults());
    ASSERT_EQ(model().searchResults()->size(), 30);
    EXPECT_EQ(model().searchResults()->at(25).id, QStringLiteral("invoice-25"));
    EXPECT_EQ(model().visibleThreads().size(), 30);
    EXPECT_FALSE(model().searchNextCursor());
    const QList<FakeHttpRequest> requests = harness.gateway->requestsTo(searchFunction);
    ASSERT_EQ(requests.size(), 2);
    // The cursor sent is the lastMessageAt of the 25th result (index 24), the oldest row of the
    // first page.
    EXPECT_EQ(requests[1].jsonBody().toObject().value(QStringLiteral("last_seen")).toString(),
              model().searchResults()->at(24).lastMessageAt);

    // With no cursor left, loading more sends no request.
    awaitTask(model().loadMoreSearchResults());
    EXPECT_EQ(harness.gateway->requestsTo(searchFunction).size(), 2);
}

TEST_F(SearchTest, AFailedSearchKeepsTheResultsAndSaysWhy) {
    addInvoices(30);
    model().setSearchQuery(QStringLiteral("invoice"));
    awaitTask(model().performSearch(QStringLiteral("invoice"), {}, false));
    const QList<ThreadSummary> results = *model().searchResults();
    const std::optional<QString> cursor = model().searchNextCursor();
    // failTable makes every later call to the path fail, unlike failNext, which fails only one.
    harness.gateway->failTable(searchFunction,
                               gatewayError(500, QStringLiteral("XX000"), "search is down"));

    awaitTask(model().loadMoreSearchResults());

    EXPECT_TRUE(model().statusMessage().contains(QStringLiteral("search is down")))
        << model().statusMessage().toStdString();
    // The failed page leaves results and cursor exactly as they were, so load more can be tried
    // again.
    EXPECT_EQ(*model().searchResults(), results);
    EXPECT_EQ(model().searchNextCursor(), cursor);
    EXPECT_FALSE(model().isLoadingMoreSearchResults());
}

TEST_F(SearchTest, TheSearchAsksForTheSelectedAccountAndTheListFiltersLocally) {
    addInvoices(2);
    // Selected before the search, so the request is scoped to this account.
    model().selectAccount(QStringLiteral("acc-1"));
    model().setSearchQuery(QStringLiteral("invoice"));
    awaitTask(model().performSearch(QStringLiteral("invoice"), {}, false));
    const QJsonObject body =
        harness.gateway->requestsTo(searchFunction).constLast().jsonBody().toObject();
    EXPECT_EQ(body.value(QStringLiteral("account_ids")).toArray(),
              QJsonArray{QStringLiteral("acc-1")});
    EXPECT_EQ(model().visibleThreads().size(), 2);

    model().selectAccount(QStringLiteral("acc-2"));
    // Switching account does not search again; the same results are filtered locally, here to
    // nothing, which also clears the selection.
    EXPECT_EQ(harness.gateway->requestsTo(searchFunction).size(), 1);
    EXPECT_TRUE(model().visibleThreads().isEmpty());
    EXPECT_FALSE(model().selectedThreadID());
}

TEST_F(SearchTest, AReplyForASessionThatEndedIsDropped) {
    addInvoices(2);
    // A 200 ms delay keeps the reply in flight while the session ends.
    harness.gateway->delayTable(searchFunction, 200ms);
    model().setSearchQuery(QStringLiteral("invoice"));
    const auto search = startTask(model().performSearch(QStringLiteral("invoice"), {}, false));
    ASSERT_TRUE(waitUntil([&] { return harness.gateway->requestsTo(searchFunction).size() == 1; }));

    model().signOut();
    ASSERT_TRUE(waitUntil([&] { return search->finished; }));

    // The late reply belonged to the ended session and is dropped: no results appear after
    // sign-out.
    EXPECT_FALSE(model().searchResults());
    EXPECT_TRUE(model().visibleThreads().isEmpty());
}

TEST_F(SearchTest, ASearchTypedBeforeSignOutDoesNotRunAfterIt) {
    harness.durations.searchDebounce = 30ms;
    harness.destroyModel();
    awaitTask(harness.makeModel().bootstrap());
    // Counted as a baseline, since only requests added after it matter.
    const auto requestsBefore = harness.gateway->requestsTo(searchFunction).size();
    model().updateSearchQuery(QStringLiteral("invoice"));
    // Signed out within the 30 ms debounce, before the typed search could go out.
    model().signOut();
    // Past the wait: a search that ran would have replaced the sign-out's status.
    spinFor(200ms);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Signed out."));
    EXPECT_EQ(harness.gateway->requestsTo(searchFunction).size(), requestsBefore);
}

TEST_F(SearchTest, WithoutASessionALiveBuildDoesNotSearchLocally) {
    model().signOut();
    // Left-over rows that would match locally, so a local fallback would show up as results.
    model().setThreads(QList<ThreadSummary>{
        ThreadSummary{.id = QStringLiteral("left-over"), .subject = QStringLiteral("invoice")}});
    // Called with no session: a live build must report the missing sign-in instead of filtering
    // these rows itself.
    awaitTask(model().performSearch(QStringLiteral("invoice"), {}, false));
    EXPECT_FALSE(model().searchResults());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("You need to sign in again."));
}

// --- Keys of the list pressed before the typed query's results show ---

// A key as the router runs it, which must be able to run.
void pressKey(DesktopAppModel &model, ShortcutCommandID id) {
    // An ASSERT in a void helper only returns from the helper; callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_TRUE(pressCommand(model, id)) << rawValue(id).toStdString() << " cannot run";
}

// The signed-in model whose search answers wait for the test, Gmail carrying out the actions,
// and three invoices on the server for "invoice" to find.
class KeysBeforeResultsTest : public SearchTest {
protected:
    // Made again with the keys' wait given (the answer a test lets through comes long before a
    // generous one).
    void start(std::chrono::milliseconds keysWait = scaledDeadline(20s)) {
        // Durations take effect on a freshly made model, hence the destroy and remake below.
        harness.durations.searchKeysWait = keysWait;
        harness.destroyModel();
        awaitTask(harness.makeModel().bootstrap());
        // Added after bootstrap, so they exist only on the server: the list still shows t1 and t2
        // until a search finds them.
        addInvoices(3);
        ASSERT_EQ(model().selectedThreadID(), QStringLiteral("t1"));
    }
    void press(ShortcutCommandID id) { pressKey(model(), id); }
    // The search has gone out, and its answer waits.
    bool searchAsked(qsizetype count = 1) {
        // The answer is held, so reaching the count means the request went out and is still
        // unanswered.
        return waitUntil(
            [&] { return harness.gateway->requestsTo(searchFunction).size() == count; });
    }

    TriageServer server{harness};
    // Made when the fixture is constructed, so every search request from then on waits until
    // open() is called.
    std::shared_ptr<FakeHttpGate> answer = harness.gateway->holdCalls(searchFunction);
};

// neverComes keeps the gate shut past a 100 ms key wait; fails makes the search answer with an
// error.
enum class SearchAnswer { arrives, neverComes, fails };

struct KeyBeforeResults {
    const char *name;
    ShortcutCommandID key;
    SearchAnswer answer;
};

class KeyBeforeResultsTest : public KeysBeforeResultsTest,
                             public ::testing::WithParamInterface<KeyBeforeResults> {};

TEST_P(KeyBeforeResultsTest, TheKeyActsOnTheResultsOrDoesNothingAndSaysWhy) {
    const KeyBeforeResults &press = GetParam();
    // The short wait lets neverComes give the key up quickly; the long one makes sure an opened
    // answer always beats it.
    ASSERT_NO_FATAL_FAILURE(
        start(press.answer == SearchAnswer::neverComes ? 100ms : scaledDeadline(20s)));
    if (press.answer == SearchAnswer::fails)
        harness.gateway->failTable(searchFunction,
                                   gatewayError(500, QStringLiteral("XX000"), "search is down"));

    // Typed, and the key pressed at once: the list still shows t1 and t2.
    model().updateSearchQuery(QStringLiteral("invoice"));
    // this-> is needed because the local parameter named press hides the fixture's press method.
    ASSERT_NO_FATAL_FAILURE(this->press(press.key));
    const bool archives = press.key == ShortcutCommandID::archive;

    if (press.answer == SearchAnswer::arrives) {
        ASSERT_TRUE(searchAsked());
        // Waiting for the results, it has acted on nothing of the rows from before.
        EXPECT_EQ(server.mutatedThreads(), QStringList());
        EXPECT_EQ(model().selectedThreadID(), QStringLiteral("t1"));
        answer->open();
        ASSERT_TRUE(waitUntil([&] { return model().searchResults().has_value(); }));
        if (archives) {
            ASSERT_TRUE(waitUntil([&] { return !server.mutatedThreads().isEmpty(); }));
            EXPECT_EQ(server.mutatedThreads(), QStringList{QStringLiteral("invoice-00")});
        } else {
            // The selection moves to the first result, invoice-00, and the waiting key then moves
            // it down one row.
            EXPECT_EQ(model().selectedThreadID(), QStringLiteral("invoice-01"));
        }
        return;
    }

    ASSERT_TRUE(waitUntil([&] {
        return model().statusMessage().contains(QStringLiteral("did nothing"));
    })) << model().statusMessage().toStdString();
    const QString status = model().statusMessage();
    // The status names the query in curly quotes, and gives the reason: the backend's error text,
    // or that the results did not come in time.
    EXPECT_TRUE(status.contains(QStringLiteral("\u201cinvoice\u201d"))) << status.toStdString();
    EXPECT_TRUE(status.contains(press.answer == SearchAnswer::fails
                                    ? QStringLiteral("search is down")
                                    : QStringLiteral("in time")))
        << status.toStdString();
    EXPECT_EQ(server.mutatedThreads(), QStringList());
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("t1"));
    if (press.answer == SearchAnswer::neverComes) {
        // Given up on, the key stays undone when the results come after all.
        answer->open();
        ASSERT_TRUE(waitUntil([&] { return model().searchResults().has_value(); }));
        // The late results still show and take the selection; only the given-up key stays undone.
        EXPECT_EQ(model().selectedThreadID(), QStringLiteral("invoice-00"));
        spinFor(50ms);
        EXPECT_EQ(server.mutatedThreads(), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(
    EachKeyAndAnswer, KeyBeforeResultsTest,
    ::testing::Values(
        KeyBeforeResults{"ArchiveAnswered", ShortcutCommandID::archive, SearchAnswer::arrives},
        KeyBeforeResults{"NextAnswered", ShortcutCommandID::moveSelectionDown,
                         SearchAnswer::arrives},
        KeyBeforeResults{"ArchiveUnanswered", ShortcutCommandID::archive, SearchAnswer::neverComes},
        KeyBeforeResults{"NextUnanswered", ShortcutCommandID::moveSelectionDown,
                         SearchAnswer::neverComes},
        KeyBeforeResults{"ArchiveSearchFails", ShortcutCommandID::archive, SearchAnswer::fails},
        KeyBeforeResults{"NextSearchFails", ShortcutCommandID::moveSelectionDown,
                         SearchAnswer::fails}),
    [](const ::testing::TestParamInfo<KeyBeforeResults> &info) { return info.param.name; });

// Three keys queue behind the search; they must run in the order pressed and each only once.
TEST_F(KeysBeforeResultsTest, KeysWaitingRunOnTheResultsOnceEachInTheOrderPressed) {
    ASSERT_NO_FATAL_FAILURE(start());
    model().updateSearchQuery(QStringLiteral("invoice"));
    press(ShortcutCommandID::moveSelectionDown);
    press(ShortcutCommandID::moveSelectionDown);
    press(ShortcutCommandID::archive);
    ASSERT_TRUE(searchAsked());
    EXPECT_EQ(server.mutatedThreads(), QStringList());

    answer->open();
    ASSERT_TRUE(waitUntil([&] { return !server.mutatedThreads().isEmpty(); }));
    // invoice-00, down to 01, down to 02, then archive: only invoice-02 is acted on.
    EXPECT_EQ(server.mutatedThreads(), QStringList{QStringLiteral("invoice-02")});

    // The same results again (as a mailbox notice brings them): nothing runs a second time.
    awaitTask(model().performSearch(QStringLiteral("invoice"), {}, false));
    spinFor(50ms);
    EXPECT_EQ(server.mutatedThreads(), QStringList{QStringLiteral("invoice-02")});
}

TEST_F(KeysBeforeResultsTest, AKeyWaitsEvenWhenTheListBeforeTheSearchHadNothingToActOn) {
    ASSERT_NO_FATAL_FAILURE(start());
    // An empty inbox: before the search, the key had no conversation.
    model().setThreads({});
    model().reconcileSelection();
    ASSERT_TRUE(model().visibleThreads().isEmpty());

    model().updateSearchQuery(QStringLiteral("invoice"));
    // pressKey asserts the key could run, so a key with nothing to act on is still accepted while
    // the search is pending.
    ASSERT_NO_FATAL_FAILURE(press(ShortcutCommandID::archive));
    ASSERT_TRUE(searchAsked());
    answer->open();
    ASSERT_TRUE(waitUntil([&] { return !server.mutatedThreads().isEmpty(); }));
    // Acts on the first result, since there was no earlier row to act on.
    EXPECT_EQ(server.mutatedThreads(), QStringList{QStringLiteral("invoice-00")});
}

// The user moves on while the key waits: the key acts on nothing, whenever the results come.
struct MoveOn {
    const char *name;
    // A plain function pointer; the captureless lambdas below convert to it.
    void (*move)(DesktopAppModel &);
};

class MovingOnTest : public KeysBeforeResultsTest, public ::testing::WithParamInterface<MoveOn> {};

TEST_P(MovingOnTest, DropsTheKeyWaitingForTheResults) {
    ASSERT_NO_FATAL_FAILURE(start());
    model().updateSearchQuery(QStringLiteral("invoice"));
    press(ShortcutCommandID::archive);
    // Moves on while archive is still waiting for the held answer.
    GetParam().move(model());

    answer->open();
    ASSERT_TRUE(waitUntil(
        [&] { return !model().typedSearchPending() && model().searchResults().has_value(); }));
    spinFor(50ms);
    EXPECT_EQ(server.mutatedThreads(), QStringList());
    EXPECT_TRUE(model().statusMessage().contains(QStringLiteral("did nothing: you had moved on")))
        << model().statusMessage().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, MovingOnTest,
    ::testing::Values(MoveOn{"TypesOn",
                             [](DesktopAppModel &model) {
                                 // Changing the query counts as moving on, even when the new text
                                 // extends the old.
                                 model.updateSearchQuery(QStringLiteral("invoice 0"));
                             }},
                      MoveOn{"GoesToAnotherView",
                             [](DesktopAppModel &model) {
                                 pressKey(model, ShortcutCommandID::goToAllMail);
                             }},
                      MoveOn{"OpensAndClosesThePalette",
                             [](DesktopAppModel &model) {
                                 pressKey(model, ShortcutCommandID::openCommandPalette);
                                 model.closeCommandPalette(true);
                             }},
                      MoveOn{"ClicksIntoTheSearchField",
                             [](DesktopAppModel &model) {
                                 // Moving focus into the search field also counts as moving on.
                                 model.handleFocusChange(DesktopFocusTarget::searchField);
                             }}),
    [](const ::testing::TestParamInfo<MoveOn> &info) { return info.param.name; });

// The user types on in the field, or clears it, while keys wait for "invoice": a new query is
// moving on. The keys act on nothing, neither the rows from before nor the new query's results,
// and the status line says so at once, as it does for every other way of moving on.
struct NewQuery {
    const char *name;
    // The field's text after each key typed, or after the clear control.
    QStringList texts;
};

// Lets gtest print the parameter by its name instead of dumping the struct's bytes.
void PrintTo(const NewQuery &value, std::ostream *out) {
    *out << value.name;
}

class NewQueryTest : public KeysBeforeResultsTest,
                     public ::testing::WithParamInterface<NewQuery> {};

TEST_P(NewQueryTest, TheKeysWaitingDoNothingAndTheStatusLineSaysSo) {
    ASSERT_NO_FATAL_FAILURE(start());
    model().updateSearchQuery(QStringLiteral("invoice"));
    press(ShortcutCommandID::archive);
    press(ShortcutCommandID::moveSelectionDown);
    // Both the archive and the move are waiting, so the message below names the first and counts
    // the other.
    ASSERT_EQ(model().keysWaitingForSearch(), 2);
    const QString movedOn =
        QStringLiteral("\u201cArchive conversation\u201d and the key after it did nothing: you had "
                       "moved on before the search showed its results.");

    for (const QString &text : GetParam().texts) {
        model().updateSearchQuery(text);
        // The first change of text ends both keys; later texts find none waiting and leave the
        // message as it is.
        EXPECT_EQ(model().keysWaitingForSearch(), 0) << text.toStdString();
        EXPECT_EQ(model().statusMessage().toStdString(), movedOn.toStdString())
            << text.toStdString();
    }

    // Every answer comes: the new query's results show, and the keys from before act on them no
    // more than on the rows they were pressed over.
    answer->open();
    // Trimmed as the search is; an empty last text sends no search, so the test does not wait for
    // one.
    const QString query = GetParam().texts.constLast().trimmed();
    if (!query.isEmpty()) {
        ASSERT_TRUE(waitUntil(
            [&] { return !model().typedSearchPending() && model().searchResults().has_value(); }));
    }
    spinFor(50ms);
    EXPECT_EQ(server.mutatedThreads(), QStringList());
    EXPECT_EQ(model().selectedThreadID(),
              query.isEmpty() ? QStringLiteral("t1") : model().searchResults()->constFirst().id);
    EXPECT_EQ(model().statusMessage().toStdString(), movedOn.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, NewQueryTest,
    ::testing::Values(
        NewQuery{"TypesOn", {QStringLiteral("invoice "), QStringLiteral("invoice 1")}},
        NewQuery{"BackspacesOnce", {QStringLiteral("invoic")}},
        NewQuery{"BackspacesToEmpty",
                 {QStringLiteral("invoic"), QStringLiteral("invoi"), QStringLiteral("invo"),
                  QStringLiteral("inv"), QStringLiteral("in"), QStringLiteral("i"), QString()}},
        NewQuery{"ClearsTheField", {QString()}}),
    [](const ::testing::TestParamInfo<NewQuery> &info) { return info.param.name; });

TEST(DemoSearchKeys, AKeyPressedInThePauseBeforeTheSearchActsOnItsResults) {
    // Demo mode runs search locally with the default debounce, so the key is pressed in the pause
    // before the search runs.
    AppModelHarness harness(HarnessMode::demo);
    DesktopAppModel &model = harness.makeModel();
    awaitTask(model.bootstrap());
    ASSERT_TRUE(model.selectedThread());
    const QString before = model.selectedThread()->id;

    model.updateSearchQuery(QStringLiteral("relay"));
    ASSERT_NO_FATAL_FAILURE(pressKey(model, ShortcutCommandID::archive));
    // Nothing has acted yet: the archive is waiting for the results.
    EXPECT_FALSE(model.undoState());

    ASSERT_TRUE(waitUntil([&] { return model.undoState().has_value(); }));
    ASSERT_TRUE(model.searchResults());
    ASSERT_EQ(model.searchResults()->size(), 1);
    EXPECT_EQ(model.undoState()->threadID, model.searchResults()->first().id);
    // The archive landed on the single result, not on the row selected before typing.
    EXPECT_NE(model.undoState()->threadID, before);
}

// A minimal inbox thread with a fixed timestamp; the account defaults to acc-1 unless a test
// passes another.
ThreadSummary localThread(const char *id, const char *subject, const char *snippet,
                          QList<MessageParticipant> participants,
                          const QString &account = QStringLiteral("acc-1")) {
    ThreadSummary thread;
    thread.id = QString::fromLatin1(id);
    thread.linkedAccountID = account;
    thread.subject = QString::fromUtf8(subject);
    thread.snippet = QString::fromUtf8(snippet);
    thread.participants = std::move(participants);
    thread.lastMessageAt = QStringLiteral("2026-03-01T12:00:00Z");
    thread.labels = {QStringLiteral("INBOX")};
    return thread;
}

TEST(LocalSearch, DemoSearchMatchesSubjectSnippetOrParticipantIgnoringCase) {
    AppModelHarness harness(HarnessMode::demo);
    DesktopAppModel &model = harness.makeModel();
    model.setThreads({
        localThread("subject", "Quarterly REPORT", "", {}),
        localThread("snippet", "Hello", "see the report attached", {}),
        localThread("name", "Hi", "", {{QStringLiteral(" Report Bot "), QStringLiteral("x@y.z")}}),
        localThread("local-part", "Hi", "",
                    {{std::nullopt, QStringLiteral("reports@corp.example")}}),
        localThread("domain only", "Hi", "",
                    {{QStringLiteral("Ada"), QStringLiteral("ada@report.io")}}),
        localThread("accented", "Rapport", "répört", {}),
        localThread("other account", "report", "", {}, QStringLiteral("acc-2")),
    });
    model.selectAccount(QStringLiteral("acc-1"));
    model.setSearchQuery(QStringLiteral("report"));

    awaitTask(model.performSearch(QStringLiteral("report"), {}, false));

    // Held for every account; the list still filters by the account shown.
    EXPECT_EQ(idsOf(*model.searchResults()),
              (QStringList{"subject", "snippet", "name", "local-part", "other account"}));
    EXPECT_FALSE(model.searchNextCursor());
    // The list still filters to acc-1, leaving four of the five results.
    EXPECT_EQ(model.visibleThreads().size(), 4);
    // Demo search asks the control plane nothing.
    EXPECT_EQ(harness.controlPlane.requestCount(), 0);
}

} // namespace desktop_app_model_search_test
} // namespace kestrevale::testing
