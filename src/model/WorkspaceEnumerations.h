/*
 * Declares the workspace's own state enumerations and their EnumCases tables, which pair each case
 * with its text. Every table sets json to false, in keeping with these states never going on the
 * wire. DesktopMode and FocusedZone are marked case-iterable and get a qHash here;
 * DesktopFocusTarget and UpdateInstallState get neither. focusedZone ties the focus targets to the
 * zones.
 */
#pragma once

// The states of the workspace itself: never on the wire, but their raw values appear in
// diagnostic event tags and automation probes.

#include "model/Json.h"

namespace kestrevale {

// Five modes; the table below spells each one exactly as its case name.
enum class DesktopMode { inbox, thread, composer, command, actionPrompt };

// Nine zones. mailboxRail and reader have no matching DesktopFocusTarget, so focusedZone never
// returns them.
enum class FocusedZone {
    mailboxRail,
    threadList,
    reader,
    searchField,
    commandPalette,
    actionPrompt,
    composerRecipients,
    composerSubject,
    composerBody,
};

// Seven targets, each one mapped to a zone by focusedZone.
enum class DesktopFocusTarget {
    threadList,
    searchField,
    commandPaletteQuery,
    actionPromptInput,
    composerRecipients,
    composerSubject,
    composerBody,
};

// The zone that takes keyboard attention when focus moves to `target`.
FocusedZone focusedZone(DesktopFocusTarget target);

// Three states, each with its text in the last table below.
enum class UpdateInstallState { idle, prompting, restarting };

// The array size is written out (5) and must be kept equal to the number of pairs listed when a
// mode is added.
template <> struct EnumCases<DesktopMode> {
    static constexpr std::array<std::pair<DesktopMode, const char *>, 5> values{{
        {DesktopMode::inbox, "inbox"},
        {DesktopMode::thread, "thread"},
        {DesktopMode::composer, "composer"},
        {DesktopMode::command, "command"},
        {DesktopMode::actionPrompt, "actionPrompt"},
    }};
    // Iterable, like FocusedZone's table and unlike the tables for DesktopFocusTarget and
    // UpdateInstallState.
    static constexpr bool caseIterable = true;
    static constexpr bool json = false;
};

template <> struct EnumCases<FocusedZone> {
    // Nine pairs, one for each zone, in declaration order.
    static constexpr std::array<std::pair<FocusedZone, const char *>, 9> values{{
        {FocusedZone::mailboxRail, "mailboxRail"},
        {FocusedZone::threadList, "threadList"},
        {FocusedZone::reader, "reader"},
        {FocusedZone::searchField, "searchField"},
        {FocusedZone::commandPalette, "commandPalette"},
        {FocusedZone::actionPrompt, "actionPrompt"},
        {FocusedZone::composerRecipients, "composerRecipients"},
        {FocusedZone::composerSubject, "composerSubject"},
        {FocusedZone::composerBody, "composerBody"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = false;
};

template <> struct EnumCases<DesktopFocusTarget> {
    static constexpr std::array<std::pair<DesktopFocusTarget, const char *>, 7> values{{
        {DesktopFocusTarget::threadList, "threadList"},
        {DesktopFocusTarget::searchField, "searchField"},
        {DesktopFocusTarget::commandPaletteQuery, "commandPaletteQuery"},
        {DesktopFocusTarget::actionPromptInput, "actionPromptInput"},
        {DesktopFocusTarget::composerRecipients, "composerRecipients"},
        {DesktopFocusTarget::composerSubject, "composerSubject"},
        {DesktopFocusTarget::composerBody, "composerBody"},
    }};
    // Not iterable, unlike the tables for DesktopMode and FocusedZone.
    static constexpr bool caseIterable = false;
    static constexpr bool json = false;
};

template <> struct EnumCases<UpdateInstallState> {
    static constexpr std::array<std::pair<UpdateInstallState, const char *>, 3> values{{
        {UpdateInstallState::idle, "idle"},
        {UpdateInstallState::prompting, "prompting"},
        {UpdateInstallState::restarting, "restarting"},
    }};
    static constexpr bool caseIterable = false;
    static constexpr bool json = false;
};

// Hashed by raw value, as every enumeration of the model, so they can key sets and hashes.
inline size_t qHash(DesktopMode value, size_t seed = 0) {
    // Equal modes have equal raw values and so equal hashes, which lets DesktopMode key a QSet or
    // QHash.
    return rawValueHash(value, seed);
}

inline size_t qHash(FocusedZone value, size_t seed = 0) {
    return rawValueHash(value, seed);
}

} // namespace kestrevale
