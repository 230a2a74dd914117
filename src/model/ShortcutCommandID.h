/*
 * Lists every command identifier of the shortcut catalog and gives each a raw text spelled exactly
 * like its enumerator. The EnumCases table is the only place in this file where enum and text are
 * paired. The qHash overload beside it lets the identifiers be keys of QHash and QSet, where Qt
 * finds it by argument-dependent lookup in this namespace.
 */
#pragma once

// The identifiers of every command of the catalog. Their raw values name palette rows, settings
// groups and accessibility identifiers, so the texts are fixed.

#include "model/Json.h"

namespace kestrevale {

// Declared alphabetically except for markSpam at the end, and the table below lists the same
// order. Within this file each pair is matched by name, so nothing here depends on that order.
enum class ShortcutCommandID {
    // Enumerator values are implicit, counting from 0 in declaration order, so inserting one
    // shifts every later number. The table pairs by name and is unaffected.
    actionPromptConfirm,
    actionPromptNext,
    actionPromptPrevious,
    archive,
    closeContext,
    commandPaletteConfirm,
    commandPaletteNext,
    commandPalettePrevious,
    compose,
    focusSearch,
    forward,
    goToAllMail,
    goToDone,
    goToDrafts,
    goToInbox,
    goToLabel,
    goToReminders,
    goToSent,
    goToSpam,
    goToStarred,
    goToTrash,
    moveConversation,
    moveSelectionDown,
    moveSelectionUp,
    openCommandPalette,
    openConversation,
    openMailboxRail,
    promptLabel,
    promptSendLater,
    promptSnooze,
    reply,
    replyAll,
    returnToThreadList,
    sendDraft,
    // Nine account slots, switchAccount1 through switchAccount9; a tenth account has no command.
    switchAccount1,
    switchAccount2,
    switchAccount3,
    switchAccount4,
    switchAccount5,
    switchAccount6,
    switchAccount7,
    switchAccount8,
    switchAccount9,
    toggleRead,
    toggleStar,
    trash,
    undo,
    unarchive,
    markSpam,
};

template <> struct EnumCases<ShortcutCommandID> {
    // The 49 must equal the enumerator count. If an enumerator is added and the count raised
    // without a new pair here, std::array value-initializes the missing slot to the first
    // enumerator with a null text. If a pair is added without raising the count, the extra
    // initializer fails to compile.
    static constexpr std::array<std::pair<ShortcutCommandID, const char *>, 49> values{{
        {ShortcutCommandID::actionPromptConfirm, "actionPromptConfirm"},
        {ShortcutCommandID::actionPromptNext, "actionPromptNext"},
        {ShortcutCommandID::actionPromptPrevious, "actionPromptPrevious"},
        {ShortcutCommandID::archive, "archive"},
        {ShortcutCommandID::closeContext, "closeContext"},
        {ShortcutCommandID::commandPaletteConfirm, "commandPaletteConfirm"},
        {ShortcutCommandID::commandPaletteNext, "commandPaletteNext"},
        {ShortcutCommandID::commandPalettePrevious, "commandPalettePrevious"},
        {ShortcutCommandID::compose, "compose"},
        {ShortcutCommandID::focusSearch, "focusSearch"},
        {ShortcutCommandID::forward, "forward"},
        {ShortcutCommandID::goToAllMail, "goToAllMail"},
        {ShortcutCommandID::goToDone, "goToDone"},
        {ShortcutCommandID::goToDrafts, "goToDrafts"},
        {ShortcutCommandID::goToInbox, "goToInbox"},
        {ShortcutCommandID::goToLabel, "goToLabel"},
        {ShortcutCommandID::goToReminders, "goToReminders"},
        {ShortcutCommandID::goToSent, "goToSent"},
        {ShortcutCommandID::goToSpam, "goToSpam"},
        {ShortcutCommandID::goToStarred, "goToStarred"},
        {ShortcutCommandID::goToTrash, "goToTrash"},
        {ShortcutCommandID::moveConversation, "moveConversation"},
        {ShortcutCommandID::moveSelectionDown, "moveSelectionDown"},
        {ShortcutCommandID::moveSelectionUp, "moveSelectionUp"},
        {ShortcutCommandID::openCommandPalette, "openCommandPalette"},
        {ShortcutCommandID::openConversation, "openConversation"},
        {ShortcutCommandID::openMailboxRail, "openMailboxRail"},
        {ShortcutCommandID::promptLabel, "promptLabel"},
        {ShortcutCommandID::promptSendLater, "promptSendLater"},
        {ShortcutCommandID::promptSnooze, "promptSnooze"},
        {ShortcutCommandID::reply, "reply"},
        {ShortcutCommandID::replyAll, "replyAll"},
        {ShortcutCommandID::returnToThreadList, "returnToThreadList"},
        {ShortcutCommandID::sendDraft, "sendDraft"},
        {ShortcutCommandID::switchAccount1, "switchAccount1"},
        {ShortcutCommandID::switchAccount2, "switchAccount2"},
        {ShortcutCommandID::switchAccount3, "switchAccount3"},
        {ShortcutCommandID::switchAccount4, "switchAccount4"},
        {ShortcutCommandID::switchAccount5, "switchAccount5"},
        {ShortcutCommandID::switchAccount6, "switchAccount6"},
        {ShortcutCommandID::switchAccount7, "switchAccount7"},
        {ShortcutCommandID::switchAccount8, "switchAccount8"},
        {ShortcutCommandID::switchAccount9, "switchAccount9"},
        {ShortcutCommandID::toggleRead, "toggleRead"},
        {ShortcutCommandID::toggleStar, "toggleStar"},
        {ShortcutCommandID::trash, "trash"},
        {ShortcutCommandID::undo, "undo"},
        {ShortcutCommandID::unarchive, "unarchive"},
        {ShortcutCommandID::markSpam, "markSpam"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = false;
};

// Hashes through rawValueHash with the caller's seed, so equal identifiers hash equally under any
// one seed. The default seed of 0 lets it be called with one argument.
inline size_t qHash(ShortcutCommandID id, size_t seed = 0) {
    return rawValueHash(id, seed);
}

} // namespace kestrevale
