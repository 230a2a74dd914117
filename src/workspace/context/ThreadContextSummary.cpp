/*
 * Builds the context rail's summary of one conversation from its thread record, its loaded
 * messages and an optional linked account. make first picks a sender, which sets the title and
 * subtitle; the sender domain is then read from that subtitle. It calls detectedLinks once and
 * uses that one list for both the domain items and the link items. detectedLinks scans each
 * message's subject, snippet and authored text, as split out by QuotedHistoryDetector, with
 * LinkDetector, and keeps each URL the first time it appears.
 */
#include "workspace/context/ThreadContextSummary.h"

#include "model/DisplayFormatting.h"
#include "rendering/LinkDetector.h"
#include "rendering/QuotedHistoryDetector.h"

#include <QSet>

namespace kestrevale {

namespace {

// Joins the pieces of both the detail line and the mailbox line, so the two read alike.
const QString separator = QStringLiteral(" \u00B7 ");

// Only a count of exactly 1 takes the singular: 1 gives "1 message", while 0 gives "0 messages".
QString messageCountText(qint64 count) {
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" message") : QStringLiteral(" messages"));
}

} // namespace

ThreadContextSummary ThreadContextSummary::make(const ThreadSummary &thread,
                                                const QList<ThreadMessage> &messages,
                                                const std::optional<LinkedAccount> &account) {
    ThreadContextSummary summary;
    summary.threadID = thread.id;

    // The sender of the last message in the model's order comes first; before any message is
    // loaded, the thread's first participant is used instead.
    std::optional<MessageParticipant> sender;
    if (!messages.isEmpty())
        sender = messages.last().from;
    else if (!thread.participants.isEmpty())
        sender = thread.participants.first();

    if (sender) {
        // A sender without a name shows its email as the title, so the title and subtitle can then
        // be the same address.
        summary.title = plainName(sender->name.value_or(sender->email));
        summary.subtitle = sender->email;
    } else if (account) {
        summary.title = account->emailAddress;
        summary.subtitle = account->emailAddress;
    } else {
        // The placeholder has no "@", so senderDomain returns none for it and no domain is shown.
        summary.title = QStringLiteral("No sender available");
        summary.subtitle = summary.title;
    }

    const std::optional<QString> domain = senderDomain(summary.subtitle);
    // Computed once and read by both the domain loop and the link loop, so the two always agree on
    // the links.
    const QList<QUrl> links = detectedLinks(messages);

    // The sender's domain is listed first, then link hosts in link order; a link with an empty
    // host adds nothing.
    if (domain)
        summary.domainItems.append(*domain);
    for (const QUrl &link : links) {
        const QString host = link.host();
        if (!host.isEmpty())
            summary.domainItems.append(host);
    }
    // Keeps the first of each exact, case-sensitive repeat, so a link on the sender's own domain
    // does not list that domain twice.
    summary.domainItems.removeDuplicates();

    // For example, 3 messages, some unread, from someone at example.org gives "3 messages · Unread
    // · example.org".
    QStringList detail{messageCountText(thread.messageCount)};
    if (thread.unreadCount > 0)
        detail.append(QStringLiteral("Unread"));
    if (domain)
        detail.append(*domain);
    summary.detailLine = detail.join(separator);

    // Left empty when there is no account.
    if (account)
        summary.mailboxLine = isolatedName(account->displayName.value_or(account->emailAddress)) +
                              separator + formatTimeOfDay(thread.lastMessageAt);

    // Walks back from the last message and takes at most three, newest first: with 5 messages it
    // reads indexes 4, 3 and 2, with 2 messages 1 and 0, and with none it does not run.
    for (qsizetype index = messages.size() - 1; index >= 0 && index >= messages.size() - 3;
         --index) {
        const ThreadMessage &message = messages.at(index);
        // An empty snippet falls back to the time of day the message was sent, or to the
        // formatting of an empty string when sentAt is missing.
        summary.activityItems.append(
            {.id = message.id,
             .title = plainName(message.subject),
             .detail = message.snippet.isEmpty()
                           ? formatTimeOfDay(message.sentAt.value_or(QString()))
                           : message.snippet});
    }

    // One item per unique URL, in detectedLinks order; the full URL is the id, and it is also the
    // title when the host is empty.
    for (const QUrl &link : links) {
        const QString text = link.toString();
        const QString host = link.host();
        summary.linkItems.append({.id = text,
                                  .title = host.isEmpty() ? text : host,
                                  .detail = text,
                                  .destination = link});
    }
    return summary;
}

std::optional<QString> ThreadContextSummary::senderDomain(const QString &address) {
    const QStringList pieces = address.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    return pieces.at(1);
}

QList<QUrl> ThreadContextSummary::detectedLinks(const QList<ThreadMessage> &messages) {
    // Message by message: a long conversation is never gathered into one text, and a link
    // never runs from one message into the next.
    QList<QUrl> links;
    // The set answers "seen before?" while the list keeps the order of first appearance.
    QSet<QUrl> seen;
    for (const ThreadMessage &message : messages) {
        // Only what this message's sender wrote: links in quoted history or a signature belong
        // to earlier messages or to the sender's boilerplate.
        const QuotedHistoryDetector::Detection detection =
            message.plainTextBody.trimmed().isEmpty()
                ? QuotedHistoryDetector::detect(message.htmlBody, QString())
                : QuotedHistoryDetector::detect(QString(), message.plainTextBody);
        // Newlines keep the subject, snippet and body from running together into one word. The
        // HTML body is only scanned when the plain body is blank, and only the authored plain text
        // it yields is read.
        const QString text = message.subject + QLatin1Char('\n') + message.snippet +
                             QLatin1Char('\n') + detection.authored.plainText;
        for (const DetectedLink &link : LinkDetector::detect(text)) {
            // An empty URL is dropped; a repeat, even in a later message, keeps its first
            // position.
            if (link.url.isEmpty() || seen.contains(link.url))
                continue;
            seen.insert(link.url);
            links.append(link.url);
        }
    }
    return links;
}

} // namespace kestrevale
