#pragma once

// Which command a typed stroke (after the strokes of an unfinished sequence) selects, without
// running anything: the key router uses it both to act on a press and to tell the shortcut system
// beforehand whether it will take the press.

#include "model/Json.h"
#include "model/ShortcutCommand.h"
#include "model/ShortcutContext.h"

#include <QStringList>

#include <functional>

namespace kestrevale {

enum class ShortcutResolution {
    // The strokes begin a longer sequence of some candidate command.
    pending,
    // The strokes are a sequence of a command that cannot run now; nothing runs.
    disabled,
    // A command is to run, or Escape cancels an unfinished sequence.
    handled,
    // Nothing matches, or the matching command is hidden: the key goes on to the focused control.
    ignored,
};

struct ShortcutMatch {
    ShortcutResolution resolution = ShortcutResolution::ignored;
    // The command to run for `handled`; null when Escape only cancels a sequence.
    const ShortcutCommand *command = nullptr;
    // The stroke was resolved on its own after failing to continue the unfinished sequence; a
    // `pending` result then starts a new sequence rather than extending the old one.
    bool startedAfresh = false;
};

// Asked at most once per resolution, and only when a command that is not allowed in text inputs
// could otherwise match.
using EditableFocusProbe = std::function<bool()>;

// Resolves `stroke` typed after `pending` (oldest first) against `commands` in catalog order:
// Escape cancels a pending sequence; the first exact match decides by its availability; then a
// longer sequence that begins with the strokes keeps them pending; otherwise the stroke is
// resolved alone. Calls availability callables but never a handler.
ShortcutMatch resolveShortcut(const QList<ShortcutCommand> &commands,
                              const ShortcutContext &context, const QStringList &pending,
                              const QString &stroke, const EditableFocusProbe &editableFocus);

template <> struct EnumCases<ShortcutResolution> {
    static constexpr std::array<std::pair<ShortcutResolution, const char *>, 4> values{{
        {ShortcutResolution::pending, "pending"},
        {ShortcutResolution::disabled, "disabled"},
        {ShortcutResolution::handled, "handled"},
        {ShortcutResolution::ignored, "ignored"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = false;
};

} // namespace kestrevale
