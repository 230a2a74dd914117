#pragma once

#include "model/Draft.h"
#include "model/LinkedAccount.h"
#include "model/ThreadMessage.h"
#include "model/ThreadSummary.h"

#include <optional>

namespace kestrevale {

// Builds the drafts the composer opens on: replies, forwards and new messages. Pure functions of
// what they are given; the model gathers the inputs and supplies the new identifier.
class DraftBuilder {
public:
    // What every builder needs besides the thread.
    struct Context {
        // The draft's own account, when the model has it loaded.
        std::optional<LinkedAccount> account;
        // The signed-in user, when there is one.
        std::optional<QString> sessionUserID;
        // The new draft's identifier; also the owner when neither of the above gives one.
        QString newID;
    };

    // Only "&", "<" and ">" are replaced: quoted text and assistant replies go between tags,
    // never into an attribute.
    static QString htmlEscaped(const QString &text);

    // "Re: " or "Fwd: " in front, unless the subject already starts with that prefix in any
    // letter case.
    static QString replySubject(const QString &subject);
    static QString forwardSubject(const QString &subject);

    // An empty paragraph to type into, a blank line, then `text` escaped in a blockquote.
    static QString quotedBody(const QString &text);

    // The message a reply answers: the one sent last. The order of a thread's list depends on
    // where it was loaded from, so the list order says nothing. A time that does not read counts
    // as the earliest; among equal times the later entry wins.
    static std::optional<ThreadMessage> latestMessage(const QList<ThreadMessage> &messages);

    // The account's address and its send-as addresses, as stored.
    static QStringList ownAddresses(const std::optional<LinkedAccount> &account);

    // The sender identity a new draft uses: the default send-as alias, else the first one.
    static std::optional<QString> senderAlias(const std::optional<LinkedAccount> &account);

    // A participant as quotes name it: the trimmed name, else the address's local part, else
    // the whole address.
    static QString displayName(const MessageParticipant &participant);

    // Who a reply goes to. Reply-all answers everyone on the latest message but ourselves, each
    // address once regardless of letter case; a reply answers its sender. Without a latest
    // message, and for a reply to our own message, the thread's participants other than us.
    // Blank addresses never become recipients.
    static QStringList replyRecipients(const ThreadSummary &thread,
                                       const std::optional<ThreadMessage> &latest,
                                       const QStringList &ownAddresses, bool replyAll);

    static Draft reply(const ThreadSummary &thread, const QList<ThreadMessage> &messages,
                       bool replyAll, const Context &context);
    static Draft forward(const ThreadSummary &thread, const QList<ThreadMessage> &messages,
                         const Context &context);
    static Draft compose(const QString &linkedAccountID, const Context &context);

    // A fresh random identifier: a UUID in lower case without braces.
    static QString newIdentifier();
};

} // namespace kestrevale
