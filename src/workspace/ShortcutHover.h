#pragma once

#include "model/KeySequence.h"
#include "model/ShortcutCommand.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

class QWidget;

namespace kestrevale {

// Where a hovered control's shortcut pill prefers to sit.
enum class ShortcutHoverPlacement { bottomLeading, topLeading, bottomTrailing, topTrailing };

// What a hovered control shows in its shortcut pill.
struct ShortcutHoverDescriptor {
    QString id;
    QString label;
    KeySequence shortcut;
    ShortcutHoverPlacement preferredPlacement = ShortcutHoverPlacement::bottomLeading;

    bool operator==(const ShortcutHoverDescriptor &) const = default;
};

// The pill of a catalog command: its title and first key sequence, or none when the catalog has
// no such command or the command has no keys.
std::optional<ShortcutHoverDescriptor>
catalogShortcutHoverDescriptor(const QList<ShortcutCommand> &catalog, ShortcutCommandID command,
                               const QString &descriptorID);

// Marks `control` as reporting `descriptor` while hovered. The window's hover scope reads the
// mark of the control under the pointer; a control marked with none reports nothing.
void setShortcutHover(QWidget *control, const std::optional<ShortcutHoverDescriptor> &descriptor);
// The mark of `control`: none when it was never marked or marked with none.
std::optional<ShortcutHoverDescriptor> shortcutHover(const QWidget *control);
// Whether `control` carries the hover mark at all (with or without a descriptor).
bool hasShortcutHover(const QWidget *control);

} // namespace kestrevale

Q_DECLARE_METATYPE(kestrevale::ShortcutHoverDescriptor)
