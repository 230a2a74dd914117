#pragma once

#include "keyboard/EventMonitor.h"

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QWidget;

namespace kestrevale {

class DesktopAppModel;

// The application's own commands as actions of the main window, each with its shortcut: the
// window is frameless and has no menu bar, so the keys and the command surfaces are how they are
// reached (a platform that shows a menu bar can list the actions in the order given here). Each
// forwards to one model operation, which reports through the status line. A press the key router
// takes never reaches these shortcuts, so for mod+K the catalog's own binding acts first.
class AppCommands final : public QObject {
    Q_OBJECT

public:
    using SettingsOpener = std::function<void()>;

    // `commands` gives the current catalog; "Open Command Palette" runs the catalog's own
    // command, so both ways of opening the palette do the same.
    AppCommands(QWidget &window, DesktopAppModel &model, EventMonitor::CommandsProvider commands,
                SettingsOpener openSettings);

    QAction *checkForUpdates() const { return checkForUpdates_; }
    QAction *settings() const { return settings_; }
    QAction *refreshMailbox() const { return refreshMailbox_; }
    QAction *connectMailbox() const { return connectMailbox_; }
    QAction *openCommandPalette() const { return openCommandPalette_; }

    // The entries that follow the application-information item of the application menu.
    QList<QAction *> applicationMenuActions() const;
    // The "Mailbox" menu, separator included.
    QList<QAction *> mailboxMenuActions() const;
    static QString mailboxMenuTitle();

private:
    void updateConnectMailboxEnabled();

    DesktopAppModel &model_;
    EventMonitor::CommandsProvider commands_;
    QAction *checkForUpdates_ = nullptr;
    QAction *settings_ = nullptr;
    QAction *refreshMailbox_ = nullptr;
    QAction *connectMailbox_ = nullptr;
    QAction *separator_ = nullptr;
    QAction *openCommandPalette_ = nullptr;
};

} // namespace kestrevale
