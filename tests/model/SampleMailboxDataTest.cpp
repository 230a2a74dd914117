/*
 * Checks the two built-in sample mailboxes: the demo set and the fixed set used by UI tests. Each
 * set comes from an accessor that must return the same object on every call, and is then compared
 * field by field with literal expectations. Shared helpers check that each thread's messages agree
 * with its summary. They also check that a rich message keeps its quoted-reply plain text and
 * fixed-length HTML, and that every account, label, thread, draft and message survives a JSON
 * encode and decode unchanged.
 */
#include "model/SampleMailboxData.h"
#include "model/DisplayFormatting.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace kestrevale;

namespace sample_mailbox_data_test {

// Encoding to bytes and decoding back must give an equal value, so the JSON writer, reader and
// equality operator have to agree on every field.
template <typename T> void expectRoundTrip(const QList<T> &values) {
    for (const T &value : values)
        EXPECT_EQ(decodeJson<T>(encodeJsonBytes(value)), value);
}

void expectRoundTrip(const SampleMailboxData &data) {
    expectRoundTrip(data.linkedAccounts);
    expectRoundTrip(data.mailboxLabels);
    expectRoundTrip(data.threads);
    expectRoundTrip(data.drafts);
    // Each thread's message list in the map is round-tripped as its own list.
    for (const auto &messages : data.messagesByThread)
        expectRoundTrip(messages);
}

// Accepts only lowercase hex in 8-4-4-4-12 groups, anchored at both ends, so uppercase letters or
// surrounding braces fail.
bool isUUID(const QString &text) {
    // Being static, the pattern is compiled once and reused by every call.
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return pattern.match(text).hasMatch();
}

// Every thread's messages, oldest first, belong to its account and subject; the newest carries
// its thread's snippet, sender, time and labels, addressed to the account's primary identity.
void expectMessagesFollowTheirThreads(const SampleMailboxData &data) {
    // Together with the lookup for each thread below, this ties the map's entries to the thread
    // list.
    EXPECT_EQ(data.messagesByThread.size(), data.threads.size());
    for (const ThreadSummary &thread : data.threads) {
        const QList<ThreadMessage> messages = data.messagesByThread.value(thread.id);
        // value() gives an empty list for an unknown id, which fails here; ASSERT leaves only this
        // helper, so the caller's later checks still run.
        ASSERT_FALSE(messages.isEmpty()) << qPrintable(thread.id);
        for (qsizetype index = 0; index < messages.size(); ++index) {
            EXPECT_EQ(messages.at(index).threadID, thread.id);
            EXPECT_EQ(messages.at(index).linkedAccountID, thread.linkedAccountID);
            EXPECT_EQ(messages.at(index).subject, thread.subject);
            if (index > 0) {
                // sentAt values are compared as strings, which follows time order while they share
                // one format; strict less-than also rules out two messages with the same time.
                EXPECT_LT(messages.at(index - 1).sentAt, messages.at(index).sentAt);
            }
        }
        // Only the newest message has to mirror the thread summary.
        const ThreadMessage &message = messages.last();
        const auto account = std::find_if(
            data.linkedAccounts.begin(), data.linkedAccounts.end(),
            [&](const LinkedAccount &candidate) { return candidate.id == thread.linkedAccountID; });
        // Stops the helper before account is dereferenced for the recipient check.
        ASSERT_NE(account, data.linkedAccounts.end());
        EXPECT_EQ(message.threadID, thread.id);
        EXPECT_EQ(message.linkedAccountID, thread.linkedAccountID);
        EXPECT_EQ(message.subject, thread.subject);
        EXPECT_EQ(message.snippet, thread.snippet);
        EXPECT_EQ(message.from, thread.participants.first());
        // The newest message has a single recipient: the account's own name and address.
        EXPECT_EQ(message.to, (QList<MessageParticipant>{
                                  {.name = account->displayName, .email = account->emailAddress}}));
        EXPECT_TRUE(message.cc.isEmpty() && message.bcc.isEmpty() && message.attachments.isEmpty());
        EXPECT_FALSE(message.internetMessageID || message.inReplyToMessageID);
        EXPECT_TRUE(message.referenceMessageIDs.isEmpty());
        EXPECT_EQ(message.sentAt, thread.lastMessageAt);
        EXPECT_EQ(message.labelIDs, thread.labels);
        EXPECT_FALSE(thread.snoozedUntil);
        // Stored with milliseconds, yet displayed as a time.
        EXPECT_TRUE(thread.lastMessageAt.endsWith(u".000Z"));
        // formatTimestamp must turn the stored form into something else rather than pass it
        // through.
        EXPECT_NE(formatTimestamp(thread.lastMessageAt), thread.lastMessageAt);
    }
}

// The plain body must end with a link, a blank line, an "On ... wrote:" line and three quoted
// lines, the middle one a quoted link. The HTML must be exactly 1240 characters, open with a
// presentation table, and contain a quote block with its attribution class.
void expectRichBodies(const ThreadMessage &message) {
    const QStringList lines = message.plainTextBody.split(u'\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_TRUE(lines.at(lines.size() - 4).startsWith(u"On "));
    EXPECT_TRUE(lines.at(lines.size() - 4).endsWith(u"wrote:"));
    EXPECT_TRUE(lines.at(lines.size() - 5).isEmpty());
    for (qsizetype index = lines.size() - 3; index < lines.size(); ++index)
        EXPECT_TRUE(lines.at(index).startsWith(u"> "));
    EXPECT_TRUE(lines.at(lines.size() - 2).startsWith(u"> https://"));
    EXPECT_TRUE(lines.at(lines.size() - 6).startsWith(u"https://"));

    EXPECT_EQ(message.htmlBody.size(), 1240);
    EXPECT_TRUE(message.htmlBody.startsWith(u"<table role=\"presentation\" width=\"100%\""));
    EXPECT_TRUE(message.htmlBody.contains(u"<div class=\"gmail_quote\""));
    EXPECT_TRUE(message.htmlBody.contains(u"class=\"gmail_attr\""));
    EXPECT_TRUE(message.htmlBody.contains(u"<blockquote"));
}

TEST(DemoMailboxData, Shape) {
    const SampleMailboxData &demo = demoMailboxData();
    // The same address on a second call shows the data is built once and shared.
    EXPECT_EQ(&demo, &demoMailboxData());

    ASSERT_EQ(demo.linkedAccounts.size(), 2);
    const LinkedAccount &primary = demo.linkedAccounts.at(0);
    const LinkedAccount &operations = demo.linkedAccounts.at(1);
    for (const LinkedAccount &account : demo.linkedAccounts) {
        EXPECT_TRUE(isUUID(account.id));
        // Every account belongs to the primary account's user.
        EXPECT_EQ(account.userID, primary.userID);
        EXPECT_EQ(account.providerAccountID, account.emailAddress);
        EXPECT_EQ(account.status, LinkedAccountStatus::active);
        EXPECT_TRUE(account.primaryCalendarEnabled);
        EXPECT_TRUE(account.scopesGranted.isEmpty());
        EXPECT_EQ(account.createdAt, QStringLiteral("2026-03-23T12:00:00.000Z"));
        EXPECT_EQ(account.updatedAt, QStringLiteral("2026-03-23T12:00:00.000Z"));
    }
    EXPECT_EQ(primary.accountOrder, 0);
    EXPECT_EQ(operations.accountOrder, 1);
    ASSERT_EQ(primary.sendAsAliases.size(), 2);
    // The primary account's first alias is its default send-as address; the second has an optional
    // display name, which must be present for the dereference here.
    EXPECT_EQ(primary.sendAsAliases.at(0).isDefault, true);
    EXPECT_EQ(primary.sendAsAliases.at(0).sendAsEmail, primary.emailAddress);
    EXPECT_EQ(primary.sendAsAliases.at(1).isDefault, false);
    EXPECT_TRUE(primary.sendAsAliases.at(1).displayName->endsWith(u" @ Sales"));
    ASSERT_EQ(operations.sendAsAliases.size(), 1);
    EXPECT_EQ(operations.sendAsAliases.at(0).displayName, operations.displayName);

    ASSERT_EQ(demo.mailboxLabels.size(), 3);
    EXPECT_EQ(demo.mailboxLabels.at(0).id, QStringLiteral("label:customers"));
    EXPECT_EQ(demo.mailboxLabels.at(1).id, QStringLiteral("label:investors"));
    EXPECT_EQ(demo.mailboxLabels.at(2).id, QStringLiteral("label:ops"));
    EXPECT_EQ(demo.mailboxLabels.at(2).linkedAccountID, operations.id);

    ASSERT_EQ(demo.threads.size(), 3);
    const ThreadSummary &first = demo.threads.at(0);
    EXPECT_EQ(first.subject.size(), 97);
    EXPECT_EQ(first.providerThreadID, QStringLiteral("thread-1"));
    EXPECT_TRUE(first.pinned);
    EXPECT_EQ(demo.threads.at(1).triageStatus, TriageStatus::waiting);
    EXPECT_EQ(demo.threads.at(2).linkedAccountID, operations.id);
    EXPECT_EQ(demo.threads.at(2).subject, QStringLiteral("Webhook delivery alert"));
    EXPECT_EQ(demo.threads.at(2).snippet,
              QStringLiteral("Your webhook endpoint returned 500 errors for three deliveries."));
    // Two of the three threads belong to the primary account, and the third belongs to operations.
    const auto onPrimary =
        std::count_if(demo.threads.begin(), demo.threads.end(), [&](const ThreadSummary &thread) {
            return thread.linkedAccountID == primary.id;
        });
    EXPECT_EQ(onPrimary, 2);
    EXPECT_TRUE(demo.drafts.isEmpty());

    expectMessagesFollowTheirThreads(demo);
    // A demo thread holds as many messages as its count says ("3 messages" shows three).
    for (const ThreadSummary &thread : demo.threads)
        EXPECT_EQ(demo.messagesByThread.value(thread.id).size(), thread.messageCount)
            << qPrintable(thread.subject);
    EXPECT_EQ(first.messageCount, 3);
    // The rich message is the newest of the first thread's three.
    const ThreadMessage richMessage = demo.messagesByThread.value(first.id).last();
    EXPECT_EQ(richMessage.providerMessageID, QStringLiteral("message-1"));
    EXPECT_TRUE(isUUID(richMessage.id));
    expectRichBodies(richMessage);
    // The alert message's bodies are just the snippet, once as plain text and once wrapped in a
    // single paragraph.
    const ThreadMessage alertMessage = demo.messagesByThread.value(demo.threads.at(2).id).first();
    EXPECT_EQ(alertMessage.htmlBody,
              QStringLiteral("<p>") + demo.threads.at(2).snippet + QStringLiteral("</p>"));
    EXPECT_EQ(alertMessage.plainTextBody, demo.threads.at(2).snippet);

    expectRoundTrip(demo);
}

// One expected thread of the UI data: its ids, text, unread and message counts, newest time,
// labels, triage state, pin flag and the id of its first message.
struct UITestThreadRow {
    const char *id;
    const char *providerID;
    const char *subject;
    const char *snippet;
    qint64 unread;
    qint64 messages;
    const char *lastMessageAt;
    QStringList labels;
    TriageStatus triage;
    bool pinned;
    const char *messageID;
};

TEST(UITestMailboxData, FixedValues) {
    const SampleMailboxData &data = uiTestMailboxData();
    EXPECT_EQ(&data, &uiTestMailboxData());
    // The UI set reuses exactly the demo's primary account and no other.
    EXPECT_EQ(data.linkedAccounts, QList<LinkedAccount>{demoMailboxData().linkedAccounts.first()});
    EXPECT_TRUE(data.mailboxLabels.isEmpty());
    EXPECT_TRUE(data.drafts.isEmpty());

    // Only alpha, with an unread count of 1, carries UNREAD beside INBOX.
    const QStringList unread{QStringLiteral("INBOX"), QStringLiteral("UNREAD")};
    const QStringList inbox{QStringLiteral("INBOX")};
    // Rows follow the required thread order, newest lastMessageAt first: 14:18, 13:10, 11:45.
    const UITestThreadRow rows[] = {
        {"ui-thread-alpha", "ui-thread-1",
         "UI Test Inbox Alpha with a long launch-review subject that should wrap editorially in "
         "the reader",
         "Follow up with the team about the launch notes.", 1, 2, "2026-03-24T14:18:00.000Z",
         unread, TriageStatus::pending, true, "ui-message-1a"},
        {"ui-thread-beta", "ui-thread-2", "UI Test Inbox Beta",
         "The updated pricing page is ready for review.", 0, 1, "2026-03-24T13:10:00.000Z", inbox,
         TriageStatus::waiting, false, "ui-message-2a"},
        {"ui-thread-gamma", "ui-thread-3", "UI Test Inbox Gamma",
         "Please confirm the final handoff checklist.", 0, 1, "2026-03-24T11:45:00.000Z", inbox,
         TriageStatus::pending, false, "ui-message-3a"},
    };
    ASSERT_EQ(data.threads.size(), 3);
    for (qsizetype index = 0; index < 3; ++index) {
        const UITestThreadRow &row = rows[index];
        const ThreadSummary &thread = data.threads.at(index);
        EXPECT_EQ(thread.id, QString::fromUtf8(row.id));
        EXPECT_EQ(thread.linkedAccountID, data.linkedAccounts.first().id);
        EXPECT_EQ(thread.providerThreadID, QString::fromUtf8(row.providerID));
        EXPECT_EQ(thread.subject, QString::fromUtf8(row.subject));
        EXPECT_EQ(thread.snippet, QString::fromUtf8(row.snippet));
        EXPECT_EQ(thread.unreadCount, row.unread);
        EXPECT_EQ(thread.messageCount, row.messages);
        EXPECT_EQ(thread.lastMessageAt, QString::fromUtf8(row.lastMessageAt));
        EXPECT_EQ(thread.labels, row.labels);
        EXPECT_EQ(thread.triageStatus, row.triage);
        EXPECT_EQ(thread.pinned, row.pinned);
        ASSERT_EQ(thread.participants.size(), 1);
        EXPECT_TRUE(thread.participants.first().name);
        // value(0) gives a default message when the list is empty, so a missing thread fails the
        // id check instead of reading past the end.
        const ThreadMessage message = data.messagesByThread.value(thread.id).value(0);
        EXPECT_EQ(message.id, QString::fromUtf8(row.messageID));
        // UI messages use their own id as the provider id.
        EXPECT_EQ(message.providerMessageID, message.id);
    }
    expectMessagesFollowTheirThreads(data);
    // Alpha's first message, the older of its two, must carry the rich bodies.
    expectRichBodies(data.messagesByThread.value(QStringLiteral("ui-thread-alpha")).first());
    const ThreadMessage gamma =
        data.messagesByThread.value(QStringLiteral("ui-thread-gamma")).first();
    EXPECT_EQ(gamma.htmlBody, QStringLiteral("<p>Please confirm the final handoff checklist.</p>"));

    expectRoundTrip(data);
}

} // namespace sample_mailbox_data_test
