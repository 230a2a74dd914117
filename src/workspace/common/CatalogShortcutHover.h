#pragma once

#include "keyboard/ShortcutHoverDescriptor.h"
#include "model/ShortcutCommand.h"

#include <QList>

namespace kestrevale {

// The pill of a catalog command: its title and first key sequence, or none when the catalog has
// no such command or the command has no keys.
std::optional<ShortcutHoverDescriptor>
catalogShortcutHoverDescriptor(const QList<ShortcutCommand> &catalog, ShortcutCommandID command,
                               const QString &descriptorID);

} // namespace kestrevale
