/*
 * Drives the signed-in composer's AI assist and calendar-event actions against a fake control
 * plane, and checks both the request the model sends and what it does with the reply. Each test
 * registers a reply for a POST route on harness.controlPlane, opens an edited reply through the
 * fixture, then blocks on the model's task with awaitTask before it inspects the composer draft,
 * the drafts list, the status message and the harness's list of opened pages. Some replies are
 * handlers that call into the model while the request is in flight, so the test can close the
 * composer or keep typing before the answer lands.
 */
#include "app_model/SignedInComposeFixture.h"

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace desktop_app_model_assist_test {

// Adds the paths of the two action routes and a helper that answers the AI route with a rewrite.
// The helper's fixed summary, "Tightened it.", is the status message the tests expect.
class AssistTest : public SignedInComposeFixture {
protected:
    static QString aiPath() { return QStringLiteral("/api/actions/ai"); }
    static QString calendarPath() { return QStringLiteral("/api/actions/calendar-event"); }

    void answerAI(const QString &replacement) {
        harness.controlPlane.on(
            "POST", aiPath(),
            FakeHttpReply::json(200, QJsonObject{{QStringLiteral("action"), "rewrite"},
                                                 {QStringLiteral("replacementText"), replacement},
                                                 {QStringLiteral("summary"), "Tightened it."}}));
    }
};

TEST_F(AssistTest, TheRewriteReplacesTheBodyAsTextNeverAsMarkup) {
    // The replacement mixes tags, an attribute and an ampersand, so the result shows whether the
    // model inserts it as markup or as escaped text.
    const QString replacement =
        QStringLiteral("<img src=x onerror=alert(1)> Fish & chips <b>now</b>");
    answerAI(replacement);
    // The reply opened below sits on t1 while t2 is selected, so the threadId in the request shows
    // which of the two the model uses.
    model().setSelectedThreadID(QStringLiteral("t2"));
    const Draft draft = openEditedReply(QStringLiteral("<p>draft</p>"));

    awaitTask(model().runAIAssist());

    const QJsonObject sent = harness.controlPlane.lastRequest().jsonBody().toObject();
    EXPECT_EQ(sent.value(QStringLiteral("action")).toString(), QStringLiteral("rewrite"));
    EXPECT_EQ(sent.value(QStringLiteral("draftId")).toString(), draft.id);
    // The open thread wins over the selected one.
    EXPECT_EQ(sent.value(QStringLiteral("threadId")).toString(), QStringLiteral("t1"));
    // The request carries the draft twice: its plain text as the selection and its HTML as the
    // whole draft.
    EXPECT_EQ(sent.value(QStringLiteral("selectionText")).toString(), draft.plainTextBody);
    EXPECT_EQ(sent.value(QStringLiteral("draftHtml")).toString(), draft.htmlBody);
    // Only the count of threadMessages is compared, against every message the model holds for the
    // open thread t1.
    EXPECT_EQ(sent.value(QStringLiteral("threadMessages")).toArray().size(),
              model().messagesByThread().value(QStringLiteral("t1")).size());

    // Expected body: each <, > and & of the replacement becomes an entity, so "Fish & chips" reads
    // "Fish &amp; chips", and the whole text is wrapped in a single paragraph.
    const QString escaped = QStringLiteral(
        "<p>&lt;img src=x onerror=alert(1)&gt; Fish &amp; chips &lt;b&gt;now&lt;/b&gt;</p>");
    ASSERT_TRUE(model().composerDraft());
    EXPECT_EQ(model().composerDraft()->htmlBody, escaped);
    EXPECT_EQ(model().composerDraft()->plainTextBody, replacement);
    EXPECT_EQ(model().composerDraft()->to, draft.to);
    // The rewritten draft is also at the head of the drafts list and equal to the composer's copy.
    EXPECT_EQ(model().drafts().first(), *model().composerDraft());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Tightened it."));
    // Storing the draft is not finished when the task returns, so the test polls storedDraft until
    // its html_body column holds the escaped body.
    EXPECT_TRUE(waitUntil([&] {
        return storedDraft(draft.id).value(QStringLiteral("html_body")).toString() == escaped;
    }));
}

TEST_F(AssistTest, ARewriteForAClosedComposerIsDropped) {
    // The user closes the composer while the request is on its way.
    harness.controlPlane.on("POST", aiPath(), [&](const FakeHttpRequest &) {
        // Runs inside the request, before the model receives the answer, so the rewrite arrives
        // with no composer to land in.
        model().closeComposer();
        return FakeHttpReply::json(
            200, R"({"action":"rewrite","replacementText":"Too late","summary":"Tightened it."})");
    });
    const Draft draft = openEditedReply(QStringLiteral("<p>draft</p>"));

    awaitTask(model().runAIAssist());

    EXPECT_FALSE(model().composerDraft());
    // The stored draft keeps its body from before the assist, while the summary still becomes the
    // status message.
    EXPECT_EQ(model().drafts().first(), draft);
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Tightened it."));
}

TEST_F(AssistTest, ARewriteOfTextTheUserTypedOnFromLeavesTheNewerText) {
    // The user types on while the request is on its way.
    Draft typedOn;
    harness.controlPlane.on("POST", aiPath(), [&](const FakeHttpRequest &) {
        // Copies the draft the model sent, then appends text and rebuilds its HTML, so the
        // composer no longer matches what the rewrite was based on.
        typedOn = *model().composerDraft();
        typedOn.plainTextBody += QStringLiteral(" and more");
        typedOn.htmlBody = QStringLiteral("<p>") + typedOn.plainTextBody + QStringLiteral("</p>");
        model().editComposerDraft(typedOn);
        return FakeHttpReply::json(
            200, R"({"action":"rewrite","replacementText":"Older text","summary":"Tightened."})");
    });
    openEditedReply(QStringLiteral("<p>draft</p>"));

    awaitTask(model().runAIAssist());

    ASSERT_TRUE(model().composerDraft());
    // The newer typed text survives, and the status explains that the rewrite was skipped.
    EXPECT_EQ(model().composerDraft()->plainTextBody, typedOn.plainTextBody);
    EXPECT_EQ(model().statusMessage(),
              QStringLiteral(
                  "The draft changed while AI assist rewrote it, so the rewrite was not applied."));
}

TEST_F(AssistTest, AFailedRewriteLeavesTheDraft) {
    // A 200 reply with a summary but no action or replacementText counts as a failure. The draft
    // stays unchanged, and the status is some message other than the server's summary.
    harness.controlPlane.on("POST", aiPath(), FakeHttpReply::json(200, R"({"summary":"x"})"));
    const Draft draft = openEditedReply(QStringLiteral("<p>draft</p>"));
    awaitTask(model().runAIAssist());
    EXPECT_EQ(model().composerDraft(), draft);
    EXPECT_FALSE(model().statusMessage().isEmpty());
    EXPECT_NE(model().statusMessage(), QStringLiteral("x"));
}

TEST_F(AssistTest, TheEventPageOpensOnlyOverHttps) {
    // Each row pairs the htmlLink that the event reply carries with whether a page should open.
    // The rows cover upper-case schemes, other schemes, an https link with no host and text that
    // is not a link. An undefined QJsonValue leaves the key out of the event entirely.
    const struct {
        QJsonValue link;
        bool opens;
    } cases[] = {
        {QStringLiteral("https://calendar.example.com/event?eid=1"), true},
        {QStringLiteral("HTTPS://calendar.example.com/e/2"), true},
        {QStringLiteral("http://calendar.example.com/e/3"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("x-calendar://open?id=4"), false},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("https:///no-host"), false},
        {QStringLiteral("not a link"), false},
        {QJsonValue(), false},
    };
    for (const auto &row : cases) {
        QJsonObject event{{QStringLiteral("id"), QStringLiteral("ev-1")}};
        if (!row.link.isUndefined())
            event.insert(QStringLiteral("htmlLink"), row.link);
        // Each pass registers this row's reply and clears the opened pages and the status, so
        // every check sees only this row's effects.
        harness.controlPlane.on(
            "POST", calendarPath(),
            FakeHttpReply::json(200, QJsonObject{{QStringLiteral("event"), event}}));
        harness.pagesOpened.clear();
        model().setStatusMessage({});

        awaitTask(model().createCalendarEvent());

        // The link text is streamed into every failure message so a failing row can be told apart.
        // The row with no link prints as empty.
        const std::string shown = row.link.toString().toStdString();
        // The event counts as created whatever its link, so only the opened-pages list tells the
        // rows apart.
        EXPECT_EQ(model().statusMessage(), QStringLiteral("Calendar event created.")) << shown;
        ASSERT_EQ(harness.pagesOpened.size(), row.opens ? 1 : 0) << shown;
        if (row.opens) {
            EXPECT_EQ(harness.pagesOpened.first().host(), QStringLiteral("calendar.example.com"));
        }
    }

    // The last request shows the proposal the model built from the signed-in account and thread
    // t1: the thread's subject as title and its participant as the only attendee.
    const QJsonObject sent = harness.controlPlane.lastRequest().jsonBody().toObject();
    EXPECT_EQ(sent.value(QStringLiteral("linkedAccountId")).toString(), QStringLiteral("acc-1"));
    const QJsonObject proposal = sent.value(QStringLiteral("proposal")).toObject();
    EXPECT_EQ(proposal.value(QStringLiteral("title")).toString(), QStringLiteral("Subject of t1"));
    EXPECT_EQ(proposal.value(QStringLiteral("attendees")).toArray(),
              QJsonArray{QStringLiteral("ada@example.com")});
}

TEST_F(AssistTest, AFailedCalendarEventOpensNothing) {
    // A 500 reply's plain-text body becomes the status message as it stands, and no page opens.
    harness.controlPlane.on("POST", calendarPath(),
                            FakeHttpReply::status(500, "Calendar is off.", "text/plain"));
    awaitTask(model().createCalendarEvent());
    EXPECT_EQ(model().statusMessage(), QStringLiteral("Calendar is off."));
    EXPECT_TRUE(harness.pagesOpened.isEmpty());
}

} // namespace desktop_app_model_assist_test
} // namespace kestrevale::testing
