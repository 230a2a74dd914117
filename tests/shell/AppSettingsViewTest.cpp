/*
 * Tests the settings window against a demo or live model: which pane is selected and how that
 * choice persists, what each pane lists and how it sorts, which buttons are enabled and why,
 * keyboard reach, theme switching and the sidebar's width limits. Each test builds a
 * SettingsViewHarness, starts its model, and opens a real exposed and active window through the
 * fixture. Pane contents are checked only after setSelectedPane and syncNow, or after waiting for
 * the view to follow a model change. Renders are saved for both colour schemes, and the preferred
 * scheme is reset to nullopt at the end of each test that sets it.
 */
#include "SettingsViewHarness.h"

#include "design/AppPalette.h"
#include "design/AppStatusPill.h"
#include "design/ColorScheme.h"
#include "model/KeySequence.h"
#include "shell/settings/AppSettingsColors.h"
#include "shell/settings/AppSettingsDivider.h"
#include "shell/settings/AppSettingsInfoRow.h"
#include "shell/settings/AppSettingsMetadataStrip.h"
#include "shell/settings/AppSettingsSidebarItem.h"
#include "shell/settings/AppSettingsView.h"
#include "shell/settings/AppThemePicker.h"
#include "shell/settings/ProviderBadge.h"
#include "support/AsyncTestHelpers.h"
#include "support/WidgetRender.h"

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QSettings>
#include <QSplitter>
#include <QTest>
#include <QWindow>

namespace kestrevale::testing {
namespace app_settings_view_test {

// Fixture whose helpers build, focus and inspect a view. The helpers find rows by title text, so
// the checks depend on shown strings rather than on widget order.
class SettingsViewTest : public ::testing::Test {
protected:
    // The catalog lambda captures the list by value, so the view can call it again after this
    // function returns. The version string "1.0.0 (7)" is what the advanced pane's metadata strip
    // is expected to show first.
    std::unique_ptr<AppSettingsView> makeView(SettingsViewHarness &harness,
                                              QList<ShortcutCommand> catalog = sampleCatalog()) {
        auto view = std::make_unique<AppSettingsView>(
            *harness.models.model, *harness.appearance, [catalog] { return catalog; },
            QStringLiteral("1.0.0 (7)"));
        // 1080×720 matches the size used by the renders, so the pixel probes land on the same
        // layout.
        view->resize(1080, 720);
        view->show();
        // EXPECT rather than ASSERT, because an ASSERT cannot return a value from a helper; a
        // window that is never exposed is reported and the test goes on.
        EXPECT_TRUE(waitForWindowExposed(view.get()));
        view->activateWindow();
        EXPECT_TRUE(waitForWindowActive(view.get()));
        return view;
    }

    // Selects a pane and rebuilds it at once, so a test can inspect the pane's content without
    // waiting for the event loop.
    static void show(AppSettingsView &view, AppSettingsPane pane) {
        view.setSelectedPane(pane);
        view.syncNow();
    }

    // Reads the raw stored string, not a parsed pane, so tests can see values that name no pane.
    static QString stored(SettingsViewHarness &harness) {
        return harness.models.settings->value(QLatin1String(appSettingsSelectedPaneKey)).toString();
    }

    // The value shown by the info row titled `title`.
    static QString rowValue(const QWidget &root, const QString &title) {
        // The first row whose title matches wins. A missing row yields "<no row>", so the
        // comparison fails with a readable value instead of a null dereference.
        for (auto *row : root.findChildren<AppSettingsInfoRow *>()) {
            if (row->titleText()->text() == title)
                return row->valueText()->text();
        }
        return QStringLiteral("<no row>");
    }

    // Same lookup as rowValue, returning the row's detail line.
    static QString rowDetail(const QWidget &root, const QString &title) {
        for (auto *row : root.findChildren<AppSettingsInfoRow *>()) {
            if (row->titleText()->text() == title)
                return row->detailText()->text();
        }
        return QStringLiteral("<no row>");
    }
};

// Each block creates a fresh view that is destroyed at its closing brace, which stands in for a
// restart over the same settings store.
TEST_F(SettingsViewTest, ThePaneShownIsRememberedAcrossARestartAndAnUnknownNameOpensAppearance) {
    SettingsViewHarness harness(HarnessMode::demo);
    harness.startModel();
    {
        auto view = makeView(harness);
        EXPECT_EQ(view->selectedPane(), AppSettingsPane::appearance);
        // Row 1 is appearance; the arrow-key test shows accounts at row 0 and reading at row 2.
        EXPECT_EQ(view->paneList()->currentRow(), 1);
        QListWidget *list = view->paneList();
        // Row 4 is the shortcuts pane, as the stored value checked below confirms.
        const QRect row = list->visualItemRect(list->item(4));
        // The click goes through the window handle at coordinates mapped from the list's viewport
        // to the view. The list therefore gets a real mouse event rather than a direct
        // setCurrentRow.
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {},
                          list->viewport()->mapTo(view.get(), row.center()));
        EXPECT_EQ(stored(harness), "shortcuts");
        EXPECT_EQ(view->metadataStrip()->items().first(), "6 commands");
    }
    // Flushes to disk and reads the file with a separate QSettings, proving the choice reached the
    // file and not only the in-memory object.
    harness.models.settings->sync();
    QSettings reread(harness.models.settings->fileName(), QSettings::IniFormat);
    EXPECT_EQ(reread.value(QLatin1String(appSettingsSelectedPaneKey)).toString(), "shortcuts");
    {
        auto view = makeView(harness);
        EXPECT_EQ(view->selectedPane(), AppSettingsPane::shortcuts);
        EXPECT_TRUE(view->sidebarItem(AppSettingsPane::shortcuts)->isSelected());
        EXPECT_TRUE(findText(*view, "SHORTCUTS"));
    }
    // A capitalised name matches no pane, so the view falls back to appearance.
    harness.models.settings->setValue(QLatin1String(appSettingsSelectedPaneKey), "Accounts");
    {
        auto view = makeView(harness);
        EXPECT_EQ(view->selectedPane(), AppSettingsPane::appearance);
        EXPECT_EQ(view->paneList()->currentRow(), 1);
        EXPECT_TRUE(view->sidebarItem(AppSettingsPane::appearance)->isSelected());
        EXPECT_FALSE(view->sidebarItem(AppSettingsPane::accounts)->isSelected());
        // The odd value stays until the user picks a pane.
        EXPECT_EQ(stored(harness), "Accounts");
    }
}

// Starts on appearance (row 1). Down reaches reading (row 2); two Ups then reach accounts (row 0).
TEST_F(SettingsViewTest, ArrowKeysMoveThroughThePaneList) {
    SettingsViewHarness harness(HarnessMode::demo);
    harness.startModel();
    auto view = makeView(harness);
    view->activateWindow();
    view->paneList()->setFocus();
    // Focus changes can arrive later from the window system, so the test waits for focus before
    // sending keys.
    ASSERT_TRUE(waitUntil([&] { return view->paneList()->hasFocus(); }));
    QTest::keyClick(view->windowHandle(), Qt::Key_Down);
    EXPECT_EQ(view->selectedPane(), AppSettingsPane::reading);
    EXPECT_EQ(stored(harness), "reading");
    EXPECT_TRUE(findText(*view, "Conversation Defaults"));
    QTest::keyClick(view->windowHandle(), Qt::Key_Up);
    QTest::keyClick(view->windowHandle(), Qt::Key_Up);
    EXPECT_EQ(stored(harness), "accounts");
    EXPECT_TRUE(findText(*view, "Linked Mailboxes"));
    EXPECT_TRUE(view->sidebarItem(AppSettingsPane::accounts)->isSelected());
    EXPECT_FALSE(view->sidebarItem(AppSettingsPane::reading)->isSelected());
}

// A demo model has no session, so the header names the workspace and the advanced pane reports
// "Demo".
TEST_F(SettingsViewTest, DemoWorkspace) {
    SettingsViewHarness harness(HarnessMode::demo);
    DesktopAppModel &model = harness.startModel();
    auto view = makeView(harness);
    EXPECT_EQ(view->subtitleText()->text(), "Demo workspace");
    EXPECT_EQ(view->statusPill()->title(), "Demo workspace");
    EXPECT_EQ(view->statusText()->text(), model.statusMessage());
    EXPECT_TRUE(findText(*view, "Native Linux client"));

    show(*view, AppSettingsPane::advanced);
    EXPECT_EQ(view->metadataStrip()->items(), QStringList({"1.0.0 (7)", "Demo", "Current"}));
    EXPECT_EQ(rowValue(*view->paneContent(), "Session state"), "Demo");
    EXPECT_EQ(rowDetail(*view->paneContent(), "Session state"),
              "No active authenticated session in this workspace.");
    // The row value shows only the host of the control-plane URL; the detail shows the full URL.
    EXPECT_EQ(rowValue(*view->paneContent(), "Control plane"), "127.0.0.1");
    EXPECT_EQ(rowDetail(*view->paneContent(), "Control plane"),
              harness.models.environment.controlPlaneURL.toString());
    EXPECT_EQ(rowValue(*view->paneContent(), "Deep link scheme"), "kestrevale");
    ASSERT_TRUE(findButton(*view, "Check for Updates\u2026"));
    EXPECT_TRUE(findButton(*view, "Check for Updates\u2026")->isEnabled());
    // In demo mode Refresh Mailbox is shown but disabled, and Sign Out is not created at all.
    EXPECT_FALSE(findButton(*view, "Refresh Mailbox")->isEnabled());
    EXPECT_FALSE(findButton(*view, "Sign Out"));

    show(*view, AppSettingsPane::ai);
    EXPECT_EQ(view->metadataStrip()->items()[1], "Session offline");
    // Eleven rows are eight capabilities plus three readiness rows.
    EXPECT_EQ(view->paneContent()->findChildren<AppSettingsInfoRow *>().size(), 11);
    // Eight capabilities with seven dividers, three readiness rows with two.
    EXPECT_EQ(view->paneContent()->findChildren<AppSettingsDivider *>().size(), 9);
    EXPECT_EQ(rowValue(*view->paneContent(), "Fix grammar"), "Available");
    EXPECT_EQ(rowValue(*view->paneContent(), "Request path"), "127.0.0.1");

    show(*view, AppSettingsPane::reading);
    // Four rows with a divider between each neighbour gives three dividers.
    EXPECT_EQ(view->paneContent()->findChildren<AppSettingsInfoRow *>().size(), 4);
    EXPECT_EQ(view->paneContent()->findChildren<AppSettingsDivider *>().size(), 3);
    EXPECT_EQ(rowValue(*view->paneContent(), "Keyboard focus loop"), "J / K / Enter / Esc");

    // Without backend settings nobody can sign in from here.
    show(*view, AppSettingsPane::accounts);
    ASSERT_TRUE(findButton(*view, "Sign In"));
    EXPECT_FALSE(findButton(*view, "Sign In")->isEnabled());
}

TEST_F(SettingsViewTest, DemoButtonsThatCannotBePressedLookItAndSayWhy) {
    SettingsViewHarness harness(HarnessMode::demo);
    harness.startModel();
    auto view = makeView(harness);
    // Each case names a pane, a disabled button label, and a phrase its explanation must contain.
    struct Case {
        AppSettingsPane pane;
        const char *button;
        const char *because;
    };
    const Case cases[] = {{AppSettingsPane::accounts, "Sign In", "no backend settings"},
                          {AppSettingsPane::advanced, "Refresh Mailbox", "demo workspace"}};
    // Runs every case once per colour scheme, because the faded fill is drawn differently on light
    // and dark.
    for (const auto &[scheme, name] :
         {std::pair{ColorScheme::light, "light"}, std::pair{ColorScheme::dark, "dark"}}) {
        setPreferredColorScheme(view.get(), scheme);
        for (const Case &c : cases) {
            show(*view, c.pane);
            AppButton *button = findButton(*view, QString::fromUtf8(c.button));
            ASSERT_TRUE(button) << c.button;
            EXPECT_FALSE(button->isEnabled()) << c.button;
            // The background passed matches the scheme, so translucent parts of the window
            // composite against the colour they would have on screen.
            const QImage image = renderWidget(*view, QSize(1080, 720),
                                              scheme == ColorScheme::dark ? Qt::black : Qt::white);
            saveRender(image, QStringLiteral("settings-demo-disabled-%1-%2")
                                  .arg(rawValue(c.pane), QString::fromLatin1(name)));
            // The accent fill beside the label is faded towards the pane, not drawn in full.
            const QPoint fill = button->mapTo(view.get(), QPoint(6, button->height() / 2));
            // A tolerance of 40 lets a slight tint pass but fails a fill drawn at full accent
            // strength.
            EXPECT_FALSE(colorNear(image.pixelColor(fill), AppPalette::accent(), 40))
                << c.button << " " << name << " " << image.pixelColor(fill).name().toStdString();
            // The reason is given to the pointer and to screen readers alike.
            const QString reason =
                QAccessible::queryAccessibleInterface(button)->text(QAccessible::Description);
            EXPECT_TRUE(reason.contains(QString::fromUtf8(c.because))) << reason.toStdString();
            // The tooltip must equal the accessible description exactly, not just contain the same
            // phrase.
            EXPECT_EQ(button->toolTip(), reason);
        }
        // What can be pressed says nothing of the kind.
        show(*view, AppSettingsPane::advanced);
        AppButton *update = findButton(*view, QStringLiteral("Check for Updates\u2026"));
        ASSERT_TRUE(update);
        EXPECT_TRUE(update->isEnabled());
        // An enabled button carries an empty tooltip.
        EXPECT_TRUE(update->toolTip().isEmpty());
    }
    // Clears the override so the view follows the system scheme again.
    setPreferredColorScheme(view.get(), std::nullopt);
}

TEST_F(SettingsViewTest, SignedInAccountsPaneAndSignOut) {
    // The live harness starts signed in with exactly one linked account, which the two asserts
    // below require before any view check.
    SettingsViewHarness harness(HarnessMode::live);
    DesktopAppModel &model = harness.startModel();
    ASSERT_TRUE(model.session());
    ASSERT_EQ(model.accounts().size(), 1);
    auto view = makeView(harness);
    show(*view, AppSettingsPane::accounts);

    EXPECT_EQ(view->statusPill()->title(), "Workspace ready");
    // When signed in, the subtitle shows the session user's email instead of the workspace name.
    EXPECT_EQ(view->subtitleText()->text(), *model.session()->user.email);
    const LinkedAccount &account = model.accounts().first();
    EXPECT_EQ(view->paneContent()->findChildren<ProviderBadge *>().size(), 1);
    EXPECT_TRUE(findText(*view, "Default"));
    EXPECT_TRUE(findText(*view, account.emailAddress));
    EXPECT_TRUE(findText(*view, accountDetailLine(account)));
    EXPECT_EQ(view->metadataStrip()->items()[0], "1 mailbox");
    for (const char *label : {"Refresh Mailbox", "Connect Mailbox", "Sign Out"}) {
        ASSERT_TRUE(findButton(*view, label)) << label;
        EXPECT_TRUE(findButton(*view, label)->isEnabled()) << label;
    }
    EXPECT_FALSE(findButton(*view, "Sign In"));

    // A refresh started anywhere shows in the card and disables the button until it ends.
    model.setIsLoadingMailbox(true);
    // The view does not pick up the flag until it syncs, so syncNow is needed before reading the
    // pill and the button.
    view->syncNow();
    EXPECT_EQ(view->statusPill()->title(), "Syncing mailbox");
    EXPECT_FALSE(findButton(*view, "Refresh Mailbox")->isEnabled());
    // Clears the flag so the sign-out below starts from an idle mailbox.
    model.setIsLoadingMailbox(false);
    view->syncNow();

    click(findButton(*view, "Sign Out"));
    // Sign-out finishes later, so the test waits for the Sign In button to appear rather than
    // checking straight after the click.
    ASSERT_TRUE(waitUntil([&] { return findButton(*view, "Sign In") != nullptr; }));
    EXPECT_FALSE(model.session());
    EXPECT_EQ(model.statusMessage(), "Signed out.");
    EXPECT_TRUE(findButton(*view, "Sign In")->isEnabled());
    EXPECT_FALSE(findButton(*view, "Sign Out"));
    EXPECT_EQ(view->statusPill()->title(), "Signed out");
    EXPECT_TRUE(findText(*view, "Signed out."));
    EXPECT_TRUE(findText(*view, "Sign in first, then connect a mailbox to activate live sync "
                                "and sender identities."));
    // With no session and no accounts, every count in the strip is zero and there is no default
    // mailbox.
    EXPECT_EQ(view->metadataStrip()->items(),
              QStringList({"0 mailboxes", "0 aliases", "No default mailbox"}));
}

TEST_F(SettingsViewTest, AccountsAreListedByOrderWithOneDefault) {
    SettingsViewHarness harness(HarnessMode::demo);
    DesktopAppModel &model = harness.startModel();
    LinkedAccount second;
    second.id = QStringLiteral("second");
    second.emailAddress = QStringLiteral("second@example.com");
    second.displayName = QStringLiteral("Second Desk");
    second.accountOrder = 2;
    second.status = LinkedAccountStatus::stale;
    // A value that does not parse as a time is still shown, prefixed with "Updated".
    second.updatedAt = QStringLiteral("not a time");
    LinkedAccount first;
    first.id = QStringLiteral("first");
    first.emailAddress = QStringLiteral("first@example.com");
    first.accountOrder = 1;
    // first has no displayName, which is why its address appears twice below.
    first.status = LinkedAccountStatus::reauthRequired;
    model.setAccounts({second, first});
    auto view = makeView(harness);
    show(*view, AppSettingsPane::accounts);
    const QWidget &pane = *view->paneContent();
    EXPECT_EQ(pane.findChildren<ProviderBadge *>().size(), 2);
    // Two accounts are separated by one divider.
    EXPECT_EQ(pane.findChildren<AppSettingsDivider *>().size(), 1);
    const QStringList texts = shownTexts(pane);
    // The account without a name shows its address as name and as address, and comes first.
    EXPECT_EQ(texts.count("first@example.com"), 2);
    EXPECT_LT(texts.indexOf("first@example.com"), texts.indexOf("Second Desk"));
    EXPECT_EQ(texts.count("Default"), 1);
    // The Default label comes right after the first occurrence of the default account's address in
    // the shown texts.
    EXPECT_EQ(texts.indexOf("Default"), texts.indexOf("first@example.com") + 1);
    EXPECT_TRUE(texts.contains("Updated not a time"));
    QStringList pills;
    for (auto *pill : pane.findChildren<AppStatusPill *>())
        pills.append(pill->title());
    // Pills follow account order: reauthRequired reads "Reauth" and stale reads "Needs refresh".
    EXPECT_EQ(pills, QStringList({"Reauth", "Needs refresh"}));
    EXPECT_EQ(view->metadataStrip()->items(),
              QStringList({"2 mailboxes", "2 aliases", "first@example.com"}));

    // A closed window follows no change until it shows again, and then shows the model as it is.
    view->hide();
    model.setAccounts({});
    // Lets any queued notifications run, showing that the hidden view really ignored the change
    // rather than just not having seen it yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->metadataStrip()->items()[0], "2 mailboxes");
    // No syncNow here: showing the window alone brings the strip up to date.
    view->show();
    EXPECT_EQ(view->metadataStrip()->items()[0], "0 mailboxes");
}

// Uses the live model so both panes have enabled buttons (Sign Out, Refresh Mailbox, Check for
// Updates).
TEST_F(SettingsViewTest, TabReachesEveryButtonOfAPane) {
    SettingsViewHarness harness(HarnessMode::live);
    harness.startModel();
    auto view = makeView(harness);
    for (const AppSettingsPane pane : {AppSettingsPane::accounts, AppSettingsPane::advanced}) {
        show(*view, pane);
        QList<AppButton *> buttons;
        for (AppButton *button : view->paneContent()->findChildren<AppButton *>()) {
            // Hidden or disabled buttons are left out, since Tab cannot focus them.
            if (button->isVisible() && button->isEnabled())
                buttons.append(button);
        }
        ASSERT_FALSE(buttons.isEmpty()) << rawValue(pane).toStdString();
        QSet<QWidget *> reached;
        // Forty presses let focus wrap round the window's focus chain; the set records every
        // widget that held focus on the way.
        for (int press = 0; press < 40; ++press) {
            QTest::keyClick(view->windowHandle(), Qt::Key_Tab);
            reached.insert(QApplication::focusWidget());
        }
        for (AppButton *button : buttons)
            EXPECT_TRUE(reached.contains(button)) << button->label().text.toStdString();
    }
}

// Each maintenance button is pressed and its effect is checked on the model, then on the view
// after syncNow.
TEST_F(SettingsViewTest, AdvancedPaneRunsItsMaintenanceThroughTheModel) {
    SettingsViewHarness harness(HarnessMode::live);
    DesktopAppModel &model = harness.startModel();
    auto view = makeView(harness);
    show(*view, AppSettingsPane::advanced);
    EXPECT_EQ(rowValue(*view->paneContent(), "Session state"), "Signed in");
    EXPECT_EQ(rowDetail(*view->paneContent(), "Session state"), *model.session()->user.email);
    EXPECT_EQ(view->metadataStrip()->items()[1], "Live");

    // The control plane has no release route: the check fails and says so in the status line.
    click(findButton(*view, "Check for Updates\u2026"));
    // The model flag is already set when the click returns, but the view shows it only after the
    // following syncNow.
    EXPECT_TRUE(model.isCheckingUpdates());
    view->syncNow();
    EXPECT_FALSE(findButton(*view, "Check for Updates\u2026")->isEnabled());
    EXPECT_EQ(rowValue(*view->paneContent(), "Updates"), "Checking");
    EXPECT_EQ(view->metadataStrip()->items()[2], "Checking");
    // The check ends by failing, and the status message it leaves must appear in the view.
    ASSERT_TRUE(waitUntil([&] { return !model.isCheckingUpdates(); }));
    view->syncNow();
    EXPECT_TRUE(findButton(*view, "Check for Updates\u2026")->isEnabled());
    EXPECT_TRUE(findText(*view, model.statusMessage()));

    // Counts snapshot reads before the refresh, so the check below can show it caused exactly one
    // more.
    const int reads = harness.models.snapshotReads();
    click(findButton(*view, "Refresh Mailbox"));
    EXPECT_TRUE(model.isLoadingMailbox());
    ASSERT_TRUE(waitUntil([&] { return !model.isLoadingMailbox(); }));
    EXPECT_EQ(harness.models.snapshotReads(), reads + 1);

    view->syncNow();
    click(findButton(*view, "Sign Out"));
    // After sign-out Sign Out disappears and Refresh Mailbox stays but is disabled, just as in
    // demo mode.
    view->syncNow();
    EXPECT_FALSE(findButton(*view, "Sign Out"));
    EXPECT_FALSE(findButton(*view, "Refresh Mailbox")->isEnabled());
    EXPECT_EQ(rowValue(*view->paneContent(), "Session state"), "Signed out");
}

TEST_F(SettingsViewTest, ComposePaneListsAtMostFourDrafts) {
    SettingsViewHarness harness(HarnessMode::demo);
    DesktopAppModel &model = harness.startModel();
    // Clears accounts and drafts so the compose defaults fall back: no default sender, zero
    // aliases, no drafts.
    model.setAccounts({});
    model.setDrafts({});
    auto view = makeView(harness);
    show(*view, AppSettingsPane::compose);
    EXPECT_EQ(rowValue(*view->paneContent(), "Default sender"), "Not set");
    EXPECT_EQ(rowValue(*view->paneContent(), "Connected aliases"), "0");
    EXPECT_TRUE(findText(*view, "No drafts open"));

    QList<Draft> drafts;
    // Six drafts are built, but only the first four get rows; the strip still counts all six.
    for (int index = 0; index < 6; ++index) {
        Draft draft;
        draft.id = QStringLiteral("d%1").arg(index);
        draft.subject = QStringLiteral("Draft %1").arg(index);
        drafts.append(draft);
    }
    // An empty subject shows as "Untitled draft", and a reply with no fromAlias shows "Not set" as
    // its sender.
    drafts[0].subject.clear();
    drafts[0].mode = DraftMode::reply;
    drafts[1].fromAlias = QStringLiteral("desk@example.com");
    drafts[1].mode = DraftMode::forward;
    // A whitespace-only subject is not treated as empty: row 6 keeps "   " as its title.
    drafts[2].subject = QStringLiteral("   ");
    model.setDrafts(drafts);
    // The view is already shown and follows model changes on its own, so the test waits instead of
    // calling syncNow.
    ASSERT_TRUE(waitUntil([&] { return findText(*view, "Untitled draft") != nullptr; }));
    EXPECT_EQ(view->metadataStrip()->items()[1], "6 drafts");
    const auto rows = view->paneContent()->findChildren<AppSettingsInfoRow *>();
    // Four compose defaults, then the first four drafts.
    ASSERT_EQ(rows.size(), 8);
    // Four default rows give three dividers and four draft rows give three more.
    EXPECT_EQ(view->paneContent()->findChildren<AppSettingsDivider *>().size(), 3 + 3);
    EXPECT_EQ(rows[4]->valueText()->text(), "Reply");
    EXPECT_EQ(rows[4]->detailText()->text(), "Not set");
    EXPECT_EQ(rows[5]->valueText()->text(), "Forward");
    EXPECT_EQ(rows[5]->detailText()->text(), "desk@example.com");
    EXPECT_EQ(rows[6]->titleText()->text(), "   ");
    EXPECT_EQ(rows[7]->titleText()->text(), "Draft 3");
    // A draft whose mode is left at its default is labelled "Compose".
    EXPECT_EQ(rows[7]->valueText()->text(), "Compose");
}

TEST_F(SettingsViewTest, ShortcutsPaneListsVisibleCommandsBySection) {
    SettingsViewHarness harness(HarnessMode::demo);
    harness.startModel();
    auto view = makeView(harness);
    show(*view, AppSettingsPane::shortcuts);
    EXPECT_EQ(view->metadataStrip()->items()[0], "6 commands");
    // The third strip item counts account switches; the sample catalog yields one.
    EXPECT_EQ(view->metadataStrip()->items()[2], "1 account switch");
    const QStringList texts = shownTexts(*view->paneContent());
    for (const char *section : {"Navigation", "Triage", "Compose", "Overlays and prompts"})
        EXPECT_TRUE(texts.contains(section)) << section;
    // A command that is in the catalog but not visible is left out of the pane.
    EXPECT_FALSE(texts.contains("Show mailbox rail"));
    EXPECT_EQ(rowValue(*view->paneContent(), "Archive"), "E");
    // A command with no key shows a dash in place of a key.
    EXPECT_EQ(rowValue(*view->paneContent(), "undo"), "\u2014");
    // A two-key chord, g then i, is shown with the same displayText that KeySequence produces.
    EXPECT_EQ(rowValue(*view->paneContent(), "Go to Inbox"), KeySequence({"g", "i"}).displayText());
    EXPECT_EQ(rowValue(*view->paneContent(), "Open command palette"),
              KeySequence{"mod+k"}.displayText());
    // "mod" shows as Ctrl on this platform.
    EXPECT_TRUE(rowValue(*view->paneContent(), "Open command palette").contains("Ctrl"));
    // Navigation sorts "Go to Inbox" before "Switch to Ada".
    EXPECT_LT(texts.indexOf("Go to Inbox"), texts.indexOf("Switch to Ada"));

    // An empty catalog leaves only the header.
    auto empty = makeView(harness, {});
    EXPECT_TRUE(empty->paneContent()->findChildren<AppSettingsInfoRow *>().isEmpty());
    EXPECT_EQ(empty->metadataStrip()->items()[0], "0 commands");
}

TEST_F(SettingsViewTest, ShortcutsPaneListsTheModelsCatalog) {
    SettingsViewHarness harness(HarnessMode::demo);
    DesktopAppModel &model = harness.startModel();
    ASSERT_FALSE(model.accounts().isEmpty());
    // The catalog is read from the model on every call, so the pane reflects whatever commands the
    // model reports.
    AppSettingsView view(
        model, *harness.appearance, [&model] { return model.commands(); }, QString());
    view.setSelectedPane(AppSettingsPane::shortcuts);
    view.syncNow();
    const QList<ShortcutCommand> visible = visibleShortcutCommands(model.commands());
    EXPECT_EQ(view.paneContent()->findChildren<AppSettingsInfoRow *>().size(), visible.size());
    EXPECT_EQ(view.metadataStrip()->items()[0], countText(visible.size(), "command"));
    EXPECT_EQ(view.metadataStrip()->items()[2],
              countText(std::min<qsizetype>(model.accounts().size(), 9), "account switch"));
}

TEST_F(SettingsViewTest, SwitchingTheThemeRepaintsBothWindows) {
    SettingsViewHarness harness(HarnessMode::demo);
    harness.startModel();
    auto view = makeView(harness);
    show(*view, AppSettingsPane::appearance);
    // A stand-in for the main window: any other top-level window of the application.
    AppSettingsView other(*harness.models.model, *harness.appearance, {}, QString());
    other.resize(940, 640);
    other.show();
    ASSERT_TRUE(waitForWindowExposed(&other));

    const auto picker = [&] { return view->paneContent()->findChild<AppThemePicker *>(); };
    // Clicks the middle of the picker segment for a mode, through the window handle so it arrives
    // as a real mouse event.
    const auto pickerClick = [&](AppAppearanceMode mode) {
        const QPoint centre = picker()->mapTo(view.get(), picker()->segmentRect(mode).center());
        QTest::mouseClick(view->windowHandle(), Qt::LeftButton, {}, centre);
    };
    const auto sidebarPixel = [](QWidget &window) {
        // Samples one fixed point, the same in both windows, from a fresh grab so the check sees
        // what was last painted.
        return window.grab().toImage().pixelColor(120, 600);
    };

    pickerClick(AppAppearanceMode::dark);
    // The picker writes the mode to settings at once, before any syncNow.
    EXPECT_EQ(harness.models.settings->value("appAppearanceMode").toString(), "dark");
    EXPECT_EQ(effectiveColorScheme(view.get()), ColorScheme::dark);
    // Both windows share one appearance object, so the other window turns dark too without being
    // touched.
    EXPECT_EQ(effectiveColorScheme(&other), ColorScheme::dark);
    view->syncNow();
    EXPECT_EQ(view->metadataStrip()->items()[0], "Dark pinned");
    EXPECT_EQ(picker()->mode(), AppAppearanceMode::dark);
    EXPECT_TRUE(findText(*view, "Dark mode keeps the shell calm and recessed instead of flat "
                                "black."));
    const QColor darkMain = sidebarPixel(other);
    const QColor darkSettings = sidebarPixel(*view);
    // Lightness is on QColor's 0–255 scale: under 100 counts as dark, over 180 as light.
    EXPECT_LT(darkMain.lightness(), 100);
    EXPECT_LT(darkSettings.lightness(), 100);

    pickerClick(AppAppearanceMode::light);
    EXPECT_EQ(harness.models.settings->value("appAppearanceMode").toString(), "light");
    EXPECT_EQ(effectiveColorScheme(&other), ColorScheme::light);
    EXPECT_GT(sidebarPixel(other).lightness(), 180);
    EXPECT_GT(sidebarPixel(*view).lightness(), 180);
    EXPECT_TRUE(findText(*view, "Light mode keeps the shell diffused and warm instead of stark "
                                "white."));
    view->syncNow();
    EXPECT_EQ(view->metadataStrip()->items()[0], "Light pinned");

    pickerClick(AppAppearanceMode::system);
    // Choosing system is stored as "system" rather than as the scheme it resolves to.
    EXPECT_EQ(harness.models.settings->value("appAppearanceMode").toString(), "system");
}

TEST_F(SettingsViewTest, TheSidebarKeepsItsWidthLimits) {
    SettingsViewHarness harness(HarnessMode::demo);
    harness.startModel();
    auto view = makeView(harness);
    EXPECT_EQ(view->minimumSize(), AppSettingsView::minimumWindowSize);
    EXPECT_EQ(view->sidebar()->width(), AppSettingsView::sidebarIdealWidth);
    // Asks for 100 px, below the minimum, and the sidebar is clamped up; 500 px is above the
    // maximum and is clamped down.
    view->splitter()->setSizes({100, 1000});
    EXPECT_EQ(view->sidebar()->width(), AppSettingsView::sidebarMinimumWidth);
    view->splitter()->setSizes({500, 600});
    EXPECT_EQ(view->sidebar()->width(), AppSettingsView::sidebarMaximumWidth);
}

TEST_F(SettingsViewTest, SidebarItemLooks) {
    // Built selected; the colours are then checked in both states on the same item.
    AppSettingsSidebarItem item(AppSettingsPane::ai, true);
    // symbolColor carries separate light and dark values; when selected, the light one is the
    // accent.
    EXPECT_EQ(item.symbolColor().light, AppPalette::accent());
    EXPECT_EQ(item.titleColor(), AppPalette::primaryText());
    EXPECT_GT(item.capsuleFill().light.alpha(), 0);
    item.setIsSelected(false);
    EXPECT_EQ(item.symbolColor(), AppPalette::secondaryText());
    EXPECT_EQ(item.titleColor(), AppPalette::tertiaryText());
    // When unselected the capsule fill is fully transparent in dark mode.
    EXPECT_EQ(item.capsuleFill().dark.alpha(), 0);
}

TEST_F(SettingsViewTest, RendersOfEveryPaneInBothAppearances) {
    SettingsViewHarness harness(HarnessMode::live);
    DesktopAppModel &model = harness.startModel();
    // Appends a reply with no subject, so the compose render includes an untitled reply next to
    // the live drafts.
    QList<Draft> drafts = model.drafts();
    Draft reply;
    reply.id = QStringLiteral("reply");
    reply.mode = DraftMode::reply;
    drafts.append(reply);
    model.setDrafts(drafts);
    auto view = makeView(harness);
    for (const auto &[scheme, name] :
         {std::pair{ColorScheme::light, "light"}, std::pair{ColorScheme::dark, "dark"}}) {
        setPreferredColorScheme(view.get(), scheme);
        // Visits every pane, saving one render per pane and scheme.
        for (AppSettingsPane pane : allCases<AppSettingsPane>()) {
            show(*view, pane);
            const QImage image = renderWidget(*view, QSize(1080, 720),
                                              scheme == ColorScheme::dark ? Qt::black : Qt::white);
            saveRender(image, QStringLiteral("settings-%1-%2").arg(rawValue(pane), name));
            // The selected row's capsule sits under its title in the sidebar.
            const QWidget *row = view->sidebarItem(pane);
            // Six pixels in from the right edge at mid-height, inside the capsule and clear of the
            // title text.
            const QPoint inside =
                row->mapTo(view.get(), QPoint(row->width() - 6, row->height() / 2));
            // The sampled pixel must already match the scheme's selection fill composited over it,
            // within a tolerance of 12; a pixel with no capsule drawn there would change under
            // that composite.
            EXPECT_TRUE(colorNear(
                image.pixelColor(inside),
                over(AppSettingsColors::selectionFill().resolve(scheme), image.pixelColor(inside)),
                12))
                << rawValue(pane).toStdString() << " " << name;
        }
    }
    setPreferredColorScheme(view.get(), std::nullopt);
}

} // namespace app_settings_view_test
} // namespace kestrevale::testing
