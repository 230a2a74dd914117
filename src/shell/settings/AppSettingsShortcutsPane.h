#pragma once

#include "model/ShortcutCommand.h"

#include <QWidget>

namespace kestrevale {

// The keyboard reference: every visible command of the catalog in its section, with its first
// key sequence. A section without visible commands is left out.
class AppSettingsShortcutsPane : public QWidget {
    Q_OBJECT
public:
    explicit AppSettingsShortcutsPane(const QList<ShortcutCommand> &visibleCommands,
                                      QWidget *parent = nullptr);
};

} // namespace kestrevale
