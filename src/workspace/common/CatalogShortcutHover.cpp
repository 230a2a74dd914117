/*
 * Turns the first catalog entry with the given command id into a hover pill anchored at the
 * bottom-leading corner.
 */
#include "workspace/common/CatalogShortcutHover.h"

namespace kestrevale {

std::optional<ShortcutHoverDescriptor>
catalogShortcutHoverDescriptor(const QList<ShortcutCommand> &catalog, ShortcutCommandID command,
                               const QString &descriptorID) {
    for (const ShortcutCommand &entry : catalog) {
        if (entry.id != command)
            continue;
        // Only the first match counts: a keyless entry gives none, even if a later entry with the
        // same id has keys.
        if (entry.shortcuts.isEmpty())
            return std::nullopt;
        return ShortcutHoverDescriptor{descriptorID, entry.title, entry.shortcuts.first(),
                                       ShortcutHoverPlacement::bottomLeading};
    }
    return std::nullopt;
}

} // namespace kestrevale
