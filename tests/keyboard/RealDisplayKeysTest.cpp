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

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace real_display_keys_test {

constexpr char onTheDisplayCase[] = "RealDisplayKeys.DISABLED_OnTheDisplay";
constexpr char underTheBridgeCase[] = "RealDisplayKeys.DISABLED_UnderALateRegistry";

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

// A keyboard of its own on the display: presses and releases keys through XTest.
class XTestKeyboard {
public:
    XTestKeyboard() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~XTestKeyboard() { xcb_disconnect(connection_); }
    XTestKeyboard(const XTestKeyboard &) = delete;
    XTestKeyboard &operator=(const XTestKeyboard &) = delete;

    bool connected() const { return xcb_connection_has_error(connection_) == 0; }
    void press(char letter) { send(XCB_KEY_PRESS, letter); }
    void release(char letter) { send(XCB_KEY_RELEASE, letter); }

private:
    // The key that types `letter` in the display's keymap.
    xcb_keycode_t keycodeOf(char letter) {
        const xcb_setup_t *setup = xcb_get_setup(connection_);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr);
        xcb_keycode_t found = 0;
        if (mapping) {
            const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping);
            for (int index = 0; index < count && !found; ++index) {
                if (keysyms[index * mapping->keysyms_per_keycode] == xcb_keysym_t(letter))
                    found = xcb_keycode_t(setup->min_keycode + index);
            }
        }
        std::free(mapping);
        return found;
    }

    void send(uint8_t type, char letter) {
        xcb_test_fake_input(connection_, type, keycodeOf(letter), XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                            0);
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
    router.add(ShortcutCommandID::focusSearch, {{"/"}}).handler = [&] {
        router.ran.append(QStringLiteral("focusSearch"));
        router.context.focusedZone = FocusedZone::searchField;
        router.focus.requestFocus(DesktopFocusTarget::searchField);
    };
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
