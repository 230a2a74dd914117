/*
 * Builds one settings group per shortcut section from the visible commands passed in. Each command
 * becomes an info row with its key text as the value.
 */
#include "shell/settings/AppSettingsShortcutsPane.h"

#include "shell/settings/AppSettingsGroup.h"
#include "shell/settings/AppSettingsInfoRow.h"
#include "shell/settings/AppSettingsRowList.h"
#include "shell/settings/SettingsShortcutGroup.h"

#include <QVBoxLayout>

namespace kestrevale {

AppSettingsShortcutsPane::AppSettingsShortcutsPane(const QList<ShortcutCommand> &visibleCommands,
                                                   QWidget *parent)
    : QWidget(parent) {
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    // Sections appear in the order that allCases gives for SettingsShortcutGroup.
    for (SettingsShortcutGroup group : allCases<SettingsShortcutGroup>()) {
        const QList<ShortcutCommand> commands = shortcutCommands(group, visibleCommands);
        // Skipping an empty section here means no heading appears over an empty panel.
        if (commands.isEmpty())
            continue;
        QList<QWidget *> rows;
        for (const ShortcutCommand &command : commands)
            rows.append(
                new AppSettingsInfoRow(command.title, command.detail, shortcutValueText(command)));
        column->addWidget(
            new AppSettingsGroup(title(group), summary(group), settingsRowList(rows)));
    }
}

} // namespace kestrevale
