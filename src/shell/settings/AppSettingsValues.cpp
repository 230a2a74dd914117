/*
 * Turns what the settings window knows of the application model into the texts and tints it shows.
 * settingsFacts reads the model once into an AppSettingsFacts value, and every other function here
 * depends only on its arguments, so the same facts always give the same text. metadataItems picks
 * three items per pane and builds them with the smaller helpers, such as countText, aliasCount,
 * defaultSenderAddress and updateStatusText. Where several states could apply, as in statusCard,
 * refreshMailboxDisabledReason and accountStatusBadge, the order of the checks decides which text
 * wins.
 */
#include "shell/settings/AppSettingsValues.h"

#include "app_model/DesktopAppModel.h"
#include "design/AppPalette.h"
#include "model/KeySequence.h"
#include "platform/BundleInfo.h"

#include <algorithm>

namespace kestrevale {

namespace {

// The same colour for both variants of a DynamicColor, for palette colours that need no per-scheme
// value.
DynamicColor single(const QColor &color) {
    return {color, color};
}

// The desktop's standard orange, as the status badges of mailboxes that need attention use it.
DynamicColor orange() {
    // Unlike single, each of the two variants has its own sRGB value.
    return {AppPalette::srgb(1.0, 0.584, 0.0), AppPalette::srgb(1.0, 0.624, 0.039)};
}

} // namespace

// The checks are case-sensitive and only add "es" after s, x or ch: "alias" gives "aliases",
// "account switch" gives "account switches", "mailbox" gives "mailboxes", and "draft" gives
// "drafts".
QString pluralNoun(const QString &noun) {
    if (noun.endsWith(QLatin1Char('s')) || noun.endsWith(QLatin1Char('x')) ||
        noun.endsWith(QLatin1String("ch")))
        return noun + QStringLiteral("es");
    return noun + QLatin1Char('s');
}

QString countText(qsizetype count, const QString &noun) {
    // Only exactly 1 keeps the singular, so 0 gives "0 drafts" and 1 gives "1 draft".
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? noun : pluralNoun(noun));
}

std::optional<LinkedAccount> primaryAccount(const QList<LinkedAccount> &accounts) {
    if (accounts.isEmpty())
        return std::nullopt;
    // min_element returns the first of equal minima, so ties keep list order: with orders 2, 0, 0
    // the second account is primary.
    const auto first = std::min_element(accounts.begin(), accounts.end(),
                                        [](const LinkedAccount &a, const LinkedAccount &b) {
                                            return a.accountOrder < b.accountOrder;
                                        });
    return *first;
}

// The floor applies to the total, not to each account. Aliases of 3 and 0 give max(3, 2) = 3.
// Aliases of 0 and 0 give 2. Aliases of 0 and 1 give max(1, 2) = 2.
qsizetype aliasCount(const QList<LinkedAccount> &accounts) {
    qsizetype aliases = 0;
    for (const LinkedAccount &account : accounts)
        aliases += account.sendAsAliases.size();
    return std::max(aliases, accounts.size());
}

QString defaultSenderAddress(const QList<LinkedAccount> &accounts) {
    const std::optional<LinkedAccount> primary = primaryAccount(accounts);
    if (!primary)
        return QStringLiteral("Not set");
    // An alias whose isDefault is unset counts as not default. The first flagged alias wins if
    // several are flagged.
    for (const LinkedAccountAlias &alias : primary->sendAsAliases) {
        if (alias.isDefault.value_or(false))
            return alias.sendAsEmail;
    }
    // With no alias flagged, the first listed alias is used; the account's own address is used
    // only when it has no aliases at all.
    if (!primary->sendAsAliases.isEmpty())
        return primary->sendAsAliases.first().sendAsEmail;
    return primary->emailAddress;
}

QList<ShortcutCommand> visibleShortcutCommands(const QList<ShortcutCommand> &catalog) {
    // Catalog order is kept, so the shortcuts pane and its counts list commands as the catalog
    // does.
    QList<ShortcutCommand> visible;
    for (const ShortcutCommand &command : catalog) {
        if (!command.availability().isHidden())
            visible.append(command);
    }
    return visible;
}

qsizetype accountSwitchShortcutCount(const QList<ShortcutCommand> &visibleCommands) {
    return std::count_if(visibleCommands.begin(), visibleCommands.end(),
                         [](const ShortcutCommand &command) {
                             // Matches by the raw id's prefix, so every id starting with
                             // "switchAccount" counts, however many accounts it covers.
                             return rawValue(command.id).startsWith(QLatin1String("switchAccount"));
                         });
}

QString workspaceSubtitle(const std::optional<SupabaseSession> &session, bool backendConfigured) {
    // A session email wins even when the backend is not configured; only without one does the
    // configuration choose the text.
    if (session && session->user.email)
        return *session->user.email;
    return backendConfigured ? QStringLiteral("Desktop workspace")
                             : QStringLiteral("Demo workspace");
}

AppSettingsStatus statusCard(const AppSettingsFacts &facts) {
    // The checks run in priority order: a mailbox load outranks an update check, and either
    // outranks the session state. A configured backend without a session reads "Signed out" in the
    // destructive tint.
    if (facts.isLoadingMailbox)
        return {QStringLiteral("Syncing mailbox"), single(AppPalette::accent())};
    if (facts.isCheckingUpdates)
        return {QStringLiteral("Checking updates"), single(AppPalette::accent())};
    if (facts.session)
        return {QStringLiteral("Workspace ready"), single(AppPalette::success())};
    if (facts.backendConfigured)
        return {QStringLiteral("Signed out"), single(AppPalette::destructive())};
    return {QStringLiteral("Demo workspace"), single(AppPalette::success())};
}

QString appVersion(const BundleInfo &bundle) {
    // Each key falls back on its own, so a bundle with only the short version "1.4.0" gives "1.4.0
    // (0)".
    const QString shortVersion =
        bundle.text(QLatin1String(BundleInfo::shortVersionKey)).value_or(QStringLiteral("0.0"));
    const QString build =
        bundle.text(QLatin1String(BundleInfo::buildVersionKey)).value_or(QStringLiteral("0"));
    return shortVersion + QStringLiteral(" (") + build + QLatin1Char(')');
}

QString updateStatusText(bool isCheckingUpdates, const std::optional<QString> &updateVersion) {
    if (isCheckingUpdates)
        return QStringLiteral("Checking");
    if (!updateVersion)
        return QStringLiteral("Current");
    // Version "2.1" reads "v2.1 ready".
    return QLatin1Char('v') + *updateVersion + QStringLiteral(" ready");
}

QString updateDetailText(const std::optional<QString> &updateVersion) {
    if (updateVersion)
        return QStringLiteral("Version ") + *updateVersion +
               QStringLiteral(" is ready to install.");
    return QStringLiteral("The native updater is ready to check for new builds.");
}

QString sessionStatusText(bool backendConfigured, bool hasSession) {
    if (!backendConfigured)
        return QStringLiteral("Demo");
    return hasSession ? QStringLiteral("Signed in") : QStringLiteral("Signed out");
}

QString refreshMailboxDisabledReason(bool backendConfigured, bool hasSession,
                                     bool isLoadingMailbox) {
    // A running refresh is reported first, even in the demo workspace or without a session. The
    // empty string means the button can be pressed.
    if (isLoadingMailbox)
        return QStringLiteral("The mailbox is refreshing.");
    if (!backendConfigured)
        return QStringLiteral("The demo workspace shows sample mail: there is no mailbox to "
                              "refresh.");
    if (!hasSession)
        return QStringLiteral("Sign in to refresh the mailbox.");
    return {};
}

QString sessionDetailText(const std::optional<SupabaseSession> &session) {
    if (session && session->user.email)
        return *session->user.email;
    return QStringLiteral("No active authenticated session in this workspace.");
}

QString controlPlaneHost(const QUrl &url) {
    const QString host = url.host();
    // An address with no host part, such as a bare path, is shown as its whole text so the row is
    // never blank.
    return host.isEmpty() ? url.toString() : host;
}

QString linkedMailboxesText(qsizetype accountCount) {
    if (accountCount == 0)
        return QStringLiteral("No mailbox");
    return QString::number(accountCount) + QStringLiteral(" linked");
}

AccountStatusBadge accountStatusBadge(LinkedAccountStatus status) {
    switch (status) {
    case LinkedAccountStatus::active:
        return {QStringLiteral("Active"), single(AppPalette::success())};
    case LinkedAccountStatus::syncing:
        return {QStringLiteral("Syncing"), single(AppPalette::accent())};
    case LinkedAccountStatus::stale:
        // Stale and reauth-required accounts share the orange tint; disabled and errored share the
        // destructive one.
        return {QStringLiteral("Needs refresh"), orange()};
    case LinkedAccountStatus::reauthRequired:
        return {QStringLiteral("Reauth"), orange()};
    case LinkedAccountStatus::disabled:
        return {QStringLiteral("Disabled"), single(AppPalette::destructive())};
    case LinkedAccountStatus::errored:
        return {QStringLiteral("Errored"), single(AppPalette::destructive())};
    }
    // Reached only for a status value outside the listed cases; the empty badge has no label.
    return {};
}

QString accountDetailLine(const LinkedAccount &account) {
    const qsizetype aliases = account.sendAsAliases.size();
    // The count is floored at 1 and only counts of 2 or more take "es": 0 or 1 aliases read "1
    // alias", and 3 read "3 aliases".
    QString line = QString::number(std::max<qsizetype>(1, aliases)) + QStringLiteral(" alias");
    if (aliases >= 2)
        line += QStringLiteral("es");
    line += QStringLiteral(" \u00B7 ");
    line += account.primaryCalendarEnabled ? QStringLiteral("calendar ready")
                                           : QStringLiteral("calendar off");
    return line;
}

// Each pane yields exactly three items. Panes without live data, such as reading, fill their slots
// with fixed texts.
QStringList metadataItems(AppSettingsPane pane, const AppSettingsFacts &facts) {
    switch (pane) {
    case AppSettingsPane::accounts: {
        const std::optional<LinkedAccount> primary = primaryAccount(facts.accounts);
        QString third = QStringLiteral("No default mailbox");
        if (primary)
            third = primary->displayName.value_or(primary->emailAddress);
        return {countText(facts.accounts.size(), QStringLiteral("mailbox")),
                countText(aliasCount(facts.accounts), QStringLiteral("alias")), third};
    }
    case AppSettingsPane::appearance: {
        QString first = QStringLiteral("Follows system appearance");
        // Any mode other than light or dark, including system, keeps the follows-system text.
        if (facts.appearanceMode == AppAppearanceMode::light)
            first = QStringLiteral("Light pinned");
        else if (facts.appearanceMode == AppAppearanceMode::dark)
            first = QStringLiteral("Dark pinned");
        return {first, QStringLiteral("Live updates on"), QStringLiteral("Native controls")};
    }
    case AppSettingsPane::reading:
        return {QStringLiteral("Split view"), QStringLiteral("1-line preview"),
                countText(facts.labelCount, QStringLiteral("label"))};
    case AppSettingsPane::compose:
        return {defaultSenderAddress(facts.accounts),
                countText(facts.draftCount, QStringLiteral("draft")),
                countText(5, QStringLiteral("send-later preset"))};
    case AppSettingsPane::shortcuts:
        return {countText(facts.visibleCommands.size(), QStringLiteral("command")),
                QStringLiteral("Command palette on ") +
                    KeySequence{QStringLiteral("mod+k")}.displayText(),
                countText(accountSwitchShortcutCount(facts.visibleCommands),
                          QStringLiteral("account switch"))};
    case AppSettingsPane::ai:
        // This count is fixed as well; only the session and account checks depend on the facts.
        return {countText(8, QStringLiteral("action")),
                facts.session ? QStringLiteral("Session ready") : QStringLiteral("Session offline"),
                facts.accounts.isEmpty() ? QStringLiteral("No mailbox context")
                                         : QStringLiteral("Mailbox context ready")};
    case AppSettingsPane::advanced:
        return {facts.appVersion,
                facts.backendConfigured ? QStringLiteral("Live") : QStringLiteral("Demo"),
                updateStatusText(facts.isCheckingUpdates, facts.availableUpdateVersion)};
    }
    return {};
}

QString metadataText(const QStringList &items) {
    // The two spaces on each side of the dot keep items apart in the strip: "A  ·  B".
    return items.join(QStringLiteral("  \u00B7  "));
}

AppSettingsFacts settingsFacts(const DesktopAppModel &model, const QList<ShortcutCommand> &catalog,
                               AppAppearanceMode appearanceMode, const QString &version) {
    AppSettingsFacts facts;
    facts.accounts = model.accounts();
    facts.draftCount = model.drafts().size();
    facts.labelCount = model.mailboxLabels().size();
    facts.session = model.session();
    facts.backendConfigured = model.environment().isSupabaseConfigured();
    facts.isLoadingMailbox = model.isLoadingMailbox();
    facts.isCheckingUpdates = model.isCheckingUpdates();
    // The update version is copied only when an update is available; otherwise the field stays
    // empty and updateStatusText reads "Current".
    if (model.availableUpdate())
        facts.availableUpdateVersion = model.availableUpdate()->version;
    // Filtering happens here, once, so the pane and the metadata counts both see the same visible
    // commands.
    facts.visibleCommands = visibleShortcutCommands(catalog);
    facts.appearanceMode = appearanceMode;
    facts.appVersion = version;
    return facts;
}

} // namespace kestrevale
