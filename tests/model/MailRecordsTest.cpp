/*
 * Tests decoding, encoding and equality of the mail records: threads, messages, attachments,
 * participants, labels, linked accounts, drafts, the auth session and the update info. The
 * fixtures are JSON text. without and with copy a base object and drop or replace one key, so each
 * broken variant differs from a valid record in one place only. The tests fix which keys are
 * required, which may be absent or null, which get defaults, and which spellings each record
 * accepts under snake_case conversion. Records are also round-tripped through encodeJsonBytes and
 * decodeJson and must come back equal.
 */
#include "model/DesktopUpdateInfo.h"
#include "model/Draft.h"
#include "model/LinkedAccount.h"
#include "model/MailboxLabel.h"
#include "model/SupabaseSession.h"
#include "model/ThreadMessage.h"
#include "model/ThreadSummary.h"

#include <gtest/gtest.h>

using namespace kestrevale;

namespace mail_records_test {

// toObject turns a non-object into an empty object, so each fixture text must be a JSON object.
QJsonObject object(const char *text) {
    return parseJson(QByteArray(text)).toObject();
}

// The object is taken by value, so the fixture itself is left intact; removing a key that is not
// there changes nothing.
QJsonObject without(QJsonObject value, const char *key) {
    value.remove(QLatin1StringView(key));
    return value;
}

// insert replaces an existing key, so this both overrides and adds. Passing QJsonValue() stores an
// explicit null.
QJsonObject with(QJsonObject value, const char *key, const QJsonValue &replacement) {
    value.insert(QLatin1StringView(key), replacement);
    return value;
}

// The base thread has every required key plus unknownKey, which decoding must ignore and encoding
// must not write back.
const char *const threadJson = R"({
  "id": "t1", "linkedAccountId": "acc-1", "providerThreadId": "gm-1", "subject": "Hello",
  "snippet": "Hi there", "participants": [{"name": "Ada", "email": "ada@example.com"}],
  "unreadCount": 2, "messageCount": 3, "lastMessageAt": "2026-03-01T10:00:00.000Z",
  "labels": ["INBOX", "Label_7"], "triageStatus": "waiting", "pinned": true,
  "unknownKey": {"nested": [1, 2]}
})";

// The message fixture leaves out referenceMessageIds, attachments and internetMessageId, so
// decoding it shows their defaults.
const char *const messageJson = R"({
  "id": "m1", "providerMessageId": "gm-m1", "linkedAccountId": "acc-1", "threadId": "t1",
  "subject": "Hello", "snippet": "Hi", "from": {"email": "ada@example.com"},
  "to": [{"name": "Bob", "email": "bob@example.com"}], "cc": [], "bcc": [],
  "sentAt": "2026-03-01T10:00:00Z", "plainTextBody": "Hi", "htmlBody": "", "labelIds": ["INBOX"]
})";

const char *const accountJson = R"({
  "id": "acc-1", "userId": "u1", "provider": "google", "providerAccountId": "g-1",
  "emailAddress": "ada@example.com", "status": "reauth_required", "scopesGranted": ["mail"],
  "accountOrder": 0, "primaryCalendarEnabled": true,
  "sendAsAliases": [{"sendAsEmail": "ada@example.com", "isDefault": true}],
  "createdAt": "2026-01-01T00:00:00Z", "updatedAt": "2026-01-02T00:00:00Z"
})";

// The draft fixture leaves out every optional draft key, so its encoding should contain none of
// them.
const char *const draftJson = R"({
  "id": "d1", "userId": "u1", "linkedAccountId": "acc-1", "mode": "compose", "to": ["a@x"],
  "cc": [], "bcc": [], "subject": "S", "htmlBody": "<p>B</p>", "plainTextBody": "B"
})";

// Goes through bytes rather than QJsonValue, so serialisation is tested along with the value
// mapping.
template <typename T> T roundTrip(const T &value) {
    return decodeJson<T>(encodeJsonBytes(value));
}

TEST(ThreadSummary, DecodesEncodesAndRoundTrips) {
    const auto thread = decodeJson<ThreadSummary>(QJsonValue(object(threadJson)));
    EXPECT_EQ(thread.id, QStringLiteral("t1"));
    EXPECT_EQ(thread.participants.first().name, QStringLiteral("Ada"));
    EXPECT_EQ(thread.triageStatus, TriageStatus::waiting);
    EXPECT_EQ(thread.snoozedUntil, std::nullopt);
    // The millisecond timestamp is kept as the exact text it came in.
    EXPECT_EQ(thread.lastMessageAt, QStringLiteral("2026-03-01T10:00:00.000Z"));
    EXPECT_EQ(roundTrip(thread), thread);

    const QJsonObject encoded = encodeJson(thread).toObject();
    EXPECT_FALSE(encoded.contains(QStringLiteral("snoozedUntil")));
    EXPECT_FALSE(encoded.contains(QStringLiteral("unknownKey")));
    EXPECT_EQ(encoded.value(QStringLiteral("triageStatus")).toString(), QStringLiteral("waiting"));
    // The twelve keys are the fixture's thirteen minus unknownKey; the absent snoozedUntil is not
    // written.
    EXPECT_EQ(encoded.size(), 12);
}

TEST(ThreadSummary, RejectsEveryBrokenVariant) {
    const QJsonObject base = object(threadJson);
    // Each variant breaks one rule: a required key missing; null for a required string; a number
    // written as text or with a fraction; an enum value in the wrong case or unknown; a non-string
    // snoozedUntil; a non-string label; or a participant without email.
    const QList<QJsonObject> broken{
        without(base, "pinned"),
        with(base, "id", QJsonValue()),
        with(base, "unreadCount", QStringLiteral("2")),
        with(base, "unreadCount", 2.5),
        with(base, "triageStatus", QStringLiteral("Pending")),
        with(base, "triageStatus", QStringLiteral("archived")),
        with(base, "snoozedUntil", 17),
        with(base, "labels", QJsonArray{QStringLiteral("INBOX"), 3}),
        with(base, "participants",
             QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("x")}}}),
    };
    for (const QJsonObject &candidate : broken)
        EXPECT_THROW(decodeJson<ThreadSummary>(QJsonValue(candidate)), JsonDecodingError)
            << serializeJson(candidate).constData();

    // A null snoozedUntil reads as absent, the same as a missing key.
    const auto nullSnooze =
        decodeJson<ThreadSummary>(QJsonValue(with(base, "snoozedUntil", QJsonValue())));
    EXPECT_EQ(nullSnooze.snoozedUntil, std::nullopt);
    const auto snoozed = decodeJson<ThreadSummary>(
        QJsonValue(with(base, "snoozedUntil", QStringLiteral("2026-03-02T09:00:00Z"))));
    EXPECT_EQ(snoozed.snoozedUntil, QStringLiteral("2026-03-02T09:00:00Z"));
}

TEST(ThreadSummary, EqualityAndHashCoverEveryField) {
    const auto thread = decodeJson<ThreadSummary>(QJsonValue(object(threadJson)));
    ThreadSummary unpinned = thread;
    unpinned.pinned = false;
    EXPECT_NE(thread, unpinned);
    // Changing a single field, pinned here, must change the hash as well as equality.
    EXPECT_NE(qHash(thread), qHash(unpinned));
    ThreadSummary copy = thread;
    EXPECT_EQ(qHash(copy), qHash(thread));
    ThreadSummary snoozed = thread;
    snoozed.snoozedUntil = QString();
    EXPECT_NE(snoozed, thread); // present-but-empty differs from absent
}

TEST(ThreadMessage, DefaultedAndRequiredKeys) {
    const QJsonObject base = object(messageJson);
    const auto message = decodeJson<ThreadMessage>(QJsonValue(base));
    EXPECT_TRUE(message.referenceMessageIDs.isEmpty());
    EXPECT_TRUE(message.attachments.isEmpty());
    EXPECT_EQ(message.internetMessageID, std::nullopt);
    EXPECT_EQ(message.from.email, QStringLiteral("ada@example.com"));
    EXPECT_EQ(roundTrip(message), message);

    // referenceMessageIds and attachments decode to empty lists whether missing or null, so both
    // forms equal the base message.
    QJsonObject nulls = with(base, "referenceMessageIds", QJsonValue());
    nulls = with(nulls, "attachments", QJsonValue());
    EXPECT_EQ(decodeJson<ThreadMessage>(QJsonValue(nulls)), message);

    // The broken variants: missing labelIds, from without email, a numeric email, an attachment
    // size written as text, a string where the ID list belongs, a numeric internetMessageId, and
    // sentAt as a number rather than text.
    const QList<QJsonObject> broken{
        without(base, "labelIds"),
        with(base, "from", QJsonObject{{QStringLiteral("name"), QStringLiteral("Ada")}}),
        with(base, "to", QJsonArray{QJsonObject{{QStringLiteral("email"), 5}}}),
        with(base, "attachments",
             QJsonArray{QJsonObject{{QStringLiteral("size"), QStringLiteral("10")}}}),
        with(base, "referenceMessageIds", QStringLiteral("<a@b>")),
        with(base, "internetMessageId", 12),
        with(base, "sentAt", 1772359200),
    };
    for (const QJsonObject &candidate : broken)
        EXPECT_THROW(decodeJson<ThreadMessage>(QJsonValue(candidate)), JsonDecodingError)
            << serializeJson(candidate).constData();
}

TEST(ThreadMessage, AMessageWithoutATimeDecodesWithNone) {
    // The sync stores some messages without a time: such a message is still a message.
    const QJsonObject base = object(messageJson);
    for (const QJsonObject &candidate :
         {with(base, "sentAt", QJsonValue()), without(base, "sentAt")}) {
        const auto message = decodeJson<ThreadMessage>(QJsonValue(candidate));
        EXPECT_EQ(message.sentAt, std::nullopt);
        EXPECT_EQ(message.id, QStringLiteral("m1"));
        // Written back without the key, never as null, and read back the same.
        const QJsonObject encoded = encodeJson(message).toObject();
        EXPECT_FALSE(encoded.contains(QStringLiteral("sentAt")));
        EXPECT_EQ(roundTrip(message), message);
    }
}

// An empty object decodes to the default attachment, whose mimeType is application/octet-stream. A
// null mimeType also gets that default, but an empty string stays empty. A default attachment
// encodes with only isInline and mimeType.
TEST(MessageAttachment, EmptyObjectGetsDefaults) {
    const auto attachment = decodeJson<MessageAttachment>(QByteArray("{}"));
    EXPECT_EQ(attachment, MessageAttachment{});
    EXPECT_EQ(attachment.mimeType, QStringLiteral("application/octet-stream"));
    EXPECT_FALSE(attachment.isInline);
    EXPECT_EQ(decodeJson<MessageAttachment>(QByteArray(R"({"mimeType":""})")).mimeType, QString());
    EXPECT_EQ(decodeJson<MessageAttachment>(QByteArray(R"({"mimeType":null,"isInline":null})")),
              MessageAttachment{});
    EXPECT_THROW(decodeJson<MessageAttachment>(QByteArray(R"({"mimeType":3})")), JsonDecodingError);

    const QJsonObject encoded = encodeJson(attachment).toObject();
    EXPECT_EQ(encoded.keys(),
              (QStringList{QStringLiteral("isInline"), QStringLiteral("mimeType")}));
}

// expected is nullopt when the decoded contentID should be absent.
struct ContentIDCase {
    const char *json;
    std::optional<const char16_t *> expected;
};

TEST(MessageAttachment, ContentIdentifiersAreTrimmedOfBlanksThenBrackets) {
    // Blanks are trimmed first, then any run of '<' and '>' is stripped from both ends, so "><x<>"
    // gives "x". An all-blank value becomes absent, while "<>" gives a present but empty id. Inner
    // blanks survive, and a '>' in the middle stays.
    const QList<ContentIDCase> cases{
        {R"({"contentId":"  <image001@x>  "})", u"image001@x"},
        {R"({"contentId":"<<id>>"})", u"id"},
        {R"({"contentId":"<>"})", u""},
        {R"({"contentId":"   "})", std::nullopt},
        {R"({"contentId":"< a >"})", u" a "},
        {R"({"contentId":"a>b"})", u"a>b"},
        {R"({"contentId":"\n<x>\t"})", u"x"},
        {R"({"contentId":"><x<>"})", u"x"},
        {R"({"contentId":null})", std::nullopt},
    };
    for (const auto &row : cases) {
        const auto attachment = decodeJson<MessageAttachment>(QByteArray(row.json));
        if (row.expected)
            EXPECT_EQ(attachment.contentID, QString::fromUtf16(*row.expected)) << row.json;
        else
            EXPECT_EQ(attachment.contentID, std::nullopt) << row.json;
    }
    // Encoding writes the cleaned value, so the trim made at decode is not undone.
    const auto decoded = decodeJson<MessageAttachment>(QByteArray(R"({"contentId":" <cid@1> "})"));
    EXPECT_EQ(encodeJson(decoded).toObject().value(QStringLiteral("contentId")).toString(),
              QStringLiteral("cid@1"));
}

// Equality covers name and email, but id() is the address alone, so the same address under two
// names gives two values with one identity.
TEST(MessageParticipant, IdentityIsTheAddress) {
    const MessageParticipant a{QStringLiteral("Ada"), QStringLiteral("ada@x")};
    const MessageParticipant b{QStringLiteral("Ada L."), QStringLiteral("ada@x")};
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(decodeJson<MessageParticipant>(QByteArray(R"({"email":"x@y","name":null})")).name,
              std::nullopt);
}

// Each of the four label keys is required; removing any one of them throws.
TEST(MailboxLabel, AllKeysRequired) {
    const QJsonObject label =
        object(R"({"id":"L","linkedAccountId":"a","name":"N","type":"user"})");
    EXPECT_EQ(roundTrip(decodeJson<MailboxLabel>(QJsonValue(label))).name, QStringLiteral("N"));
    for (const char *key : {"id", "linkedAccountId", "name", "type"})
        EXPECT_THROW(decodeJson<MailboxLabel>(QJsonValue(without(label, key))), JsonDecodingError)
            << key;
}

// sendAsAliases must be present but may be empty, and each alias needs sendAsEmail. A null
// isDefault reads as absent, displayName may be left out, and an unknown status or a non-boolean
// isDefault throws.
TEST(LinkedAccount, AliasesAreRequiredAndNested) {
    const QJsonObject base = object(accountJson);
    const auto account = decodeJson<LinkedAccount>(QJsonValue(base));
    EXPECT_EQ(account.status, LinkedAccountStatus::reauthRequired);
    EXPECT_EQ(account.sendAsAliases.first().isDefault, true);
    EXPECT_EQ(roundTrip(account), account);
    EXPECT_THROW(decodeJson<LinkedAccount>(QJsonValue(without(base, "sendAsAliases"))),
                 JsonDecodingError);
    EXPECT_TRUE(decodeJson<LinkedAccount>(QJsonValue(with(base, "sendAsAliases", QJsonArray())))
                    .sendAsAliases.isEmpty());
    EXPECT_THROW(
        decodeJson<LinkedAccount>(QJsonValue(with(base, "status", QStringLiteral("paused")))),
        JsonDecodingError);
    EXPECT_THROW(
        decodeJson<LinkedAccount>(QJsonValue(with(
            base, "sendAsAliases", QJsonArray{QJsonObject{{QStringLiteral("isDefault"), true}}}))),
        JsonDecodingError);

    const auto alias =
        decodeJson<LinkedAccountAlias>(QByteArray(R"({"sendAsEmail":"a@x","isDefault":null})"));
    EXPECT_EQ(alias.isDefault, std::nullopt);
    EXPECT_EQ(alias.displayName, std::nullopt);
    EXPECT_THROW(
        decodeJson<LinkedAccountAlias>(QByteArray(R"({"sendAsEmail":"a@x","isDefault":"yes"})")),
        JsonDecodingError);
}

// Encoding leaves out every unset optional. Selection offsets change equality and survive a round
// trip. A string offset or an unknown mode fails.
TEST(Draft, OptionalsAreOmittedAndRoundTrip) {
    const auto draft = decodeJson<Draft>(QByteArray(draftJson));
    const QJsonObject encoded = encodeJson(draft).toObject();
    for (const char *key :
         {"threadId", "selectionStart", "selectionEnd", "fromAlias", "signatureId", "scheduledFor"})
        EXPECT_FALSE(encoded.contains(QLatin1StringView(key))) << key;
    EXPECT_EQ(roundTrip(draft), draft);

    Draft selected = draft;
    selected.selectionStart = 1;
    selected.selectionEnd = 4;
    EXPECT_NE(selected, draft);
    EXPECT_EQ(roundTrip(selected), selected);
    EXPECT_THROW(decodeJson<Draft>(
                     QJsonValue(with(object(draftJson), "selectionStart", QStringLiteral("1")))),
                 JsonDecodingError);
    EXPECT_THROW(
        decodeJson<Draft>(QJsonValue(with(object(draftJson), "mode", QStringLiteral("new")))),
        JsonDecodingError);
}

// The session's keys are declared in snake_case and read as written. With conversion on they are
// renamed away, so required keys go missing. The last object lacks several keys and must fail.
TEST(SupabaseSession, ReadsSnakeCaseKeysOnlyAsDeclared) {
    const QByteArray json = R"({"access_token":"at","refresh_token":"rt","expires_at":1767225600,
        "expires_in":3600,"token_type":"bearer","user":{"id":"0f1e","email":null}})";
    const auto session = decodeJson<SupabaseSession>(json);
    EXPECT_EQ(session.accessToken, QStringLiteral("at"));
    EXPECT_EQ(session.expiresAt, 1767225600);
    EXPECT_EQ(session.user.email, std::nullopt);
    EXPECT_EQ(roundTrip(session), session);
    // The services' key conversion turns access_token into accessToken, which the session does
    // not read.
    EXPECT_THROW(decodeJson<SupabaseSession>(json, JsonKeyDecoding::convertFromSnakeCase),
                 JsonDecodingError);
    EXPECT_THROW(decodeJson<SupabaseSession>(
                     QByteArray(R"({"access_token":"a","refresh_token":"r","user":{}})")),
                 JsonDecodingError);
}

// Under conversion, appcastURL is filled only when spelled exactly so. appcast_url converts to
// appcastUrl and leaves the field absent, while current_version and currentVersion both fill
// currentVersion. version alone does not decode.
TEST(DesktopUpdateInfo, FeedKeySurvivesOnlyWhenSpelledExactly) {
    const auto exact = decodeJson<DesktopUpdateInfo>(
        QByteArray(
            R"({"version":"1.2.0","current_version":"1.1.0","appcastURL":"https://x/feed"})"),
        JsonKeyDecoding::convertFromSnakeCase);
    EXPECT_EQ(exact.currentVersion, QStringLiteral("1.1.0"));
    EXPECT_EQ(exact.appcastURL, QStringLiteral("https://x/feed"));
    const auto snake = decodeJson<DesktopUpdateInfo>(
        QByteArray(
            R"({"version":"1.2.0","currentVersion":"1.1.0","appcast_url":"https://x/feed"})"),
        JsonKeyDecoding::convertFromSnakeCase);
    EXPECT_EQ(snake.appcastURL, std::nullopt);
    EXPECT_THROW(decodeJson<DesktopUpdateInfo>(QByteArray(R"({"version":"1.2.0"})")),
                 JsonDecodingError);
}

// The snake_case thread row decodes fully under conversion. linkedAccountID has no underscore, so
// conversion leaves it as written; it does not match the declared linkedAccountId, and that
// required key counts as missing.
TEST(Records, SnakeCaseRowsDecodeThroughConversion) {
    const auto thread = decodeJson<ThreadSummary>(
        QByteArray(R"({"id":"t","linked_account_id":"a","provider_thread_id":"p","subject":"s",
        "snippet":"n","participants":[],"unread_count":0,"message_count":1,
        "last_message_at":"2026-01-01T00:00:00Z","labels":[],"triage_status":"done","pinned":false})"),
        JsonKeyDecoding::convertFromSnakeCase);
    EXPECT_EQ(thread.linkedAccountID, QStringLiteral("a"));
    EXPECT_EQ(thread.triageStatus, TriageStatus::done);
    // Capitalised acronyms are not a spelling the records accept.
    EXPECT_THROW(decodeJson<MailboxLabel>(
                     QByteArray(R"({"id":"L","linkedAccountID":"a","name":"N","type":"user"})"),
                     JsonKeyDecoding::convertFromSnakeCase),
                 JsonDecodingError);
}

} // namespace mail_records_test
