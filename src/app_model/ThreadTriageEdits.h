#pragma once

#include "model/MailEnumerations.h"
#include "model/MailboxLabel.h"
#include "model/ThreadSummary.h"

#include <optional>

namespace kestrevale {

// The local picture of a thread after a triage action, worked out before the server answers so
// that the list changes at once. These change no state; the model stores what they return.

// The name of an operation in the status line and the undo toast ("mark unread").
QString operationLabel(ThreadMutationOperation operation);

// Whether the operation takes the thread out of every list (archive, trash, spam).
bool hidesThread(ThreadMutationOperation operation);

// The thread's labels without any occurrence of `labelID`, the others in their order.
QStringList labels(const ThreadSummary &thread, const QString &removing);

// The thread as Gmail will have it once the operation is applied.
ThreadSummary optimisticThread(const ThreadSummary &thread, ThreadMutationOperation operation);

// The thread once the label is added, removed, or the thread moved to it.
ThreadSummary optimisticThread(const ThreadSummary &thread, const QString &labelID,
                               ThreadLabelMutationOperation operation);

// The label behind a label prompt's active option: option identifiers join the label's account
// and identifier with ":", so equal label identifiers of two mailboxes stay apart.
std::optional<MailboxLabel> labelForPromptOption(const QList<MailboxLabel> &options,
                                                 const std::optional<QString> &activeOptionID);

} // namespace kestrevale
