#pragma once

#include "model/LinkedAccount.h"
#include "model/ThreadMessage.h"
#include "model/ThreadSummary.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace kestrevale {

// What the context rail tells about one conversation: who it is with, a one-line digest, the
// mailbox and time of the last message, the latest messages, the links the participants wrote
// (quoted history and signatures left out) and the web domains involved. A plain value made from
// records the model already holds; nothing is fetched.
struct ThreadContextSummary {
    struct ActivityItem {
        QString id;
        QString title;
        QString detail;

        bool operator==(const ActivityItem &) const = default;
    };

    struct LinkItem {
        QString id;
        QString title;
        QString detail;
        QUrl destination;

        bool operator==(const LinkItem &) const = default;
    };

    QString threadID;
    QString title;
    QString subtitle;
    QString detailLine;
    std::optional<QString> mailboxLine;
    QList<ActivityItem> activityItems;
    QList<LinkItem> linkItems;
    QStringList domainItems;

    // `messages` in the model's order (empty while none are loaded).
    static ThreadContextSummary make(const ThreadSummary &thread,
                                     const QList<ThreadMessage> &messages,
                                     const std::optional<LinkedAccount> &account);

    // The part after the one "@" of an address; none when the address has not exactly two
    // non-empty parts around its at-signs.
    static std::optional<QString> senderDomain(const QString &address);

    // The links of the messages' subjects, snippets and authored text, in order, without repeats.
    static QList<QUrl> detectedLinks(const QList<ThreadMessage> &messages);

    bool operator==(const ThreadContextSummary &) const = default;
};

} // namespace kestrevale
