/*
 * Builds two fixed mailbox data sets, a demo set and a smaller UI-test set, each made once on
 * first request and then shared by const reference. Each thread starts as a ThreadSample, and both
 * its summary and its messages are made from it. So the subject, snippet, newest sender, time and
 * labels agree between the list and the reader. Messages are keyed by thread id in
 * messagesByThread, and every label, thread and message points to its account by id.
 */
#include "model/SampleMailboxData.h"

namespace kestrevale {

namespace {

// Functions rather than globals, so the sets can be built from any static initialiser.
QString demoOwnerID() {
    // The same user id is given to both sample accounts, so they share one owner.
    return QStringLiteral("5d1f4a7e-2c3b-4e8f-9a61-0b7c3d2e9f14");
}

// Used as both createdAt and updatedAt of every sample account.
QString demoAccountTime() {
    return QStringLiteral("2026-03-23T12:00:00.000Z");
}

LinkedAccount primaryAccount() {
    const QString address = QStringLiteral("maya.chen@harbourline.io");
    // providerAccountID repeats the email address, and scopesGranted is empty. Of the two send-as
    // aliases exactly one has isDefault true, and it is the account's own address. accountOrder is
    // 0 here and 1 on the operations account.
    return LinkedAccount{
        .id = QStringLiteral("a3c9e2d4-6b1f-4f0a-8e27-91d5c4b7a602"),
        .userID = demoOwnerID(),
        .provider = ProviderName::google,
        .providerAccountID = address,
        .emailAddress = address,
        .displayName = QStringLiteral("Maya Chen"),
        .status = LinkedAccountStatus::active,
        .scopesGranted = {},
        .accountOrder = 0,
        .primaryCalendarEnabled = true,
        .sendAsAliases =
            {
                LinkedAccountAlias{
                    .displayName = QStringLiteral("Maya Chen"),
                    .isDefault = true,
                    .replyToAddress = std::nullopt,
                    .sendAsEmail = address,
                },
                LinkedAccountAlias{
                    .displayName = QStringLiteral("Maya @ Sales"),
                    .isDefault = false,
                    .replyToAddress = std::nullopt,
                    .sendAsEmail = QStringLiteral("sales@harbourline.io"),
                },
            },
        .createdAt = demoAccountTime(),
        .updatedAt = demoAccountTime(),
    };
}

// Same shape as the primary account, but with a single alias: its own address, marked default.
LinkedAccount operationsAccount() {
    const QString address = QStringLiteral("ops@harbourline.io");
    const QString name = QStringLiteral("Harbourline Ops");
    return LinkedAccount{
        .id = QStringLiteral("e7b41c90-3d5a-4a8e-b2f6-5c08d9e1a375"),
        .userID = demoOwnerID(),
        .provider = ProviderName::google,
        .providerAccountID = address,
        .emailAddress = address,
        .displayName = name,
        .status = LinkedAccountStatus::active,
        .scopesGranted = {},
        .accountOrder = 1,
        .primaryCalendarEnabled = true,
        .sendAsAliases = {LinkedAccountAlias{
            .displayName = name,
            .isDefault = true,
            .replyToAddress = std::nullopt,
            .sendAsEmail = address,
        }},
        .createdAt = demoAccountTime(),
        .updatedAt = demoAccountTime(),
    };
}

// Taken from the account itself, so the display name and address used as sender or recipient
// always match the account; the name stays optional, as it is there.
MessageParticipant primaryIdentity(const LinkedAccount &account) {
    return MessageParticipant{.name = account.displayName, .email = account.emailAddress};
}

// A reply with authored text above a quoted earlier message; the second link stands only in
// the quoted part, so the reader and the context rail have something to tell apart.
QString richPlainTextBody() {
    // Lines beginning with "> " form the quoted part, and the attribution line sits just above
    // them; the authored part ends before it.
    return QStringLiteral(
        "Hi Maya, thanks for the walkthrough this morning. Here are the notes your team wanted.\n"
        "\n"
        "The rollout timeline and both pricing options are in the shared brief. Jordan Blake\n"
        "\n"
        "https://docs.northwindfreight.com/briefs/q2-renewal\n"
        "\n"
        "On Mon, Mar 23, 2026 at 9:02 AM, Maya Chen <maya.chen@harbourline.io> wrote:\n"
        "> Could you send the notes before Friday?\n"
        "> https://harbourline.io/pricing/archive/2025\n"
        "> Happy to set up a call if it helps.");
}

// The same content as richPlainTextBody in HTML. The authored part sits in a table, and the quoted
// part in a div holding a blockquote. Each of the two links stays on the same side it has in the
// plain text. Every element carries an inline white background.
QString richHtmlBody() {
    return QString::fromUtf16(
        u"<table role=\"presentation\" width=\"100%\" style=\"background:#fff;\">"
        u"<tr style=\"background:#fff;\">"
        u"<td style=\"font-family:Georgia,'Times New "
        u"Roman',serif;font-size:18px;color:#1f2328;padding:24px;background:#fff;\">"
        u"<p style=\"background:#fff;\">Hi Maya, thanks for the walkthrough this morning. Here are "
        u"the notes your team wanted.</p>"
        u"<p style=\"background:#fff;\">The rollout timeline and both pricing options are in the "
        u"<a href=\"https://docs.northwindfreight.com/briefs/q2-renewal\" "
        u"style=\"background:#fff;\">shared brief</a>. <b style=\"background:#fff;\">Jordan "
        u"Blake</b></p>"
        u"</td></tr></table>"
        u"<div class=\"gmail_quote\" style=\"background:#fff;\">"
        u"<div class=\"gmail_attr\" style=\"background:#fff;\">On Mon, Mar 23, 2026 at 9:02 AM, "
        u"Maya Chen &lt;<a href=\"mailto:maya.chen@harbourline.io\" "
        u"style=\"background:#fff;\">maya.chen@harbourline.io</a>&gt; wrote:</div>"
        u"<blockquote style=\"border-left:2px solid #d0d7de;padding-left:8px;background:#fff;\">"
        u"<p style=\"background:#fff;\">Could you send the notes before Friday?</p>"
        u"<p style=\"background:#fff;\"><a href=\"https://harbourline.io/pricing/archive/2025\" "
        u"style=\"background:#fff;\">https://harbourline.io/pricing/archive/2025</a></p>"
        u"<p style=\"background:#fff;\">Happy to set up a call if it helps.</p>"
        u"</blockquote></div>");
}

// The per-thread facts that summary and message build from; unreadCount and messageCount are
// stated here, not counted from the messages.
struct ThreadSample {
    QString id;
    QString providerThreadID;
    QString subject;
    QString snippet;
    MessageParticipant participant;
    // Each sample with unreadCount 1 carries UNREAD through inboxUnread, and each with 0 carries
    // INBOX alone through inboxOnly. A change to one should go with the other.
    qint64 unreadCount;
    qint64 messageCount;
    QString lastMessageAt;
    QStringList labels;
    TriageStatus triageStatus;
    // Copied straight into the summary; exactly one thread in each set is pinned.
    bool pinned;
};

// The summary lists the sample's one participant as its only participant and never has a snooze
// time. Its account id comes from the account argument, not from the sample.
ThreadSummary summary(const ThreadSample &sample, const LinkedAccount &account) {
    return ThreadSummary{
        .id = sample.id,
        .linkedAccountID = account.id,
        .providerThreadID = sample.providerThreadID,
        .subject = sample.subject,
        .snippet = sample.snippet,
        .participants = {sample.participant},
        .unreadCount = sample.unreadCount,
        .messageCount = sample.messageCount,
        .lastMessageAt = sample.lastMessageAt,
        .labels = sample.labels,
        .triageStatus = sample.triageStatus,
        .snoozedUntil = std::nullopt,
        .pinned = sample.pinned,
    };
}

// rich takes both shared rich bodies; snippet builds both bodies from the snippet text.
enum class BodyKind { rich, snippet };

// What sets one message of a conversation apart from the others.
struct MessageSample {
    // Callers fill this by position, and several neighbouring fields share a type: from and to are
    // both participants, and five are plain text. Reordering the fields would silently swap
    // values.
    QString id;
    QString providerID;
    MessageParticipant from;
    MessageParticipant to;
    QString sentAt;
    QString snippet;
    QString plainTextBody;
    QString htmlBody;
    QStringList labels;
};

// Takes the MessageSample by value so its fields can be moved out. Reply headers, copy lists and
// attachments stay empty, and the message has exactly one recipient. Thread id and subject come
// from the sample.
ThreadMessage makeMessage(const ThreadSample &sample, const LinkedAccount &account,
                          MessageSample message) {
    return ThreadMessage{
        .id = std::move(message.id),
        .providerMessageID = std::move(message.providerID),
        .internetMessageID = std::nullopt,
        .inReplyToMessageID = std::nullopt,
        .referenceMessageIDs = {},
        .linkedAccountID = account.id,
        .threadID = sample.id,
        .subject = sample.subject,
        .snippet = std::move(message.snippet),
        .from = std::move(message.from),
        .to = {std::move(message.to)},
        .cc = {},
        .bcc = {},
        .sentAt = std::move(message.sentAt),
        .plainTextBody = std::move(message.plainTextBody),
        .htmlBody = std::move(message.htmlBody),
        .attachments = {},
        .labelIDs = std::move(message.labels),
    };
}

// The conversation's newest message: its sender, time, snippet and labels are the thread's.
ThreadMessage message(const ThreadSample &sample, const LinkedAccount &account,
                      const QString &messageID, const QString &providerMessageID, BodyKind body) {
    // One flag picks both bodies together, so a message never pairs a rich plain body with a
    // snippet HTML body.
    const bool rich = body == BodyKind::rich;
    // In the snippet case the plain body is the snippet itself, and the HTML body is the snippet
    // wrapped in one paragraph without escaping.
    return makeMessage(
        sample, account,
        {messageID, providerMessageID, sample.participant, primaryIdentity(account),
         sample.lastMessageAt, sample.snippet, rich ? richPlainTextBody() : sample.snippet,
         rich ? richHtmlBody() : QStringLiteral("<p>") + sample.snippet + QStringLiteral("</p>"),
         sample.labels});
}

// An earlier message of a demo conversation, so a thread that says it holds several does.
ThreadMessage earlierMessage(const ThreadSample &sample, const LinkedAccount &account,
                             const QString &messageID, const QString &providerMessageID,
                             const MessageParticipant &from, const MessageParticipant &to,
                             const QString &sentAt, const QString &text) {
    // The snippet is the text's first line. The HTML body escapes the text and turns each newline
    // into a paragraph break, so "a<b\nc" gives "<p>a&lt;b</p><p>c</p>". Earlier messages always
    // carry INBOX alone, whatever the thread's labels.
    return makeMessage(
        sample, account,
        {messageID,
         providerMessageID,
         from,
         to,
         sentAt,
         text.section(QLatin1Char('\n'), 0, 0),
         text,
         QStringLiteral("<p>") +
             text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("</p><p>")) +
             QStringLiteral("</p>"),
         {QStringLiteral("INBOX")}});
}

// A fresh list on each call, used for samples with one unread message.
QStringList inboxUnread() {
    return {QStringLiteral("INBOX"), QStringLiteral("UNREAD")};
}

QStringList inboxOnly() {
    return {QStringLiteral("INBOX")};
}

// Two accounts and three threads: the first two threads on the primary account, the third on the
// operations account.
SampleMailboxData makeDemoMailboxData() {
    const LinkedAccount primary = primaryAccount();
    const LinkedAccount operations = operationsAccount();

    // The only demo thread with a rich body, and its messageCount of 3 is matched by three
    // messages below. The first earlier message's two lines reappear among the quoted lines of
    // that rich body.
    const ThreadSample followUp{
        .id = QStringLiteral("0f6d2b8a-9c41-4e37-a5d2-7e3b1c9f4a10"),
        .providerThreadID = QStringLiteral("thread-1"),
        .subject = QStringLiteral("Follow-up on the Q2 renewal: revised pricing, rollout timeline "
                                  "and the open questions from Monday"),
        .snippet = QStringLiteral("Thanks for the walkthrough this morning; the notes your team "
                                  "wanted are in the shared brief."),
        .participant =
            MessageParticipant{.name = QStringLiteral("Jordan Blake"),
                               .email = QStringLiteral("jordan.blake@northwindfreight.com")},
        .unreadCount = 1,
        .messageCount = 3,
        .lastMessageAt = QStringLiteral("2026-03-23T14:18:00.000Z"),
        .labels = inboxUnread(),
        .triageStatus = TriageStatus::pending,
        .pinned = true,
    };
    // messageCount 2 is matched by one earlier message plus the newest.
    const ThreadSample meeting{
        .id = QStringLiteral("8b3e5f12-47ac-4d9b-9e60-2a1f7c8d5b33"),
        .providerThreadID = QStringLiteral("thread-2"),
        .subject = QStringLiteral("Coffee next Thursday?"),
        .snippet =
            QStringLiteral("Would Thursday at 10 work for a quick catch-up about the partnership?"),
        .participant = MessageParticipant{.name = QStringLiteral("Priya Natarajan"),
                                          .email = QStringLiteral("priya@lumenvc.com")},
        .unreadCount = 0,
        .messageCount = 2,
        .lastMessageAt = QStringLiteral("2026-03-23T12:15:00.000Z"),
        .labels = inboxOnly(),
        .triageStatus = TriageStatus::waiting,
        .pinned = false,
    };
    // A single-message thread that belongs to the operations account.
    const ThreadSample alert{
        .id = QStringLiteral("c5a09d7e-1b28-4f63-8d4a-e6f2b0c3a981"),
        .providerThreadID = QStringLiteral("thread-3"),
        .subject = QStringLiteral("Webhook delivery alert"),
        .snippet =
            QStringLiteral("Your webhook endpoint returned 500 errors for three deliveries."),
        .participant = MessageParticipant{.name = QStringLiteral("Relaywire"),
                                          .email = QStringLiteral("alerts@relaywire.dev")},
        .unreadCount = 1,
        .messageCount = 1,
        .lastMessageAt = QStringLiteral("2026-03-23T10:42:00.000Z"),
        .labels = inboxUnread(),
        .triageStatus = TriageStatus::pending,
        .pinned = false,
    };

    // Starts default-constructed; the demo set then assigns all four collections.
    SampleMailboxData data;
    data.linkedAccounts = {primary, operations};
    // Three user labels: two on the primary account and one on the operations account, each tied
    // by linkedAccountID.
    data.mailboxLabels = {
        MailboxLabel{.id = QStringLiteral("label:customers"),
                     .linkedAccountID = primary.id,
                     .name = QStringLiteral("Customers"),
                     .type = QStringLiteral("user")},
        MailboxLabel{.id = QStringLiteral("label:investors"),
                     .linkedAccountID = primary.id,
                     .name = QStringLiteral("Investors"),
                     .type = QStringLiteral("user")},
        MailboxLabel{.id = QStringLiteral("label:ops"),
                     .linkedAccountID = operations.id,
                     .name = QStringLiteral("Ops"),
                     .type = QStringLiteral("user")},
    };
    // Listed from the latest lastMessageAt to the earliest. Each summary takes its account from
    // the second argument, which is how the alert thread ends up on the operations account.
    data.threads = {summary(followUp, primary), summary(meeting, primary),
                    summary(alert, operations)};
    // This identity sends the first message of each multi-message demo thread. Each newest message
    // is addressed to the identity of its own thread's account.
    const MessageParticipant maya = primaryIdentity(primary);
    // Each thread holds as many messages as it says, oldest first: the rich reply last.
    data.messagesByThread = {
        {followUp.id,
         {earlierMessage(followUp, primary, QStringLiteral("b7e2c4a1-0d93-4f5e-8a62-1c9d3e7f5b24"),
                         QStringLiteral("message-1a"), maya, followUp.participant,
                         QStringLiteral("2026-03-23T09:02:00.000Z"),
                         QStringLiteral("Could you send the notes before Friday?\n"
                                        "Happy to set up a call if it helps.")),
          earlierMessage(followUp, primary, QStringLiteral("4c1f9e7d-2a6b-4d38-b5e0-9f3a7c2d1e68"),
                         QStringLiteral("message-1b"), followUp.participant, maya,
                         QStringLiteral("2026-03-23T11:40:00.000Z"),
                         QStringLiteral("On it. I will pull the rollout timeline and both pricing "
                                        "options into one brief this afternoon.")),
          message(followUp, primary, QStringLiteral("3e8a1f56-c2d7-4b09-a4e3-6f5d2c1b8e07"),
                  QStringLiteral("message-1"), BodyKind::rich)}},
        {meeting.id,
         {earlierMessage(meeting, primary, QStringLiteral("2f8d6a3c-7b14-4e9a-a0c5-3d7e1b9f6a42"),
                         QStringLiteral("message-2a"), maya, meeting.participant,
                         QStringLiteral("2026-03-23T11:05:00.000Z"),
                         QStringLiteral("Good to hear from you. Happy to catch up about the "
                                        "partnership; which day suits you next week?")),
          message(meeting, primary, QStringLiteral("9d2c7b41-5e6f-4a18-b3c9-0e7f1a2d6c54"),
                  QStringLiteral("message-2"), BodyKind::snippet)}},
        {alert.id,
         {message(alert, operations, QStringLiteral("61f4e8b2-a7d3-4c5e-9b10-d8c2e5f3a796"),
                  QStringLiteral("message-3"), BodyKind::snippet)}},
    };
    return data;
}

// One account, no labels assigned and three threads, each holding one message; ids are readable
// words rather than random identifiers.
SampleMailboxData makeUITestMailboxData() {
    const LinkedAccount account = primaryAccount();

    // The only UI-test thread that is pinned, unread or rich-bodied; its subject is long enough to
    // wrap.
    const ThreadSample alpha{
        .id = QStringLiteral("ui-thread-alpha"),
        .providerThreadID = QStringLiteral("ui-thread-1"),
        .subject = QStringLiteral("UI Test Inbox Alpha with a long launch-review subject that "
                                  "should wrap editorially in the reader"),
        .snippet = QStringLiteral("Follow up with the team about the launch notes."),
        .participant =
            MessageParticipant{.name = QStringLiteral("Jordan"),
                               .email = QStringLiteral("jordan.blake@northwindfreight.com")},
        .unreadCount = 1,
        .messageCount = 2,
        .lastMessageAt = QStringLiteral("2026-03-24T14:18:00.000Z"),
        .labels = inboxUnread(),
        .triageStatus = TriageStatus::pending,
        .pinned = true,
    };
    const ThreadSample beta{
        .id = QStringLiteral("ui-thread-beta"),
        .providerThreadID = QStringLiteral("ui-thread-2"),
        .subject = QStringLiteral("UI Test Inbox Beta"),
        .snippet = QStringLiteral("The updated pricing page is ready for review."),
        .participant = MessageParticipant{.name = QStringLiteral("Priya"),
                                          .email = QStringLiteral("priya@lumenvc.com")},
        .unreadCount = 0,
        .messageCount = 1,
        .lastMessageAt = QStringLiteral("2026-03-24T13:10:00.000Z"),
        .labels = inboxOnly(),
        .triageStatus = TriageStatus::waiting,
        .pinned = false,
    };
    const ThreadSample gamma{
        .id = QStringLiteral("ui-thread-gamma"),
        .providerThreadID = QStringLiteral("ui-thread-3"),
        .subject = QStringLiteral("UI Test Inbox Gamma"),
        .snippet = QStringLiteral("Please confirm the final handoff checklist."),
        .participant =
            MessageParticipant{.name = QStringLiteral("Sam"),
                               .email = QStringLiteral("sam.okafor@tidewaterlogistics.com")},
        .unreadCount = 0,
        .messageCount = 1,
        .lastMessageAt = QStringLiteral("2026-03-24T11:45:00.000Z"),
        .labels = inboxOnly(),
        .triageStatus = TriageStatus::pending,
        .pinned = false,
    };

    // mailboxLabels is left as default-constructed here.
    SampleMailboxData data;
    data.linkedAccounts = {account};
    // Listed from the latest lastMessageAt to the earliest, as in the demo set.
    data.threads = {summary(alpha, account), summary(beta, account), summary(gamma, account)};
    // Uses one string as both message id and provider message id, and wraps the single message in
    // a one-element list.
    const auto fixed = [&](const ThreadSample &sample, const QString &messageID, BodyKind body) {
        return QList<ThreadMessage>{message(sample, account, messageID, messageID, body)};
    };
    data.messagesByThread = {
        {alpha.id, fixed(alpha, QStringLiteral("ui-message-1a"), BodyKind::rich)},
        {beta.id, fixed(beta, QStringLiteral("ui-message-2a"), BodyKind::snippet)},
        {gamma.id, fixed(gamma, QStringLiteral("ui-message-3a"), BodyKind::snippet)},
    };
    return data;
}

} // namespace

// A function-local static, built on the first call and kept until the program exits; C++ makes
// that first initialisation thread-safe, and every call returns the same object.
const SampleMailboxData &demoMailboxData() {
    static const SampleMailboxData data = makeDemoMailboxData();
    return data;
}

// Same scheme as demoMailboxData, with its own separate object.
const SampleMailboxData &uiTestMailboxData() {
    static const SampleMailboxData data = makeUITestMailboxData();
    return data;
}

} // namespace kestrevale
