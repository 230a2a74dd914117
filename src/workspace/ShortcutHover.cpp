/*
 * Keeps a control's shortcut pill as a dynamic Qt property on the widget itself: setShortcutHover
 * writes it, shortcutHover reads it back, and hasShortcutHover checks only that it is there. A
 * control marked with none holds a descriptor with an empty id, so it counts as marked yet yields
 * no pill.
 */
#include "workspace/ShortcutHover.h"

#include <QVariant>
#include <QWidget>

namespace kestrevale {

namespace {
constexpr const char *hoverProperty = "kestrevaleShortcutHover";
} // namespace

// The first catalog entry with that command decides; a later entry with the same id is never
// reached.
std::optional<ShortcutHoverDescriptor>
catalogShortcutHoverDescriptor(const QList<ShortcutCommand> &catalog, ShortcutCommandID command,
                               const QString &descriptorID) {
    for (const ShortcutCommand &entry : catalog) {
        if (entry.id != command)
            continue;
        if (entry.shortcuts.isEmpty())
            return std::nullopt;
        return ShortcutHoverDescriptor{descriptorID, entry.title, entry.shortcuts.first(),
                                       ShortcutHoverPlacement::bottomLeading};
    }
    return std::nullopt;
}

void setShortcutHover(QWidget *control, const std::optional<ShortcutHoverDescriptor> &descriptor) {
    // An invalid variant would read as "never marked"; a marked control without a pill keeps an
    // empty descriptor instead.
    control->setProperty(hoverProperty,
                         QVariant::fromValue(descriptor.value_or(ShortcutHoverDescriptor{})));
}

// An absent property and a descriptor with an empty id both read as none.
std::optional<ShortcutHoverDescriptor> shortcutHover(const QWidget *control) {
    const QVariant value = control->property(hoverProperty);
    if (!value.isValid())
        return std::nullopt;
    auto descriptor = value.value<ShortcutHoverDescriptor>();
    if (descriptor.id.isEmpty())
        return std::nullopt;
    return descriptor;
}

// True for a control marked with none as well, since that mark is still a valid property.
bool hasShortcutHover(const QWidget *control) {
    return control->property(hoverProperty).isValid();
}

} // namespace kestrevale
