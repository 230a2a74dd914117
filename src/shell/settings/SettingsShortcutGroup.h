#pragma once

#include "model/Json.h"
#include "model/ShortcutCommand.h"

#include <QList>
#include <QString>

namespace kestrevale {

// The four fixed sections of the shortcut reference, in the order shown.
enum class SettingsShortcutGroup { navigation, triage, compose, overlays };

template <> struct EnumCases<SettingsShortcutGroup> {
    static constexpr std::array<std::pair<SettingsShortcutGroup, const char *>, 4> values{{
        {SettingsShortcutGroup::navigation, "navigation"},
        {SettingsShortcutGroup::triage, "triage"},
        {SettingsShortcutGroup::compose, "compose"},
        {SettingsShortcutGroup::overlays, "overlays"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = false;
};

QString title(SettingsShortcutGroup group);
QString summary(SettingsShortcutGroup group);
// The section every command identifier belongs to.
SettingsShortcutGroup shortcutGroup(ShortcutCommandID id);
// The visible commands of one section, by title (case-insensitive, equal titles in catalog
// order).
QList<ShortcutCommand> shortcutCommands(SettingsShortcutGroup group,
                                        const QList<ShortcutCommand> &visibleCommands);
// The first key sequence as key caps of this platform; an em dash without one.
QString shortcutValueText(const ShortcutCommand &command);

} // namespace kestrevale
