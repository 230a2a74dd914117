/*
 * Loads a mailbox snapshot from a fake gateway that serves one row per table, built from the
 * shared row fixtures. Each case changes one field of one row and checks either that the whole
 * load throws a decoding error or how the accepted row is mapped. The mappings checked include
 * camel- and snake-case keys, null lists and bodies, missing senders and default attachment types.
 * A second test sends time stamps of several precisions and offsets and expects each back
 * unchanged in the snapshot and in a thread search.
 */
#include "BackendDataFixture.h"

#include "services/rest/GmailMessageRow.h"
#include "services/rest/MessageKey.h"

#include <QJsonArray>

#include <functional>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace backend_rows_test {

// One row of one table differs from the plausible fixture; the snapshot either fails as a whole
// or maps the row as `check` expects.
struct RowCase {
    // Labels the case through SCOPED_TRACE.
    const char *name;
    // Names the table whose fixture row gets changed.
    QString table;
    // Edits the fixture row in place before it is served.
    std::function<void(QJsonObject &)> change;
    std::function<void(const MailboxSnapshot &)> check; // empty: the load must fail
};

// One row per table, all tied together through thread t1 and account acc-1. Any name not listed,
// which here is "drafts", gets a draft row.
QJsonObject fixtureRow(const QString &table) {
    if (table == QLatin1StringView("gmail_threads"))
        return threadRow(QStringLiteral("t1"), minutesBefore(1));
    if (table == QLatin1StringView("gmail_messages"))
        return messageRow(QStringLiteral("m1"), QStringLiteral("t1"), minutesBefore(1));
    if (table == QLatin1StringView("thread_state"))
        return stateRow(QStringLiteral("t1"), QStringLiteral("done"), true);
    if (table == QLatin1StringView("linked_accounts"))
        return accountRow(QStringLiteral("acc-1"), 0);
    return draftRow(QStringLiteral("d1"), minutesBefore(1));
}

// Adds the key, or overwrites it if it is already there.
void set(QJsonObject &row, const char *key, const QJsonValue &value) {
    row.insert(QLatin1StringView(key), value);
}

void rename(QJsonObject &row, const char *from, const char *to) {
    // take() removes the old key. If it was missing, the value inserted is undefined, which
    // QJsonObject::insert treats as removing the new key.
    row.insert(QLatin1StringView(to), row.take(QLatin1StringView(from)));
}

// The first message of thread t1, where the message fixture is filed.
ThreadMessage onlyMessage(const MailboxSnapshot &snapshot) {
    return snapshot.messagesByThread.value(QStringLiteral("t1")).first();
}

class BackendRowsTest : public BackendDataFixture {};

TEST_F(BackendRowsTest, RowsDecodeStrictlyAndMapAsTheRecordsNeed) {
    const QString threads = QStringLiteral("gmail_threads");
    const QString messages = QStringLiteral("gmail_messages");
    const QString states = QStringLiteral("thread_state");
    const QString accounts = QStringLiteral("linked_accounts");
    const QString drafts = QStringLiteral("drafts");
    // The strict cases reject the whole snapshot over one bad field: a missing subject, a number
    // where a time or a count is expected as text, an unknown enum text, or a sender or alias
    // without its address. The key "linkedAccountID" is rejected while "linkedAccountId" is
    // accepted, so only the camel-case and snake-case spellings are read.
    const RowCase cases[] = {
        {"thread without subject",
         threads,
         [](QJsonObject &row) { row.remove(QStringLiteral("subject")); },
         {}},
        {"message with a null send time", messages,
         [](QJsonObject &row) { set(row, "sent_at", QJsonValue::Null); },
         [](const MailboxSnapshot &snapshot) {
             // A null send time is accepted as no time, and the message itself is still kept.
             EXPECT_FALSE(MessageKey::of(onlyMessage(snapshot)).sentAt.has_value());
             EXPECT_EQ(onlyMessage(snapshot).id, QStringLiteral("m1"));
         }},
        {"message with a send time that is no text",
         messages,
         [](QJsonObject &row) { set(row, "sent_at", 1772359200); },
         {}},
        {"count sent as text",
         threads,
         [](QJsonObject &row) { set(row, "message_count", QStringLiteral("3")); },
         {}},
        {"unknown triage status",
         states,
         [](QJsonObject &row) { set(row, "triage_status", QStringLiteral("snoozed")); },
         {}},
        {"unknown provider",
         accounts,
         [](QJsonObject &row) { set(row, "provider", QStringLiteral("outlook")); },
         {}},
        {"unknown account status",
         accounts,
         [](QJsonObject &row) { set(row, "status", QStringLiteral("paused")); },
         {}},
        {"unknown draft mode",
         drafts,
         [](QJsonObject &row) { set(row, "mode", QStringLiteral("reply_all")); },
         {}},
        {"account identifier in capitals",
         threads,
         [](QJsonObject &row) { rename(row, "linked_account_id", "linkedAccountID"); },
         {}},
        {"sender without an address",
         messages,
         [](QJsonObject &row) {
             set(row, "from_participant",
                 QJsonObject{{QStringLiteral("name"), QStringLiteral("X")}});
         },
         {}},
        {"alias without its address",
         accounts,
         [](QJsonObject &row) {
             set(row, "send_as_aliases",
                 QJsonArray{QJsonObject{{QStringLiteral("is_default"), true}}});
         },
         {}},
        {"account identifier in camel case", threads,
         [](QJsonObject &row) { rename(row, "linked_account_id", "linkedAccountId"); },
         [](const MailboxSnapshot &snapshot) {
             // The thread still resolves to acc-1 under the camel-case key, unlike the
             // all-capitals case above.
             EXPECT_EQ(snapshot.threads.first().linkedAccountID, QStringLiteral("acc-1"));
         }},
        {"alias keys in snake case", accounts,
         [](QJsonObject &row) {
             set(row, "send_as_aliases",
                 QJsonArray{
                     QJsonObject{{QStringLiteral("send_as_email"), QStringLiteral("a@x")},
                                 {QStringLiteral("reply_to_address"), QStringLiteral("r@x")}}});
         },
         [](const MailboxSnapshot &snapshot) {
             // The snake-case alias keys are read, including the reply-to address.
             EXPECT_EQ(snapshot.accounts.first().sendAsAliases.first().replyToAddress,
                       QStringLiteral("r@x"));
         }},
        {"missing sender", messages,
         [](QJsonObject &row) { row.remove(QStringLiteral("from_participant")); },
         [](const MailboxSnapshot &snapshot) {
             // With no sender at all, the message gets the placeholder address and no name instead
             // of failing.
             EXPECT_EQ(onlyMessage(snapshot).from,
                       (MessageParticipant{.name = std::nullopt,
                                           .email = GmailMessageRow::unknownSenderAddress()}));
         }},
        {"null sender", messages,
         [](QJsonObject &row) { set(row, "from_participant", QJsonValue::Null); },
         [](const MailboxSnapshot &snapshot) {
             EXPECT_EQ(onlyMessage(snapshot).from.email, GmailMessageRow::unknownSenderAddress());
         }},
        {"message with null lists and bodies", messages,
         [](QJsonObject &row) {
             // Every list, body and optional identifier of the message is set to null at once.
             for (const char *key :
                  {"to_participants", "cc_participants", "bcc_participants", "label_ids",
                   "reference_message_ids", "attachment_metadata", "plain_text_body", "html_body",
                   "snippet", "internet_message_id", "in_reply_to_message_id"})
                 set(row, key, QJsonValue::Null);
         },
         [](const MailboxSnapshot &snapshot) {
             // Null lists come back empty, null bodies as empty strings, and null identifiers as
             // nullopt.
             const ThreadMessage message = onlyMessage(snapshot);
             EXPECT_TRUE(message.to.isEmpty() && message.cc.isEmpty() && message.bcc.isEmpty());
             EXPECT_TRUE(message.labelIDs.isEmpty() && message.referenceMessageIDs.isEmpty());
             EXPECT_TRUE(message.attachments.isEmpty());
             EXPECT_EQ(message.plainTextBody, QString());
             EXPECT_EQ(message.htmlBody, QString());
             EXPECT_EQ(message.snippet, QString());
             EXPECT_EQ(message.internetMessageID, std::nullopt);
             EXPECT_EQ(message.inReplyToMessageID, std::nullopt);
         }},
        {"attachment keys in snake case with the default type", messages,
         [](QJsonObject &row) {
             set(row, "attachment_metadata",
                 QJsonArray{QJsonObject{{QStringLiteral("attachment_id"), QStringLiteral("a1")},
                                        {QStringLiteral("is_inline"), true}}});
         },
         [](const MailboxSnapshot &snapshot) {
             const MessageAttachment attachment = onlyMessage(snapshot).attachments.first();
             EXPECT_EQ(attachment.attachmentID, QStringLiteral("a1"));
             EXPECT_TRUE(attachment.isInline);
             // The attachment metadata names no media type, so it falls back to
             // application/octet-stream.
             EXPECT_EQ(attachment.mimeType, QStringLiteral("application/octet-stream"));
         }},
        {"draft with null lists and bodies", drafts,
         [](QJsonObject &row) {
             // Null recipient lists and bodies are accepted on drafts too.
             for (const char *key : {"to_recipients", "cc", "bcc", "html_body", "plain_text_body"})
                 set(row, key, QJsonValue::Null);
             set(row, "selection_start", 4);
         },
         [](const MailboxSnapshot &snapshot) {
             const Draft &draft = snapshot.drafts.first();
             EXPECT_TRUE(draft.to.isEmpty() && draft.cc.isEmpty() && draft.bcc.isEmpty());
             EXPECT_EQ(draft.htmlBody, QString());
             EXPECT_EQ(draft.selectionStart, 4);
             // Only selection_start is given, so the end stays nullopt instead of copying the
             // start.
             EXPECT_EQ(draft.selectionEnd, std::nullopt);
             EXPECT_EQ(draft.threadID, std::nullopt);
         }},
        {"account without scopes or aliases", accounts,
         [](QJsonObject &row) {
             row.remove(QStringLiteral("scopes_granted"));
             set(row, "send_as_aliases", QJsonValue::Null);
         },
         [](const MailboxSnapshot &snapshot) {
             EXPECT_TRUE(snapshot.accounts.first().scopesGranted.isEmpty());
             EXPECT_TRUE(snapshot.accounts.first().sendAsAliases.isEmpty());
             // A missing scopes key and null aliases both map to empty lists, and a missing
             // display name to nullopt.
             EXPECT_EQ(snapshot.accounts.first().displayName, std::nullopt);
         }},
        {"state with null status and pin", states,
         [](QJsonObject &row) {
             set(row, "triage_status", QJsonValue::Null);
             set(row, "pinned", QJsonValue::Null);
             set(row, "snoozed_until", QStringLiteral("2026-03-02T09:00:00.5-05:30"));
         },
         [](const MailboxSnapshot &snapshot) {
             // A null triage status maps to pending and a null pin to false. The snooze time is
             // kept as the exact text sent, fraction and offset included.
             EXPECT_EQ(snapshot.threads.first().triageStatus, TriageStatus::pending);
             EXPECT_FALSE(snapshot.threads.first().pinned);
             EXPECT_EQ(snapshot.threads.first().snoozedUntil,
                       QStringLiteral("2026-03-02T09:00:00.5-05:30"));
         }},
    };
    // Every table is reset to its plausible row before each case, so a change made for the
    // previous case never carries over. Only the table named by the case then gets the changed
    // row.
    for (const RowCase &entry : cases) {
        SCOPED_TRACE(entry.name);
        for (const char *table :
             {"gmail_threads", "gmail_messages", "thread_state", "linked_accounts", "drafts"})
            gateway.setRows(QString::fromLatin1(table), {fixtureRow(QString::fromLatin1(table))});
        QJsonObject row = fixtureRow(entry.table);
        entry.change(row);
        gateway.setRows(entry.table, {row});
        // A case without a check expects the load as a whole to throw JsonDecodingError.
        if (!entry.check) {
            EXPECT_THROW(awaitTask(client->loadMailboxSnapshot()), JsonDecodingError);
            continue;
        }
        // An exception in an accepted case is reported as a failure with its message, and the loop
        // goes on to the next case instead of aborting the test.
        try {
            entry.check(awaitTask(client->loadMailboxSnapshot()));
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST_F(BackendRowsTest, TimesPassThroughExactlyAsTheBackendSentThem) {
    // The stamps carry 0 to 6 fractional digits, with Z, a zero offset or non-zero offsets
    // including a half-hour one.
    const QString times[] = {
        QStringLiteral("2026-03-01T10:00:00Z"),
        QStringLiteral("2026-03-01T10:00:00.1Z"),
        QStringLiteral("2026-03-01T10:00:00.12+00:00"),
        QStringLiteral("2026-03-01T10:00:00.123+02:00"),
        QStringLiteral("2026-03-01T10:00:00.1234-04:00"),
        QStringLiteral("2026-03-01T10:00:00.12345+05:30"),
        QStringLiteral("2026-03-01T10:00:00.123456+00:00"),
    };
    for (const QString &time : times) {
        SCOPED_TRACE(time.toStdString());
        gateway.setRows(QStringLiteral("gmail_threads"), {threadRow(QStringLiteral("t1"), time)});
        gateway.setRows(QStringLiteral("gmail_messages"),
                        {messageRow(QStringLiteral("m1"), QStringLiteral("t1"), time)});
        const MailboxSnapshot snapshot = awaitTask(client->loadMailboxSnapshot());
        // The text must match character for character, so any parse and reformat that dropped
        // digits or normalised the offset would fail here.
        EXPECT_EQ(snapshot.threads.first().lastMessageAt, time);
        EXPECT_EQ(onlyMessage(snapshot).sentAt, time);
        // The search path has to pass the same stamp through unchanged as well.
        const ThreadSearchPage page =
            awaitTask(client->searchThreads(QString(), QStringLiteral("all"), std::nullopt));
        EXPECT_EQ(page.threads.first().lastMessageAt, time);
    }
}

} // namespace backend_rows_test
