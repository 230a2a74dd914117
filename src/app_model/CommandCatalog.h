#pragma once

#include "model/KeySequence.h"
#include "model/ShortcutCommandID.h"
#include "model/WorkspaceEnumerations.h"

#include <QList>
#include <QSet>

#include <array>

namespace kestrevale {

// When a command of the catalog can run. Only the two rail rules ever hide a command; every
// other rule that says no disables it with a reason the surfaces can show.
enum class CommandAvailabilityRule {
    always,
    // A conversation is open or selected.
    target,
    // ... and its account has at least one label.
    labelsForTarget,
    // ... and it is not in the inbox.
    notInInbox,
    composeAccount,
    openDraft,
    undoPending,
    railCollapsed,
    railExpanded,
    // Some account has a label.
    anyLabels,
};

// Where a command's keys may fire: the workspace modes and the focus zones it admits.
enum class CommandModes { all, inboxOrThread, composer, command, actionPrompt };
enum class CommandZones { any, listOrReader, composerInputs, railListOrReader, palette, prompt };

// One fixed row of the catalog: everything except what depends on the model's state.
struct CommandCatalogRow {
    ShortcutCommandID id;
    const char *title;
    const char *detail;
    const char *searchableText;
    // Key sequences separated by ";", the strokes of one sequence by " " ("g i" is "g" then "i").
    const char *keys;
    bool allowInEditable;
    bool includeInPalette;
    CommandModes modes;
    CommandZones zones;
    CommandAvailabilityRule availability;
};

// The account switches come after the fixed rows, one for each of the first nine accounts.
inline constexpr qsizetype fixedCommandCount = 40;
inline constexpr qsizetype maximumAccountSwitchCommands = 9;

// The fixed rows in catalog order. toggleRead and toggleStar carry their first title here; the
// catalog picks the other one when the target conversation asks for it.
const std::array<CommandCatalogRow, fixedCommandCount> &fixedCommandRows();

QSet<DesktopMode> modeSet(CommandModes modes);
// Empty means any zone.
QSet<FocusedZone> zoneSet(CommandZones zones);
// The sequences of a row's `keys`, each stroke normalised.
QList<KeySequence> keySequences(const char *keys);
// switchAccount1 .. switchAccount9 for positions 0 .. 8.
ShortcutCommandID accountSwitchCommandID(qsizetype position);

} // namespace kestrevale
