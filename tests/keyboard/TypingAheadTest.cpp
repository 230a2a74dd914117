// Keys that reach the window while the keyboard is on its way to the text input a key before them
// asked for. A screen reader's bridge holds each key event until the reader's registry answers and
// then posts a copy to the window; when the registry answers late, the copies of several keys are
// posted at once, the key that opens a field and the letters typed after it, ahead of the focus
// change that key asks for. The tests post the copies as the bridge does.
#include "RouterWindow.h"
#include "support/AsyncTestHelpers.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace std::chrono_literals;
using kestrevale::testing::RouterWindow;

namespace typing_ahead_test {

// One key event as the bridge passes it on: a copy without the display's time.
struct KeyCopy {
    QEvent::Type type = QEvent::KeyPress;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool autoRepeat = false;
};

QList<KeyCopy> typed(const char *text) {
    QList<KeyCopy> keys;
    for (; *text; ++text) {
        const auto key = Qt::Key(QChar::fromLatin1(*text).toUpper().unicode());
        keys.append({QEvent::KeyPress, key});
        keys.append({QEvent::KeyRelease, key});
    }
    return keys;
}

QList<KeyCopy> struck(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return {{QEvent::KeyPress, key, modifiers}, {QEvent::KeyRelease, key, modifiers}};
}

// Held until the display repeated it twice, then let go.
QList<KeyCopy> held(Qt::Key key) {
    return {{QEvent::KeyPress, key},
            {QEvent::KeyPress, key, Qt::NoModifier, true},
            {QEvent::KeyPress, key, Qt::NoModifier, true},
            {QEvent::KeyRelease, key}};
}

// Posts the copies to the window in one go, as the bridge does once the registry answers.
void postAsTheBridge(QWindow *window, const QList<KeyCopy> &keys) {
    for (const KeyCopy &copy : keys) {
        const char ascii = QTest::keyToAscii(copy.key);
        const QString text = ascii && !(copy.modifiers & Qt::ControlModifier)
                                 ? QString(QChar::fromLatin1(ascii))
                                 : QString();
        QCoreApplication::postEvent(
            window, new QKeyEvent(copy.type, copy.key, copy.modifiers, text, copy.autoRepeat));
    }
}

class TypingAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // As `/` sends the keyboard to the search field: the keys after it are the field's at
        // once, though the field takes the keyboard only on a later turn.
        router.add(ShortcutCommandID::focusSearch, {{"/"}}).handler = [this] {
            router.ran.append(QStringLiteral("focusSearch"));
            router.context.focusedZone = FocusedZone::searchField;
            router.focus.requestFocus(DesktopFocusTarget::searchField);
        };
        // As a chord from the field sends it to a message's body.
        auto &compose = router.add(ShortcutCommandID::compose, {{"mod+n"}});
        compose.allowInEditable = true;
        compose.handler = [this] {
            router.ran.append(QStringLiteral("compose"));
            router.context.focusedZone = FocusedZone::composerBody;
            router.focus.requestFocus(DesktopFocusTarget::composerBody);
        };
        auto &archive = router.add(ShortcutCommandID::archive, {{"e"}});
        archive.focusedZones = {FocusedZone::threadList};
        router.show();
    }

    RouterWindow router;
};

struct AheadCase {
    const char *name;
    QList<KeyCopy> keys;
    QString field;
    QString body;
    QStringList ran;
};

void PrintTo(const AheadCase &ahead, std::ostream *out) {
    *out << ahead.name;
}

class KeysAhead : public TypingAheadTest, public ::testing::WithParamInterface<AheadCase> {};

TEST_P(KeysAhead, ReachTheInputTheirEarlierKeyOpenedInTheOrderTyped) {
    const AheadCase &ahead = GetParam();
    postAsTheBridge(router.handle(), ahead.keys);
    EXPECT_TRUE(waitUntil([&] {
        return router.lineEdit->text() == ahead.field && router.body->toPlainText() == ahead.body;
    })) << "field \""
        << router.lineEdit->text().toStdString() << "\", body \""
        << router.body->toPlainText().toStdString() << "\"";
    EXPECT_EQ(router.ran, ahead.ran);
    EXPECT_TRUE(router.recorder->keys.isEmpty())
        << router.recorder->keys.size() << " keys went to the list";
    EXPECT_EQ(router.notTaken, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EachWayTyped, KeysAhead,
    ::testing::Values(
        AheadCase{"LettersAfterTheKey",
                  struck(Qt::Key_Slash) + typed("relay"),
                  "relay",
                  "",
                  {"focusSearch"}},
        // Its repeats still come before the field has the keyboard: they type nothing there.
        AheadCase{"TheKeyHeldAsItOpensTheField",
                  held(Qt::Key_Slash) + typed("re"),
                  "re",
                  "",
                  {"focusSearch"}},
        // A key among them that sends the keyboard on again: what follows it waits for that
        // input in turn, what came before it stays where it was typed.
        AheadCase{"AChordAmongThemThatOpensAnotherInput",
                  struck(Qt::Key_Slash) + typed("ab") + struck(Qt::Key_N, Qt::ControlModifier) +
                      typed("cd"),
                  "ab",
                  "cd",
                  {"focusSearch", "compose"}}),
    [](const ::testing::TestParamInfo<AheadCase> &info) { return std::string(info.param.name); });

// An input asked for that never takes the keyboard (it never comes to be): the keys held for it go
// nowhere, neither into the list as commands nor anywhere else, and the router says how many;
// once the request is too old to wait for, keys are taken where the keyboard is, as before.
TEST_F(TypingAheadTest, KeysForAnInputThatNeverTakesTheKeyboardGoNowhereAndAreCounted) {
    router.monitor->setTypingAheadLimit(150ms);
    router.add(ShortcutCommandID::promptSnooze, {{"h"}}).handler = [this] {
        router.ran.append(QStringLiteral("promptSnooze"));
        router.context.focusedZone = FocusedZone::actionPrompt;
        router.focus.requestFocus(DesktopFocusTarget::actionPromptInput);
    };
    postAsTheBridge(router.handle(), struck(Qt::Key_H) + typed("ee") + struck(Qt::Key_Return));
    EXPECT_TRUE(waitUntil([&] { return router.notTaken > 0; }));
    EXPECT_EQ(router.notTaken, 3) << "e, e and Return";
    EXPECT_EQ(router.ran, QStringList{"promptSnooze"});
    EXPECT_TRUE(router.recorder->keys.isEmpty());
    EXPECT_EQ(router.lineEdit->text(), QString());

    router.context.focusedZone = FocusedZone::threadList;
    router.click(Qt::Key_E);
    EXPECT_EQ(router.ran, (QStringList{"promptSnooze", "archive"}));
}

} // namespace typing_ahead_test
