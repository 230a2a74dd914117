/*
 * Exercises the mailbox rail of the inbox shell through the shared workspace fixture: tests make
 * sure the rail is revealed through the model, then drive its widgets with clicks, menu triggers
 * and direct model setters. Model state is checked right after an action, but widget state is
 * checked only after settle() or waitUntil(), since the rail redraws from the model later. The
 * tests cover destination rows, the account scope menu, the label section and its accessible
 * toggle, server-supplied names with control characters, footer and system buttons, compose and
 * blank clicks, and shortcut hover descriptors from the command catalog.
 */
#include "WorkspaceFixture.h"

#include "workspace/common/CatalogShortcutHover.h"
#include "workspace/rail/AccountMenuButton.h"
#include "workspace/rail/MailboxRail.h"
#include "workspace/rail/RailLabelsToggle.h"
#include "workspace/rail/RailPlainButton.h"
#include "workspace/rail/RailRowButton.h"

#include "design/AppText.h"
#include "support/WidgetRender.h"

#include <QAccessible>
#include <QMenu>
#include <QVariantAnimation>

namespace kestrevale::testing {
namespace mailbox_rail_test {

// Fixture that adds rail access, animation waiting and a label builder on top of the workspace
// fixture's model, shell and harness.
class MailboxRailTest : public WorkspaceFixture {
protected:
    // Reveals the rail only when the model reports it collapsed, so a second call does not ask
    // again, then shows the shell. It uses EXPECT_TRUE because gtest's fatal ASSERT macros work
    // only in functions that return void.
    MailboxRail &rail() {
        if (!model().navRailExpanded())
            model().revealMailboxRail();
        show();
        EXPECT_TRUE(shell->mailboxRail());
        return *shell->mailboxRail();
    }
    // Geometry and selection checks need the rail's open animation to reach Stopped first;
    // waitUntil polls until then and fails the test if it never does.
    void waitForRail() {
        EXPECT_TRUE(waitUntil(
            [&] { return shell->railAnimation()->state() == QAbstractAnimation::Stopped; }));
    }
    // Builds a user-type label with only id, linked account and name set, so tests can reuse one
    // name under different ids or accounts.
    static MailboxLabel label(const QString &id, const QString &account, const QString &name) {
        return {.id = id, .linkedAccountID = account, .name = name, .type = QStringLiteral("user")};
    }
};

TEST_F(MailboxRailTest, ViewsCarryTheirIdentifiersAndSwitchTheViewThroughTheModel) {
    MailboxRail &shown = rail();
    waitForRail();
    QStringList names;
    // Pairs each row's object name with its title, so the check below covers identifiers, visible
    // names and the order of all nine rows at once.
    for (const RailRowButton *row : shown.destinationRows())
        names.append(row->objectName() + QLatin1Char('=') + row->title());
    EXPECT_EQ(names, (QStringList{
                         "inbox.mailboxDestination.gotoinbox=Inbox",
                         "inbox.mailboxDestination.gotodone=Done",
                         "inbox.mailboxDestination.gotodrafts=Drafts",
                         "inbox.mailboxDestination.gotosent=Sent",
                         "inbox.mailboxDestination.gotoreminders=Reminders",
                         "inbox.mailboxDestination.gotoallmail=All Mail",
                         "inbox.mailboxDestination.gotostarred=Starred",
                         "inbox.mailboxDestination.gotospam=Spam",
                         "inbox.mailboxDestination.gototrash=Trash",
                     }));
    EXPECT_EQ(shown.objectName(), "inbox.mailboxRail");
    EXPECT_EQ(shown.accessibleName(), "Mailbox rail");
    EXPECT_EQ(shown.width(), MailboxRail::fixedWidth);
    // With nothing chosen yet, the Inbox row is the selected one.
    EXPECT_TRUE(shown.destinationRows().first()->isSelected());

    // Starting the focus in the rail makes the move to the thread list after the click observable.
    model().setFocusedZone(FocusedZone::mailboxRail);
    click(shown.destinationRows().at(1));
    EXPECT_EQ(model().selectedMailboxView(), MailboxView::done());
    EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);
    // The model changes as soon as the click is handled; the row selection and title repaint only
    // after settling.
    settle();
    EXPECT_FALSE(shown.destinationRows().first()->isSelected());
    EXPECT_TRUE(shown.destinationRows().at(1)->isSelected());
    EXPECT_EQ(shell->mailboxTitle(), "Done");
}

TEST_F(MailboxRailTest, TheAccountMenuSwitchesScopeThroughTheModel) {
    MailboxRail &shown = rail();
    ASSERT_FALSE(model().accounts().isEmpty());
    const LinkedAccount account = model().accounts().first();
    QMenu *menu = shown.accountMenu()->menu();
    // One action per linked account plus a leading "All mailboxes" entry, so the first account is
    // at index 1.
    ASSERT_EQ(menu->actions().size(), model().accounts().size() + 1);
    EXPECT_EQ(menu->actions().first()->text(), "All mailboxes");
    // An account without a display name is listed by its email address.
    EXPECT_EQ(menu->actions().at(1)->text(), account.displayName.value_or(account.emailAddress));
    EXPECT_EQ(shown.accountMenu()->titleText()->text(), "All mailboxes");
    EXPECT_EQ(shown.accountMenu()->detailText()->text(), "All connected mail");
    EXPECT_EQ(shown.accountMenu()->accessibleDescription(), "Choose a mailbox");

    // trigger() runs the action's handler without opening the popup.
    menu->actions().at(1)->trigger();
    EXPECT_EQ(model().selectedAccountID(), account.id);
    settle();
    EXPECT_EQ(shown.accountMenu()->titleText()->text(),
              account.displayName.value_or(account.emailAddress));
    // Once a single account is scoped, the button's accessible name follows the shell's scope
    // title.
    EXPECT_EQ(shown.accountMenu()->accessibleName(), shell->accountScopeTitle());
    EXPECT_EQ(shown.accountMenu()->detailText()->text(), "Current mailbox");

    menu->actions().first()->trigger();
    // "all" is the account id that the "All mailboxes" entry selects.
    EXPECT_EQ(model().selectedAccountID(), "all");

    // A press opens the menu below the face.
    click(shown.accountMenu());
    // The popup opens asynchronously, so visibility is polled; it is then closed so no menu stays
    // open after the test.
    EXPECT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    menu->close();
}

TEST_F(MailboxRailTest, LabelsFoldWithTheirToggleAndNameTheirMailboxInEveryScope) {
    MailboxRail &shown = rail();
    const QString accountID = model().accounts().first().id;
    // With no labels at all, the whole section, toggle included, is hidden.
    model().setMailboxLabels({});
    settle();
    EXPECT_FALSE(shown.labelsSection()->isVisible()) << "no labels: no section, no toggle";

    const MailboxLabel followUp = label("l1", accountID, "Follow up / Q3");
    // Same name as followUp but a different id and an account that is not linked, to test
    // duplicates and an unknown owner.
    const MailboxLabel twin = label("l2", "gone-account", "Follow up / Q3");
    const MailboxLabel longName =
        label("l3", accountID, QString(200, QLatin1Char('W')) + QStringLiteral(" tail"));
    model().setMailboxLabels({followUp, twin, longName});
    model().setMailboxLabelsExpanded(false);
    settle();
    RailLabelsToggle *toggle = shown.labelsToggle();
    EXPECT_TRUE(shown.labelsSection()->isVisible());
    EXPECT_EQ(toggle->objectName(), "inbox.mailboxLabels.toggle");
    EXPECT_EQ(toggle->accessibleName(), "Show labels");
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(toggle)->state().expandable);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(toggle)->state().expanded);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Value), "hidden");
    EXPECT_EQ(toggle->chevron(), "chevron.right");
    // While collapsed, no label rows are built at all.
    EXPECT_TRUE(shown.labelRows().isEmpty());

    click(toggle);
    EXPECT_TRUE(model().mailboxLabelsExpanded());
    settle();
    EXPECT_EQ(toggle->accessibleName(), "Hide labels");
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(toggle)->state().expanded);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(toggle)->text(QAccessible::Value), "visible");
    EXPECT_EQ(toggle->chevron(), "chevron.down");
    ASSERT_EQ(shown.labelRows().size(), 3);
    // Rows grow in with an animation, so the test waits until the last one has non-zero height.
    EXPECT_TRUE(waitUntil([&] {
        return shown.labelRows().first()->isVisible() && shown.labelRows().last()->height() > 0;
    }));
    const RailRowButton *first = shown.labelRows().at(0);
    const RailRowButton *second = shown.labelRows().at(1);
    EXPECT_EQ(first->objectName(), "inbox.mailboxDestination.follow-up-q3");
    // The object name is derived from the label name ("Follow up / Q3" becomes "follow-up-q3"), so
    // duplicate names share it and it does not identify a row.
    EXPECT_EQ(second->objectName(), first->objectName());
    EXPECT_EQ(first->subtitle(), model().accountDisplayName(accountID));
    // A label whose account is not linked is subtitled with the generic "Mailbox".
    EXPECT_EQ(second->subtitle(), "Mailbox");
    // A long name is cut at the tail instead of widening the rail.
    EXPECT_EQ(shown.width(), MailboxRail::fixedWidth);
    // 0x2026 is the horizontal ellipsis that marks the truncated tail.
    EXPECT_TRUE(shown.labelRows().at(2)->shownTitle().endsWith(QChar(0x2026)));

    // Only the row whose four fields match is highlighted; no view row is.
    click(shown.labelRows().at(1));
    EXPECT_EQ(model().selectedMailboxView(), MailboxView::label(twin));
    settle();
    EXPECT_FALSE(shown.labelRows().at(0)->isSelected());
    EXPECT_TRUE(shown.labelRows().at(1)->isSelected());
    for (const RailRowButton *row : shown.destinationRows())
        EXPECT_FALSE(row->isSelected());
    EXPECT_EQ(shell->mailboxTitle(), "Follow up / Q3");

    // One account in scope: no second line.
    model().setSelectedAccountID(accountID);
    model().setMailboxLabels({followUp});
    model().setMailboxLabelsExpanded(true);
    settle();
    ASSERT_EQ(shown.labelRows().size(), 1);
    EXPECT_FALSE(shown.labelRows().first()->subtitle());

    click(toggle);
    EXPECT_FALSE(model().mailboxLabelsExpanded());
    // Rows are removed only after the collapse animation ends, hence the poll instead of settle().
    EXPECT_TRUE(waitUntil([&] { return shown.labelRows().isEmpty(); }));
}

TEST_F(MailboxRailTest, NamesFromTheServerShowAsPlainRunsAndANamelessLabelReadsNoName) {
    MailboxRail &shown = rail();
    QList<LinkedAccount> accounts = model().accounts();
    ASSERT_FALSE(accounts.isEmpty());
    // A right-to-left override, a pop-formatting mark and a bell control character wrapped around
    // "Work".
    accounts.first().displayName = QStringLiteral("\u202EWork\u202C\u0007");
    model().setAccounts(accounts);
    const QString accountID = accounts.first().id;
    model().setMailboxLabels({label("l1", accountID, QStringLiteral("\u202Eevil\u202C")),
                              label("l2", accountID, QStringLiteral("Tab\there\r\nand there")),
                              label("l3", accountID, QString(10 * 1024, QLatin1Char('W'))),
                              label("l4", accountID, QString())});
    model().setMailboxLabelsExpanded(false);
    settle();
    click(shown.labelsToggle());
    settle();
    ASSERT_EQ(shown.labelRows().size(), 4);
    QStringList titles;
    for (const RailRowButton *row : shown.labelRows())
        titles.append(row->title().left(12));
    // Format characters are dropped and each tab, CR and LF becomes a space: "Tab\there\r\nand
    // there" reads "Tab here  an" in 12 characters. An empty name reads "(no name)".
    EXPECT_EQ(titles, (QStringList{"evil", "Tab here  an", "WWWWWWWWWWWW", "(no name)"}));
    EXPECT_EQ(shown.labelRows().first()->subtitle(), QStringLiteral("Work"));
    EXPECT_EQ(shown.width(), MailboxRail::fixedWidth);
    // The account menu entry gets the same cleaned display name as the label subtitle.
    EXPECT_EQ(shown.accountMenu()->menu()->actions().at(1)->text(), QStringLiteral("Work"));
    EXPECT_TRUE(waitUntil([&] {
        return shown.labelRows().first()->isVisible() && shown.labelRows().last()->height() > 0;
    }));
    // Renders each label row on white and saves the image so the hostile names can be inspected
    // visually.
    for (qsizetype index = 0; index < shown.labelRows().size(); ++index) {
        RailRowButton &row = *shown.labelRows().at(index);
        saveRender(renderWidget(row, row.size(), Qt::white),
                   QStringLiteral("rail-hostile-label-%1").arg(index));
    }
}

TEST_F(MailboxRailTest, SystemButtonsFooterAndConnectionState) {
    MailboxRail &shown = rail();
    EXPECT_EQ(shown.footerText()->text(), "Desktop demo preview");
    EXPECT_EQ(shown.connectButton()->text(), "Connect mailbox");
    // Without a session, connecting a mailbox is disabled while the other system buttons stay
    // usable.
    EXPECT_FALSE(shown.connectButton()->isEnabled());
    for (RailPlainButton *button :
         {shown.refreshButton(), shown.updatesButton(), shown.signOutButton()})
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();

    SupabaseSession session;
    session.accessToken = QStringLiteral("token");
    session.user.id = QStringLiteral("user-1");
    session.user.email = QStringLiteral("maya@example.com");
    // An access token and user make the footer switch from the demo text to the user's email and
    // enable Connect.
    model().setSession(session);
    settle();
    EXPECT_EQ(shown.footerText()->text(), "maya@example.com");
    EXPECT_TRUE(shown.connectButton()->isEnabled());
    // While a connection is in progress the button is relabelled and disabled, and it is restored
    // once the flag clears.
    model().setIsConnectingMailbox(true);
    settle();
    EXPECT_EQ(shown.connectButton()->text(), "Connecting mailbox...");
    EXPECT_FALSE(shown.connectButton()->isEnabled());
    model().setIsConnectingMailbox(false);
    settle();
    EXPECT_EQ(shown.connectButton()->text(), "Connect mailbox");
    EXPECT_TRUE(shown.connectButton()->isEnabled());
    // Clearing the session returns the rail to its signed-out state before the button checks
    // below.
    model().setSession(std::nullopt);
    settle();

    // Check for updates asks the control plane; Refresh reloads the demo mailbox.
    const QString releases = QStringLiteral("/api/desktop/native/releases/latest");
    click(shown.updatesButton());
    // The harness control plane records request paths; exactly one request for the latest release
    // is expected.
    EXPECT_TRUE(waitUntil([&] { return harness.controlPlane.requestsTo(releases).size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !model().isCheckingUpdates(); }));
    model().setStatusMessage(QStringLiteral("before"));
    click(shown.refreshButton());
    EXPECT_TRUE(waitUntil([&] { return !model().isLoadingMailbox(); }));
    EXPECT_FALSE(model().threads().isEmpty());

    click(shown.signOutButton());
    EXPECT_EQ(model().statusMessage(), "Signed out.");
}

TEST_F(MailboxRailTest, ComposeAndABlankClick) {
    MailboxRail &shown = rail();
    waitForRail();
    click(shown.composeButton());
    // composerDraft is optional, so it is checked for presence before its mode is read.
    EXPECT_TRUE(model().composerDraft());
    EXPECT_EQ(model().composerDraft()->mode, DraftMode::compose);

    // Beside the Compose button and between two sections there is only the rail's own space.
    const QRect compose = shown.composeButton()->geometry();
    // One point sits 30 px from the content's right edge at Compose's vertical center; the other
    // is mid-width, 6 px below the Compose button.
    for (const QPoint blank : {QPoint(shown.content()->width() - 30, compose.center().y()),
                               QPoint(shown.content()->width() / 2, compose.bottom() + 6)}) {
        // Focus is reset before each click so each point separately proves it moves focus into the
        // rail.
        model().setFocusedZone(FocusedZone::threadList);
        click(shown.content(), blank);
        EXPECT_EQ(model().focusedZone(), FocusedZone::mailboxRail);
    }
}

// Builds a second, unshown shell with its own chrome controller, so the rail uses the model's
// default command catalog instead of one the fixture sets.
TEST_F(MailboxRailTest, TheModelsCatalogGivesThePillsByDefault) {
    model().revealMailboxRail();
    WindowChromeController otherChrome;
    InboxShellView standalone(model(), otherChrome);
    MailboxRail *shown = standalone.mailboxRail();
    ASSERT_TRUE(shown);
    const QList<ShortcutCommand> &commands = model().commands();
    // Both controls are cast to QWidget* so the two pairs share one type inside the initializer
    // list.
    for (const auto &[id, control] :
         {std::pair{ShortcutCommandID::compose, static_cast<QWidget *>(shown->composeButton())},
          std::pair{ShortcutCommandID::goToInbox,
                    static_cast<QWidget *>(shown->destinationRows().first())}}) {
        const auto entry = std::find_if(commands.cbegin(), commands.cend(),
                                        [id = id](const ShortcutCommand &c) { return c.id == id; });
        ASSERT_NE(entry, commands.cend());
        ASSERT_FALSE(entry->shortcuts.isEmpty());
        const auto descriptor = shortcutHover(control);
        ASSERT_TRUE(descriptor);
        EXPECT_EQ(descriptor->label, entry->title);
        // Only a command's first key sequence is shown on the pill.
        EXPECT_EQ(descriptor->shortcut, entry->shortcuts.first());
    }
}

TEST_F(MailboxRailTest, HoverDescriptorsComeFromTheCatalogOrAreFixed) {
    ShortcutCommand compose;
    compose.id = ShortcutCommandID::compose;
    compose.title = QStringLiteral("Compose");
    compose.shortcuts = {KeySequence{QStringLiteral("c")}};
    ShortcutCommand inbox;
    inbox.id = ShortcutCommandID::goToInbox;
    inbox.title = QStringLiteral("Go to Inbox");
    inbox.shortcuts = {KeySequence{QStringLiteral("g"), QStringLiteral("i")},
                       KeySequence{QStringLiteral("mod+1")}};
    ShortcutCommand done;
    done.id = ShortcutCommandID::goToDone;
    done.title = QStringLiteral("Go to Done");
    // The catalog is replaced before rail() builds the rail, so its widgets read these three
    // commands.
    catalog = {compose, inbox, done};
    MailboxRail &shown = rail();

    EXPECT_EQ(shortcutHover(shown.composeButton()),
              (ShortcutHoverDescriptor{"compose", "Compose", KeySequence{QStringLiteral("c")},
                                       ShortcutHoverPlacement::bottomLeading}));
    // Of Inbox's two sequences, only the first ("g" then "i") is used.
    EXPECT_EQ(shortcutHover(shown.destinationRows().at(0)),
              (ShortcutHoverDescriptor{"goToInbox", "Go to Inbox",
                                       KeySequence{QStringLiteral("g"), QStringLiteral("i")},
                                       ShortcutHoverPlacement::bottomLeading}));
    // No keys, or not in the catalog: no pill.
    EXPECT_FALSE(shortcutHover(shown.destinationRows().at(1)));
    EXPECT_FALSE(shortcutHover(shown.destinationRows().at(2)));
    // Refresh and Check for updates give fixed descriptors that do not come from the catalog set
    // above.
    EXPECT_EQ(shortcutHover(shown.refreshButton()),
              (ShortcutHoverDescriptor{"refreshMailbox", "Refresh mailbox",
                                       KeySequence{QStringLiteral("mod+r")},
                                       ShortcutHoverPlacement::bottomLeading}));
    EXPECT_EQ(shortcutHover(shown.updatesButton()),
              (ShortcutHoverDescriptor{"checkForUpdates", "Check for updates",
                                       KeySequence{QStringLiteral("mod+shift+u")},
                                       ShortcutHoverPlacement::bottomLeading}));
    // Connect and Sign out are registered for hover but yield no descriptor.
    for (const QWidget *plain : {static_cast<QWidget *>(shown.connectButton()),
                                 static_cast<QWidget *>(shown.signOutButton())}) {
        EXPECT_TRUE(hasShortcutHover(plain));
        EXPECT_FALSE(shortcutHover(plain));
    }
    // The account menu and label toggle are never registered for hover at all.
    EXPECT_FALSE(hasShortcutHover(shown.accountMenu()));
    EXPECT_FALSE(hasShortcutHover(shown.labelsToggle()));
}

} // namespace mailbox_rail_test
} // namespace kestrevale::testing
