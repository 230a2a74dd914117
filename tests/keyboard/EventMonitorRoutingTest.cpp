// What the router does with presses: sequences and their reset, Escape, availability, text
// inputs, auto-repeat, menu shortcuts on the same keys, and which windows it routes.
#include "RouterWindow.h"
#include "support/AsyncTestHelpers.h"
#include "support/HeldKey.h"

#include "design/AppMenuButton.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace std::chrono_literals;
using kestrevale::testing::RouterWindow;

namespace event_monitor_routing_test {

class EventMonitorRouting : public ::testing::Test {
protected:
    void SetUp() override {
        // A slice of the real catalog's bindings and where they may fire.
        const QSet<DesktopMode> listModes{DesktopMode::inbox, DesktopMode::thread};
        const QSet<FocusedZone> listZones{FocusedZone::threadList, FocusedZone::reader};
        auto &palette = router.add(ShortcutCommandID::openCommandPalette, {{"mod+k"}});
        palette.allowInEditable = true;
        auto &down = router.add(ShortcutCommandID::moveSelectionDown, {{"j"}, {"arrowdown"}});
        down.modes = listModes;
        down.focusedZones = listZones;
        auto &archive = router.add(ShortcutCommandID::archive, {{"e"}});
        archive.modes = listModes;
        archive.focusedZones = listZones;
        router.add(ShortcutCommandID::closeContext, {{"escape"}});
        router.add(ShortcutCommandID::goToInbox, {{"g", "i"}});
        router.add(ShortcutCommandID::goToDone, {{"g", "e"}});
        router.add(ShortcutCommandID::goToTrash, {{"g", "#"}});
        router.show();
    }

    RouterWindow router;
};

TEST_F(EventMonitorRouting, TwoStrokeSequencesWithinTheResetWindow) {
    router.click(Qt::Key_G);
    EXPECT_EQ(router.resolved, QStringList{"eventMonitor:pending:g"});
    EXPECT_EQ(router.monitor->pendingStrokes(), QStringList{"g"});
    router.click(Qt::Key_I);
    EXPECT_EQ(router.ran, QStringList{"goToInbox"});
    EXPECT_TRUE(router.monitor->pendingStrokes().isEmpty());

    // The second stroke may carry Shift ("#").
    router.click(Qt::Key_G);
    router.click(Qt::Key_NumberSign, Qt::ShiftModifier);
    // A stroke that begins a sequence again starts it afresh.
    router.click(Qt::Key_G);
    router.click(Qt::Key_G);
    EXPECT_EQ(router.monitor->pendingStrokes(), QStringList{"g"});
    router.click(Qt::Key_I);
    // A stroke that continues nothing is resolved on its own.
    router.click(Qt::Key_G);
    router.click(Qt::Key_J);
    EXPECT_EQ(router.ran,
              (QStringList{"goToInbox", "goToTrash", "goToInbox", "moveSelectionDown"}));
    EXPECT_TRUE(router.recorder->keys.isEmpty()) << "every stroke of a sequence is swallowed";
}

TEST_F(EventMonitorRouting, AModelChangeBetweenStrokesKeepsTheSequence) {
    router.click(Qt::Key_G);
    router.context = {FocusedZone::mailboxRail, DesktopMode::thread};
    router.commands.append(router.commands.first()); // a new catalog, read at the next press
    router.click(Qt::Key_E);
    EXPECT_EQ(router.ran, QStringList{"goToDone"});
    EXPECT_EQ(router.commandReads, 4) << "the catalog is read at each press, once for the "
                                         "shortcut override and once for the press";
}

TEST_F(EventMonitorRouting, APendingSequenceLapsesAfterTheResetCountedFromItsLatestStroke) {
    router.monitor->setPendingResetInterval(150ms);
    router.click(Qt::Key_G);
    router.click(Qt::Key_G);
    EXPECT_EQ(router.monitor->pendingStrokes(), QStringList{"g"});
    EXPECT_TRUE(waitUntil([&] { return router.monitor->pendingStrokes().isEmpty(); }));
    EXPECT_EQ(router.resolved, (QStringList{"eventMonitor:pending:g", "eventMonitor:pending:g"}))
        << "the lapse reports nothing";

    // "e" after the lapse is the archive key again, not "g" then "e".
    router.click(Qt::Key_E);
    EXPECT_EQ(router.ran, QStringList{"archive"});
}

TEST_F(EventMonitorRouting, EscapeWhilePendingOnlyCancels) {
    router.click(Qt::Key_G);
    router.click(Qt::Key_Escape);
    EXPECT_TRUE(router.ran.isEmpty()) << "not even the command bound to escape";
    EXPECT_TRUE(router.monitor->pendingStrokes().isEmpty());
    EXPECT_TRUE(router.recorder->keys.isEmpty());
    EXPECT_EQ(router.resolved, QStringList{"eventMonitor:pending:g"});

    router.click(Qt::Key_I);
    EXPECT_EQ(router.resolved, (QStringList{"eventMonitor:pending:g", "eventMonitor:ignored:i"}));
    EXPECT_EQ(router.recorder->keys, QList<int>{Qt::Key_I});
    router.click(Qt::Key_Escape);
    EXPECT_EQ(router.ran, QStringList{"closeContext"});
}

TEST_F(EventMonitorRouting, DisabledCommandsSwallowTheirKeysAndHiddenOnesPassThem) {
    router.commands[2].availability = [] {
        return ShortcutAvailability::disabled(QStringLiteral("Select a conversation first."));
    };
    router.click(Qt::Key_E);
    EXPECT_TRUE(router.ran.isEmpty());
    EXPECT_TRUE(router.recorder->keys.isEmpty());
    EXPECT_EQ(router.resolved, QStringList{"eventMonitor:disabled:e"});

    router.commands[2].availability = [] { return ShortcutAvailability::hidden(); };
    router.click(Qt::Key_E);
    EXPECT_TRUE(router.ran.isEmpty());
    EXPECT_EQ(router.recorder->keys, QList<int>{Qt::Key_E});
    EXPECT_EQ(router.resolved.last(), "eventMonitor:ignored:e");
}

TEST_F(EventMonitorRouting, TheFirstExactMatchDecidesAndPrefixesIgnoreAvailability) {
    // A later command on the same key never runs in place of a disabled first one.
    router.add(ShortcutCommandID::trash, {{"e"}});
    router.commands[2].availability = [] { return ShortcutAvailability::disabled("No."); };
    router.click(Qt::Key_E);
    EXPECT_TRUE(router.ran.isEmpty());

    // An exact match wins over a longer sequence with the same beginning.
    router.add(ShortcutCommandID::goToStarred, {{"x", "s"}});
    router.add(ShortcutCommandID::toggleStar, {{"x"}});
    router.click(Qt::Key_X);
    EXPECT_EQ(router.ran, QStringList{"toggleStar"});

    // The first stroke of a hidden command's sequence is still held back.
    for (qsizetype index = 4; index < 7; ++index)
        router.commands[index].availability = [] { return ShortcutAvailability::hidden(); };
    router.click(Qt::Key_G);
    EXPECT_EQ(router.resolved.last(), "eventMonitor:pending:g");
    router.click(Qt::Key_I);
    EXPECT_EQ(router.resolved.last(), "eventMonitor:ignored:i");
    EXPECT_EQ(router.recorder->keys, QList<int>{Qt::Key_I});
}

TEST_F(EventMonitorRouting, ModeAndZoneChooseTheCandidates) {
    router.context = {FocusedZone::composerBody, DesktopMode::composer};
    router.click(Qt::Key_J);
    router.click(Qt::Key_E);
    EXPECT_TRUE(router.ran.isEmpty());
    EXPECT_EQ(router.recorder->keys, (QList<int>{Qt::Key_J, Qt::Key_E}));

    router.context = {FocusedZone::reader, DesktopMode::thread};
    router.click(Qt::Key_J);
    EXPECT_EQ(router.ran, QStringList{"moveSelectionDown"});
}

TEST_F(EventMonitorRouting, TextInputsGetTheirLettersWhileModKStillOpensThePalette) {
    router.lineEdit->setFocus();
    ASSERT_TRUE(waitUntil([&] { return router.lineEdit->hasFocus(); }));
    router.click(Qt::Key_E);
    router.click(Qt::Key_G);
    router.click(Qt::Key_I);
    router.click(Qt::Key_J);
    EXPECT_EQ(router.lineEdit->text(), "egij");
    EXPECT_TRUE(router.ran.isEmpty());

    router.click(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(router.ran, QStringList{"openCommandPalette"});
    EXPECT_EQ(router.lineEdit->text(), "egij") << "the field's own mod+K never saw the press";

    // A read-only field takes no typing, so the list's keys work there (once the user has come
    // to it by hand rather than typing on into it).
    router.lineEdit->setReadOnly(true);
    QTest::mouseClick(router.lineEdit, Qt::LeftButton);
    router.click(Qt::Key_E);
    EXPECT_EQ(router.ran.last(), "archive");
}

TEST_F(EventMonitorRouting, AMenuShortcutOnTheSameKeysLeavesThePressToTheRouter) {
    int menuRuns = 0;
    auto *action = new QAction(&router.window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    router.window.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++menuRuns; });

    router.click(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(router.ran, QStringList{"openCommandPalette"});
    EXPECT_EQ(menuRuns, 0);
    EXPECT_EQ(router.observed.size(), 1) << "the press reached the router once";

    // A press the router passes on is the menu's.
    router.commands[0].availability = [] { return ShortcutAvailability::hidden(); };
    router.click(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(router.ran.size(), 1);
    EXPECT_EQ(menuRuns, 1);
}

TEST_F(EventMonitorRouting, HeldKeysRepeatOnlyNavigation) {
    router.click(Qt::Key_J);
    router.repeat(Qt::Key_J);
    router.repeat(Qt::Key_Down);
    router.click(Qt::Key_E);
    router.repeat(Qt::Key_E);
    router.repeat(Qt::Key_E);
    EXPECT_EQ(router.ran, (QStringList{"moveSelectionDown", "moveSelectionDown",
                                       "moveSelectionDown", "archive"}));
    EXPECT_TRUE(router.recorder->keys.isEmpty()) << "repeats of a command's key are swallowed";
}

// Held keys, their repeats sent as each kind of display sends them: a command runs once per press
// and types nothing into the field it brought up, a menu shortcut runs once, while typing and
// moving through the list repeat.
class HeldKeyRouting : public EventMonitorRouting,
                       public ::testing::WithParamInterface<kestrevale::testing::RepeatShape> {};

TEST_P(HeldKeyRouting, ACommandRunsOncePerPressWhileTypingAndNavigationRepeat) {
    using kestrevale::testing::HeldKey;
    const auto shape = GetParam();
    // As h brings up the snooze prompt's field.
    router.commands[2].handler = [this] {
        router.ran.append(QStringLiteral("archive"));
        router.lineEdit->setFocus();
    };
    int menuRuns = 0;
    auto *refresh = new QAction(&router.window);
    refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    router.window.addAction(refresh);
    QObject::connect(refresh, &QAction::triggered, [&] { ++menuRuns; });

    {
        HeldKey held(*router.handle(), Qt::Key_E);
        ASSERT_TRUE(waitUntil([&] { return router.lineEdit->hasFocus(); }));
        held.repeat(shape, 6);
    }
    EXPECT_EQ(router.lineEdit->text(), QString());
    HeldKey(*router.handle(), Qt::Key_K, Qt::ControlModifier).repeat(shape, 6);
    HeldKey(*router.handle(), Qt::Key_R, Qt::ControlModifier).repeat(shape, 6);
    EXPECT_EQ(menuRuns, 1);
    HeldKey(*router.handle(), Qt::Key_X).repeat(shape, 3);
    EXPECT_EQ(router.lineEdit->text(), QStringLiteral("xxxx"));

    // Back to the list by hand, as a user does.
    QTest::mouseClick(router.recorder, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return router.recorder->hasFocus(); }));
    HeldKey(*router.handle(), Qt::Key_J).repeat(shape, 3);
    // Released, the key runs its command again.
    HeldKey(*router.handle(), Qt::Key_E).repeat(shape, 2);
    EXPECT_EQ(router.ran, (QStringList{"archive", "openCommandPalette", "moveSelectionDown",
                                       "moveSelectionDown", "moveSelectionDown",
                                       "moveSelectionDown", "archive"}));
    EXPECT_TRUE(router.recorder->keys.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EachRepeatShape, HeldKeyRouting,
                         ::testing::ValuesIn(kestrevale::testing::everyRepeatShape()),
                         [](const auto &info) {
                             return kestrevale::testing::repeatShapeName(info.param);
                         });

// A menu opened from the keyboard takes the window's keys (it is a popup): the key that opened it
// goes on being held over it, and chooses nothing there until it is let go and pressed again.
TEST_P(HeldKeyRouting, TheKeyThatOpensAMenuChoosesNothingInIt) {
    using kestrevale::testing::HeldKey;
    auto *more =
        new AppMenuButton({{}, QStringLiteral("ellipsis")}, {}, router.window.centralWidget());
    router.window.centralWidget()->layout()->addWidget(more);
    QStringList chosen;
    QObject::connect(more->menu()->addAction(QStringLiteral("Forward")), &QAction::triggered,
                     [&] { chosen.append(QStringLiteral("Forward")); });
    QObject::connect(more->menu()->addAction(QStringLiteral("Print")), &QAction::triggered,
                     [&] { chosen.append(QStringLiteral("Print")); });
    more->setFocus();
    ASSERT_TRUE(waitUntil([&] { return more->hasFocus(); }));

    for (const Qt::Key opener : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Down}) {
        SCOPED_TRACE(QKeySequence(opener).toString().toStdString());
        {
            HeldKey held(*router.handle(), opener);
            ASSERT_TRUE(waitUntil([&] { return more->menu()->isVisible(); }));
            held.repeat(GetParam(), 8);
        }
        EXPECT_TRUE(chosen.isEmpty()) << chosen.join(u',').toStdString();
        EXPECT_TRUE(more->menu()->isVisible());
        // Let go, the next press is the user's choice.
        HeldKey(*QGuiApplication::focusWindow(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !more->menu()->isVisible(); }));
        ASSERT_TRUE(waitUntil([&] { return more->hasFocus(); }));
    }
    EXPECT_TRUE(router.ran.isEmpty());

    HeldKey(*router.handle(), Qt::Key_Return).release();
    ASSERT_TRUE(waitUntil([&] { return more->menu()->isVisible(); }));
    HeldKey(*QGuiApplication::focusWindow(), Qt::Key_Return).release();
    ASSERT_TRUE(waitUntil([&] { return !chosen.isEmpty(); }));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("Forward")});
}

// Letters typed into a field belong to it: when the field goes away under the typing (a send's
// answer closes the composer and the list takes the keyboard), the rest of the word runs no
// command, until the user pauses or presses a key that writes nothing.
TEST_F(EventMonitorRouting, TypingGoesNowhereOnceItsFieldClosesUnderIt) {
    router.monitor->setTypingPause(1h);
    const auto typeInto = [&](const char *text) {
        for (; *text; ++text)
            router.click(Qt::Key(QChar::fromLatin1(*text).toUpper().unicode()));
    };
    const auto closeTheField = [&] {
        router.lineEdit->setFocus();
        ASSERT_TRUE(waitUntil([&] { return router.lineEdit->hasFocus(); }));
        typeInto("ps");
        // A chord typed into the field (as Ctrl+Return sends) is part of the typing.
        router.click(Qt::Key_Return, Qt::ControlModifier);
        typeInto(" se");
        // The field closes and the keyboard goes to the list while the user types on.
        router.lineEdit->hide();
        ASSERT_TRUE(waitUntil([&] { return router.recorder->hasFocus(); }));
        router.click(Qt::Key_E);
        router.click(Qt::Key_Space);
        typeInto("these notes");
        router.lineEdit->show();
    };

    closeTheField();
    EXPECT_TRUE(router.lineEdit->text().startsWith(QStringLiteral("ps se")))
        << router.lineEdit->text().toStdString();
    EXPECT_TRUE(router.ran.isEmpty()) << router.ran.join(u',').toStdString();
    EXPECT_TRUE(router.recorder->keys.isEmpty());
    // A key that writes nothing ends the typing: the next letter is a command again.
    router.click(Qt::Key_Escape);
    router.click(Qt::Key_E);
    EXPECT_EQ(router.ran, (QStringList{"closeContext", "archive"}));

    // Leaving the field by Escape, Tab or Return ends it as well.
    for (const Qt::Key leave : {Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Return}) {
        router.ran.clear();
        router.lineEdit->setFocus();
        ASSERT_TRUE(waitUntil([&] { return router.lineEdit->hasFocus(); }));
        typeInto("x");
        router.click(leave);
        router.recorder->setFocus();
        ASSERT_TRUE(waitUntil([&] { return router.recorder->hasFocus(); }));
        router.click(Qt::Key_E);
        EXPECT_TRUE(router.ran.endsWith(QStringLiteral("archive")))
            << router.ran.join(u',').toStdString();
    }

    // So does a click, and a pause.
    router.ran.clear();
    closeTheField();
    QTest::mouseClick(router.recorder, Qt::LeftButton);
    router.click(Qt::Key_E);
    EXPECT_EQ(router.ran, QStringList{"archive"});
    router.ran.clear();
    closeTheField();
    router.monitor->setTypingPause(1ms);
    const auto typedLast = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return std::chrono::steady_clock::now() - typedLast > 5ms; }));
    router.click(Qt::Key_E);
    EXPECT_EQ(router.ran, QStringList{"archive"});
}

// What the user does once the input has closed under the typing. The input's own keys (Return
// in a body, Backspace, Delete, the arrows) are still that typing: they and the letters after them
// run nothing. The user's ways out (a pause, Escape, Tab, a click, Return in a one-line field)
// end it: the next letters are commands again.
struct AfterTheClose {
    const char *name;
    bool intoBody;
    // Pressed in the input after "ps", before it closes.
    QList<Qt::Key> inTheInput;
    // Pressed, or done, once it has closed.
    void (*then)(RouterWindow &);
    bool typingGoesOn;
};

void pressing(RouterWindow &router, std::initializer_list<Qt::Key> keys) {
    for (const Qt::Key key : keys)
        router.click(key);
}

const AfterTheClose afterTheClose[] = {
    {"ReturnInTheBody", true, {Qt::Key_Return}, [](RouterWindow &) {}, true},
    {"ReturnAfterTheBodyClosed", true, {}, [](RouterWindow &r) { r.click(Qt::Key_Return); }, true},
    {"EnterAfterTheBodyClosed", true, {}, [](RouterWindow &r) { r.click(Qt::Key_Enter); }, true},
    {"Backspace", false, {}, [](RouterWindow &r) { r.click(Qt::Key_Backspace); }, true},
    {"Delete", true, {}, [](RouterWindow &r) { r.click(Qt::Key_Delete); }, true},
    {"Arrows",
     true,
     {},
     [](RouterWindow &r) {
         pressing(r, {Qt::Key_Down, Qt::Key_Left, Qt::Key_Up, Qt::Key_Right});
     },
     true},
    {"ArrowsAfterTheField", false, {}, [](RouterWindow &r) { r.click(Qt::Key_Down); }, true},
    {"Pause",
     true,
     {},
     [](RouterWindow &r) {
         r.monitor->setTypingPause(1ms);
         const auto from = std::chrono::steady_clock::now();
         ASSERT_TRUE(waitUntil([&] { return std::chrono::steady_clock::now() - from > 5ms; }));
     },
     false},
    {"Escape", true, {}, [](RouterWindow &r) { r.click(Qt::Key_Escape); }, false},
    {"Tab", true, {}, [](RouterWindow &r) { r.click(Qt::Key_Tab); }, false},
    {"Click",
     true,
     {},
     [](RouterWindow &r) { QTest::mouseClick(r.recorder, Qt::LeftButton); },
     false},
    {"ReturnInTheField", false, {Qt::Key_Return}, [](RouterWindow &) {}, false},
    {"ReturnAfterTheFieldClosed",
     false,
     {},
     [](RouterWindow &r) { r.click(Qt::Key_Return); },
     false},
};

void PrintTo(const AfterTheClose &step, std::ostream *out) {
    *out << step.name;
}

class TypingAfterItsInputClosed : public EventMonitorRouting,
                                  public ::testing::WithParamInterface<AfterTheClose> {};

TEST_P(TypingAfterItsInputClosed, TheInputsOwnKeysGoOnTypingAndOnlyAWayOutEndsIt) {
    const AfterTheClose &step = GetParam();
    router.monitor->setTypingPause(1h);
    QWidget *input = step.intoBody ? static_cast<QWidget *>(router.body) : router.lineEdit;
    input->setFocus();
    ASSERT_TRUE(waitUntil([&] { return input->hasFocus(); }));
    pressing(router, {Qt::Key_P, Qt::Key_S});
    for (const Qt::Key key : step.inTheInput)
        router.click(key);
    // Each key typed into the input but the one that leaves it is told of as typing.
    EXPECT_EQ(router.typed, 2 + (step.typingGoesOn ? step.inTheInput.size() : 0));
    // The input closes under the typing and the list takes the keyboard.
    router.recorder->setFocus();
    input->hide();
    ASSERT_TRUE(waitUntil([&] { return router.recorder->hasFocus(); }));
    ASSERT_NO_FATAL_FAILURE(step.then(router));
    pressing(router, {Qt::Key_J, Qt::Key_E});

    if (step.typingGoesOn) {
        EXPECT_TRUE(router.ran.isEmpty()) << router.ran.join(u',').toStdString();
        EXPECT_TRUE(router.recorder->keys.isEmpty());
    } else {
        EXPECT_EQ(router.ran.mid(router.ran.size() - 2),
                  (QStringList{"moveSelectionDown", "archive"}))
            << router.ran.join(u',').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(EachKeyOrWayOut, TypingAfterItsInputClosed,
                         ::testing::ValuesIn(afterTheClose),
                         [](const auto &info) { return std::string(info.param.name); });

// A key held down as its input closes under it acts on nothing until it is let go, even once the
// typing has paused: none of its repeats reaches the list.
TEST_P(HeldKeyRouting, AKeyHeldAsItsInputClosesActsOnNothingUntilLetGo) {
    using kestrevale::testing::HeldKey;
    router.monitor->setTypingPause(1ms);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_J}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        router.ran.clear();
        router.body->show();
        router.body->setFocus();
        ASSERT_TRUE(waitUntil([&] { return router.body->hasFocus(); }));
        {
            HeldKey held(*router.handle(), key);
            held.repeat(GetParam(), 2);
            router.recorder->setFocus();
            router.body->hide();
            ASSERT_TRUE(waitUntil([&] { return router.recorder->hasFocus(); }));
            const auto closedAt = std::chrono::steady_clock::now();
            ASSERT_TRUE(
                waitUntil([&] { return std::chrono::steady_clock::now() - closedAt > 5ms; }));
            held.repeat(GetParam(), 4);
            EXPECT_TRUE(router.ran.isEmpty()) << router.ran.join(u',').toStdString();
        }
        EXPECT_TRUE(router.recorder->keys.isEmpty());
        // Let go and pressed again, it is the list's key, held or not.
        HeldKey(*router.handle(), key).repeat(GetParam(), 1);
        EXPECT_EQ(router.ran, (QStringList{"moveSelectionDown", "moveSelectionDown"}));
    }
}

TEST_F(EventMonitorRouting, AKeyLetGoWhileAnotherWindowHadTheKeyboardIsPressedAfresh) {
    QTest::keyPress(router.handle(), Qt::Key_E);
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(waitForWindowActive(&other));
    // Its release went to another program.
    router.window.activateWindow();
    ASSERT_TRUE(waitForWindowActive(&router.window));
    router.recorder->setFocus();
    router.click(Qt::Key_E);
    EXPECT_EQ(router.ran, (QStringList{"archive", "archive"}));
}

TEST_F(EventMonitorRouting, OnlyTheMainWindowIsRouted) {
    QWidget settings;
    auto *settingsRecorder = new kestrevale::testing::KeyRecorder(&settings);
    settings.resize(200, 100);
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(waitForWindowActive(&settings));
    settingsRecorder->setFocus();
    QTest::keyClick(settings.windowHandle(), Qt::Key_E);
    QTest::keyClick(settings.windowHandle(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(router.ran.isEmpty());
    EXPECT_TRUE(router.observed.isEmpty());
    EXPECT_EQ(settingsRecorder->keys, (QList<int>{Qt::Key_E, Qt::Key_K}));
    settings.close();

    // A popup of the main window owns the keys while it is open.
    router.window.activateWindow();
    ASSERT_TRUE(waitForWindowActive(&router.window));
    QMenu menu(&router.window);
    menu.addAction(QStringLiteral("Entry"));
    menu.popup(router.window.geometry().center());
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible(); }));
    router.click(Qt::Key_E);
    EXPECT_TRUE(router.observed.isEmpty());
    router.click(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !menu.isVisible(); }));
    EXPECT_TRUE(router.observed.isEmpty());

    // So does a modal dialog.
    QDialog dialog(&router.window);
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(waitForWindowActive(&dialog));
    QTest::keyClick(dialog.windowHandle(), Qt::Key_E);
    router.click(Qt::Key_E);
    EXPECT_TRUE(router.observed.isEmpty());
    dialog.close();

    router.window.activateWindow();
    ASSERT_TRUE(waitForWindowActive(&router.window));
    router.recorder->setFocus();
    router.click(Qt::Key_E);
    EXPECT_EQ(router.ran, QStringList{"archive"});
}

} // namespace event_monitor_routing_test
