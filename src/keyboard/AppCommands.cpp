/*
 * Creates the main window's command actions, each owned by the window and added to it with a
 * window-scoped shortcut. Each trigger is wired to one model call, to the settings opener, or to
 * the catalog's palette command. The separator belongs to this object rather than the window and
 * has no shortcut. Connect Mailbox is enabled only while a session exists and no connection is
 * under way, and this is checked again whenever either of those changes. The two list accessors
 * give the order of the menus.
 */
#include "keyboard/AppCommands.h"

#include "app_model/DesktopAppModel.h"

#include <QAction>
#include <QWidget>

namespace kestrevale {

namespace {

// The window becomes the action's parent, so the action lives as long as the window. Adding it to
// the window is what lets its shortcut fire without any menu showing it.
QAction *makeAction(QWidget &window, const QString &objectName, const QString &title,
                    const QKeySequence &shortcut) {
    auto *action = new QAction(title, &window);
    action->setObjectName(objectName);
    action->setShortcut(shortcut);
    // Only while the main window is active: the settings window and dialogs keep their keys.
    action->setShortcutContext(Qt::WindowShortcut);
    window.addAction(action);
    return action;
}

} // namespace

AppCommands::AppCommands(QWidget &window, DesktopAppModel &model,
                         EventMonitor::CommandsProvider commands, SettingsOpener openSettings)
    : QObject(&window), model_(model), commands_(std::move(commands)) {
    checkForUpdates_ = makeAction(window, QStringLiteral("appCommands.checkForUpdates"),
                                  tr("Check for Updates…"), DesktopAppModel::checkForUpdatesKey());
    // Menu roles let a platform menu bar move these two items into its application menu.
    checkForUpdates_->setMenuRole(QAction::ApplicationSpecificRole);
    settings_ = makeAction(window, QStringLiteral("appCommands.settings"), tr("Settings…"),
                           QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings_->setMenuRole(QAction::PreferencesRole);
    refreshMailbox_ = makeAction(window, QStringLiteral("appCommands.refreshMailbox"),
                                 tr("Refresh Mailbox"), QKeySequence(Qt::CTRL | Qt::Key_R));
    // An empty key sequence leaves this action without a key.
    connectMailbox_ = makeAction(window, QStringLiteral("appCommands.connectMailbox"),
                                 tr("Connect Mailbox"), QKeySequence());
    // The separator is parented to this object and not added to the window; it only divides the
    // Mailbox menu.
    separator_ = new QAction(this);
    separator_->setSeparator(true);
    openCommandPalette_ =
        makeAction(window, QStringLiteral("appCommands.openCommandPalette"),
                   tr("Open Command Palette"), QKeySequence(Qt::CTRL | Qt::Key_K));

    // Each press starts its own task; the model's flags say what is already running.
    connect(checkForUpdates_, &QAction::triggered, this, [this] { model_.checkForUpdates(true); });
    connect(refreshMailbox_, &QAction::triggered, this, [this] { model_.refreshMailbox(); });
    connect(connectMailbox_, &QAction::triggered, this, [this] { model_.connectMailbox(); });
    // The palette command is looked up in the catalog at each press, so the current catalog is
    // always used. With no provider, no matching command or no handler, the press does nothing.
    connect(openCommandPalette_, &QAction::triggered, this, [this] {
        if (!commands_)
            return;
        const QList<ShortcutCommand> catalog = commands_();
        for (const ShortcutCommand &command : catalog) {
            if (command.id == ShortcutCommandID::openCommandPalette) {
                if (command.handler)
                    command.handler();
                return;
            }
        }
    });
    // The opener is moved into the lambda, which then owns it for as long as the connection lasts.
    connect(settings_, &QAction::triggered, this, [opener = std::move(openSettings)] {
        if (opener)
            opener();
    });

    // Both the session and the connecting flag decide whether the action is enabled, so either
    // signal re-checks it.
    connect(&model_, &DesktopAppModel::sessionChanged, this,
            &AppCommands::updateConnectMailboxEnabled);
    connect(&model_, &DesktopAppModel::isConnectingMailboxChanged, this,
            &AppCommands::updateConnectMailboxEnabled);
    // Sets the starting state, since the signals report only later changes.
    updateConnectMailboxEnabled();
}

QList<QAction *> AppCommands::applicationMenuActions() const {
    return {checkForUpdates_, settings_};
}

QList<QAction *> AppCommands::mailboxMenuActions() const {
    return {refreshMailbox_, connectMailbox_, separator_, openCommandPalette_};
}

QString AppCommands::mailboxMenuTitle() {
    return tr("Mailbox");
}

void AppCommands::updateConnectMailboxEnabled() {
    // Example: with a session present and a connection under way the action is disabled; when
    // connecting ends, the signal enables it again.
    connectMailbox_->setEnabled(model_.session().has_value() && !model_.isConnectingMailbox());
}

} // namespace kestrevale
