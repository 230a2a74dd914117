#pragma once

#include "model/KeySequence.h"
#include "model/ShortcutAvailability.h"
#include "model/ShortcutCommandID.h"
#include "model/WorkspaceEnumerations.h"

#include <QSet>

#include <functional>

namespace kestrevale {

// One entry of the command catalog. Not compared: surfaces identify entries by `id`.
struct ShortcutCommand {
    ShortcutCommandID id = ShortcutCommandID::openCommandPalette;
    QString title;
    // One line on what the command does; the palette does not search it.
    QString detail;
    // Extra lower-case keywords, separated by blanks, that the palette matches besides the title.
    QString searchableText;
    // Every sequence that triggers the command; the palette and the settings list show the first.
    QList<KeySequence> shortcuts;
    // When false the router skips the command while a text input has keyboard focus.
    bool allowInEditable = false;
    bool includeInPalette = true;
    // When false the focused view handles the keys itself and the router never sees them.
    bool routesThroughEventMonitor = true;
    // Empty means every mode.
    QSet<DesktopMode> modes;
    // Empty means every zone.
    QSet<FocusedZone> focusedZones;
    // Asked each time a surface needs it, so the answer follows the current state.
    std::function<ShortcutAvailability()> availability = [] {
        return ShortcutAvailability::available();
    };
    std::function<void()> handler = [] {};
};

} // namespace kestrevale
