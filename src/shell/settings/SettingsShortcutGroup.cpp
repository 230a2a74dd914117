/*
 * Sorts shortcut commands into the four reference sections and gives each section its heading and
 * one-line summary. `shortcutGroup` maps each command identifier to a section, `shortcutCommands`
 * filters a list of visible commands through that mapping and orders the result by title, and
 * `shortcutValueText` turns a command's first key sequence into the text shown beside it.
 */
#include "shell/settings/SettingsShortcutGroup.h"

#include <QCollator>

#include <algorithm>

namespace kestrevale {

QString title(SettingsShortcutGroup group) {
    switch (group) {
    case SettingsShortcutGroup::navigation:
        return QStringLiteral("Navigation");
    case SettingsShortcutGroup::triage:
        return QStringLiteral("Triage");
    case SettingsShortcutGroup::compose:
        return QStringLiteral("Compose");
    case SettingsShortcutGroup::overlays:
        return QStringLiteral("Overlays and prompts");
    }
    // Reached only for a value outside the four named sections, which gets an empty string.
    return {};
}

QString summary(SettingsShortcutGroup group) {
    switch (group) {
    case SettingsShortcutGroup::navigation:
        return QStringLiteral("Movement across inbox views, account context, and selection flow.");
    case SettingsShortcutGroup::triage:
        return QStringLiteral(
            "Conversation actions that keep the list moving without leaving the keyboard.");
    case SettingsShortcutGroup::compose:
        return QStringLiteral("Draft creation, reply actions, and send scheduling behavior.");
    case SettingsShortcutGroup::overlays:
        return QStringLiteral(
            "Command palette and action prompts that sit above the main workspace.");
    }
    return {};
}

// Identifiers not listed below fall to navigation, so a newly added identifier is shown there
// until it is given a case.
SettingsShortcutGroup shortcutGroup(ShortcutCommandID id) {
    using ID = ShortcutCommandID;
    switch (id) {
    case ID::archive:
    case ID::moveConversation:
    case ID::promptLabel:
    case ID::promptSnooze:
    case ID::toggleRead:
    case ID::toggleStar:
    case ID::trash:
    case ID::undo:
    case ID::unarchive:
    case ID::markSpam:
        return SettingsShortcutGroup::triage;
    case ID::compose:
    case ID::forward:
    case ID::promptSendLater:
    case ID::reply:
    case ID::replyAll:
    case ID::sendDraft:
        return SettingsShortcutGroup::compose;
    case ID::actionPromptConfirm:
    case ID::actionPromptNext:
    case ID::actionPromptPrevious:
    case ID::closeContext:
    case ID::commandPaletteConfirm:
    case ID::commandPaletteNext:
    case ID::commandPalettePrevious:
    case ID::openCommandPalette:
        return SettingsShortcutGroup::overlays;
    default:
        return SettingsShortcutGroup::navigation;
    }
}

QList<ShortcutCommand> shortcutCommands(SettingsShortcutGroup group,
                                        const QList<ShortcutCommand> &visibleCommands) {
    QList<ShortcutCommand> members;
    for (const ShortcutCommand &command : visibleCommands) {
        if (shortcutGroup(command.id) == group)
            members.append(command);
    }
    // The collator follows the default locale, and ignoring case makes titles such as "archive"
    // and "Archive" compare equal.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Stable sorting keeps commands with equal titles in the order they had in `visibleCommands`.
    std::stable_sort(members.begin(), members.end(),
                     [&collator](const ShortcutCommand &a, const ShortcutCommand &b) {
                         return collator.compare(a.title, b.title) < 0;
                     });
    return members;
}

// Only the first key sequence is shown; any further bindings of the command are not.
QString shortcutValueText(const ShortcutCommand &command) {
    if (command.shortcuts.isEmpty())
        return QStringLiteral("\u2014");
    return command.shortcuts.first().displayText();
}

} // namespace kestrevale
