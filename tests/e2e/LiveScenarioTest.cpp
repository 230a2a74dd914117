// The live story end to end, once as it should go and once with the services failing on the
// way; after the clean run the requests the fakes recorded are held against the wire forms the
// backend and the control plane expect.
#include "LiveStory.h"

#include "support/BackendRowFixtures.h"

#include <QJsonArray>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace kestrevale::testing {
namespace live_scenario_test {

void runStory(LiveStory &story) {
    ASSERT_NO_FATAL_FAILURE(story.signIn());
    ASSERT_NO_FATAL_FAILURE(story.receiveNewThread());
    ASSERT_NO_FATAL_FAILURE(story.archiveAndUndo());
    ASSERT_NO_FATAL_FAILURE(story.moveToLabel());
    ASSERT_NO_FATAL_FAILURE(story.replyAndSend());
    ASSERT_NO_FATAL_FAILURE(story.searchAndLoadMore());
    ASSERT_NO_FATAL_FAILURE(story.refreshAndCompareWithServer());
    ASSERT_NO_FATAL_FAILURE(story.writeThroughOutageAndRestart());
    ASSERT_NO_FATAL_FAILURE(story.signOut());
}

// A list as one text, one entry a line, for readable failures.
std::string lines(const QStringList &list) {
    return list.join(QLatin1Char('\n')).toStdString();
}

QString queryValue(const FakeHttpRequest &request, const QString &name) {
    for (const auto &[key, value] : request.queryItems) {
        if (key == name)
            return value;
    }
    return QStringLiteral("(absent)");
}

// The five snapshot reads by table, each as "<table> <order> <limit>".
const QStringList snapshotReads{
    QStringLiteral("linked_accounts account_order.asc.nullslast (absent)"),
    QStringLiteral("drafts updated_at.desc.nullslast (absent)"),
    QStringLiteral("gmail_messages sent_at.desc.nullslast 200"),
    // Read whole, in pages past the gateway's row cap, in the order of the table's key.
    QStringLiteral("thread_state thread_id.asc.nullslast,user_id.asc.nullslast 1000"),
    QStringLiteral("gmail_threads last_message_at.desc.nullslast 100"),
};

// Checks that a refresh starts at `from`: the five reads, all at once and in any order, each
// signed with the user's token, then the label list. Gives the index after the label list.
qsizetype expectRefreshAt(const LiveStory &story, qsizetype from, const char *when) {
    SCOPED_TRACE(when);
    const QString bearer = QStringLiteral("Bearer ") + story.accessToken;
    QStringList reads;
    qsizetype index = from;
    for (; index < story.requests.size() && reads.size() < 5; ++index) {
        const FakeHttpRequest &request = story.requests[index].request;
        if (!request.path.startsWith(QLatin1String("/rest/v1/")) || request.method != "GET")
            continue;
        EXPECT_EQ(request.header("authorization"), bearer.toUtf8());
        EXPECT_EQ(request.header("apikey"), story.services.auth.publicKey().toUtf8());
        EXPECT_EQ(queryValue(request, QStringLiteral("select")), QStringLiteral("*"));
        reads.append(request.path.mid(9) + QLatin1Char(' ') +
                     queryValue(request, QStringLiteral("order")) + QLatin1Char(' ') +
                     queryValue(request, QStringLiteral("limit")));
    }
    reads.sort();
    QStringList expected = snapshotReads;
    expected.sort();
    EXPECT_EQ(lines(reads), lines(expected));
    for (; index < story.requests.size(); ++index) {
        if (story.requests[index].line() == QLatin1String("POST /api/actions/mailbox-labels"))
            break;
    }
    if (index == story.requests.size()) {
        ADD_FAILURE() << "no label list after the snapshot";
        return index;
    }
    const FakeHttpRequest &labels = story.requests[index].request;
    EXPECT_EQ(labels.header("authorization"), bearer.toUtf8());
    EXPECT_EQ(labels.header("content-type"), "application/json");
    // Every mailbox is shown, so the request names none.
    EXPECT_FALSE(labels.jsonBody().toObject().contains(QStringLiteral("linkedAccountId")));
    return index + 1;
}

TEST(LiveScenario, TheStoryReachesTheServicesInTheirWireForms) {
    LiveStory story;
    ASSERT_NO_FATAL_FAILURE(runStory(story));
    const QString bearer = QStringLiteral("Bearer ") + story.accessToken;

    // Sign-in: Google with PKCE, back to the app's link, through the second start of the
    // program, then the code exchanged with its verifier.
    EXPECT_EQ(story.secondInstanceExit, 0);
    ASSERT_EQ(story.services.openedURLs.size(), 1);
    const QUrl authorize = story.services.openedURLs.first();
    EXPECT_EQ(authorize.path(), QStringLiteral("/auth/v1/authorize"));
    const QUrlQuery asked(authorize);
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("provider")), QStringLiteral("google"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("redirect_to"), QUrl::FullyDecoded),
              QStringLiteral("kestrevale://auth/callback"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("scopes"), QUrl::FullyDecoded),
              QStringLiteral("openid email profile"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("code_challenge_method")),
              QStringLiteral("s256"));
    EXPECT_TRUE(story.callbackLink.startsWith(QLatin1String("kestrevale://auth/callback?code=")));
    const QList<FakeHttpRequest> tokens =
        story.requestsStartingWith(QStringLiteral("POST /auth/v1/token"));
    ASSERT_EQ(tokens.size(), 1);
    EXPECT_EQ(queryValue(tokens.first(), QStringLiteral("grant_type")), QStringLiteral("pkce"));
    const QJsonObject exchange = tokens.first().jsonBody().toObject();
    EXPECT_EQ(exchange[QStringLiteral("auth_code")].toString(),
              QUrlQuery(QUrl(story.callbackLink)).queryItemValue(QStringLiteral("code")));
    EXPECT_FALSE(exchange[QStringLiteral("code_verifier")].toString().isEmpty());

    // After sign-in: the snapshot and the labels, then both channels joined with the token.
    qsizetype tokenIndex = 0;
    while (story.requests[tokenIndex].line() != QLatin1String("POST /auth/v1/token"))
        ++tokenIndex;
    expectRefreshAt(story, tokenIndex + 1, "sign-in");
    const QList<QJsonObject> joins =
        story.services.realtime.receivedFrames(QStringLiteral("phx_join"));
    QStringList joined;
    for (const QJsonObject &join : joins) {
        joined.append(join[QStringLiteral("topic")].toString());
        const QJsonObject payload = join[QStringLiteral("payload")].toObject();
        EXPECT_EQ(payload[QStringLiteral("access_token")].toString(), story.accessToken);
        EXPECT_TRUE(
            payload[QStringLiteral("config")][QStringLiteral("broadcast")][QStringLiteral("self")]
                .toBool());
    }
    EXPECT_EQ(lines(joined), lines({story.services.mailboxTopic(), story.services.draftsTopic()}));

    // The realtime notice reloads the whole mailbox.
    expectRefreshAt(story, story.noticeStart, "realtime notice");

    // Archive, then its inverse; both signed, both naming the conversation by its own id.
    const QList<FakeHttpRequest> mutations =
        story.requestsStartingWith(QStringLiteral("POST /api/actions/thread-mutate"));
    ASSERT_EQ(mutations.size(), 2);
    QStringList operations;
    for (const FakeHttpRequest &mutation : mutations) {
        EXPECT_EQ(mutation.header("authorization"), bearer.toUtf8());
        EXPECT_EQ(mutation.header("content-type"), "application/json");
        const QJsonObject body = mutation.jsonBody().toObject();
        EXPECT_EQ(body[QStringLiteral("threadId")].toString(), story.archivedID);
        EXPECT_EQ(body[QStringLiteral("linkedAccountId")].toString(), QStringLiteral("acc-1"));
        operations.append(body[QStringLiteral("operation")].toString());
    }
    EXPECT_EQ(lines(operations), "archive\nunarchive");

    // The move: one label request, and no undo request of its own.
    const QList<FakeHttpRequest> moves =
        story.requestsStartingWith(QStringLiteral("POST /api/actions/thread-label"));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.first().header("authorization"), bearer.toUtf8());
    EXPECT_EQ(moves.first().jsonBody().toObject(),
              (QJsonObject{{QStringLiteral("threadId"), story.movedID},
                           {QStringLiteral("labelId"), QString::fromLatin1(LiveStory::moveLabelID)},
                           {QStringLiteral("linkedAccountId"), QStringLiteral("acc-1")},
                           {QStringLiteral("operation"), QStringLiteral("move")}}));

    // The reply: the typed text reaches the backend's drafts before the send names the draft,
    // and the send is followed by a refresh.
    const QList<FakeHttpRequest> saves =
        story.requestsStartingWith(QStringLiteral("POST /rest/v1/drafts"), story.replyStart);
    ASSERT_FALSE(saves.isEmpty());
    for (const FakeHttpRequest &save : saves) {
        EXPECT_EQ(save.header("authorization"), bearer.toUtf8());
        EXPECT_EQ(queryValue(save, QStringLiteral("on_conflict")), QStringLiteral("id"));
        EXPECT_TRUE(save.header("prefer").contains("resolution=merge-duplicates"));
    }
    const QJsonObject saved = saves.last().jsonBody().toObject();
    EXPECT_EQ(saved[QStringLiteral("id")].toString(), story.draftID);
    EXPECT_EQ(saved[QStringLiteral("thread_id")].toString(), story.repliedID);
    EXPECT_EQ(saved[QStringLiteral("mode")].toString(), QStringLiteral("reply"));
    EXPECT_TRUE(saved[QStringLiteral("plain_text_body")].toString().contains(story.typedReply));
    qsizetype sendIndex = story.replyStart;
    while (story.requests[sendIndex].line() != QLatin1String("POST /api/actions/send-now"))
        ++sendIndex;
    qsizetype lastSave = 0;
    for (qsizetype index = story.replyStart; index < story.requests.size(); ++index) {
        if (story.requests[index].line() == QLatin1String("POST /rest/v1/drafts"))
            lastSave = index;
    }
    EXPECT_LT(lastSave, sendIndex);
    const FakeHttpRequest send = story.requests[sendIndex].request;
    EXPECT_EQ(send.header("authorization"), bearer.toUtf8());
    EXPECT_EQ(send.jsonBody().toObject(),
              (QJsonObject{{QStringLiteral("draftId"), story.draftID}}));
    expectRefreshAt(story, sendIndex + 1, "after the send");

    // The search: the first page without a cursor, the second from the last thread of the
    // first page; every mailbox, so no account list.
    const QList<FakeHttpRequest> searches = story.requestsStartingWith(
        QStringLiteral("POST /rest/v1/rpc/search_threads"), story.searchStart);
    ASSERT_EQ(searches.size(), 2);
    const QJsonObject firstPage = searches[0].jsonBody().toObject();
    EXPECT_EQ(firstPage, (QJsonObject{{QStringLiteral("page_limit"), 25},
                                      {QStringLiteral("search_term"),
                                       QString::fromLatin1(LiveStory::searchTerm)}}));
    const QJsonObject secondPage = searches[1].jsonBody().toObject();
    // The 25th invoice is 250 minutes old.
    EXPECT_EQ(secondPage[QStringLiteral("last_seen")].toString(), minutesBefore(250));
    EXPECT_EQ(secondPage[QStringLiteral("page_limit")].toInt(), 25);
    EXPECT_FALSE(secondPage.contains(QStringLiteral("account_ids")));
    for (const FakeHttpRequest &search : searches)
        EXPECT_EQ(search.header("authorization"), bearer.toUtf8());

    // Sign-out: the session ended on the service, the stored one gone, both channels left.
    const QList<FakeHttpRequest> logouts =
        story.requestsStartingWith(QStringLiteral("POST /auth/v1/logout"), story.signOutStart);
    ASSERT_EQ(logouts.size(), 1);
    EXPECT_EQ(queryValue(logouts.first(), QStringLiteral("scope")), QStringLiteral("local"));
    EXPECT_EQ(logouts.first().header("authorization"), bearer.toUtf8());
    QStringList left;
    for (const QJsonObject &leave :
         story.services.realtime.receivedFrames(QStringLiteral("phx_leave")))
        left.append(leave[QStringLiteral("topic")].toString());
    left.sort();
    EXPECT_EQ(lines(left), lines({story.services.draftsTopic(), story.services.mailboxTopic()}));
    // Nothing after sign-out goes to the services.
    for (qsizetype index = story.signOutStart; index < story.requests.size(); ++index)
        EXPECT_EQ(story.requests[index].line(), QStringLiteral("POST /auth/v1/logout"));
}

TEST(LiveScenario, TheStoryRecoversWhenTheServicesFail) {
    LiveStory story(LiveFaultPlan::everything());
    ASSERT_NO_FATAL_FAILURE(runStory(story));
    // Each failed call was made once and then again by the user, never behind the user's back.
    // The sends: the stalled one, and the one whose connection closed after it acted, which the
    // backend's drafts then showed to have gone: no third send of the same draft.
    EXPECT_EQ(
        story.services.controlPlane.requestsTo(QStringLiteral("/api/actions/send-now")).size(), 2);
    EXPECT_EQ(story.sentDrafts.size(), 1);
    EXPECT_EQ(story.services.controlPlane.requestsTo(TriageServer::mutatePath()).size(), 3);
    // After the lost socket both channels were joined again, with the same token.
    QStringList joined;
    for (const QJsonObject &join :
         story.services.realtime.receivedFrames(QStringLiteral("phx_join"))) {
        joined.append(join[QStringLiteral("topic")].toString());
        EXPECT_EQ(join[QStringLiteral("payload")][QStringLiteral("access_token")].toString(),
                  story.accessToken);
    }
    const QString mailbox = story.services.mailboxTopic();
    const QString drafts = story.services.draftsTopic();
    // And once more by the program started again after the draft outage.
    EXPECT_EQ(lines(joined), lines({mailbox, drafts, mailbox, drafts, mailbox, drafts}));
}

} // namespace live_scenario_test
} // namespace kestrevale::testing
