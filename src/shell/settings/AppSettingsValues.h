#pragma once

#include "design/AppAppearanceMode.h"
#include "design/DynamicColor.h"
#include "model/LinkedAccount.h"
#include "model/ShortcutCommand.h"
#include "model/SupabaseSession.h"
#include "shell/settings/AppSettingsPane.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QSettings;

namespace kestrevale {

class BundleInfo;
class DesktopAppModel;

// What the settings window reads of the application model, gathered once per render so that
// every text below is a pure function of it.
struct AppSettingsFacts {
    QList<LinkedAccount> accounts;
    qsizetype draftCount = 0;
    qsizetype labelCount = 0;
    std::optional<SupabaseSession> session;
    bool backendConfigured = false;
    bool isLoadingMailbox = false;
    bool isCheckingUpdates = false;
    std::optional<QString> availableUpdateVersion;
    // The catalog without its hidden entries.
    QList<ShortcutCommand> visibleCommands;
    AppAppearanceMode appearanceMode = AppAppearanceMode::system;
    QString appVersion;
};

// The title and tint of the sidebar's status card.
struct AppSettingsStatus {
    QString title;
    DynamicColor tint;
    bool operator==(const AppSettingsStatus &) const = default;
};

// The label and tint of a linked mailbox's status pill.
struct AccountStatusBadge {
    QString label;
    DynamicColor tint;
    bool operator==(const AccountStatusBadge &) const = default;
};

// "1 mailbox", "0 aliases", "2 account switches": the plural for every count but 1.
QString countText(qsizetype count, const QString &noun);
QString pluralNoun(const QString &noun);

// The account ordered first (stable sort by account order); none without accounts.
std::optional<LinkedAccount> primaryAccount(const QList<LinkedAccount> &accounts);
// Sender identities: every send-as alias, but at least one per linked account.
qsizetype aliasCount(const QList<LinkedAccount> &accounts);
// The primary account's default alias, else its first alias, else its own address; "Not set".
QString defaultSenderAddress(const QList<LinkedAccount> &accounts);
QList<ShortcutCommand> visibleShortcutCommands(const QList<ShortcutCommand> &catalog);
qsizetype accountSwitchShortcutCount(const QList<ShortcutCommand> &visibleCommands);
QString workspaceSubtitle(const std::optional<SupabaseSession> &session, bool backendConfigured);
AppSettingsStatus statusCard(const AppSettingsFacts &facts);
// "1.4.0 (212)"; a missing or non-text entry reads "0.0" and "0".
QString appVersion(const BundleInfo &bundle);
QString updateStatusText(bool isCheckingUpdates, const std::optional<QString> &updateVersion);
QString updateDetailText(const std::optional<QString> &updateVersion);
QString sessionStatusText(bool backendConfigured, bool hasSession);
QString sessionDetailText(const std::optional<SupabaseSession> &session);
// Why "Refresh Mailbox" cannot be pressed: a refresh under way, or no session (the demo
// workspace has none to refresh with); empty while it can.
QString refreshMailboxDisabledReason(bool backendConfigured, bool hasSession,
                                     bool isLoadingMailbox);
// The host of the address, else its whole text.
QString controlPlaneHost(const QUrl &url);
QString linkedMailboxesText(qsizetype accountCount);
AccountStatusBadge accountStatusBadge(LinkedAccountStatus status);
// "2 aliases · calendar ready".
QString accountDetailLine(const LinkedAccount &account);
QStringList metadataItems(AppSettingsPane pane, const AppSettingsFacts &facts);
// The metadata line: the items joined by a spaced middle dot.
QString metadataText(const QStringList &items);

// The facts of `model` now; the appearance is the stored preference.
AppSettingsFacts settingsFacts(const DesktopAppModel &model, const QList<ShortcutCommand> &catalog,
                               AppAppearanceMode appearanceMode, const QString &version);

} // namespace kestrevale
