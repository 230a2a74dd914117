/*
 * Adds, removes or moves a mailbox label on one conversation: the one an open action prompt was
 * opened for, otherwise the triage target. The change is shown in the list at once through
 * showEdit, inside a thread-list batch that also closes the prompt. ThreadAction's turn then
 * decides whether the request goes on. Without a session, a mode that keeps local changes confirms
 * the edit, and otherwise the signed-out edit is abandoned. The control plane's answer confirms
 * the edit with the server's thread, a thrown error withdraws it, and status text is set only
 * while the sign-in is unchanged.
 */
#include "app_model/DesktopAppModel.h"

#include "app_model/ThreadTriageEdits.h"
#include "model/DisplayFormatting.h"
#include "model/Json.h"
#include "services/DesktopError.h"
#include "services/control_plane/ControlPlaneClient.h"

namespace kestrevale {

std::optional<ThreadSummary> DesktopAppModel::labelTarget() const {
    // A refresh may move the selection while the prompt is open; the choice still belongs to
    // the conversation the prompt was opened for, and to no other when that one is gone.
    if (actionPromptKind_ || actionPromptTargetThreadID_)
        return actionPromptTargetThread();
    return triageTarget();
}

// Toggles the label: a target whose labels already contain label.id gets remove, any other gets
// add.
QCoro::Task<> DesktopAppModel::applyLabelFromPrompt(MailboxLabel label) {
    const std::optional<ThreadSummary> target = labelTarget();
    if (!target)
        co_return;
    co_await applyLabel(label, target->labels.contains(label.id)
                                   ? ThreadLabelMutationOperation::remove
                                   : ThreadLabelMutationOperation::add);
}

QCoro::Task<> DesktopAppModel::applyLabel(MailboxLabel label,
                                          ThreadLabelMutationOperation operation) {
    const std::optional<ThreadSummary> target = labelTarget();
    if (!target)
        co_return;
    // Labels belong to one linked account, so a label from another account is refused before any
    // edit is shown.
    if (label.linkedAccountID != target->linkedAccountID) {
        setStatusMessage(
            QStringLiteral("Choose a label from the same mailbox as the selected conversation."));
        co_return;
    }
    // Only a move asks the edit to hide the row. The neighbours are taken before showEdit changes
    // the list.
    const bool move = operation == ThreadLabelMutationOperation::move;
    const ListNeighbours neighbours = listNeighbours(target->id);
    quint64 edit = 0;
    {
        const ThreadListBatch batch(*this);
        edit = showEdit(*target,
                        ThreadEdit{.apply =
                                       [labelID = label.id, operation](const ThreadSummary &below) {
                                           return optimisticThread(below, labelID, operation);
                                       },
                                   .hides = move ? std::optional(true) : std::nullopt,
                                   .undoes = std::nullopt},
                        neighbours);
        closeActionPrompt(true);
    }

    const Alive self(this);
    ThreadAction action(*this, target->id, edit, rawValue(operation) + QLatin1Char(' ') + label.id);
    // When turn answers false, nothing more is done here: no session lookup and no request.
    const bool mayLeave = co_await action.turn();
    if (!mayLeave)
        co_return;
    const SessionLookup lookup = co_await lookUpSession();
    // The model may have been destroyed while waiting, and after that nothing of it is touched.
    if (!self)
        co_return;
    const std::optional<SupabaseSession> &session = lookup.session;
    if (!session) {
        if (keepsLocalChanges()) {
            action.confirm();
            setStatusMessage((move ? QStringLiteral("Local demo: moved to ")
                                   : QStringLiteral("Local demo: updated ")) +
                             labelDisplayName(label.name) + QLatin1Char('.'));
            co_return;
        }
        abandonSignedOutEdit(action, lookup);
        co_return;
    }

    // Named, not a temporary of the awaited call: g++ 12 may destroy such a temporary twice.
    ThreadLabelMutationRequest request{
        .labelID = label.id,
        .linkedAccountID = target->linkedAccountID,
        .operation = operation,
        .threadID = target->id,
    };
    try {
        ThreadLabelMutationResponse response =
            co_await controlPlaneClient_->mutateThreadLabel(*session, std::move(request));
        if (!self)
            co_return;
        // The edit is confirmed with the server's thread before the sign-in check, so this happens
        // even when the status text is skipped.
        action.confirm(response.thread);
        if (!action.sameSignIn())
            co_return;
        QString text;
        switch (operation) {
        case ThreadLabelMutationOperation::add:
            text = QStringLiteral("Added ");
            break;
        case ThreadLabelMutationOperation::remove:
            text = QStringLiteral("Removed ");
            break;
        case ThreadLabelMutationOperation::move:
            text = QStringLiteral("Moved to ");
            break;
        }
        setStatusMessage(text + labelDisplayName(label.name) + QLatin1Char('.'));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        // On failure the shown edit is withdrawn, and the error text appears only for the same
        // sign-in.
        action.withdraw();
        if (action.sameSignIn())
            setStatusMessage(describe(error));
    }
}

} // namespace kestrevale
