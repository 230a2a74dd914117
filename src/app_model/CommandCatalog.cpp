/*
 * Holds the fixed table of shortcut commands and turns its compact codes into sets and key
 * sequences. Each row gives a command, three texts, its key texts, two flags, the modes and focus
 * zones it applies in, and an availability rule. Callers read rows through fixedCommandRows(),
 * expand mode and zone codes with modeSet() and zoneSet(), and parse key texts with
 * keySequences(). Account switch commands sit apart in their own list and are picked by position.
 */
#include "app_model/CommandCatalog.h"

#include <QStringList>

namespace kestrevale {

namespace {

using ID = ShortcutCommandID;
using Rule = CommandAvailabilityRule;
using M = CommandModes;
using Z = CommandZones;

// Each row reads, in order: command, three texts, key texts, two flags, modes, zones and rule. The
// list is sized by fixedCommandCount; a list shorter than that still compiles and
// value-initializes the last rows, so the count and the rows must grow together. Key texts use
// keySequences()'s form: "j;arrowdown" is two alternatives, "g i" one two-key sequence. A key may
// repeat across rows whose modes do not overlap: "arrowdown" and "enter" act on the thread list in
// inbox or thread mode, on the palette in command mode and on the prompt in action prompt mode.
constexpr std::array<CommandCatalogRow, fixedCommandCount> rows{{
    {ID::openCommandPalette, "Open command palette", "Search available actions",
     "command palette shortcuts", "mod+k", true, false, M::all, Z::any, Rule::always},
    {ID::focusSearch, "Focus search", "Jump to inbox search", "search focus inbox", "/", false,
     true, M::all, Z::any, Rule::always},
    {ID::moveSelectionDown, "Next conversation", "Move selection down", "next conversation j down",
     "j;arrowdown", false, false, M::inboxOrThread, Z::listOrReader, Rule::target},
    {ID::moveSelectionUp, "Previous conversation", "Move selection up",
     "previous conversation k up", "k;arrowup", false, false, M::inboxOrThread, Z::listOrReader,
     Rule::target},
    {ID::openConversation, "Open conversation", "Open the selected thread in the reader",
     "open conversation reader enter", "enter", true, true, M::inboxOrThread, Z::listOrReader,
     Rule::target},
    {ID::replyAll, "Reply all", "Reply to everyone on the thread", "reply all a", "a", false, true,
     M::inboxOrThread, Z::listOrReader, Rule::target},
    {ID::reply, "Reply", "Compose a reply", "reply compose", "r", false, true, M::inboxOrThread,
     Z::listOrReader, Rule::target},
    {ID::forward, "Forward", "Forward the selected conversation", "forward message", "f", false,
     true, M::inboxOrThread, Z::listOrReader, Rule::target},
    {ID::compose, "Compose", "Start a new message", "compose new message draft", "c", false, true,
     M::all, Z::any, Rule::composeAccount},
    {ID::sendDraft, "Send", "Send the current draft now", "send draft command enter", "mod+enter",
     true, true, M::composer, Z::composerInputs, Rule::openDraft},
    {ID::promptSendLater, "Send later", "Schedule the current draft", "send later schedule draft",
     "mod+shift+l", true, true, M::composer, Z::composerInputs, Rule::openDraft},
    {ID::archive, "Archive conversation", "Mark the selected thread done", "archive mark done", "e",
     false, true, M::inboxOrThread, Z::listOrReader, Rule::target},
    {ID::unarchive, "Mark not done", "Return an archived thread to the inbox",
     "mark not done unarchive shift e", "shift+e", false, true, M::inboxOrThread, Z::listOrReader,
     Rule::notInInbox},
    {ID::toggleRead, "Mark read", "Toggle read state", "read unread toggle", "u", false, true,
     M::inboxOrThread, Z::listOrReader, Rule::target},
    {ID::toggleStar, "Star conversation", "Toggle star", "star toggle", "s", false, true,
     M::inboxOrThread, Z::listOrReader, Rule::target},
    {ID::promptSnooze, "Remind me", "Snooze the selected thread", "snooze remind me", "h", false,
     true, M::inboxOrThread, Z::listOrReader, Rule::target},
    {ID::trash, "Trash conversation", "Move to trash", "trash delete", "#", false, true,
     M::inboxOrThread, Z::listOrReader, Rule::target},
    {ID::markSpam, "Mark spam", "Move the thread to spam", "mark spam", "!", false, true,
     M::inboxOrThread, Z::listOrReader, Rule::target},
    {ID::promptLabel, "Label conversation", "Add or remove a label", "label conversation", "l",
     false, true, M::inboxOrThread, Z::listOrReader, Rule::labelsForTarget},
    {ID::moveConversation, "Move to label", "Apply a label and archive", "move conversation label",
     "v", false, true, M::inboxOrThread, Z::listOrReader, Rule::labelsForTarget},
    {ID::undo, "Undo last action", "Undo the latest archive, trash, or snooze", "undo command z",
     "mod+z", true, true, M::all, Z::any, Rule::undoPending},
    {ID::closeContext, "Back", "Close the current surface", "escape close back", "escape", false,
     false, M::all, Z::any, Rule::always},
    {ID::openMailboxRail, "Show mailbox rail", "Reveal folders and labels",
     "show mailbox rail folders labels right", "arrowright", false, false, M::inboxOrThread,
     Z::listOrReader, Rule::railCollapsed},
    {ID::returnToThreadList, "Hide mailbox rail", "Collapse folders and labels",
     "hide mailbox rail left", "arrowleft", false, false, M::inboxOrThread, Z::railListOrReader,
     Rule::railExpanded},
    {ID::goToInbox, "Go to inbox", "Show inbox and important mail", "go inbox", "g i", false, true,
     M::all, Z::any, Rule::always},
    {ID::goToDone, "Go to done", "Show archived conversations", "go done archive", "g e", false,
     true, M::all, Z::any, Rule::always},
    {ID::goToDrafts, "Go to drafts", "Show draft threads", "go drafts", "g d", false, true, M::all,
     Z::any, Rule::always},
    {ID::goToSent, "Go to sent", "Show sent conversations", "go sent", "g t", false, true, M::all,
     Z::any, Rule::always},
    {ID::goToReminders, "Go to reminders", "Show snoozed conversations", "go reminders", "g h",
     false, true, M::all, Z::any, Rule::always},
    {ID::goToStarred, "Go to starred", "Show starred conversations", "go starred", "g s", false,
     true, M::all, Z::any, Rule::always},
    {ID::goToAllMail, "Go to all mail", "Show all non-spam mail", "go all mail", "g a", false, true,
     M::all, Z::any, Rule::always},
    {ID::goToSpam, "Go to spam", "Show spam conversations", "go spam", "g !", false, true, M::all,
     Z::any, Rule::always},
    {ID::goToTrash, "Go to trash", "Show trash conversations", "go trash", "g #", false, true,
     M::all, Z::any, Rule::always},
    {ID::goToLabel, "Go to label", "Open a custom label", "go label", "g l", false, true, M::all,
     Z::any, Rule::anyLabels},
    {ID::commandPaletteNext, "Next command", "Move command selection down", "next command",
     "arrowdown", true, false, M::command, Z::palette, Rule::always},
    {ID::commandPalettePrevious, "Previous command", "Move command selection up",
     "previous command", "arrowup", true, false, M::command, Z::palette, Rule::always},
    {ID::commandPaletteConfirm, "Run selected command", "Execute the highlighted command",
     "run command", "enter", true, false, M::command, Z::palette, Rule::always},
    {ID::actionPromptNext, "Next prompt option", "Move the action prompt selection down",
     "next prompt option", "arrowdown", true, false, M::actionPrompt, Z::prompt, Rule::always},
    {ID::actionPromptPrevious, "Previous prompt option", "Move the action prompt selection up",
     "previous prompt option", "arrowup", true, false, M::actionPrompt, Z::prompt, Rule::always},
    {ID::actionPromptConfirm, "Confirm action prompt", "Apply the selected action prompt option",
     "confirm action prompt", "enter", true, false, M::actionPrompt, Z::prompt, Rule::always},
}};

// Position i holds switchAccount(i+1): position 0 is switchAccount1, position 8 is switchAccount9.
constexpr std::array<ID, maximumAccountSwitchCommands> accountSwitches{
    ID::switchAccount1, ID::switchAccount2, ID::switchAccount3,
    ID::switchAccount4, ID::switchAccount5, ID::switchAccount6,
    ID::switchAccount7, ID::switchAccount8, ID::switchAccount9,
};

} // namespace

// Returns a reference to the namespace-scope constexpr table, so callers share one array that
// lives for the whole program and nothing is copied.
const std::array<CommandCatalogRow, fixedCommandCount> &fixedCommandRows() {
    return rows;
}

// Expands a row's mode code. The value all lists the five modes, while every other code gives a
// single mode, or inbox and thread together. The sets for inboxOrThread, command and actionPrompt
// share no mode, so rows with those codes may reuse keys.
QSet<DesktopMode> modeSet(CommandModes modes) {
    switch (modes) {
    case CommandModes::all:
        return {DesktopMode::inbox, DesktopMode::thread, DesktopMode::composer,
                DesktopMode::command, DesktopMode::actionPrompt};
    case CommandModes::inboxOrThread:
        return {DesktopMode::inbox, DesktopMode::thread};
    case CommandModes::composer:
        return {DesktopMode::composer};
    case CommandModes::command:
        return {DesktopMode::command};
    case CommandModes::actionPrompt:
        return {DesktopMode::actionPrompt};
    }
    // Reached only by a CommandModes value outside its enumerators, such as one made by a cast.
    return {};
}

// Expands a row's zone code into the focus zones it names; each case returns a fresh set.
QSet<FocusedZone> zoneSet(CommandZones zones) {
    switch (zones) {
    case CommandZones::any:
        // The value any yields the empty set, not a list of every zone.
        return {};
    case CommandZones::listOrReader:
        return {FocusedZone::threadList, FocusedZone::reader};
    case CommandZones::composerInputs:
        return {FocusedZone::composerRecipients, FocusedZone::composerSubject,
                FocusedZone::composerBody};
    // The listOrReader zones plus mailboxRail. The rail-hiding row uses this so it also covers the
    // rail zone, while the rail-showing row keeps listOrReader.
    case CommandZones::railListOrReader:
        return {FocusedZone::mailboxRail, FocusedZone::threadList, FocusedZone::reader};
    case CommandZones::palette:
        return {FocusedZone::commandPalette};
    case CommandZones::prompt:
        return {FocusedZone::actionPrompt};
    }
    return {};
}

// Parses a row's key texts, read as Latin-1, into alternative key sequences, in the order written.
QList<KeySequence> keySequences(const char *keys) {
    QList<KeySequence> sequences;
    // Empty parts are skipped, so "", ";" or "a;;b" gives no sequence, no sequence, and two
    // sequences.
    const QStringList texts = QString::fromLatin1(keys).split(u';', Qt::SkipEmptyParts);
    sequences.reserve(texts.size());
    // Each alternative is split on spaces into the steps of one sequence: "g l" gives the steps
    // "g" then "l", while "mod+shift+l" stays one text, since '+' is not split here.
    for (const QString &text : texts)
        sequences.append(KeySequence::fromTexts(text.split(u' ', Qt::SkipEmptyParts)));
    return sequences;
}

// Maps a zero-based position to its switch command; position 2 gives switchAccount3.
ShortcutCommandID accountSwitchCommandID(qsizetype position) {
    // std::array::at throws std::out_of_range when the position is past the end. A negative
    // position becomes a huge std::size_t, so it throws too.
    return accountSwitches.at(std::size_t(position));
}

} // namespace kestrevale
