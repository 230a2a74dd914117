/*
 * Checks the pure text and value helpers behind the settings window: count wording, sender and
 * primary-account choice, the status card, version and session strings, per-pane metadata lines,
 * pane lookup and shortcut grouping. The account and command builders produce minimal
 * LinkedAccount and ShortcutCommand values, so each test sets only the fields it reads. Most
 * helpers take an AppSettingsFacts bundle or a plain value and return text, so the tests compare
 * exact strings. The metadata test changes one facts object step by step, so its later
 * expectations depend on fields set earlier.
 */
#include "shell/settings/AppSettingsValues.h"
#include "design/AppPalette.h"
#include "model/KeySequence.h"
#include "platform/BundleInfo.h"
#include "shell/settings/SettingsShortcutGroup.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace kestrevale::testing {
namespace app_settings_values_test {

LinkedAccount account(const QString &id, qint64 order, int aliases = 0,
                      std::optional<QString> name = std::nullopt) {
    LinkedAccount value;
    value.id = id;
    value.emailAddress = id + QStringLiteral("@example.com");
    value.displayName = std::move(name);
    value.accountOrder = order;
    for (int index = 0; index < aliases; ++index)
        value.sendAsAliases.append(
            {std::nullopt, std::nullopt, std::nullopt,
             QStringLiteral("alias%1@%2.example.com").arg(index + 1).arg(id)});
    return value;
}

// The availability is captured by value and returned from a lambda, because the command holds it
// as a callable.
ShortcutCommand command(ShortcutCommandID id, const QString &title,
                        ShortcutAvailability availability = ShortcutAvailability::available()) {
    ShortcutCommand value;
    value.id = id;
    value.title = title;
    value.availability = [availability] { return availability; };
    return value;
}

// As the cases show, nouns ending in s, x or ch take es (aliases, boxes, switches) and other nouns
// take s, with only the last word of a phrase changed. Only a count of exactly 1 stays singular,
// so 0 is plural.
TEST(AppSettingsValuesTest, CountsTakeThePluralExceptForOne) {
    const struct {
        qsizetype count;
        const char *noun;
        const char *expected;
    } cases[] = {
        {0, "mailbox", "0 mailboxes"},
        {1, "mailbox", "1 mailbox"},
        {3, "alias", "3 aliases"},
        {1, "alias", "1 alias"},
        {2, "account switch", "2 account switches"},
        {0, "label", "0 labels"},
        {5, "send-later preset", "5 send-later presets"},
        {2, "box", "2 boxes"},
        {8, "action", "8 actions"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(countText(c.count, QString::fromUtf8(c.noun)), QString::fromUtf8(c.expected));
}

TEST(AppSettingsValuesTest, AliasCountAndDefaultSender) {
    // Accounts without aliases count one each only when no account has aliases: two bare accounts
    // give 2, but three aliases plus a bare account give 3.
    EXPECT_EQ(aliasCount({}), 0);
    EXPECT_EQ(aliasCount({account("a", 0)}), 1);
    EXPECT_EQ(aliasCount({account("a", 0, 3)}), 3);
    EXPECT_EQ(aliasCount({account("a", 0), account("b", 1)}), 2);
    EXPECT_EQ(aliasCount({account("a", 0, 3), account("b", 1)}), 3);

    // With no account the text is Not set, and with no aliases it is the account's address.
    // Otherwise it is the first alias, until a different alias is flagged as default.
    EXPECT_EQ(defaultSenderAddress({}), "Not set");
    EXPECT_EQ(defaultSenderAddress({account("a", 0)}), "a@example.com");
    LinkedAccount withAliases = account("a", 0, 3);
    EXPECT_EQ(defaultSenderAddress({withAliases}), "alias1@a.example.com");
    withAliases.sendAsAliases[1].isDefault = true;
    withAliases.sendAsAliases[0].isDefault = false;
    EXPECT_EQ(defaultSenderAddress({withAliases}), "alias2@a.example.com");
    // The primary account is the one ordered first, equal orders keeping the list's order.
    EXPECT_EQ(defaultSenderAddress({account("b", 2), account("c", 1), account("d", 1)}),
              "c@example.com");
    EXPECT_EQ(primaryAccount({account("b", 2), account("c", 1)})->id, "c");
}

// Rows are in order of precedence: loading beats checking even without a session, checking beats
// session state, and the demo title appears only when no backend is configured. The same colour is
// expected for light and dark.
TEST(AppSettingsValuesTest, StatusCardFirstMatchWins) {
    const struct {
        bool loading, checking, session, configured;
        const char *title;
        QColor tint;
    } cases[] = {
        {true, true, false, true, "Syncing mailbox", AppPalette::accent()},
        {false, true, true, true, "Checking updates", AppPalette::accent()},
        {false, false, true, true, "Workspace ready", AppPalette::success()},
        {false, false, false, true, "Signed out", AppPalette::destructive()},
        {false, false, false, false, "Demo workspace", AppPalette::success()},
    };
    for (const auto &c : cases) {
        AppSettingsFacts facts;
        facts.isLoadingMailbox = c.loading;
        facts.isCheckingUpdates = c.checking;
        facts.backendConfigured = c.configured;
        // Any session value counts, even an empty one; only its presence matters.
        if (c.session)
            facts.session = SupabaseSession{};
        const AppSettingsStatus status = statusCard(facts);
        EXPECT_EQ(status.title, c.title);
        EXPECT_EQ(status.tint.light, c.tint);
        EXPECT_EQ(status.tint.dark, c.tint);
    }
}

TEST(AppSettingsValuesTest, VersionUpdateAndSessionTexts) {
    // Missing keys read as 0.0 and 0. A non-string short version falls back to 0.0 on its own
    // while the build string still shows, so 3 and "7" give 0.0 (7).
    EXPECT_EQ(appVersion(BundleInfo()), "0.0 (0)");
    EXPECT_EQ(appVersion(BundleInfo(QJsonObject{{"CFBundleShortVersionString", "1.4.0"},
                                                {"CFBundleVersion", "212"}})),
              "1.4.0 (212)");
    EXPECT_EQ(appVersion(BundleInfo(
                  QJsonObject{{"CFBundleShortVersionString", 3}, {"CFBundleVersion", "7"}})),
              "0.0 (7)");

    // The checking flag overrides a ready version, and with neither the text is Current.
    EXPECT_EQ(updateStatusText(false, std::nullopt), "Current");
    EXPECT_EQ(updateStatusText(false, QStringLiteral("2.0")), "v2.0 ready");
    EXPECT_EQ(updateStatusText(true, QStringLiteral("2.0")), "Checking");
    EXPECT_EQ(updateDetailText(QStringLiteral("1.4.0")), "Version 1.4.0 is ready to install.");
    EXPECT_EQ(updateDetailText(std::nullopt),
              "The native updater is ready to check for new builds.");

    SupabaseSession withEmail;
    withEmail.user.email = QStringLiteral("ada@example.com");
    EXPECT_EQ(sessionStatusText(false, true), "Demo");
    EXPECT_EQ(sessionStatusText(true, true), "Signed in");
    EXPECT_EQ(sessionStatusText(true, false), "Signed out");
    EXPECT_EQ(sessionDetailText(withEmail), "ada@example.com");
    EXPECT_EQ(sessionDetailText(SupabaseSession{}),
              "No active authenticated session in this workspace.");
    // An empty session still reads as a desktop workspace; only a missing session with the flag
    // false reads as Demo.
    EXPECT_EQ(workspaceSubtitle(withEmail, true), "ada@example.com");
    EXPECT_EQ(workspaceSubtitle(SupabaseSession{}, true), "Desktop workspace");
    EXPECT_EQ(workspaceSubtitle(std::nullopt, false), "Demo workspace");

    // The host is used when the URL has one; a file URL, which has none, falls back to its full
    // text.
    EXPECT_EQ(controlPlaneHost(QUrl(QStringLiteral("http://127.0.0.1:3000"))), "127.0.0.1");
    EXPECT_EQ(controlPlaneHost(QUrl(QStringLiteral("file:///tmp/plane"))), "file:///tmp/plane");
    EXPECT_EQ(linkedMailboxesText(0), "No mailbox");
    EXPECT_EQ(linkedMailboxesText(1), "1 linked");
    EXPECT_EQ(linkedMailboxesText(3), "3 linked");
}

TEST(AppSettingsValuesTest, AccountDetailLineAndBadges) {
    LinkedAccount value = account("a", 0);
    // The alias count in the detail line never drops below one, so a bare account shows 1 alias;
    // the calendar flag chooses between off and ready.
    EXPECT_EQ(accountDetailLine(value), "1 alias · calendar off");
    value = account("a", 0, 1);
    EXPECT_EQ(accountDetailLine(value), "1 alias · calendar off");
    value = account("a", 0, 2);
    value.primaryCalendarEnabled = true;
    EXPECT_EQ(accountDetailLine(value), "2 aliases · calendar ready");

    // stale and reauthRequired share a tint but differ in label, while errored takes the
    // destructive colour.
    EXPECT_EQ(accountStatusBadge(LinkedAccountStatus::stale).label, "Needs refresh");
    EXPECT_EQ(accountStatusBadge(LinkedAccountStatus::reauthRequired).label, "Reauth");
    EXPECT_EQ(accountStatusBadge(LinkedAccountStatus::stale).tint,
              accountStatusBadge(LinkedAccountStatus::reauthRequired).tint);
    EXPECT_EQ(accountStatusBadge(LinkedAccountStatus::errored).tint.light,
              AppPalette::destructive());
    EXPECT_EQ(accountStatusBadge(LinkedAccountStatus::active).label, "Active");
}

TEST(AppSettingsValuesTest, MetadataItemsPerPane) {
    // facts is reused across panes, so each expectation inherits fields set earlier; for example,
    // the compose sender comes from account a's aliases set for the accounts pane.
    AppSettingsFacts facts;
    facts.appVersion = QStringLiteral("0.0 (0)");
    EXPECT_EQ(metadataItems(AppSettingsPane::accounts, facts),
              QStringList({"0 mailboxes", "0 aliases", "No default mailbox"}));
    facts.accounts = {account("a", 0)};
    EXPECT_EQ(metadataItems(AppSettingsPane::accounts, facts),
              QStringList({"1 mailbox", "1 alias", "a@example.com"}));
    // Account b is listed first, but a has the lower order, so a is primary: its display name Ada
    // replaces the address, and its three aliases make the count.
    facts.accounts = {account("b", 1), account("a", 0, 3, QStringLiteral("Ada"))};
    EXPECT_EQ(metadataItems(AppSettingsPane::accounts, facts),
              QStringList({"2 mailboxes", "3 aliases", "Ada"}));

    EXPECT_EQ(metadataItems(AppSettingsPane::appearance, facts).first(),
              "Follows system appearance");
    // The default appearance mode follows the system, and pinning dark changes all three items.
    facts.appearanceMode = AppAppearanceMode::dark;
    EXPECT_EQ(metadataItems(AppSettingsPane::appearance, facts),
              QStringList({"Dark pinned", "Live updates on", "Native controls"}));

    facts.labelCount = 1;
    EXPECT_EQ(metadataItems(AppSettingsPane::reading, facts),
              QStringList({"Split view", "1-line preview", "1 label"}));
    facts.draftCount = 2;
    EXPECT_EQ(metadataItems(AppSettingsPane::compose, facts),
              QStringList({"alias1@a.example.com", "2 drafts", "5 send-later presets"}));

    // Only the switchAccount1 command counts as an account switch, so two commands give 1 switch;
    // the palette item embeds the display text of mod+k.
    facts.visibleCommands = {command(ShortcutCommandID::archive, "Archive"),
                             command(ShortcutCommandID::switchAccount1, "Switch to A")};
    const QStringList shortcuts = metadataItems(AppSettingsPane::shortcuts, facts);
    EXPECT_EQ(shortcuts[0], "2 commands");
    EXPECT_EQ(shortcuts[1], "Command palette on " + KeySequence{"mod+k"}.displayText());
    EXPECT_EQ(shortcuts[2], "1 account switch");

    // With accounts but no session, the pane reads offline with context; adding a session and
    // clearing the accounts flips both items.
    EXPECT_EQ(metadataItems(AppSettingsPane::ai, facts),
              QStringList({"8 actions", "Session offline", "Mailbox context ready"}));
    facts.session = SupabaseSession{};
    facts.accounts.clear();
    EXPECT_EQ(metadataItems(AppSettingsPane::ai, facts),
              QStringList({"8 actions", "Session ready", "No mailbox context"}));
    facts.availableUpdateVersion = QStringLiteral("2.0");
    EXPECT_EQ(metadataItems(AppSettingsPane::advanced, facts),
              QStringList({"0.0 (0)", "Demo", "v2.0 ready"}));

    // Items are joined by a middle dot with two spaces on each side. An empty list gives empty
    // text, and a single item has no separator.
    EXPECT_EQ(metadataText({}), "");
    EXPECT_EQ(metadataText({"one"}), "one");
    EXPECT_EQ(metadataText({"a", "b", "c"}), "a  ·  b  ·  c");
}

// Stored names must match exactly: an empty name or one that differs only in case falls back to
// appearance.
TEST(AppSettingsValuesTest, StoredPaneNamesMatchExactly) {
    EXPECT_EQ(selectedPane(QString()), AppSettingsPane::appearance);
    EXPECT_EQ(selectedPane(QStringLiteral("shortcuts")), AppSettingsPane::shortcuts);
    EXPECT_EQ(selectedPane(QStringLiteral("Accounts")), AppSettingsPane::appearance);
    EXPECT_EQ(selectedPane(QStringLiteral("ai")), AppSettingsPane::ai);
}

// Each command id maps to one group, and the counts 25, 10, 6 and 8 (49 in all) pin that mapping,
// so moving a command between groups fails here.
TEST(AppSettingsValuesTest, ShortcutGroupsCoverEveryCommandOnce) {
    QHash<SettingsShortcutGroup, int> sizes;
    for (ShortcutCommandID id : allCases<ShortcutCommandID>())
        ++sizes[shortcutGroup(id)];
    EXPECT_EQ(sizes[SettingsShortcutGroup::navigation], 25);
    EXPECT_EQ(sizes[SettingsShortcutGroup::triage], 10);
    EXPECT_EQ(sizes[SettingsShortcutGroup::compose], 6);
    EXPECT_EQ(sizes[SettingsShortcutGroup::overlays], 8);
}

// Hidden commands are dropped but disabled ones stay, so six become five. Triage titles sort
// ignoring case, so archive comes before Star before Trash, and the two Star titles keep catalog
// order: toggleStar, then undo. Reply is not among the triage results.
TEST(AppSettingsValuesTest, GroupCommandsSortByTitleIgnoringCaseAndDropHidden) {
    const QList<ShortcutCommand> catalog = {
        command(ShortcutCommandID::trash, "Trash"),
        command(ShortcutCommandID::archive, "archive"),
        command(ShortcutCommandID::toggleStar, "Star", ShortcutAvailability::disabled("no")),
        command(ShortcutCommandID::markSpam, "Spam", ShortcutAvailability::hidden()),
        command(ShortcutCommandID::undo, "Star"),
        command(ShortcutCommandID::reply, "Reply"),
    };
    const QList<ShortcutCommand> visible = visibleShortcutCommands(catalog);
    EXPECT_EQ(visible.size(), 5);
    QStringList ids;
    for (const ShortcutCommand &entry : shortcutCommands(SettingsShortcutGroup::triage, visible))
        ids.append(rawValue(entry.id));
    EXPECT_EQ(ids, QStringList({"archive", "toggleStar", "undo", "trash"}));
    // None of these commands is an overlay, so that group comes back empty.
    EXPECT_TRUE(shortcutCommands(SettingsShortcutGroup::overlays, visible).isEmpty());
    EXPECT_EQ(accountSwitchShortcutCount(visible), 0);

    // A command with no shortcut shows an em dash. With several, the first sequence's display text
    // is used, and a two-key sequence reads with then between the keys.
    ShortcutCommand keyless = command(ShortcutCommandID::compose, "Compose");
    EXPECT_EQ(shortcutValueText(keyless), "\u2014");
    keyless.shortcuts = {KeySequence{"g", "i"}, KeySequence{"mod+i"}};
    EXPECT_EQ(shortcutValueText(keyless), KeySequence({"g", "i"}).displayText());
    EXPECT_TRUE(shortcutValueText(keyless).contains(" then "));
}

} // namespace app_settings_values_test
} // namespace kestrevale::testing
