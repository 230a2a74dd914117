// Keys as an X server sends them: a held key and fast typing, pressed through the XTest extension
// on a virtual display (Xvfb), into a window with the key router. The server is asked to send a
// held key as presses alone, so every release is a real one whoever delivers it (the
// accessibility bridge passes on copies of key events without the display's time): the key that
// opened a field types nothing into it, and a letter typed twice in a row is kept twice.
#include "RouterWindow.h"
#include "support/AsyncTestHelpers.h"
#include "support/OwnCase.h"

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

TEST(RealDisplayKeys, AHeldKeyOpensItsFieldOnceAndFastTypingKeepsEveryLetter) {
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (server.isEmpty())
        GTEST_SKIP() << "no Xvfb on this machine (scripts/setup-deps installs it)";
    QProcess display;
    display.start(server,
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                   QStringLiteral("800x600x24")});
    // The server writes its display number once it takes clients.
    ASSERT_TRUE(waitUntil([&] { return display.canReadLine(); }, scaledDeadline(20s)))
        << display.readAllStandardError().toStdString();
    const QString number = QString::fromLatin1(display.readLine()).trimmed();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + number);
    environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    // The display has no session bus: the program looks for none. Left to find one, the bus
    // library tries to start it (dbus-launch), and where that is not installed its way out
    // leaks a buffer that the sanitizers' leak check reports as the program ends.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    const OwnCaseRun program = runOwnCase(QLatin1String(onTheDisplayCase), environment);
    const QString &output = program.output;
    ASSERT_TRUE(program.finished) << output.toStdString();
    display.terminate();
    display.waitForFinished(int(scaledDeadline(20s).count()));
    ASSERT_TRUE(output.contains(QStringLiteral("held "))) << output.toStdString();
    EXPECT_EQ(program.exitStatus, QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(program.exitCode, 0) << output.toStdString();
}

} // namespace real_display_keys_test
} // namespace kestrevale::testing
