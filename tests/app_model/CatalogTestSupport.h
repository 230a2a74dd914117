#pragma once

// Small records for the catalog, palette and prompt tests of the app model.

#include "app_model/DesktopAppModel.h"

#include <algorithm>
#include <ostream>

// Readable failures for texts.
inline void PrintTo(const QString &text, std::ostream *out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kestrevale::testing {

inline ThreadSummary catalogThread(const QString &id, int minute,
                                   QStringList labels = {QStringLiteral("INBOX")},
                                   const QString &account = QStringLiteral("acc-1")) {
    ThreadSummary summary;
    summary.id = id;
    summary.linkedAccountID = account;
    summary.subject = QStringLiteral("Subject ") + id;
    summary.lastMessageAt =
        QStringLiteral("2026-03-01T12:%1:00Z").arg(minute, 2, 10, QLatin1Char('0'));
    summary.labels = std::move(labels);
    summary.messageCount = 1;
    return summary;
}

inline LinkedAccount catalogAccount(const QString &id, const QString &email,
                                    std::optional<QString> displayName = std::nullopt,
                                    int order = 0) {
    LinkedAccount account;
    account.id = id;
    account.emailAddress = email;
    account.displayName = std::move(displayName);
    account.accountOrder = order;
    return account;
}

inline MailboxLabel catalogLabel(const QString &id, const QString &account, const QString &name) {
    return {id, account, name, QStringLiteral("user")};
}

// "available", "hidden", or the reason a disabled command gives.
inline QString describe(const ShortcutAvailability &availability) {
    if (availability.isAvailable())
        return QStringLiteral("available");
    if (availability.isHidden())
        return QStringLiteral("hidden");
    return availability.reason();
}

inline const ShortcutCommand *findCommand(const QList<ShortcutCommand> &commands,
                                          ShortcutCommandID id) {
    const auto found =
        std::find_if(commands.cbegin(), commands.cend(),
                     [id](const ShortcutCommand &command) { return command.id == id; });
    return found == commands.cend() ? nullptr : &*found;
}

// A key as the router takes it: the command's handler runs when the command can run now. False,
// and nothing run, when it cannot.
inline bool pressCommand(DesktopAppModel &model, ShortcutCommandID id) {
    const ShortcutCommand *command = findCommand(model.commands(), id);
    if (!command || !command->availability().isAvailable())
        return false;
    // A copy: the handler may rebuild the catalog it came from.
    const std::function<void()> handler = command->handler;
    handler();
    return true;
}

inline QStringList commandIDs(const QList<ShortcutCommand> &commands) {
    QStringList ids;
    for (const ShortcutCommand &command : commands)
        ids.append(rawValue(command.id));
    return ids;
}

} // namespace kestrevale::testing
