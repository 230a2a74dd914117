/*
 * Builds the rows the palette and prompts draw from commands or options, and names each row for
 * automation by its kind and id.
 */
#include "keyboard/PaletteRowItem.h"

#include "model/AutomationIdentifiers.h"

namespace kestrevale {

PaletteRowItem PaletteRowItem::command(const ShortcutCommand &command, bool isSelected) {
    // Only the first shortcut becomes the hint; a command with none gets an empty one.
    return {Kind::command,
            rawValue(command.id),
            command.title,
            command.detail,
            command.shortcuts.isEmpty() ? QString() : command.shortcuts.first().displayText(),
            isSelected};
}

PaletteRowItem PaletteRowItem::option(const ActionPromptOption &option, bool isSelected) {
    return {Kind::option, option.id, option.title, option.detail, {}, isSelected};
}

QString PaletteRowItem::automationID() const {
    return kind == Kind::command ? commandPaletteOptionAutomationID(id)
                                 : actionPromptOptionAutomationID(id);
}

} // namespace kestrevale
