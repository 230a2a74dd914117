#include "keyboard/ShortcutResolver.h"

#include <algorithm>
#include <optional>

namespace kestrevale {

namespace {

// The question about text focus costs a look at the focus widget; ask it once per resolution.
class CachedEditableFocus {
public:
    explicit CachedEditableFocus(const EditableFocusProbe &probe) : probe_(probe) {}
    bool operator()() {
        if (!answer_)
            answer_ = probe_ && probe_();
        return *answer_;
    }

private:
    const EditableFocusProbe &probe_;
    std::optional<bool> answer_;
};

// The sets hold a handful of values, and hashing an enumeration builds its text: a walk costs
// less and allocates nothing.
template <typename T> bool containsValue(const QSet<T> &set, T value) {
    return std::find(set.cbegin(), set.cend(), value) != set.cend();
}

bool isCandidate(const ShortcutCommand &command, const ShortcutContext &context,
                 qsizetype minimumLength, CachedEditableFocus &editableFocus) {
    if (!command.modes.isEmpty() && !containsValue(command.modes, context.mode))
        return false;
    if (!command.focusedZones.isEmpty() &&
        !containsValue(command.focusedZones, context.focusedZone))
        return false;
    bool longEnough = false;
    for (const KeySequence &sequence : command.shortcuts) {
        if (sequence.strokes.size() >= minimumLength) {
            longEnough = true;
            break;
        }
    }
    if (!longEnough)
        return false;
    return command.allowInEditable || !editableFocus();
}

// The first `count` strokes of `sequence` equal the typed strokes (`pending` then `stroke`).
bool beginsWith(const KeySequence &sequence, const QStringList &pending, const QString &stroke) {
    const qsizetype count = pending.size() + 1;
    if (sequence.strokes.size() < count)
        return false;
    for (qsizetype index = 0; index < pending.size(); ++index) {
        if (sequence.strokes[index].combo != pending[index])
            return false;
    }
    return sequence.strokes[count - 1].combo == stroke;
}

ShortcutMatch resolveTyped(const QList<ShortcutCommand> &commands, const ShortcutContext &context,
                           const QStringList &pending, const QString &stroke,
                           CachedEditableFocus &editableFocus) {
    const qsizetype length = pending.size() + 1;

    for (const ShortcutCommand &command : commands) {
        if (!isCandidate(command, context, length, editableFocus))
            continue;
        for (const KeySequence &sequence : command.shortcuts) {
            if (sequence.strokes.size() != length || !beginsWith(sequence, pending, stroke))
                continue;
            // The first exact match decides, whatever its availability.
            const ShortcutAvailability availability =
                command.availability ? command.availability() : ShortcutAvailability::available();
            switch (availability.kind()) {
            case ShortcutAvailability::Kind::available:
                return {ShortcutResolution::handled, &command, false};
            case ShortcutAvailability::Kind::disabled:
                return {ShortcutResolution::disabled, nullptr, false};
            case ShortcutAvailability::Kind::hidden:
                return {ShortcutResolution::ignored, nullptr, false};
            }
        }
    }

    // A longer sequence keeps the strokes pending even when its command cannot run now, so that
    // typing it out never leaks its first stroke to the focused control.
    for (const ShortcutCommand &command : commands) {
        if (!isCandidate(command, context, length + 1, editableFocus))
            continue;
        for (const KeySequence &sequence : command.shortcuts) {
            if (sequence.strokes.size() > length && beginsWith(sequence, pending, stroke))
                return {ShortcutResolution::pending, nullptr, false};
        }
    }

    if (pending.isEmpty())
        return {};
    ShortcutMatch alone = resolveTyped(commands, context, {}, stroke, editableFocus);
    alone.startedAfresh = true;
    return alone;
}

} // namespace

ShortcutMatch resolveShortcut(const QList<ShortcutCommand> &commands,
                              const ShortcutContext &context, const QStringList &pending,
                              const QString &stroke, const EditableFocusProbe &editableFocus) {
    if (stroke == u"escape" && !pending.isEmpty())
        return {ShortcutResolution::handled, nullptr, false};
    CachedEditableFocus cached(editableFocus);
    return resolveTyped(commands, context, pending, stroke, cached);
}

} // namespace kestrevale
