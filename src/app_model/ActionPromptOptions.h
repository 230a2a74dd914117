#pragma once

#include "app_model/ActionPromptKind.h"
#include "app_model/ActionPromptOption.h"
#include "model/MailboxLabel.h"

#include <QList>
#include <QStringList>

namespace kestrevale {

// The rows the action prompts offer, built from their inputs alone.
namespace ActionPromptOptions {

// The stock phrases of a time prompt (send later, snooze) in the order shown; none for the
// label prompts.
QStringList stockTimePhrases(ActionPromptKind kind);

// The stock phrases, then `typed` (already trimmed) unless it is blank or repeats one of them
// exactly; one option each, identified by the lower-cased phrase.
QList<ActionPromptOption> timeOptions(ActionPromptKind kind, const QString &typed);

// A label's row: identified by its account and its own identifier, so equal label identifiers
// of two accounts stay apart.
ActionPromptOption labelOption(const MailboxLabel &label, const QString &accountDisplayName);
QString labelOptionID(const MailboxLabel &label);

} // namespace ActionPromptOptions

} // namespace kestrevale
