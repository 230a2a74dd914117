/*
 * Checks the JSON codec used for control-plane request and reply bodies. It covers exact keys on
 * encoding, with unset optionals omitted, and encode/decode round trips. It also shows that
 * replies decode the same from camelCase and snake_case keys. Malformed bodies must throw
 * JsonDecodingError as a whole, naming the failing member path. Equality must see every field. The
 * shared thread and message JSON fixtures are decoded or spliced into reply bodies by the helpers
 * below.
 */
#include "model/AIAssistRequest.h"
#include "model/CalendarProposal.h"
#include "model/CancelScheduledActionRequest.h"
#include "model/ControlPlaneEventLink.h"
#include "model/ListMailboxLabelsRequest.h"
#include "model/ScheduleActionRequest.h"
#include "model/ThreadLabelMutationRequest.h"
#include "model/ThreadMutationRequest.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestrevale;

namespace control_plane_bodies_test {

// Thread fixture with camelCase keys. triageStatus is later replaced to build rejected bodies.
const char *const threadJson = R"({"id":"t1","linkedAccountId":"acc-1","providerThreadId":"gm-1",
  "subject":"Hello","snippet":"Hi","participants":[{"name":"Ada","email":"ada@example.com"}],
  "unreadCount":1,"messageCount":2,"lastMessageAt":"2026-03-01T10:00:00Z","labels":["INBOX"],
  "triageStatus":"pending","pinned":false})";

// The same thread as threadJson with snake_case keys. Decoded with snake conversion, it must equal
// the camelCase decode.
const char *const snakeThreadJson = R"({"id":"t1","linked_account_id":"acc-1",
  "provider_thread_id":"gm-1","subject":"Hello","snippet":"Hi",
  "participants":[{"name":"Ada","email":"ada@example.com"}],"unread_count":1,"message_count":2,
  "last_message_at":"2026-03-01T10:00:00Z","labels":["INBOX"],"triage_status":"pending",
  "pinned":false})";

// Message fixture whose sender has no name and whose recipient lists are empty.
const char *const messageJson = R"({"id":"m1","providerMessageId":"gm-m1",
  "linkedAccountId":"acc-1","threadId":"t1","subject":"Hello","snippet":"Hi",
  "from":{"email":"ada@example.com"},"to":[],"cc":[],"bcc":[],"sentAt":"2026-03-01T10:00:00Z",
  "plainTextBody":"Hi","htmlBody":"<p>Hi</p>","labelIds":["INBOX"]})";

// Lets expected bodies be written as JSON literals and compared as whole objects.
QJsonObject object(const char *text) {
    return parseJson(QByteArray(text)).toObject();
}

// Splices a thread fixture between a reply's opening and closing text, so each reply test reuses
// one thread body.
QByteArray withThread(const char *prefix, const char *thread, const char *suffix) {
    return QByteArray(prefix) + thread + suffix;
}

// Decoded with the default key handling, so messageJson must use the camelCase member names.
ThreadMessage sampleMessage() {
    return decodeJson<ThreadMessage>(QByteArray(messageJson));
}

// threadID is nullopt while selectionText is an empty QString. Its expected body shows the first
// key dropped and the second written as "".
AIAssistRequest sampleAssist() {
    return AIAssistRequest{
        .action = AIAction::fixGrammar,
        .linkedAccountID = QStringLiteral("acc-1"),
        .threadID = std::nullopt,
        .draftID = QStringLiteral("d1"),
        .selectionText = QString(),
        .draftHTML = QStringLiteral("<p>teh</p>"),
        .draftPlainText = QStringLiteral("teh"),
        .threadMessages = {sampleMessage()},
    };
}

// encode is deferred in a std::function, so each body is built inside the loop and a failure names
// its row.
struct EncodingCase {
    const char *name;
    std::function<QJsonValue()> encode;
    QJsonObject expected;
};

TEST(ControlPlaneBodies, RequestsWriteExactlyTheirKeys) {
    QJsonObject assistExpected = object(R"({"action":"fix-grammar","linkedAccountId":"acc-1",
        "draftId":"d1","selectionText":"","draftHtml":"<p>teh</p>","draftPlainText":"teh"})");
    // The expected messages come from encodeJson itself. This row therefore pins only the assist
    // request's own keys, not the message encoding.
    assistExpected.insert(QStringLiteral("threadMessages"),
                          QJsonArray{encodeJson(sampleMessage())});

    const QList<EncodingCase> cases{
        {"thread mutation, mark unread",
         [] {
             // markUnread must be written as the snake_case text "mark_unread".
             return encodeJson(ThreadMutationRequest{QStringLiteral("acc-1"),
                                                     ThreadMutationOperation::markUnread,
                                                     QStringLiteral("t1")});
         },
         object(R"({"linkedAccountId":"acc-1","operation":"mark_unread","threadId":"t1"})")},
        {"label move",
         [] {
             return encodeJson(ThreadLabelMutationRequest{
                 QStringLiteral("Label_7"), QStringLiteral("acc-1"),
                 ThreadLabelMutationOperation::move, QStringLiteral("t1")});
         },
         object(R"({"labelId":"Label_7","linkedAccountId":"acc-1","operation":"move",
             "threadId":"t1"})")},
        {"snooze without draft",
         [] {
             // draftID is nullopt, so the expected body has no draftId key at all.
             return encodeJson(ScheduleActionRequest{
                 .actionType = ScheduledActionType::unsnooze,
                 .draftID = std::nullopt,
                 .linkedAccountID = QStringLiteral("acc-1"),
                 .previewOnly = false,
                 .scheduleInput = QStringLiteral("Tomorrow 9am"),
                 .threadID = QStringLiteral("t1"),
                 .timezone = QStringLiteral("Europe/Paris"),
             });
         },
         object(R"({"actionType":"unsnooze","linkedAccountId":"acc-1","previewOnly":false,
             "scheduleInput":"Tomorrow 9am","threadId":"t1","timezone":"Europe/Paris"})")},
        {"send later of a new draft, preview",
         [] {
             // sendLater becomes "send_later", and with threadID nullopt the threadId key is left
             // out.
             return encodeJson(ScheduleActionRequest{
                 .actionType = ScheduledActionType::sendLater,
                 .draftID = QStringLiteral("d1"),
                 .linkedAccountID = QStringLiteral("acc-1"),
                 .previewOnly = true,
                 .scheduleInput = QStringLiteral("In 1 hour"),
                 .threadID = std::nullopt,
                 .timezone = QStringLiteral("UTC"),
             });
         },
         object(R"({"actionType":"send_later","draftId":"d1","linkedAccountId":"acc-1",
             "previewOnly":true,"scheduleInput":"In 1 hour","timezone":"UTC"})")},
        {"cancel of a snooze",
         [] {
             return encodeJson(CancelScheduledActionRequest{ScheduledActionType::unsnooze,
                                                            std::nullopt, QStringLiteral("acc-1"),
                                                            QStringLiteral("t1")});
         },
         object(R"({"actionType":"unsnooze","linkedAccountId":"acc-1","threadId":"t1"})")},
        {"labels of every mailbox", [] { return encodeJson(ListMailboxLabelsRequest{}); },
         QJsonObject()},
        {"labels of one mailbox",
         [] { return encodeJson(ListMailboxLabelsRequest{QStringLiteral("acc-1")}); },
         object(R"({"linkedAccountId":"acc-1"})")},
        {"assist without thread", [] { return encodeJson(sampleAssist()); }, assistExpected},
        {"proposal without location",
         [] {
             // An empty description is still written as "", while the nullopt location is omitted.
             return encodeJson(CalendarProposal{QStringLiteral("Sync"),
                                                QString(),
                                                {QStringLiteral("ada@example.com")},
                                                QStringLiteral("2026-03-02T10:00:00Z"),
                                                QStringLiteral("2026-03-02T10:30:00Z"),
                                                QStringLiteral("Europe/Paris"),
                                                std::nullopt});
         },
         object(R"({"title":"Sync","description":"","attendees":["ada@example.com"],
             "startIso":"2026-03-02T10:00:00Z","endIso":"2026-03-02T10:30:00Z",
             "timezone":"Europe/Paris"})")},
        {"proposal with location",
         [] {
             // An empty but present location is kept as "location":"". Only nullopt removes the
             // key.
             return encodeJson(CalendarProposal{QStringLiteral("Sync"),
                                                QStringLiteral("d"),
                                                {},
                                                QStringLiteral("s"),
                                                QStringLiteral("e"),
                                                QStringLiteral("UTC"),
                                                QStringLiteral("")});
         },
         object(R"({"title":"Sync","description":"d","attendees":[],"startIso":"s","endIso":"e",
             "timezone":"UTC","location":""})")},
        {"event link without web link",
         [] {
             return encodeJson(ControlPlaneEventLink{std::nullopt, QStringLiteral("ev1")});
         },
         object(R"({"id":"ev1"})")},
    };
    // Comparing QJsonObjects ignores key order. On mismatch the serialized actual body is printed
    // after the row name.
    for (const EncodingCase &row : cases) {
        const QJsonValue encoded = row.encode();
        EXPECT_EQ(encoded.toObject(), row.expected)
            << row.name << ": " << serializeJson(encoded).constData();
    }
}

TEST(ControlPlaneBodies, ComparableBodiesRoundTrip) {
    // Encodes to bytes and decodes back to the same type, which must compare equal. The type's own
    // operator== decides what counts as equal.
    const auto check = [](const auto &value) {
        using T = std::decay_t<decltype(value)>;
        EXPECT_EQ(decodeJson<T>(encodeJsonBytes(value)), value)
            << encodeJsonBytes(value).constData();
    };
    const auto thread = decodeJson<ThreadSummary>(QByteArray(threadJson));
    check(ThreadMutationRequest{QStringLiteral("a"), ThreadMutationOperation::unspam,
                                QStringLiteral("t")});
    check(ThreadLabelMutationRequest{QStringLiteral("L"), QStringLiteral("a"),
                                     ThreadLabelMutationOperation::remove, QStringLiteral("t")});
    check(ThreadLabelMutationResponse{true, thread});
    check(ScheduleActionResponse{true, QStringLiteral("2026-03-02T09:00:00Z"), true,
                                 QStringLiteral("sa1"), std::nullopt});
    check(CancelScheduledActionRequest{ScheduledActionType::sendLater, QStringLiteral("d1"),
                                       QStringLiteral("a"), std::nullopt});
    check(ListMailboxLabelsRequest{});
    // Labels are deliberately out of name order (Z before A), so the round trip must keep list
    // order rather than sort.
    check(ListMailboxLabelsResponse{{MailboxLabel{QStringLiteral("L2"), QStringLiteral("a"),
                                                  QStringLiteral("Z"), QStringLiteral("user")},
                                     MailboxLabel{QStringLiteral("L1"), QStringLiteral("a"),
                                                  QStringLiteral("A"), QStringLiteral("user")}},
                                    false});
    check(AIPatch{QStringLiteral("rewrite"), QStringLiteral("new"), QStringLiteral("s")});
    check(CalendarProposal{QStringLiteral("T"),
                           QStringLiteral("D"),
                           {QStringLiteral("x@y")},
                           QStringLiteral("s"),
                           QStringLiteral("e"),
                           QStringLiteral("UTC"),
                           QStringLiteral("Room 1")});
    check(ControlPlaneEventLink{QStringLiteral("https://calendar.example/ev1"),
                                QStringLiteral("ev1")});

    // The assist request is checked through its action, its absent thread id and its nested
    // messages. The null threadID must stay nullopt after decoding.
    const AIAssistRequest assist = sampleAssist();
    const auto decoded = decodeJson<AIAssistRequest>(encodeJsonBytes(assist));
    EXPECT_EQ(decoded.action, assist.action);
    EXPECT_EQ(decoded.threadID, std::nullopt);
    EXPECT_EQ(decoded.threadMessages, assist.threadMessages);
}

TEST(ControlPlaneBodies, RepliesDecodeAlikeFromSnakeAndCamelCase) {
    // The tag argument is used only for its type via decltype. Every decode here uses snake_case
    // conversion, the mode applied to replies.
    const auto viaServices = [](auto tag, const QByteArray &json) {
        return decodeJson<decltype(tag)>(json, JsonKeyDecoding::convertFromSnakeCase);
    };

    const QByteArray camelSchedule = R"({"ok":true,"executeAt":"2026-03-02T09:00:00Z",
        "previewOnly":false,"scheduledActionId":"sa1","triggerRunId":"run_1"})";
    const QByteArray snakeSchedule = R"({"ok":true,"execute_at":"2026-03-02T09:00:00Z",
        "preview_only":false,"scheduled_action_id":"sa1","trigger_run_id":"run_1"})";
    // Camel keys still decode under convertFromSnakeCase: triggerRunId yields triggerRunID
    // "run_1".
    const auto schedule = viaServices(ScheduleActionResponse{}, camelSchedule);
    EXPECT_EQ(schedule.triggerRunID, QStringLiteral("run_1"));
    EXPECT_EQ(viaServices(ScheduleActionResponse{}, snakeSchedule), schedule);

    const auto camelMutation = viaServices(ThreadMutationResponse{},
                                           withThread(R"({"ok":true,"thread":)", threadJson, "}"));
    const auto snakeMutation = viaServices(
        ThreadMutationResponse{}, withThread(R"({"ok":true,"thread":)", snakeThreadJson, "}"));
    EXPECT_TRUE(snakeMutation.ok);
    EXPECT_EQ(snakeMutation.thread, camelMutation.thread);
    // linked_account_id lands in linkedAccountID inside the nested thread, so conversion applies
    // below the top level.
    EXPECT_EQ(snakeMutation.thread.linkedAccountID, QStringLiteral("acc-1"));

    EXPECT_EQ(viaServices(ThreadLabelMutationResponse{},
                          withThread(R"({"ok":false,"thread":)", snakeThreadJson, "}")),
              viaServices(ThreadLabelMutationResponse{},
                          withThread(R"({"ok":false,"thread":)", threadJson, "}")));

    // Snake conversion also reaches objects nested in arrays, here each mailbox label.
    EXPECT_EQ(viaServices(ListMailboxLabelsResponse{},
                          R"({"ok":true,"labels":[{"id":"L","linked_account_id":"a",
                              "name":"N","type":"user"}]})"),
              viaServices(ListMailboxLabelsResponse{},
                          R"({"ok":true,"labels":[{"id":"L","linkedAccountId":"a",
                              "name":"N","type":"user"}]})"));
    EXPECT_EQ(viaServices(AIPatch{}, R"({"action":"x","replacement_text":"r","summary":"s"})"),
              (AIPatch{QStringLiteral("x"), QStringLiteral("r"), QStringLiteral("s")}));
    EXPECT_EQ(viaServices(ControlPlaneEventLink{}, R"({"html_link":"https://e/1","id":"1"})"),
              (ControlPlaneEventLink{QStringLiteral("https://e/1"), QStringLiteral("1")}));
}

// An absent optional and an explicit null both decode to nullopt. Unknown keys such as "extra" are
// ignored rather than rejected.
TEST(ControlPlaneBodies, AbsentOrNullOptionalsReadAsNoValue) {
    const auto absent = decodeJson<ScheduleActionResponse>(
        QByteArray(R"({"ok":true,"executeAt":"2026-03-02T09:00:00Z","previewOnly":true})"));
    const auto null = decodeJson<ScheduleActionResponse>(
        QByteArray(R"({"ok":true,"executeAt":"2026-03-02T09:00:00Z","previewOnly":true,
            "scheduledActionId":null,"triggerRunId":null,"extra":{"ignored":[1]}})"));
    EXPECT_EQ(absent.scheduledActionID, std::nullopt);
    EXPECT_EQ(absent.triggerRunID, std::nullopt);
    EXPECT_EQ(null, absent);

    // The reply's action is free text, not limited to the names the client sends.
    EXPECT_EQ(
        decodeJson<AIPatch>(
            QByteArray(R"({"action":"translate-to-latin","replacementText":"","summary":""})"))
            .action,
        QStringLiteral("translate-to-latin"));
    EXPECT_EQ(decodeJson<ControlPlaneEventLink>(QByteArray(R"({"id":"e","htmlLink":null})")),
              (ControlPlaneEventLink{std::nullopt, QStringLiteral("e")}));
    // An empty object decodes to a request with no account.
    EXPECT_EQ(decodeJson<ListMailboxLabelsRequest>(QByteArray("{}")), ListMailboxLabelsRequest{});
}

// A plain function template gives each row a function pointer of one signature. The decoded value
// is discarded, since only throwing matters.
template <typename T> void decodeBytes(const QByteArray &json) {
    decodeJson<T>(json, JsonKeyDecoding::convertFromSnakeCase);
}

struct RejectionCase {
    const char *name;
    void (*decode)(const QByteArray &);
    QByteArray json;
};

// Each row is a body that must fail entirely under snake conversion. The cases are wrong JSON
// types, nulls or gaps in required fields, unknown or mis-cased enum text, and bodies that are not
// objects or not JSON.
TEST(ControlPlaneBodies, BadBodiesFailAsAWhole) {
    const QByteArray brokenStatusThread =
        QByteArray(threadJson)
            .replace(R"("triageStatus":"pending")", R"("triageStatus":"archived")");
    // "Pending" differs from a valid value only by case, showing that enum text is matched
    // case-sensitively.
    const QByteArray brokenSnakeStatusThread =
        QByteArray(snakeThreadJson)
            .replace(R"("triage_status":"pending")", R"("triage_status":"Pending")");
    const QList<RejectionCase> cases{
        {"mutation reply: thread with unknown triage status", decodeBytes<ThreadMutationResponse>,
         withThread(R"({"ok":true,"thread":)", brokenStatusThread.constData(), "}")},
        {"mutation reply: snake thread with mis-cased triage status",
         decodeBytes<ThreadMutationResponse>,
         withThread(R"({"ok":true,"thread":)", brokenSnakeStatusThread.constData(), "}")},
        {"mutation reply: no ok", decodeBytes<ThreadMutationResponse>,
         withThread(R"({"thread":)", threadJson, "}")},
        {"mutation reply: ok as text", decodeBytes<ThreadMutationResponse>,
         withThread(R"({"ok":"true","thread":)", threadJson, "}")},
        {"mutation reply: null thread", decodeBytes<ThreadMutationResponse>,
         R"({"ok":true,"thread":null})"},
        {"mutation reply: thread as list", decodeBytes<ThreadMutationResponse>,
         R"({"ok":true,"thread":[]})"},
        {"label reply: null ok", decodeBytes<ThreadLabelMutationResponse>,
         withThread(R"({"ok":null,"thread":)", threadJson, "}")},
        {"schedule reply: no executeAt", decodeBytes<ScheduleActionResponse>,
         R"({"ok":true,"previewOnly":false})"},
        {"schedule reply: null executeAt", decodeBytes<ScheduleActionResponse>,
         R"({"ok":true,"executeAt":null,"previewOnly":false})"},
        {"schedule reply: numeric executeAt", decodeBytes<ScheduleActionResponse>,
         R"({"ok":true,"executeAt":1767225600,"previewOnly":false})"},
        {"schedule reply: flag as text", decodeBytes<ScheduleActionResponse>,
         R"({"ok":true,"executeAt":"x","previewOnly":"false"})"},
        {"schedule reply: numeric optional identifier", decodeBytes<ScheduleActionResponse>,
         R"({"ok":true,"executeAt":"x","previewOnly":false,"scheduledActionId":7})"},
        {"schedule reply: a list, not an object", decodeBytes<ScheduleActionResponse>, "[]"},
        {"schedule reply: null body", decodeBytes<ScheduleActionResponse>, "null"},
        {"schedule reply: not JSON", decodeBytes<ScheduleActionResponse>, "<html>"},
        {"labels reply: labels as object", decodeBytes<ListMailboxLabelsResponse>,
         R"({"ok":true,"labels":{}})"},
        {"labels reply: no labels", decodeBytes<ListMailboxLabelsResponse>, R"({"ok":true})"},
        {"labels reply: null label", decodeBytes<ListMailboxLabelsResponse>,
         R"({"ok":true,"labels":[null]})"},
        {"labels reply: label without name", decodeBytes<ListMailboxLabelsResponse>,
         R"({"ok":true,"labels":[{"id":"L","linkedAccountId":"a","type":"user"}]})"},
        {"AI patch: no summary", decodeBytes<AIPatch>, R"({"action":"x","replacementText":"r"})"},
        {"AI patch: numeric action", decodeBytes<AIPatch>,
         R"({"action":1,"replacementText":"r","summary":"s"})"},
        {"event link: no id", decodeBytes<ControlPlaneEventLink>, R"({"htmlLink":"https://e"})"},
        {"event link: numeric web link", decodeBytes<ControlPlaneEventLink>,
         R"({"id":"e","htmlLink":3})"},
        {"proposal: attendees as text", decodeBytes<CalendarProposal>,
         R"({"title":"t","description":"d","attendees":"a@x","startIso":"s","endIso":"e",
             "timezone":"UTC"})"},
        {"proposal: numeric attendee", decodeBytes<CalendarProposal>,
         R"({"title":"t","description":"d","attendees":[1],"startIso":"s","endIso":"e",
             "timezone":"UTC"})"},
        {"proposal: no end", decodeBytes<CalendarProposal>,
         R"({"title":"t","description":"d","attendees":[],"startIso":"s","timezone":"UTC"})"},
        {"mutation request: camel-case operation", decodeBytes<ThreadMutationRequest>,
         R"({"linkedAccountId":"a","operation":"markUnread","threadId":"t"})"},
        {"mutation request: upper-case operation", decodeBytes<ThreadMutationRequest>,
         R"({"linkedAccountId":"a","operation":"MARK_UNREAD","threadId":"t"})"},
        {"label request: unknown operation", decodeBytes<ThreadLabelMutationRequest>,
         R"({"labelId":"L","linkedAccountId":"a","operation":"copy","threadId":"t"})"},
        {"schedule request: unknown action type", decodeBytes<ScheduleActionRequest>,
         R"({"actionType":"snooze","linkedAccountId":"a","previewOnly":false,
             "scheduleInput":"x","timezone":"UTC"})"},
        {"cancel request: null action type", decodeBytes<CancelScheduledActionRequest>,
         R"({"actionType":null,"linkedAccountId":"a"})"},
        {"assist request: unknown action", decodeBytes<AIAssistRequest>,
         R"({"action":"translate","linkedAccountId":"a","selectionText":"","draftHtml":"",
             "draftPlainText":"","threadMessages":[]})"},
        {"assist request: messages missing", decodeBytes<AIAssistRequest>,
         R"({"action":"rewrite","linkedAccountId":"a","selectionText":"","draftHtml":"",
             "draftPlainText":""})"},
    };
    // Every row must throw JsonDecodingError specifically; another exception type or a successful
    // decode fails the row.
    for (const RejectionCase &row : cases)
        EXPECT_THROW(row.decode(row.json), JsonDecodingError) << row.name;

    // The error names the nested member, so a bad reply can be traced to its field.
    try {
        // The first row is the unknown-triage-status reply. Its error path joins the outer and
        // inner member names with a dot.
        decodeBytes<ThreadMutationResponse>(cases.first().json);
        ADD_FAILURE() << "decoded a thread with an unknown triage status";
    } catch (const JsonDecodingError &error) {
        EXPECT_EQ(error.path(), QStringLiteral("thread.triageStatus"));
    }
}

// Each block changes one field, or the order of a list, and expects inequality.
TEST(ControlPlaneBodies, EqualityCoversEveryField) {
    const CancelScheduledActionRequest withoutDraft{ScheduledActionType::sendLater, std::nullopt,
                                                    QStringLiteral("a"), QStringLiteral("t")};
    CancelScheduledActionRequest withDraft = withoutDraft;
    withDraft.draftID = QStringLiteral("d1");
    EXPECT_NE(withoutDraft, withDraft);
    CancelScheduledActionRequest emptyDraft = withoutDraft;
    emptyDraft.draftID = QString();
    // An empty QString draft id differs from nullopt, so equality keeps "unset" and "empty" apart.
    EXPECT_NE(withoutDraft, emptyDraft);

    const ListMailboxLabelsResponse labels{
        {MailboxLabel{QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("A"),
                      QStringLiteral("user")},
         MailboxLabel{QStringLiteral("2"), QStringLiteral("a"), QStringLiteral("B"),
                      QStringLiteral("user")}},
        true};
    ListMailboxLabelsResponse reordered = labels;
    std::swap(reordered.labels[0], reordered.labels[1]);
    // Swapping two labels makes responses unequal: list comparison is by position.
    EXPECT_NE(labels, reordered);

    const auto thread = decodeJson<ThreadSummary>(QByteArray(threadJson));
    ThreadSummary pinned = thread;
    pinned.pinned = true;
    // Changing only the nested thread's pinned flag must make the replies unequal.
    EXPECT_NE((ThreadLabelMutationResponse{true, thread}),
              (ThreadLabelMutationResponse{true, pinned}));
}

} // namespace control_plane_bodies_test
