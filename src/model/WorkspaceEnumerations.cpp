/*
 * Maps each keyboard focus target onto the zone of the workspace it lands in.
 */
#include "model/WorkspaceEnumerations.h"

namespace kestrevale {

// Each target maps to the zone of the same name, except commandPaletteQuery, which maps to
// commandPalette, and actionPromptInput, which maps to actionPrompt. No target yields mailboxRail
// or reader.
FocusedZone focusedZone(DesktopFocusTarget target)
{
    switch (target) {
    case DesktopFocusTarget::threadList:
        return FocusedZone::threadList;
    case DesktopFocusTarget::searchField:
        return FocusedZone::searchField;
    case DesktopFocusTarget::commandPaletteQuery:
        return FocusedZone::commandPalette;
    case DesktopFocusTarget::actionPromptInput:
        return FocusedZone::actionPrompt;
    case DesktopFocusTarget::composerRecipients:
        return FocusedZone::composerRecipients;
    case DesktopFocusTarget::composerSubject:
        return FocusedZone::composerSubject;
    case DesktopFocusTarget::composerBody:
        return FocusedZone::composerBody;
    }
    // Reached only by a value outside the enumeration, such as one cast from a stray integer; it
    // falls back to the thread list.
    return FocusedZone::threadList;
}

} // namespace kestrevale
