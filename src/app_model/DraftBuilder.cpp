/*
 * Turns a thread, its loaded messages and a Context into the Draft the composer opens, for a
 * reply, a forward or a new message. reply() and forward() first pick the message last sent with
 * latestMessage(). From there they build a prefixed subject, an escaped quote wrapped by
 * quotedBody() and, for replies, the recipients left once the account's own addresses are removed.
 * Every builder takes its identifier and sender alias from the Context, and its owner from
 * ownerOf().
 */
#include "app_model/DraftBuilder.h"

#include "model/InternetDateTime.h"

#include <QSet>
#include <QUuid>

namespace kestrevale {

namespace {

const QString quoteOpening = QStringLiteral("<p></p><p><br></p><blockquote>");
const QString quoteClosing = QStringLiteral("</blockquote>");

// The test has no trailing space, so "RE:Lunch" and "re: Lunch" are kept as they are, while
// "Lunch" becomes "Re: Lunch".
QString prefixed(const QString &subject, QLatin1StringView test, const QString &prefix) {
    if (subject.startsWith(test, Qt::CaseInsensitive))
        return subject;
    return prefix + subject;
}

bool isBlank(const QString &address) {
    return address.trimmed().isEmpty();
}

// The order decides ownership: a signed-in user wins over the loaded account's user. With neither,
// the draft is owned by its own new identifier.
QString ownerOf(const DraftBuilder::Context &context) {
    if (context.sessionUserID)
        return *context.sessionUserID;
    if (context.account)
        return context.account->userID;
    return context.newID;
}

} // namespace

QString DraftBuilder::htmlEscaped(const QString &text) {
    QString escaped;
    // Only a sizing hint. Each "&" grows by four characters and each "<" or ">" by three, so text
    // full of them just reallocates.
    escaped.reserve(text.size() + text.size() / 8);
    for (const QChar character : text) {
        switch (character.unicode()) {
        case u'&':
            escaped += QLatin1String("&amp;");
            break;
        case u'<':
            escaped += QLatin1String("&lt;");
            break;
        case u'>':
            escaped += QLatin1String("&gt;");
            break;
        default:
            escaped += character;
        }
    }
    return escaped;
}

QString DraftBuilder::replySubject(const QString &subject) {
    return prefixed(subject, QLatin1StringView("re:"), QStringLiteral("Re: "));
}

QString DraftBuilder::forwardSubject(const QString &subject) {
    return prefixed(subject, QLatin1StringView("fwd:"), QStringLiteral("Fwd: "));
}

QString DraftBuilder::quotedBody(const QString &text) {
    return quoteOpening + htmlEscaped(text) + quoteClosing;
}

std::optional<ThreadMessage> DraftBuilder::latestMessage(const QList<ThreadMessage> &messages) {
    const ThreadMessage *latest = nullptr;
    std::optional<qint64> latestTime;
    for (const ThreadMessage &message : messages) {
        const std::optional<QDateTime> sent =
            message.sentAt ? parseInternetDateTime(*message.sentAt, FractionalSeconds::accepted)
                           : std::nullopt;
        const std::optional<qint64> time =
            sent ? std::optional<qint64>(sent->toMSecsSinceEpoch()) : std::nullopt;
        // An unreadable time loses to any readable one, and ties go to the later entry.
        if (!latest || (time && (!latestTime || *time >= *latestTime)) || (!time && !latestTime)) {
            // Traced: times 10, unreadable, 10 give the third entry, because >= lets an equal time
            // replace. Unreadable then 5 gives 5, since no readable time was held yet. 5 then
            // unreadable keeps 5. Two unreadable entries give the second.
            latest = &message;
            latestTime = time;
        }
    }
    if (!latest)
        return std::nullopt;
    // Copies the chosen message out, because the pointer refers into the caller's list.
    return *latest;
}

QStringList DraftBuilder::ownAddresses(const std::optional<LinkedAccount> &account) {
    if (!account)
        return {};
    QStringList addresses{account->emailAddress};
    for (const LinkedAccountAlias &alias : account->sendAsAliases)
        addresses.append(alias.sendAsEmail);
    return addresses;
}

std::optional<QString> DraftBuilder::senderAlias(const std::optional<LinkedAccount> &account) {
    if (!account || account->sendAsAliases.isEmpty())
        return std::nullopt;
    for (const LinkedAccountAlias &alias : account->sendAsAliases) {
        if (alias.isDefault.value_or(false))
            return alias.sendAsEmail;
    }
    return account->sendAsAliases.first().sendAsEmail;
}

QString DraftBuilder::displayName(const MessageParticipant &participant) {
    const QString name = participant.name.value_or(QString()).trimmed();
    if (!name.isEmpty())
        return name;
    // SkipEmptyParts means "@x.org" yields "x.org" rather than an empty name, and an empty address
    // is returned as it is.
    const QStringList pieces = participant.email.split(u'@', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? participant.email : pieces.first();
}

QStringList DraftBuilder::replyRecipients(const ThreadSummary &thread,
                                          const std::optional<ThreadMessage> &latest,
                                          const QStringList &ownAddresses, bool replyAll) {
    // Own addresses match only in exact letter case, while the duplicate check below ignores case.
    const auto isOwn = [&ownAddresses](const QString &address) {
        return ownAddresses.contains(address, Qt::CaseSensitive);
    };

    if (latest && replyAll) {
        QStringList recipients;
        QSet<QString> seen;
        const auto consider = [&](const QString &address) {
            if (isBlank(address) || isOwn(address))
                return;
            // The lowered key only detects repeats. The first spelling met is the one kept, in the
            // order sender, To, then Cc.
            const QString key = address.toLower();
            if (seen.contains(key))
                return;
            seen.insert(key);
            recipients.append(address);
        };
        consider(latest->from.email);
        for (const MessageParticipant &participant : latest->to)
            consider(participant.email);
        for (const MessageParticipant &participant : latest->cc)
            consider(participant.email);
        return recipients;
    }

    // If the sender is blank or one of our addresses, this falls through to the thread's
    // participants. Unlike reply-all, that list is not deduplicated.
    if (latest && !isBlank(latest->from.email) && !isOwn(latest->from.email))
        return {latest->from.email};

    QStringList recipients;
    for (const MessageParticipant &participant : thread.participants) {
        if (!isBlank(participant.email) && !isOwn(participant.email))
            recipients.append(participant.email);
    }
    return recipients;
}

Draft DraftBuilder::reply(const ThreadSummary &thread, const QList<ThreadMessage> &messages,
                          bool replyAll, const Context &context) {
    const std::optional<ThreadMessage> latest = latestMessage(messages);

    QString quoted = thread.snippet;
    if (latest) {
        QList<MessageParticipant> people{latest->from};
        if (!latest->to.isEmpty())
            people.append(latest->to.first());
        QStringList names;
        for (const MessageParticipant &person : people)
            names.append(displayName(person));
        quoted = names.join(QStringLiteral(", "));
    }

    return Draft{
        .id = context.newID,
        .userID = ownerOf(context),
        .linkedAccountID = thread.linkedAccountID,
        .threadID = thread.id,
        .mode = DraftMode::reply,
        .to = replyRecipients(thread, latest, ownAddresses(context.account), replyAll),
        .subject = replySubject(thread.subject),
        .htmlBody = quotedBody(quoted),
        .fromAlias = senderAlias(context.account),
    };
}

Draft DraftBuilder::forward(const ThreadSummary &thread, const QList<ThreadMessage> &messages,
                            const Context &context) {
    const std::optional<ThreadMessage> latest = latestMessage(messages);
    // A forward leaves the recipients unset and quotes the latest message's plain-text body,
    // falling back to the thread snippet.
    return Draft{
        .id = context.newID,
        .userID = ownerOf(context),
        .linkedAccountID = thread.linkedAccountID,
        .threadID = thread.id,
        .mode = DraftMode::forward,
        .subject = forwardSubject(thread.subject),
        .htmlBody = quotedBody(latest ? latest->plainTextBody : thread.snippet),
        .fromAlias = senderAlias(context.account),
    };
}

Draft DraftBuilder::compose(const QString &linkedAccountID, const Context &context) {
    // A new message has no thread and no subject, and its body is only the empty paragraph to type
    // into.
    return Draft{
        .id = context.newID,
        .userID = ownerOf(context),
        .linkedAccountID = linkedAccountID,
        .mode = DraftMode::compose,
        .htmlBody = QStringLiteral("<p></p>"),
        .fromAlias = senderAlias(context.account),
    };
}

QString DraftBuilder::newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

} // namespace kestrevale
