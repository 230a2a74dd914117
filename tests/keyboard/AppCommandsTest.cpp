// The application's commands on the main window: their keys reach the model's operations, the
// palette command goes through the catalog (and the router, when it takes the keys), and
// "Connect Mailbox" is enabled only with a session and no connection under way.
#include "keyboard/AppCommands.h"
#include "app_model/AppModelHarness.h"
#include "keyboard/EventMonitor.h"
#include "support/AsyncTestHelpers.h"

#include <QAction>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace app_commands_test {

// Each test gets a demo-mode model, a one-command catalog, and two listeners on the same window:
// the EventMonitor router and the AppCommands actions. Both read the catalog through the same
// provider, so the palette key has two possible paths to its handler.
class AppCommandsTest : public ::testing::Test {
protected:
    // The model reference comes from `harness`, which is declared before `model` and so is built
    // first; reordering those two fields would bind the reference to an unbuilt harness.
    AppCommandsTest() : model(harness.makeModel()) {
        ShortcutCommand palette;
        palette.id = ShortcutCommandID::openCommandPalette;
        palette.shortcuts = {KeySequence{"mod+k"}};
        palette.allowInEditable = true;
        // The counter lets a test check that one key press ran the handler exactly once, whichever
        // path took it.
        palette.handler = [this] { ++paletteOpened; };
        catalog = {palette};
        // The provider copies `catalog` on each call, so a later edit such as
        // `catalog[0].availability` reaches both the router and the actions without rebuilding
        // either.
        const EventMonitor::CommandsProvider provider = [this] { return catalog; };

        EventMonitor::Inputs inputs;
        inputs.commands = provider;
        // The context is read at each event, so the router sees the model's current focus zone and
        // mode.
        inputs.context = [this] { return ShortcutContext{model.focusedZone(), model.mode()}; };
        // Every event the router handles adds one line here; the palette test expects exactly one
        // after the first Ctrl+K.
        inputs.onObservedEvent = [this](const QString &text) { observed.append(text); };
        router = std::make_unique<EventMonitor>(window, std::move(inputs));
        commands = new AppCommands(window, model, provider, [this] { ++settingsOpened; });
        window.resize(400, 300);
    }

    void show() {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitForWindowActive(&window));
    }

    AppModelHarness harness{HarnessMode::demo};
    DesktopAppModel &model;
    QMainWindow window;
    QList<ShortcutCommand> catalog;
    std::unique_ptr<EventMonitor> router;
    AppCommands *commands = nullptr;
    int paletteOpened = 0;
    int settingsOpened = 0;
    QStringList observed;
};

TEST_F(AppCommandsTest, EntriesInMenuOrderWithTheirKeys) {
    QStringList entries;
    for (const QAction *action :
         commands->applicationMenuActions() + commands->mailboxMenuActions())
        entries.append(action->isSeparator()
                           ? QStringLiteral("-")
                           : action->text() + QLatin1Char('=') +
                                 action->shortcut().toString(QKeySequence::PortableText));
    // PortableText renders the shortcuts as Ctrl. "Connect Mailbox" has no key, so nothing follows
    // its "=", and a separator appears as "-".
    EXPECT_EQ(entries, (QStringList{"Check for Updates…=Ctrl+Shift+U", "Settings…=Ctrl+,",
                                    "Refresh Mailbox=Ctrl+R", "Connect Mailbox=", "-",
                                    "Open Command Palette=Ctrl+K"}));
    EXPECT_EQ(AppCommands::mailboxMenuTitle(), "Mailbox");
}

TEST_F(AppCommandsTest, ConnectMailboxNeedsASessionAndNoConnectionUnderWay) {
    // The demo harness starts without a session, so the action begins disabled.
    EXPECT_FALSE(commands->connectMailbox()->isEnabled());
    SupabaseSession session;
    session.accessToken = QStringLiteral("token");
    session.user.id = QStringLiteral("user-1");
    model.setSession(session);
    EXPECT_TRUE(commands->connectMailbox()->isEnabled());
    model.setIsConnectingMailbox(true);
    EXPECT_FALSE(commands->connectMailbox()->isEnabled());
    model.setIsConnectingMailbox(false);
    EXPECT_TRUE(commands->connectMailbox()->isEnabled());
    // Clearing the session disables the action again even though no connection is under way.
    model.setSession(std::nullopt);
    EXPECT_FALSE(commands->connectMailbox()->isEnabled());

    // The others are always enabled, in demo mode too.
    for (const QAction *action : {commands->checkForUpdates(), commands->refreshMailbox(),
                                  commands->openCommandPalette(), commands->settings()})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
}

TEST_F(AppCommandsTest, KeysReachTheModelsOperations) {
    show();
    ASSERT_TRUE(model.threads().isEmpty());
    // Ctrl+R starts a refresh, which in demo mode fills the empty thread list with the sample
    // mailbox.
    QTest::keyClick(window.windowHandle(), Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return !model.threads().isEmpty(); }))
        << "the demo workspace loads its sample mailbox";

    const QString releases = QStringLiteral("/api/desktop/native/releases/latest");
    // The check may end within the key's own delivery on a fast loopback: what it shows is that
    // it started.
    bool checked = false;
    // The signal catches the moment `isCheckingUpdates` turns true, even when the check has ended
    // by the time `keyClick` returns.
    const QMetaObject::Connection started =
        QObject::connect(&model, &DesktopAppModel::isCheckingUpdatesChanged,
                         [&] { checked = checked || model.isCheckingUpdates(); });
    QTest::keyClick(window.windowHandle(), Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(checked || model.isCheckingUpdates());
    EXPECT_TRUE(waitUntil([&] { return !model.isCheckingUpdates(); }));
    QObject::disconnect(started);
    // Exactly one request to the releases path shows the key started a single check.
    EXPECT_EQ(harness.controlPlane.requestsTo(releases).size(), 1);

    QTest::keyClick(window.windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    // The settings callback runs during the key's delivery, so the count is checked without
    // waiting.
    EXPECT_EQ(settingsOpened, 1);
}

TEST_F(AppCommandsTest, ThePaletteKeyOpensThePaletteOnceWhicheverPathTakesIt) {
    show();
    QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(paletteOpened, 1);
    EXPECT_EQ(observed, QStringList{"eventMonitor:observed:k+mod:40"});

    // When the router passes the key on, the window's own action runs the catalog's command.
    catalog[0].availability = [] { return ShortcutAvailability::hidden(); };
    // With the command hidden, the router lets the key through and the window's own Ctrl+K action
    // runs the same handler.
    QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(paletteOpened, 2);

    // Triggering the action directly reaches the catalog's handler without any key event.
    commands->openCommandPalette()->trigger();
    EXPECT_EQ(paletteOpened, 3);
}

} // namespace app_commands_test
