/*
 * Opens the composer for a reply, a reply-all, a forward or a new message, and builds the drafts
 * it shows. The reply, reply-all and forward entry points share openThreadComposer. It needs a
 * triage target, selects and opens that thread, then reuses a stored draft of the matching mode or
 * builds a new one through DraftBuilder. newMessage instead clears the thread selection and builds
 * a compose draft for the account that composeAccountID picks. Both paths end in presentComposer,
 * which resets the scheduling state, closes the palette and prompt, moves focus and sets the
 * status line.
 */
#include "app_model/DesktopAppModel.h"

namespace kestrevale {

namespace {

// The words for one composer kind: what the status line says when no thread is targeted, and what
// it says once the composer is open.
struct ThreadComposerTexts {
    const char *missingThread;
    const char *opened;
};

} // namespace

void DesktopAppModel::openReply() {
    openThreadComposer(ThreadComposerKind::reply);
}

void DesktopAppModel::openReplyAll() {
    openThreadComposer(ThreadComposerKind::replyAll);
}

void DesktopAppModel::openForward() {
    openThreadComposer(ThreadComposerKind::forward);
}

void DesktopAppModel::openThreadComposer(ThreadComposerKind kind) {
    ThreadComposerTexts texts{};
    switch (kind) {
    case ThreadComposerKind::reply:
        texts = {"Select a thread before opening a reply.", "Reply composer opened."};
        break;
    case ThreadComposerKind::replyAll:
        texts = {"Select a thread before opening a reply-all.", "Reply-all composer opened."};
        break;
    case ThreadComposerKind::forward:
        texts = {"Select a thread before forwarding.", "Forward composer opened."};
        break;
    }

    // With no thread to act on only the status line changes: the selection, the open thread and
    // the composer stay as they were.
    std::optional<ThreadSummary> thread = triageTarget();
    if (!thread) {
        setStatusMessage(QString::fromLatin1(texts.missingThread));
        return;
    }

    setSelectedThreadID(thread->id);
    setOpenThreadID(thread->id);

    // A reply draft serves reply-all as well, kept exactly as the user left it. One sent or
    // discarded is never reopened: the conversation gets a new reply.
    const DraftMode wanted =
        kind == ThreadComposerKind::forward ? DraftMode::forward : DraftMode::reply;
    const auto stored = std::find_if(drafts_.cbegin(), drafts_.cend(), [&](const Draft &draft) {
        return draft.threadID == thread->id && draft.mode == wanted && !isDraftGone(draft.id);
    });
    Draft draft = stored != drafts_.cend() ? *stored
                  : kind == ThreadComposerKind::forward
                      ? makeForwardDraft(*thread)
                      : makeReplyDraft(*thread, kind == ThreadComposerKind::replyAll);

    presentComposer(std::move(draft), DesktopFocusTarget::composerBody,
                    QString::fromLatin1(texts.opened));
}

void DesktopAppModel::newMessage() {
    const std::optional<QString> accountID = composeAccountID();
    if (!accountID) {
        setStatusMessage(QStringLiteral("Connect a mailbox before composing."));
        return;
    }
    // Cleared so that a new message is tied to no conversation on screen.
    setOpenThreadID(std::nullopt);
    setSelectedThreadID(std::nullopt);
    presentComposer(makeComposeDraft(*accountID), DesktopFocusTarget::composerRecipients,
                    QStringLiteral("New message ready."));
}

void DesktopAppModel::presentComposer(Draft draft, DesktopFocusTarget focus,
                                      const QString &status) {
    setComposerDraft(std::move(draft));
    // Every opening starts scheduling afresh, with the default input, the panel closed and no
    // preview, so one draft's schedule never shows on the next.
    setScheduleInput(QStringLiteral("Tomorrow 9am"));
    setSchedulePanelOpen(false);
    setSchedulePreview(std::nullopt);
    setCommandPaletteOpen(false);
    closeActionPrompt(true);
    requestFocus(focus);
    setStatusMessage(status);
    // Called last, once the draft, the focus and the panels are all set.
    updateDerivedModeState();
}

std::optional<QString> DesktopAppModel::composeAccountID() const {
    // A single selected account composes from itself; only the "all" view has to pick one.
    if (selectedAccountID_ != QLatin1String("all"))
        return selectedAccountID_;
    // The first of the smallest order; equal orders keep the list's order.
    const LinkedAccount *first = nullptr;
    // Accounts with orders 3, 1, 1 give the second: the strict comparison never lets the later 1
    // replace it.
    for (const LinkedAccount &account : accounts_) {
        if (!first || account.accountOrder < first->accountOrder)
            first = &account;
    }
    // No linked accounts means there is nothing to compose from.
    if (!first)
        return std::nullopt;
    return first->id;
}

// The account record is left unset when the id is no longer among the linked accounts. The user id
// is set only while there is a session. Each call draws a fresh identifier.
DraftBuilder::Context DesktopAppModel::draftBuilderContext(const QString &linkedAccountID) const {
    DraftBuilder::Context context;
    const auto account =
        std::find_if(accounts_.cbegin(), accounts_.cend(), [&](const LinkedAccount &candidate) {
            return candidate.id == linkedAccountID;
        });
    if (account != accounts_.cend())
        context.account = *account;
    if (session_)
        context.sessionUserID = session_->user.id;
    context.newID = DraftBuilder::newIdentifier();
    return context;
}

Draft DesktopAppModel::makeReplyDraft(const ThreadSummary &thread, bool replyAll) const {
    // The reply is built from the thread's messages as loaded so far, which may be none.
    return DraftBuilder::reply(thread, messagesByThread_.value(thread.id), replyAll,
                               draftBuilderContext(thread.linkedAccountID));
}

Draft DesktopAppModel::makeForwardDraft(const ThreadSummary &thread) const {
    return DraftBuilder::forward(thread, messagesByThread_.value(thread.id),
                                 draftBuilderContext(thread.linkedAccountID));
}

Draft DesktopAppModel::makeComposeDraft(const QString &linkedAccountID) const {
    return DraftBuilder::compose(linkedAccountID, draftBuilderContext(linkedAccountID));
}

} // namespace kestrevale
