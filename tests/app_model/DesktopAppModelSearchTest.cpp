#include "app_model/AppModelHarness.h"

#include "support/BackendRowFixtures.h"

#include <QJsonArray>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_search_test {

const QString searchFunction = QStringLiteral("rpc/search_threads");

QStringList idsOf(const QList<ThreadSummary> &threads) {
    QStringList ids;
    for (const ThreadSummary &thread : threads)
        ids.append(thread.id);
    return ids;
}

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
    void SetUp() override {
        harness.seedMailbox();
        harness.storeSession();
        awaitTask(harness.makeModel().bootstrap());
        ASSERT_TRUE(model().session());
        ASSERT_EQ(model().threads().size(), 2);
    }

    DesktopAppModel &model() { return *harness.model; }

    // Threads "invoice-00".. on the server, newest first, whose subjects hold "Invoice".
    void addInvoices(int count) {
        for (int index = 0; index < count; ++index) {
            QJsonObject row = threadRow(QStringLiteral("invoice-%1").arg(index, 2, 10, QChar(u'0')),
                                        minutesBefore(100 + index));
            row.insert(QStringLiteral("subject"), QStringLiteral("Invoice %1").arg(index));
            harness.gateway->addRow(QStringLiteral("gmail_threads"), row);
        }
    }

    AppModelHarness harness;
};

TEST_F(SearchTest, KeystrokesWithinTheDebounceMakeOneSearchForTheWholeText) {
    // A debounce no loaded machine outruns between two keys.
    harness.durations.searchDebounce = scaledDeadline(800ms);
    harness.destroyModel();
    awaitTask(harness.makeModel().bootstrap());
    addInvoices(3);

    for (const char *text : {"i", "in", "inv", "invo", " invoice "}) {
        model().updateSearchQuery(QString::fromLatin1(text));
        QTest::qWait(5);
    }
    EXPECT_EQ(model().searchQuery(), QStringLiteral(" invoice "));
    ASSERT_TRUE(waitUntil([&] { return model().searchResults().has_value(); }));

    EXPECT_EQ(searchTerms(*harness.gateway), QStringList{QStringLiteral("invoice")});
    EXPECT_EQ(idsOf(*model().searchResults()),
              (QStringList{"invoice-00", "invoice-01", "invoice-02"}));
    // The list shows the results, in list order, and the selection moved into them.
    EXPECT_EQ(idsOf(model().visibleThreads()),
              (QStringList{"invoice-00", "invoice-01", "invoice-02"}));
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("invoice-00"));
}

TEST_F(SearchTest, ClearingTheFieldCancelsTheWaitingSearchAndShowsTheMailbox) {
    harness.durations.searchDebounce = 50ms;
    harness.destroyModel();
    awaitTask(harness.makeModel().bootstrap());
    addInvoices(2);
    model().updateSearchQuery(QStringLiteral("invoice"));
    ASSERT_TRUE(waitUntil([&] { return model().searchResults().has_value(); }));

    model().updateSearchQuery(QStringLiteral("invoiced"));
    model().updateSearchQuery(QStringLiteral("  \n"));
    EXPECT_FALSE(model().searchResults());
    EXPECT_FALSE(model().searchNextCursor());
    EXPECT_EQ(idsOf(model().visibleThreads()), (QStringList{"t1", "t2"}));
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("t1"));

    // Had the cancelled search run, it would have been asked long before this one.
    model().updateSearchQuery(QStringLiteral("t2"));
    ASSERT_TRUE(waitUntil([&] { return model().searchResults().has_value(); }));
    EXPECT_EQ(searchTerms(*harness.gateway), (QStringList{"invoice", "t2"}));
}

TEST_F(SearchTest, AReplyToASupersededQueryIsDropped) {
    addInvoices(2);
    harness.gateway->delayTable(searchFunction, [](const FakeHttpRequest &request) {
        const QString term =
            request.jsonBody().toObject().value(QStringLiteral("search_term")).toString();
        return term == QLatin1String("subject") ? 300ms : 0ms;
    });
    model().setSearchQuery(QStringLiteral("subject"));
    const auto stale = startTask(model().performSearch(QStringLiteral("subject"), {}, false));
    ASSERT_TRUE(waitUntil([&] { return harness.gateway->requestsTo(searchFunction).size() == 1; }));

    model().setSearchQuery(QStringLiteral("invoice"));
    awaitTask(model().performSearch(QStringLiteral("invoice"), {}, false));
    ASSERT_TRUE(model().searchResults());
    EXPECT_EQ(idsOf(*model().searchResults()), (QStringList{"invoice-00", "invoice-01"}));

    ASSERT_TRUE(waitUntil([&] { return stale->finished; }));
    EXPECT_EQ(idsOf(*model().searchResults()), (QStringList{"invoice-00", "invoice-01"}));
}

TEST_F(SearchTest, LoadMoreAppendsTheNextPageUntilThereIsNone) {
    addInvoices(30);
    model().setSearchQuery(QStringLiteral("invoice"));
    awaitTask(model().performSearch(QStringLiteral("invoice"), {}, false));
    ASSERT_EQ(model().searchResults()->size(), 25);
    ASSERT_TRUE(model().searchNextCursor());

    // A second request while the first runs asks nothing more.
    const auto more = startTask(model().loadMoreSearchResults());
    EXPECT_TRUE(model().isLoadingMoreSearchResults());
    awaitTask(model().loadMoreSearchResults());
    ASSERT_TRUE(waitUntil([&] { return more->finished; }));

    EXPECT_FALSE(model().isLoadingMoreSearchResults());
    ASSERT_EQ(model().searchResults()->size(), 30);
    EXPECT_EQ(model().searchResults()->at(25).id, QStringLiteral("invoice-25"));
    EXPECT_EQ(model().visibleThreads().size(), 30);
    EXPECT_FALSE(model().searchNextCursor());
    const QList<FakeHttpRequest> requests = harness.gateway->requestsTo(searchFunction);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].jsonBody().toObject().value(QStringLiteral("last_seen")).toString(),
              model().searchResults()->at(24).lastMessageAt);

    awaitTask(model().loadMoreSearchResults());
    EXPECT_EQ(harness.gateway->requestsTo(searchFunction).size(), 2);
}

TEST_F(SearchTest, AFailedSearchKeepsTheResultsAndSaysWhy) {
    addInvoices(30);
    model().setSearchQuery(QStringLiteral("invoice"));
    awaitTask(model().performSearch(QStringLiteral("invoice"), {}, false));
    const QList<ThreadSummary> results = *model().searchResults();
    const std::optional<QString> cursor = model().searchNextCursor();
    harness.gateway->failTable(searchFunction,
                               gatewayError(500, QStringLiteral("XX000"), "search is down"));

    awaitTask(model().loadMoreSearchResults());

    EXPECT_TRUE(model().statusMessage().contains(QStringLiteral("search is down")))
        << model().statusMessage().toStdString();
    EXPECT_EQ(*model().searchResults(), results);
    EXPECT_EQ(model().searchNextCursor(), cursor);
    EXPECT_FALSE(model().isLoadingMoreSearchResults());
}

TEST_F(SearchTest, TheSearchAsksForTheSelectedAccountAndTheListFiltersLocally) {
    addInvoices(2);
    model().selectAccount(QStringLiteral("acc-1"));
    model().setSearchQuery(QStringLiteral("invoice"));
    awaitTask(model().performSearch(QStringLiteral("invoice"), {}, false));
    const QJsonObject body =
        harness.gateway->requestsTo(searchFunction).constLast().jsonBody().toObject();
    EXPECT_EQ(body.value(QStringLiteral("account_ids")).toArray(),
              QJsonArray{QStringLiteral("acc-1")});
    EXPECT_EQ(model().visibleThreads().size(), 2);

    model().selectAccount(QStringLiteral("acc-2"));
    EXPECT_EQ(harness.gateway->requestsTo(searchFunction).size(), 1);
    EXPECT_TRUE(model().visibleThreads().isEmpty());
    EXPECT_FALSE(model().selectedThreadID());
}

TEST_F(SearchTest, AReplyForASessionThatEndedIsDropped) {
    addInvoices(2);
    harness.gateway->delayTable(searchFunction, 200ms);
    model().setSearchQuery(QStringLiteral("invoice"));
    const auto search = startTask(model().performSearch(QStringLiteral("invoice"), {}, false));
    ASSERT_TRUE(waitUntil([&] { return harness.gateway->requestsTo(searchFunction).size() == 1; }));

    model().signOut();
    ASSERT_TRUE(waitUntil([&] { return search->finished; }));

    EXPECT_FALSE(model().searchResults());
    EXPECT_TRUE(model().visibleThreads().isEmpty());
}

TEST_F(SearchTest, ASearchTypedBeforeSignOutDoesNotRunAfterIt) {
    harness.durations.searchDebounce = 30ms;
    harness.destroyModel();
    awaitTask(harness.makeModel().bootstrap());
    const auto requestsBefore = harness.gateway->requestsTo(searchFunction).size();
    model().updateSearchQuery(QStringLiteral("invoice"));
    model().signOut();
    // Past the wait: a search that ran would have replaced the sign-out's status.
    spinFor(200ms);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Signed out."));
    EXPECT_EQ(harness.gateway->requestsTo(searchFunction).size(), requestsBefore);
}

TEST_F(SearchTest, WithoutASessionALiveBuildDoesNotSearchLocally) {
    model().signOut();
    model().setThreads(QList<ThreadSummary>{
        ThreadSummary{.id = QStringLiteral("left-over"), .subject = QStringLiteral("invoice")}});
    awaitTask(model().performSearch(QStringLiteral("invoice"), {}, false));
    EXPECT_FALSE(model().searchResults());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("You need to sign in again."));
}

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
    EXPECT_EQ(model.visibleThreads().size(), 4);
    EXPECT_EQ(harness.controlPlane.requestCount(), 0);
}

} // namespace desktop_app_model_search_test
} // namespace kestrevale::testing
