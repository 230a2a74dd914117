#pragma once

#include "app_model/ActionPromptOption.h"
#include "model/ShortcutCommand.h"

#include <QString>

namespace kestrevale {

// One selectable row of the command palette or of an action prompt, as the row list draws it.
struct PaletteRowItem {
    enum class Kind { command, option };

    Kind kind = Kind::command;
    // The command identifier's raw value, or the option's id. Not unique: rows are told apart by
    // position.
    QString id;
    QString title;
    QString detail;
    // The first key sequence's display text; empty for options and commands without keys.
    QString keyHint;
    bool isSelected = false;

    static PaletteRowItem command(const ShortcutCommand &command, bool isSelected);
    static PaletteRowItem option(const ActionPromptOption &option, bool isSelected);

    // "overlay.commandPalette.option.<slug>" or "overlay.actionPrompt.option.<slug>".
    QString automationID() const;

    bool operator==(const PaletteRowItem &) const = default;
};

} // namespace kestrevale
