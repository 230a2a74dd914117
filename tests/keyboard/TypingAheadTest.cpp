// Keys that reach the window while the keyboard is on its way to the text input a key before them
// asked for. A screen reader's bridge holds each key event until the reader's registry answers and
// then posts a copy to the window; when the registry answers late, the copies of several keys are
// posted at once, the key that opens a field and the letters typed after it, ahead of the focus
// change that key asks for. The tests post the copies as the bridge does.
#include "RouterWindow.h"
#include "support/AsyncTestHelpers.h"
#include "support/BridgeKeyCopies.h"
#include "support/SeedRange.h"

#include <QApplication>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QRandomGenerator>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace std::chrono_literals;
using namespace kestrevale::testing;

namespace typing_ahead_test {

// Commands that send the keyboard on, as the application's do: each sets the zone the keys after
// it are resolved for at once and asks for the input, which takes the keyboard on a later turn.
void addCommandsThatMoveTheKeyboard(RouterWindow &router) {
    // `/` to the search field.
    router.addOpener(ShortcutCommandID::focusSearch, QStringLiteral("/"), FocusedZone::searchField,
                     DesktopFocusTarget::searchField);
    // A chord, from the field too, to a message's body.
    router
        .addOpener(ShortcutCommandID::compose, QStringLiteral("mod+n"), FocusedZone::composerBody,
                   DesktopFocusTarget::composerBody)
        .allowInEditable = true;
    // Escape out of either, back to the list.
    router
        .addOpener(ShortcutCommandID::closeContext, QStringLiteral("escape"),
                   FocusedZone::threadList, DesktopFocusTarget::threadList)
        .allowInEditable = true;
    auto &archive = router.add(ShortcutCommandID::archive, {{"e"}});
    archive.focusedZones = {FocusedZone::threadList};
}

class TypingAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        addCommandsThatMoveTheKeyboard(router);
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
    router.addOpener(ShortcutCommandID::promptSnooze, QStringLiteral("h"),
                     FocusedZone::actionPrompt, DesktopFocusTarget::actionPromptInput);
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

// Escape asks for the list, which cannot take the keyboard (hidden, as the list is behind an open
// conversation): the keys after it wait for nothing more than the coordinator's first try, then go
// where the keyboard stayed, and from then on each key goes there as it comes, however long the
// request stands.
TEST_F(TypingAheadTest, AListThatCannotTakeTheKeyboardHoldsKeysForOneTryOnly) {
    router.monitor->setTypingAheadLimit(std::chrono::hours(1));
    router.lineEdit->setFocus();
    ASSERT_TRUE(waitUntil([&] { return router.lineEdit->hasFocus(); }));
    router.recorder->hide();
    postAsTheBridge(router.handle(), struck(Qt::Key_Escape) + typed("ab"));
    EXPECT_TRUE(waitUntil([&] { return router.lineEdit->text() == QStringLiteral("ab"); }))
        << router.lineEdit->text().toStdString();
    EXPECT_EQ(router.ran, QStringList{"closeContext"});
    ASSERT_TRUE(router.focus.pendingTarget() == DesktopFocusTarget::threadList);
    router.click(Qt::Key_C);
    router.click(Qt::Key_D);
    EXPECT_EQ(router.lineEdit->text(), QStringLiteral("abcd"));
}

// Until the keyboard has gone where the keys sent it and nothing is left to hand on.
void settle(RouterWindow &router) {
    int still = 0;
    EXPECT_TRUE(waitUntil([&] {
        still = router.focus.pendingTarget() ? 0 : still + 1;
        return still >= 3;
    }));
}

// A field and a message body that send the keyboard back to the list by keys of their own, as the
// application's search field does on Escape and Return and a new message on Escape: no command of
// the catalog runs, the control itself asks for the list.
class OwnKeysToTheList final : public QObject {
public:
    explicit OwnKeysToTheList(RouterWindow &router, const QList<QWidget *> &inputs = {})
        : router_(router) {
        for (QWidget *input :
             inputs.isEmpty() ? QList<QWidget *>{router.lineEdit, router.body} : inputs)
            input->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool leaves =
            key == Qt::Key_Escape || (watched == router_.lineEdit && key == Qt::Key_Return);
        if (!leaves)
            return false;
        router_.ran.append(watched == router_.lineEdit ? QStringLiteral("fieldLeft")
                                                       : QStringLiteral("bodyClosed"));
        router_.context.focusedZone = FocusedZone::threadList;
        router_.focus.requestFocus(DesktopFocusTarget::threadList);
        return true;
    }

private:
    RouterWindow &router_;
};

struct OwnKeyCase {
    const char *name;
    bool inBody;
    QList<KeyCopy> keys;
    QStringList ran;
};

void PrintTo(const OwnKeyCase &ownKey, std::ostream *out) {
    *out << ownKey.name;
}

class ControlsOwnKey : public ::testing::TestWithParam<OwnKeyCase> {};

// The control's own key and a list key after it delivered together (as the bridge, or a busy
// window, hands them over): the list key waits for the keyboard to reach the list and acts there;
// it neither types into the control nor goes nowhere with it.
TEST_P(ControlsOwnKey, HoldsTheKeysBehindItUntilTheKeyboardReachesTheList) {
    const OwnKeyCase &ownKey = GetParam();
    RouterWindow router;
    OwnKeysToTheList own(router);
    router.add(ShortcutCommandID::archive, {{"e"}}).focusedZones = {FocusedZone::threadList};
    router.add(ShortcutCommandID::moveSelectionDown, {{"j"}}).focusedZones = {
        FocusedZone::threadList};
    router.show();
    QWidget *const input = ownKey.inBody ? static_cast<QWidget *>(router.body) : router.lineEdit;
    input->setFocus();
    ASSERT_TRUE(waitUntil([&] { return input->hasFocus(); }));
    router.context.focusedZone =
        ownKey.inBody ? FocusedZone::composerBody : FocusedZone::searchField;
    postAsTheBridge(router.handle(), typed("relay"));
    ASSERT_TRUE(waitUntil(
        [&] { return router.lineEdit->text().size() + router.body->toPlainText().size() == 5; }));

    postAsTheBridge(router.handle(), ownKey.keys);
    EXPECT_TRUE(waitUntil([&] { return router.ran.size() >= ownKey.ran.size(); }));
    settle(router);
    EXPECT_EQ(router.ran, ownKey.ran);
    EXPECT_EQ((ownKey.inBody ? router.body->toPlainText() : router.lineEdit->text()).toStdString(),
              "relay");
    EXPECT_TRUE(router.recorder->hasFocus());
}

INSTANTIATE_TEST_SUITE_P(
    EachWayOut, ControlsOwnKey,
    ::testing::Values(OwnKeyCase{"EscapeInTheField",
                                 false,
                                 struck(Qt::Key_Escape) + typed("e"),
                                 {"fieldLeft", "archive"}},
                      OwnKeyCase{"ReturnInTheField",
                                 false,
                                 struck(Qt::Key_Return) + typed("e"),
                                 {"fieldLeft", "archive"}},
                      OwnKeyCase{"EscapeOutOfTheBody",
                                 true,
                                 struck(Qt::Key_Escape) + typed("jj"),
                                 {"bodyClosed", "moveSelectionDown", "moveSelectionDown"}}),
    [](const ::testing::TestParamInfo<OwnKeyCase> &info) { return std::string(info.param.name); });

// With a screen reader's bridge, the shortcut system's early look at each press comes straight
// from the display while the presses and releases themselves come later, as the bridge's copies:
// the early look at the second R of "r", "Receipts" comes before the release of r. No press is a
// repeat of a key whose release has yet to come; the keys type as typed.
TEST_F(TypingAheadTest, PressesLookedAtBeforeTheirCopiesComeAreNoRepeats) {
    router.addOpener(ShortcutCommandID::reply, QStringLiteral("r"), FocusedZone::composerBody,
                     DesktopFocusTarget::composerBody);
    const QList<KeyCopy> keys = typed("r") + capital('r') + typed("eceipts kilo");
    lookAtAsTheDisplay(router.handle(), keys);
    postAsTheBridge(router.handle(), keys);
    EXPECT_TRUE(waitUntil([&] { return router.body->toPlainText().size() >= 13; }));
    settle(router);
    EXPECT_EQ(router.body->toPlainText().toStdString(), "Receipts kilo");
    EXPECT_EQ(router.ran, QStringList{"reply"});
    EXPECT_TRUE(router.recorder->keys.isEmpty());
}

// An input method writes into whatever holds the keyboard as its keys come, so its text reaches
// the field as the field takes the keyboard while the keys typed before it still wait in the line:
// it takes its place behind them, and what is typed after it stays behind it.
TEST_F(TypingAheadTest, AnInputMethodsTextJoinsTheLineBehindTheKeysTypedBeforeIt) {
    bool committed = false;
    QObject::connect(qApp, &QApplication::focusChanged, &router.window,
                     [&](QWidget *, QWidget *now) {
                         if (now != router.lineEdit || committed)
                             return;
                         committed = true;
                         QInputMethodEvent commit;
                         commit.setCommitString(QStringLiteral("\u00e9"));
                         QCoreApplication::sendEvent(router.lineEdit, &commit);
                         postAsTheBridge(router.handle(), typed("s"));
                     });
    postAsTheBridge(router.handle(), struck(Qt::Key_Slash) + typed("caf"));
    EXPECT_TRUE(waitUntil([&] { return router.lineEdit->text().size() >= 5; }));
    settle(router);
    EXPECT_TRUE(committed);
    EXPECT_EQ(router.lineEdit->text().toStdString(), "caf\u00e9s");
    EXPECT_EQ(router.ran, QStringList{"focusSearch"});
    EXPECT_GE(router.typed, 1);
}

// The palette's chord in a message's body, and an input method's text right after its press:
// written into the body, which still holds the keyboard on its way to the palette's field, it goes
// to the field with the keyboard.
TEST_F(TypingAheadTest, AnInputMethodsTextTypedAsTheKeyboardLeavesGoesWhereItGoes) {
    router
        .addOpener(ShortcutCommandID::openCommandPalette, QStringLiteral("mod+k"),
                   FocusedZone::commandPalette, DesktopFocusTarget::searchField)
        .allowInEditable = true;
    router.body->setFocus();
    ASSERT_TRUE(waitUntil([&] { return router.body->hasFocus(); }));
    router.context.focusedZone = FocusedZone::composerBody;
    const QList<KeyCopy> chord = struck(Qt::Key_K, Qt::ControlModifier);
    postAsTheBridge(router.handle(), {chord.first()});
    QMetaObject::invokeMethod(
        &router.window,
        [&] {
            QInputMethodEvent commit;
            commit.setCommitString(QStringLiteral("\u00e9"));
            QCoreApplication::sendEvent(QApplication::focusWidget(), &commit);
        },
        Qt::QueuedConnection);
    postAsTheBridge(router.handle(), {chord.last()});
    EXPECT_TRUE(waitUntil([&] { return !router.lineEdit->text().isEmpty(); }));
    settle(router);
    EXPECT_EQ(router.lineEdit->text().toStdString(), "\u00e9");
    EXPECT_EQ(router.body->toPlainText().toStdString(), "");
}

enum class StillOnTheirWay {
    // A screen reader's bridge: the shortcut system saw the presses straight from the display,
    // the copies of the keys come later.
    asTheBridgesCopies,
    // Read from the display in one batch with the text, and queued by Qt: the input method
    // wrote its text as the batch was read, before Qt passed on the keys read earlier.
    inQtsQueue,
};

void PrintTo(StillOnTheirWay way, std::ostream *out) {
    *out << (way == StillOnTheirWay::asTheBridgesCopies ? "as the bridge's copies"
                                                        : "in Qt's queue");
}

class TextBehindKeysOnTheirWay : public TypingAheadTest,
                                 public ::testing::WithParamInterface<StillOnTheirWay> {};

// Letters typed into the field that has the keyboard, then a dead accent and a letter an input
// method composes: its text comes to the field at once, while the letters typed before it are
// still on their way. It takes its place behind them.
TEST_P(TextBehindKeysOnTheirWay, TakesItsPlaceBehindThem) {
    router.lineEdit->setFocus();
    ASSERT_TRUE(waitUntil([&] { return router.lineEdit->hasFocus(); }));
    router.context.focusedZone = FocusedZone::searchField;
    const QList<KeyCopy> letters = typed("caf");
    if (GetParam() == StillOnTheirWay::asTheBridgesCopies) {
        lookAtAsTheDisplay(router.handle(), letters);
    } else {
        for (const KeyCopy &key : letters)
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                router.handle(), key.type, key.key, key.modifiers, textOf(key));
    }
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("\u00e9"));
    QCoreApplication::sendEvent(router.lineEdit, &commit);
    if (GetParam() == StillOnTheirWay::asTheBridgesCopies)
        postAsTheBridge(router.handle(), letters);
    EXPECT_TRUE(waitUntil([&] { return router.lineEdit->text().size() >= 4; }));
    settle(router);
    EXPECT_EQ(router.lineEdit->text().toStdString(), "caf\u00e9");
    EXPECT_TRUE(router.recorder->keys.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(EachWay, TextBehindKeysOnTheirWay,
                         ::testing::Values(StillOnTheirWay::asTheBridgesCopies,
                                           StillOnTheirWay::inQtsQueue),
                         [](const ::testing::TestParamInfo<StillOnTheirWay> &info) {
                             return info.param == StillOnTheirWay::asTheBridgesCopies
                                        ? std::string("AsTheBridgesCopies")
                                        : std::string("InQtsQueue");
                         });

// What a walk's keys came to: the texts of the field and the body, the commands run and the keys
// the list took.
struct Outcome {
    QString field;
    QString body;
    QStringList ran;
    QList<int> listKeys;
    int notTaken = 0;

    bool operator==(const Outcome &) const = default;
};

std::string describe(const Outcome &outcome) {
    QString listed;
    for (const int key : outcome.listKeys)
        listed += QKeySequence(key).toString() + QLatin1Char(' ');
    return "field \"" + outcome.field.toStdString() + "\", body \"" + outcome.body.toStdString() +
           "\", ran " + outcome.ran.join(u',').toStdString() + ", " +
           std::to_string(outcome.listKeys.size()) + " keys to the list (" + listed.toStdString() +
           "), " + std::to_string(outcome.notTaken) + " not taken";
}

// The keys of the walk, as the application's: keys that open a field (`/`, a label or snooze
// prompt, the palette) or a message body (reply, reply all, forward, a new message), letters that
// act on the list, Escape out of the body as a command, and the field's own Escape and Return.
void addWalkCommands(RouterWindow &router) {
    const auto opens = [&router](ShortcutCommandID id, const QString &stroke, bool toBody) {
        router
            .addOpener(id, stroke, toBody ? FocusedZone::composerBody : FocusedZone::searchField,
                       toBody ? DesktopFocusTarget::composerBody : DesktopFocusTarget::searchField)
            .allowInEditable = stroke.startsWith(QStringLiteral("mod"));
    };
    opens(ShortcutCommandID::focusSearch, QStringLiteral("/"), false);
    opens(ShortcutCommandID::promptLabel, QStringLiteral("l"), false);
    opens(ShortcutCommandID::promptSnooze, QStringLiteral("h"), false);
    opens(ShortcutCommandID::openCommandPalette, QStringLiteral("mod+k"), false);
    opens(ShortcutCommandID::reply, QStringLiteral("r"), true);
    opens(ShortcutCommandID::replyAll, QStringLiteral("a"), true);
    opens(ShortcutCommandID::forward, QStringLiteral("f"), true);
    opens(ShortcutCommandID::compose, QStringLiteral("c"), true);
    for (const auto &[id, letter] : {std::pair{ShortcutCommandID::archive, "e"},
                                     {ShortcutCommandID::toggleStar, "s"},
                                     {ShortcutCommandID::moveSelectionDown, "j"}})
        router.add(id, {{letter}}).focusedZones = {FocusedZone::threadList};
    ShortcutCommand &back =
        router.addOpener(ShortcutCommandID::closeContext, QStringLiteral("escape"),
                         FocusedZone::threadList, DesktopFocusTarget::threadList);
    back.allowInEditable = true;
    back.focusedZones = {FocusedZone::composerBody};
}

// An input method's text ("ü"), written where the keyboard is when its turn comes: into a text
// input, or, where none holds the keyboard, let through as the key that types it, as an input
// method does where it is not wanted.
constexpr auto commitStep = QEvent::InputMethod;
const QEvent::Type commitTurn = QEvent::Type(QEvent::registerEventType());

class InputMethodAtItsTurn final : public QObject {
public:
    explicit InputMethodAtItsTurn(QWindow *window) : window_(window) {}

    void post(const QList<KeyCopy> &steps) {
        QList<KeyCopy> keys;
        for (const KeyCopy &step : steps) {
            if (step.type != commitStep) {
                keys.append(step);
                continue;
            }
            postAsTheBridge(window_, keys);
            keys.clear();
            QCoreApplication::postEvent(this, new QEvent(commitTurn));
        }
        postAsTheBridge(window_, keys);
    }

    // The steps as the display hands them over with a screen reader's bridge in between: as each
    // key is read, the shortcut system looks at its press and the input method writes its text
    // into a text input holding the keyboard then (where none does, it lets the keys through);
    // the keys themselves come later, as the bridge's copies.
    void postAsTheDisplay(const QList<KeyCopy> &steps) {
        for (const KeyCopy &step : steps) {
            if (step.type == commitStep) {
                write(true);
                continue;
            }
            lookAtAsTheDisplay(window_, {step});
            postAsTheBridge(window_, {step});
        }
    }

protected:
    bool event(QEvent *event) override {
        if (event->type() != commitTurn)
            return QObject::event(event);
        write(false);
        return true;
    }

private:
    // Writes the text into the text input holding the keyboard, or, where none does, lets the
    // keys through: at once, or `asTheDisplay` (the shortcut system looks at the press at once,
    // the keys come later).
    void write(bool asTheDisplay) {
        const QString text = QStringLiteral("\u00fc");
        QWidget *const focus = QApplication::focusWidget();
        if (focus && focus->testAttribute(Qt::WA_InputMethodEnabled)) {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QCoreApplication::sendEvent(focus, &commit);
            return;
        }
        if (asTheDisplay) {
            QKeyEvent lookedAt(QEvent::ShortcutOverride, Qt::Key_Udiaeresis, Qt::NoModifier, text);
            lookedAt.setAccepted(false);
            QCoreApplication::sendEvent(window_, &lookedAt);
        }
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            if (asTheDisplay) {
                QCoreApplication::postEvent(
                    window_, new QKeyEvent(type, Qt::Key_Udiaeresis, Qt::NoModifier, text));
            } else {
                QKeyEvent key(type, Qt::Key_Udiaeresis, Qt::NoModifier, text);
                QCoreApplication::sendEvent(window_, &key);
            }
        }
    }

    QWindow *window_;
};

// The walk's keys, delivered as `deliver` does, in a window of their own.
Outcome walk(const QList<KeyCopy> &keys,
             const std::function<void(RouterWindow &, InputMethodAtItsTurn &,
                                      const QList<KeyCopy> &)> &deliver) {
    RouterWindow router;
    addWalkCommands(router);
    OwnKeysToTheList own(router, {router.lineEdit});
    router.show();
    InputMethodAtItsTurn inputMethod(router.handle());
    deliver(router, inputMethod, keys);
    settle(router);
    return {router.lineEdit->text(), router.body->toPlainText(), router.ran, router.recorder->keys,
            router.notTaken};
}

class TypingAheadWalk : public ::testing::TestWithParam<quint32> {};

// Random keys delivered one at a time, each once the keyboard has gone where the one before sent
// it, and the same keys as a bridge or a busy window delivers them: in batches of any size, posted
// at once, with any number of turns of the event loop between them. The keys: every key that
// opens a field or a body, letters that act on the list (and type into an input), capitals, a
// chord, a key held as it opens its field, Escape out of the body as a command, the field's own
// Escape and Return, an input method's text. Each key ends the same way either way: every letter
// in the input its key opened, in order, every command run in turn, nothing to the list that the
// list would not have had.
TEST_P(TypingAheadWalk, KeysDeliveredLateAndTogetherEndAsKeysDeliveredOneByOne) {
    const quint32 seed = GetParam();
    QRandomGenerator random(seed);
    QList<KeyCopy> keys;
    QStringList named;
    for (int count = 0; count < 28; ++count) {
        switch (random.bounded(16)) {
        case 0: {
            const char opener = "/lhrafc"[random.bounded(7)];
            keys += typed(std::string(1, opener).c_str());
            named.append(QString(QChar::fromLatin1(opener)));
            break;
        }
        case 1: {
            const bool palette = random.bounded(2) == 0;
            keys += struck(palette ? Qt::Key_K : Qt::Key_N, Qt::ControlModifier);
            named.append(palette ? QStringLiteral("Ctrl+K") : QStringLiteral("Ctrl+N"));
            break;
        }
        case 2:
        case 3:
            keys += struck(Qt::Key_Escape);
            named.append(QStringLiteral("Escape"));
            break;
        case 4:
            keys += struck(Qt::Key_Return);
            named.append(QStringLiteral("Return"));
            break;
        case 5:
            keys += held(Qt::Key_Slash);
            named.append(QStringLiteral("/ held"));
            break;
        case 6: {
            const char letter = "ESR"[random.bounded(3)];
            keys += capital(letter);
            named.append(QStringLiteral("Shift+") + QChar::fromLatin1(letter));
            break;
        }
        case 7:
            keys += KeyCopy{commitStep, Qt::Key_Udiaeresis};
            named.append(QStringLiteral("input method"));
            break;
        default: {
            const char letter = "bdejs"[random.bounded(5)];
            keys += typed(std::string(1, letter).c_str());
            named.append(QString(QChar::fromLatin1(letter)));
        }
        }
    }

    const Outcome oneByOne = walk(keys, [](RouterWindow &router, InputMethodAtItsTurn &inputMethod,
                                           const QList<KeyCopy> &all) {
        for (qsizetype at = 0; at < all.size();) {
            // A key's press, and its repeats and release (a capital's Shift around it), before
            // the next key.
            qsizetype end = at + 1;
            if (all[at].key == Qt::Key_Shift)
                end = at + 4;
            else if (all[at].type != commitStep)
                while (end < all.size() && all[end].key == all[at].key &&
                       !(all[end - 1].type == QEvent::KeyRelease))
                    ++end;
            inputMethod.post(all.mid(at, end - at));
            settle(router);
            at = end;
        }
    });
    for (const bool asTheDisplay : {false, true}) {
        QStringList batchesTaken;
        const Outcome late = walk(keys, [&](RouterWindow &, InputMethodAtItsTurn &inputMethod,
                                            const QList<KeyCopy> &all) {
            for (qsizetype at = 0; at < all.size();) {
                const qsizetype size = qMin<qsizetype>(1 + random.bounded(8), all.size() - at);
                if (asTheDisplay)
                    inputMethod.postAsTheDisplay(all.mid(at, size));
                else
                    inputMethod.post(all.mid(at, size));
                const int turns = random.bounded(4);
                batchesTaken.append(QString::number(size) + QLatin1Char('/') +
                                    QString::number(turns));
                for (int turn = 0; turn < turns; ++turn)
                    QCoreApplication::processEvents();
                at += size;
            }
        });
        EXPECT_EQ(late, oneByOne) << "seed " << seed << ": " << named.join(u' ').toStdString()
                                  << "\n  one by one: " << describe(oneByOne)
                                  << "\n  late, in batches"
                                  << (asTheDisplay
                                          ? ", the presses and the input method's text seen as read"
                                          : "")
                                  << " (events/turns) " << batchesTaken.join(u' ').toStdString()
                                  << ": " << describe(late);
    }
    EXPECT_EQ(oneByOne.notTaken, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TypingAheadWalk, ::testing::ValuesIn(seedRange(20).seeds()));

} // namespace typing_ahead_test
