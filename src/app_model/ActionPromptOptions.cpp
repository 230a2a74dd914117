/*
 * Builds the rows of the action prompts from their inputs. A time prompt gets its stock phrases
 * plus a typed one that is new, each keyed by its lower-cased text. A label row is keyed by its
 * account and label.
 */
#include "app_model/ActionPromptOptions.h"

#include "model/DisplayFormatting.h"

namespace kestrevale::ActionPromptOptions {

QStringList stockTimePhrases(ActionPromptKind kind) {
    switch (kind) {
    case ActionPromptKind::sendLater:
        return {QStringLiteral("Later today 6pm"), QStringLiteral("Tomorrow 9am"),
                QStringLiteral("Next weekday 9am"), QStringLiteral("Next Monday 9am"),
                QStringLiteral("Custom")};
    case ActionPromptKind::snooze:
        return {QStringLiteral("In 1 hour"), QStringLiteral("Later today"),
                QStringLiteral("This evening"), QStringLiteral("Tomorrow 9am")};
    case ActionPromptKind::goToLabel:
    case ActionPromptKind::label:
    case ActionPromptKind::move:
        return {};
    }
    // Reached only for a value outside the enum's cases.
    return {};
}

QList<ActionPromptOption> timeOptions(ActionPromptKind kind, const QString &typed) {
    // Every kind but sendLater gets the snooze detail; label kinds have no stock phrases, so only
    // a typed phrase carries it there.
    const QString detail = kind == ActionPromptKind::sendLater
                               ? QStringLiteral("Schedule the current draft")
                               : QStringLiteral("Snooze the selected conversation");
    QStringList phrases = stockTimePhrases(kind);
    // Only an exact repeat is dropped: "tomorrow 9am" stays beside "Tomorrow 9am".
    if (!typed.isEmpty() && !phrases.contains(typed, Qt::CaseSensitive))
        phrases.append(typed);
    QList<ActionPromptOption> options;
    options.reserve(phrases.size());
    for (const QString &phrase : std::as_const(phrases))
        options.append({phrase.toLower(), phrase, phrase, detail});
    return options;
}

QString labelOptionID(const MailboxLabel &label) {
    // Account "a1" and label "x" give "a1:x".
    return label.linkedAccountID + QLatin1Char(':') + label.id;
}

ActionPromptOption labelOption(const MailboxLabel &label, const QString &accountDisplayName) {
    return {labelOptionID(label), label.id, labelDisplayName(label.name),
            plainName(accountDisplayName)};
}

} // namespace kestrevale::ActionPromptOptions
