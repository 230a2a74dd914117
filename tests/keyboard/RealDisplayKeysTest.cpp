// Keys as an X server sends them: a held key and fast typing, pressed through the XTest extension
// on a virtual display (Xvfb), into a window with the key router. The server is asked to send a
// held key as presses alone, so every release is a real one whoever delivers it (the
// accessibility bridge passes on copies of key events without the display's time): the key that
// opened a field types nothing into it, and a letter typed twice in a row is kept twice. And the
// same window with Qt's accessibility bridge on, over a bus whose registry answers late: the
// letters typed right after the key that opens a field all reach it.
#include "RouterWindow.h"
#include "support/AsyncTestHelpers.h"
#include "support/FakeAccessibilityRegistry.h"
#include "support/OwnCase.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace real_display_keys_test {

constexpr char onTheDisplayCase[] = "RealDisplayKeys.DISABLED_OnTheDisplay";
constexpr char underTheBridgeCase[] = "RealDisplayKeys.DISABLED_UnderALateRegistry";
constexpr char backToBackCase[] = "RealDisplayKeys.DISABLED_BackToBack";
constexpr char composedCase[] = "RealDisplayKeys.DISABLED_Composed";

// The key events as the display hands them to the application, before anything routes them.
class KeyLog final : public QObject {
public:
    int presses(int key) const { return pressesOf.value(key); }
    int releases(int key) const { return releasesOf.value(key); }
    // Releases of a key that came while it was still being repeated.
    int releasesBetweenPresses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!watched->isWindowType() ||
            (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (event->type() == QEvent::KeyPress) {
            if (pendingRelease == key)
                ++releasesBetweenPresses;
            pendingRelease = 0;
            ++pressesOf[key];
        } else {
            pendingRelease = key;
            ++releasesOf[key];
        }
        return false;
    }

private:
    QHash<int, int> pressesOf;
    QHash<int, int> releasesOf;
    int pendingRelease = 0;
};

// A keyboard of its own on the display: presses and releases keys through XTest, and types text
// as fast as the display takes it, with no gap between keys: capitals with Shift held, and dead
// keys mapped onto spare keys of the display's keymap.
class XTestKeyboard {
public:
    XTestKeyboard() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XTestKeyboard() { xcb_disconnect(connection_); }
    XTestKeyboard(const XTestKeyboard &) = delete;
    XTestKeyboard &operator=(const XTestKeyboard &) = delete;

    bool connected() const { return xcb_connection_has_error(connection_) == 0; }
    void press(char letter) { sendNow(XCB_KEY_PRESS, letter); }
    void release(char letter) { sendNow(XCB_KEY_RELEASE, letter); }

    // Gives `keysym` a key of its own when the keymap has none (a dead accent, say).
    bool map(xcb_keysym_t keysym) {
        if (keycodeOf(keysym))
            return true;
        const xcb_setup_t *setup = xcb_get_setup(connection_);
        Mapping mapping = read();
        for (int index = mapping.count - 1; index >= 0; --index) {
            if (mapping.keysyms[size_t(index * mapping.perKey)] != XCB_NO_SYMBOL)
                continue;
            std::vector<xcb_keysym_t> keysyms(size_t(mapping.perKey), keysym);
            const xcb_keycode_t keycode = xcb_keycode_t(setup->min_keycode + index);
            xcb_change_keyboard_mapping(connection_, 1, keycode, uint8_t(mapping.perKey),
                                        keysyms.data());
            xcb_flush(connection_);
            return true;
        }
        return false;
    }

    // Each of `keysyms` pressed and let go, a Latin-1 capital with Shift around it, all sent at
    // once (or, not `now`, with what is typed next).
    void type(const std::vector<xcb_keysym_t> &keysyms, bool now = true) {
        const xcb_keycode_t shift = keycodeOf(0xffe1); // Shift_L
        for (xcb_keysym_t keysym : keysyms) {
            const bool capital = keysym >= 'A' && keysym <= 'Z';
            const xcb_keycode_t keycode = keycodeOf(capital ? keysym - 'A' + 'a' : keysym);
            if (capital)
                send(XCB_KEY_PRESS, shift);
            send(XCB_KEY_PRESS, keycode);
            send(XCB_KEY_RELEASE, keycode);
            if (capital)
                send(XCB_KEY_RELEASE, shift);
        }
        if (now)
            xcb_flush(connection_);
    }
    void type(const char *text, bool now = true) {
        std::vector<xcb_keysym_t> keysyms;
        for (const char *letter = text; *letter; ++letter)
            keysyms.push_back(xcb_keysym_t(static_cast<unsigned char>(*letter)));
        type(keysyms, now);
    }
    // Control and Shift held around `letter`, sent with what is typed next.
    void chord(char letter) {
        const xcb_keycode_t control = keycodeOf(0xffe3); // Control_L
        const xcb_keycode_t shift = keycodeOf(0xffe1);   // Shift_L
        const xcb_keycode_t keycode = keycodeOf(xcb_keysym_t(letter));
        send(XCB_KEY_PRESS, control);
        send(XCB_KEY_PRESS, shift);
        send(XCB_KEY_PRESS, keycode);
        send(XCB_KEY_RELEASE, keycode);
        send(XCB_KEY_RELEASE, shift);
        send(XCB_KEY_RELEASE, control);
    }

private:
    struct Mapping {
        std::vector<xcb_keysym_t> keysyms;
        int perKey = 0;
        int count = 0;
    };
    Mapping read() {
        const xcb_setup_t *setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
        Mapping mapping;
        if (reply) {
            const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(reply);
            mapping.keysyms.assign(keysyms,
                                   keysyms + xcb_get_keyboard_mapping_keysyms_length(reply));
            mapping.perKey = reply->keysyms_per_keycode;
            mapping.count = count;
        }
        std::free(reply);
        return mapping;
    }
    xcb_keycode_t keycodeOf(xcb_keysym_t keysym) {
        const Mapping mapping = read();
        for (int index = 0; index < mapping.count; ++index) {
            if (mapping.keysyms[size_t(index * mapping.perKey)] == keysym)
                return xcb_keycode_t(xcb_get_setup(connection_)->min_keycode + index);
        }
        return 0;
    }
    void send(uint8_t type, xcb_keycode_t keycode) {
        xcb_test_fake_input(connection_, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    void sendNow(uint8_t type, char letter) {
        send(type, keycodeOf(xcb_keysym_t(static_cast<unsigned char>(letter))));
        xcb_flush(connection_);
    }

    xcb_connection_t *connection_;
};

TEST(RealDisplayKeys, DISABLED_OnTheDisplay) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    RouterWindow router;
    // As h brings up the snooze prompt's field.
    router.add(ShortcutCommandID::archive, {{"e"}}).handler = [&] {
        router.ran.append(QStringLiteral("archive"));
        router.lineEdit->setFocus();
    };
    router.show();
    KeyLog log;
    qApp->installEventFilter(&log);
    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.connected());

    keyboard.press('e');
    // Held until the display has repeated it a few times.
    ASSERT_TRUE(waitUntil([&] { return log.presses(Qt::Key_E) >= 6; }, scaledDeadline(20s)));
    keyboard.release('e');
    ASSERT_TRUE(waitUntil([&] { return log.releases(Qt::Key_E) > 0; }));
    EXPECT_EQ(log.releasesBetweenPresses, 0) << "the display sent the held key's repeats as "
                                                "releases and presses";
    EXPECT_EQ(router.ran, QStringList{QStringLiteral("archive")});
    EXPECT_EQ(router.lineEdit->text(), QString());

    // Typed as fast as the display takes it: the doubled letter is two presses, not a repeat.
    for (const char letter : {'s', 'e', 'e', 'n'}) {
        keyboard.press(letter);
        keyboard.release(letter);
    }
    EXPECT_TRUE(waitUntil([&] { return router.lineEdit->text().size() >= 4; }));
    EXPECT_EQ(router.lineEdit->text(), QStringLiteral("seen"));
    qApp->removeEventFilter(&log);
    std::fprintf(stderr, "held %d presses\n", log.presses(Qt::Key_E));
}

// The key events that reach the window: the bridge's copies of them are no display's events.
class CopyLog final : public QObject {
public:
    int copies = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched->isWindowType() && event->type() == QEvent::KeyPress && !event->spontaneous())
            ++copies;
        return false;
    }
};

// The letters typed right after `/` as fast as the display takes them, with the bridge holding
// each key for a registry that answers late: the bridge stops waiting for the first after 100 ms
// and passes on the copies of every key it holds at once, ahead of the turn in which the field
// takes the keyboard.
TEST(RealDisplayKeys, DISABLED_UnderALateRegistry) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    RouterWindow router;
    router.addOpener(ShortcutCommandID::focusSearch, QStringLiteral("/"), FocusedZone::searchField,
                     DesktopFocusTarget::searchField);
    router.show();
    CopyLog log;
    qApp->installEventFilter(&log);
    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.connected());
    // Until the bridge holds the keys and passes them on as copies.
    ASSERT_TRUE(waitUntil([&] {
        keyboard.press('x');
        keyboard.release('x');
        return waitUntil([&] { return log.copies > 0; }, 1s);
    })) << "the bridge never held a key";
    ASSERT_TRUE(waitUntil([&] { return !router.recorder->keys.isEmpty(); }));
    spinFor(500ms);
    router.recorder->keys.clear();

    for (const char letter : {'/', 'r', 'e', 'l', 'a', 'y'}) {
        keyboard.press(letter);
        keyboard.release(letter);
    }
    EXPECT_TRUE(waitUntil([&] { return router.lineEdit->text().size() >= 5; }));
    spinFor(300ms);
    EXPECT_EQ(router.lineEdit->text(), QStringLiteral("relay"));
    EXPECT_EQ(router.ran, QStringList{QStringLiteral("focusSearch")});
    EXPECT_TRUE(router.recorder->keys.isEmpty())
        << router.recorder->keys.size() << " keys went to the list";
    qApp->removeEventFilter(&log);
    std::fprintf(stderr, "typed \"%s\" under the bridge\n",
                 router.lineEdit->text().toUtf8().constData());
}

// The letters the application's list takes as commands (archive, star, compose, down), which the
// letters of a word typed into a prompt's field hold too.
void addListLetters(RouterWindow &router) {
    for (const auto &[id, letter] : {std::pair{ShortcutCommandID::archive, "e"},
                                     {ShortcutCommandID::toggleStar, "s"},
                                     {ShortcutCommandID::compose, "c"},
                                     {ShortcutCommandID::moveSelectionDown, "j"}}) {
        ShortcutCommand &command = router.add(id, {{letter}});
        command.focusedZones = {FocusedZone::threadList};
    }
    // Each word starts on the list as a new word would, not as typing on after its field went.
    router.monitor->setTypingPause(1ms);
}

// A key that opens a field and a word after it, all sent at once: the window reads them from the
// display in one turn, before the field takes the keyboard, and the shortcut system sees each
// press before the press itself comes. A word with a letter twice keeps both in place.
TEST(RealDisplayKeys, DISABLED_BackToBack) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    RouterWindow router;
    router.addOpener(ShortcutCommandID::promptLabel, QStringLiteral("l"), FocusedZone::searchField,
                     DesktopFocusTarget::searchField);
    addListLetters(router);
    router.show();
    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.connected());
    for (const char *word : {"Receipts", "receipts", "Receipts kilo lima Secret R10"}) {
        router.ran.clear();
        router.lineEdit->clear();
        router.backToTheList();
        spinFor(200ms);
        keyboard.type((QByteArray("l") + word).constData());
        const QString expected = QString::fromLatin1(word);
        EXPECT_TRUE(waitUntil([&] { return router.lineEdit->text().size() >= expected.size(); }));
        spinFor(200ms);
        EXPECT_EQ(router.lineEdit->text().toStdString(), expected.toStdString());
        EXPECT_EQ(router.ran, QStringList{QStringLiteral("promptLabel")});
        EXPECT_TRUE(router.recorder->keys.isEmpty())
            << router.recorder->keys.size() << " keys went to the list";
    }

    // A shortcut of the window among them runs once, where it was typed, even while they wait
    // for a field slow to come (shown a moment after the key that asks for it).
    ShortcutCommand &slowField =
        router.addOpener(ShortcutCommandID::focusSearch, QStringLiteral("/"),
                         FocusedZone::searchField, DesktopFocusTarget::searchField);
    slowField.handler = [&router, opens = slowField.handler] {
        router.lineEdit->hide();
        opens();
        QTimer::singleShot(150ms, router.lineEdit, &QWidget::show);
    };
    QAction update;
    update.setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+U")));
    router.window.addAction(&update);
    QString fieldWhenUpdated;
    int updates = 0;
    QObject::connect(&update, &QAction::triggered, [&] {
        ++updates;
        fieldWhenUpdated = router.lineEdit->text();
    });
    router.ran.clear();
    router.lineEdit->clear();
    router.backToTheList();
    spinFor(200ms);
    keyboard.type("/ab", false);
    keyboard.chord('u');
    keyboard.type("cd");
    EXPECT_TRUE(waitUntil([&] { return router.lineEdit->text().size() >= 4; }));
    spinFor(200ms);
    EXPECT_EQ(router.lineEdit->text().toStdString(), "abcd");
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(fieldWhenUpdated.toStdString(), "ab");
    std::fprintf(stderr, "typed back to back\n");
}

// Qt's compose input method on: the text it composes of a dead accent and a letter comes as an
// input method's text, not as keys, and takes its place among the keys typed around it.
TEST(RealDisplayKeys, DISABLED_Composed) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    RouterWindow router;
    router.addOpener(ShortcutCommandID::reply, QStringLiteral("r"), FocusedZone::composerBody,
                     DesktopFocusTarget::composerBody);
    router.addOpener(ShortcutCommandID::focusSearch, QStringLiteral("/"), FocusedZone::searchField,
                     DesktopFocusTarget::searchField);
    addListLetters(router);
    router.show();
    XTestKeyboard keyboard;
    ASSERT_TRUE(keyboard.connected());
    constexpr xcb_keysym_t deadAcute = 0xfe51;
    ASSERT_TRUE(keyboard.map(deadAcute));
    spinFor(300ms);
    struct Typing {
        std::vector<xcb_keysym_t> keys;
        QLineEdit *field;
        QPlainTextEdit *body;
        QString expected;
    };
    for (const Typing &typing : {Typing{{'r', 'c', 'a', 'f', deadAcute, 'e'},
                                        nullptr,
                                        router.body,
                                        QStringLiteral("caf\u00e9")},
                                 Typing{{'/', deadAcute, 'e', 't', 'e'},
                                        router.lineEdit,
                                        nullptr,
                                        QStringLiteral("\u00e9te")}}) {
        router.backToTheList();
        spinFor(200ms);
        keyboard.type(typing.keys);
        const auto text = [&] {
            return typing.field ? typing.field->text() : typing.body->toPlainText();
        };
        EXPECT_TRUE(waitUntil([&] { return text().size() >= typing.expected.size(); }));
        spinFor(200ms);
        EXPECT_EQ(text().toStdString(), typing.expected.toStdString());
        EXPECT_TRUE(router.recorder->keys.isEmpty())
            << router.recorder->keys.size() << " keys went to the list";
    }
    EXPECT_EQ(router.ran, (QStringList{QStringLiteral("reply"), QStringLiteral("focusSearch")}));
    std::fprintf(stderr, "composed\n");
}

// A virtual X display of its own, for the cases that run on one.
class VirtualDisplay {
public:
    VirtualDisplay() {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return;
        server_.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"),
                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                               QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("800x600x24")});
        // The server writes its display number once it takes clients.
        if (waitUntil([&] { return server_.canReadLine(); }, scaledDeadline(20s)))
            name_ = QLatin1Char(':') + QString::fromLatin1(server_.readLine()).trimmed();
    }
    ~VirtualDisplay() {
        server_.terminate();
        server_.waitForFinished(int(scaledDeadline(20s).count()));
    }
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Empty when there is no Xvfb or it did not start.
    const QString &name() const { return name_; }
    std::string errors() { return server_.readAllStandardError().toStdString(); }

    // The environment of a program that runs on the display and looks for no session bus. Left
    // to find one, the bus library tries to start it (dbus-launch), and where that is not
    // installed its way out leaks a buffer that the sanitizers' leak check reports as the
    // program ends.
    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DISPLAY"), name_);
        environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
        environment.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        return environment;
    }

private:
    QProcess server_;
    QString name_;
};

TEST(RealDisplayKeys, AHeldKeyOpensItsFieldOnceAndFastTypingKeepsEveryLetter) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb on this machine (scripts/setup-deps installs it)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << display.errors();
    const QProcessEnvironment environment = display.environment();
    const OwnCaseRun program = runOwnCase(QLatin1String(onTheDisplayCase), environment);
    const QString &output = program.output;
    ASSERT_TRUE(program.finished) << output.toStdString();
    ASSERT_TRUE(output.contains(QStringLiteral("held "))) << output.toStdString();
    EXPECT_EQ(program.exitStatus, QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode, 0) << output.toStdString();
}

// Runs one of the cases above on a display of its own, in a program of its own.
void runOnTheDisplay(const char *caseName, const char *printed,
                     const std::function<void(QProcessEnvironment &)> &adjust = {}) {
    VirtualDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << display.errors();
    QProcessEnvironment environment = display.environment();
    if (adjust)
        adjust(environment);
    const OwnCaseRun program = runOwnCase(QLatin1String(caseName), environment);
    const std::string output = program.output.toStdString();
    ASSERT_TRUE(program.finished) << output;
    EXPECT_NE(output.find(printed), std::string::npos) << output;
    EXPECT_EQ(program.exitStatus, QProcess::NormalExit) << output;
    EXPECT_EQ(program.exitCode, 0) << output;
}

TEST(RealDisplayKeys, LettersTypedBackToBackAfterTheKeyThatOpensAFieldReachItInOrder) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb on this machine (scripts/setup-deps installs it)";
    runOnTheDisplay(backToBackCase, "typed back to back");
}

TEST(RealDisplayKeys, AnInputMethodsTextTypedRightAfterTheKeyThatOpensAFieldStaysInOrder) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "no Xvfb on this machine (scripts/setup-deps installs it)";
    // The compose table of its own: the display's locale may have none.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile table(folder.filePath(QStringLiteral("Compose")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("<dead_acute> <e> : \"\xc3\xa9\" eacute\n");
    table.close();
    runOnTheDisplay(composedCase, "composed", [&](QProcessEnvironment &environment) {
        environment.insert(QStringLiteral("QT_IM_MODULE"), QStringLiteral("compose"));
        environment.insert(QStringLiteral("XCOMPOSEFILE"), table.fileName());
    });
}

// A screen reader running: Qt's accessibility bridge on in the program, over an accessibility
// bus of its own (a private bus daemon) whose registry answers each key 300 ms late.
TEST(RealDisplayKeys, LettersAfterTheKeyThatOpensAFieldAllReachItWhenTheRegistryAnswersLate) {
    const QString busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() || busDaemon.isEmpty())
        GTEST_SKIP() << "no Xvfb or dbus-daemon on this machine (scripts/setup-deps installs them)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().isEmpty()) << display.errors();
    QProcess bus;
    bus.start(busDaemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address=1")});
    ASSERT_TRUE(waitUntil([&] { return bus.canReadLine(); }, scaledDeadline(20s)))
        << bus.readAllStandardError().toStdString();
    const QString address = QString::fromLatin1(bus.readLine()).trimmed();
    FakeAccessibilityRegistry registry(address, 300ms);
    ASSERT_TRUE(registry.serving());

    // The bridge finds the accessibility bus through the session bus, as on a desktop (Qt 6.4
    // misses the address given in AT_SPI_BUS_ADDRESS: it tells of it before it listens).
    QProcessEnvironment environment = display.environment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // Run here rather than waited for: the registry answers on this thread meanwhile.
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=") + QLatin1String(underTheBridgeCase),
                   QStringLiteral("--gtest_also_run_disabled_tests")});
    const bool finished =
        waitUntil([&] { return program.state() == QProcess::NotRunning; }, scaledDeadline(120s));
    if (!finished)
        program.kill();
    program.waitForFinished();
    const std::string output = program.readAll().toStdString();
    bus.terminate();
    bus.waitForFinished(int(scaledDeadline(20s).count()));
    ASSERT_TRUE(finished) << output;
    EXPECT_GT(registry.keysAskedAbout(), 0) << output;
    EXPECT_NE(output.find("under the bridge"), std::string::npos) << output;
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(program.exitCode(), 0) << output;
}

} // namespace real_display_keys_test
} // namespace kestrevale::testing
