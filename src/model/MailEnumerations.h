/*
 * Each enumeration here is matched by an EnumCases specialization that lists every case once with
 * its text, plus two flags that every table sets true. Multi-word cases use underscores on the
 * wire, as "mark_unread", except AIAction, whose texts use hyphens, as "fix-grammar". Adding a
 * case means adding it to the enum and to its table, and raising the table's declared size to
 * match.
 */
#pragma once

// The closed vocabularies that travel to and from the control plane and the backend. Their raw
// values are the exact wire texts.

#include "model/Json.h"

namespace kestrevale {

enum class TriageStatus { pending, waiting, done };

// Cases come in do-and-undo pairs, each followed by its undo. A new operation with no case in
// inverse falls through the switch there and is returned as its own inverse.
enum class ThreadMutationOperation {
    archive,
    unarchive,
    trash,
    untrash,
    markUnread,
    markRead,
    star,
    unstar,
    markSpam,
    unspam,
};

// The operation of the same pair that undoes this one; total and an involution.
ThreadMutationOperation inverse(ThreadMutationOperation operation);

enum class ThreadLabelMutationOperation { add, remove, move };

enum class ScheduledActionType { sendLater, unsnooze };

enum class DraftMode { reply, forward, compose };

// reauthRequired travels as "reauth_required"; the other five cases are single words sent as
// written.
enum class LinkedAccountStatus { active, syncing, stale, reauthRequired, disabled, errored };

// The only provider case; its table below has a single entry.
enum class ProviderName { google };

enum class AIAction {
    rewrite,
    shorten,
    soften,
    sharpen,
    fixGrammar,
    generateReply,
    summarizeThread,
    extractCalendarProposal,
};

// The array size is written by hand and must equal the entries. Fewer initialisers still compile
// and leave the trailing pairs value-initialised, holding the enum's zero case and a null text.
// More initialisers fail to compile.
template <> struct EnumCases<TriageStatus> {
    static constexpr std::array<std::pair<TriageStatus, const char *>, 3> values{{
        {TriageStatus::pending, "pending"},
        {TriageStatus::waiting, "waiting"},
        {TriageStatus::done, "done"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = true;
};

template <> struct EnumCases<ThreadMutationOperation> {
    // Camel-case enumerators map to snake-case texts: markUnread is "mark_unread", markSpam is
    // "mark_spam".
    static constexpr std::array<std::pair<ThreadMutationOperation, const char *>, 10> values{{
        {ThreadMutationOperation::archive, "archive"},
        {ThreadMutationOperation::unarchive, "unarchive"},
        {ThreadMutationOperation::trash, "trash"},
        {ThreadMutationOperation::untrash, "untrash"},
        {ThreadMutationOperation::markUnread, "mark_unread"},
        {ThreadMutationOperation::markRead, "mark_read"},
        {ThreadMutationOperation::star, "star"},
        {ThreadMutationOperation::unstar, "unstar"},
        {ThreadMutationOperation::markSpam, "mark_spam"},
        {ThreadMutationOperation::unspam, "unspam"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = true;
};

template <> struct EnumCases<ThreadLabelMutationOperation> {
    static constexpr std::array<std::pair<ThreadLabelMutationOperation, const char *>, 3> values{{
        {ThreadLabelMutationOperation::add, "add"},
        {ThreadLabelMutationOperation::remove, "remove"},
        {ThreadLabelMutationOperation::move, "move"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = true;
};

template <> struct EnumCases<ScheduledActionType> {
    static constexpr std::array<std::pair<ScheduledActionType, const char *>, 2> values{{
        {ScheduledActionType::sendLater, "send_later"},
        {ScheduledActionType::unsnooze, "unsnooze"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = true;
};

template <> struct EnumCases<DraftMode> {
    static constexpr std::array<std::pair<DraftMode, const char *>, 3> values{{
        {DraftMode::reply, "reply"},
        {DraftMode::forward, "forward"},
        {DraftMode::compose, "compose"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = true;
};

template <> struct EnumCases<LinkedAccountStatus> {
    // Six entries, in the enum's declaration order, like every table in this header.
    static constexpr std::array<std::pair<LinkedAccountStatus, const char *>, 6> values{{
        {LinkedAccountStatus::active, "active"},
        {LinkedAccountStatus::syncing, "syncing"},
        {LinkedAccountStatus::stale, "stale"},
        {LinkedAccountStatus::reauthRequired, "reauth_required"},
        {LinkedAccountStatus::disabled, "disabled"},
        {LinkedAccountStatus::errored, "errored"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = true;
};

template <> struct EnumCases<ProviderName> {
    static constexpr std::array<std::pair<ProviderName, const char *>, 1> values{{
        {ProviderName::google, "google"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = true;
};

template <> struct EnumCases<AIAction> {
    // Hyphenated texts: summarizeThread is "summarize-thread".
    static constexpr std::array<std::pair<AIAction, const char *>, 8> values{{
        {AIAction::rewrite, "rewrite"},
        {AIAction::shorten, "shorten"},
        {AIAction::soften, "soften"},
        {AIAction::sharpen, "sharpen"},
        {AIAction::fixGrammar, "fix-grammar"},
        {AIAction::generateReply, "generate-reply"},
        {AIAction::summarizeThread, "summarize-thread"},
        {AIAction::extractCalendarProposal, "extract-calendar-proposal"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = true;
};

} // namespace kestrevale
