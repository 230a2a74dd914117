// The demo application driven by random keys, seeded: surfaces opening and closing over each
// other (the toast, the palette, prompts, the composer, the reader) in any order, and the rules
// of where the keyboard may be checked after every key. A few seeds run with the suite;
// KESTREVALE_SEEDS runs thousands (scripts/interleavings keyboard).
#include "app_model/DesktopAppModel.h"
#include "design/AppButton.h"
#include "design/WindowFocusCoordinator.h"
#include "keyboard/EventMonitor.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"
#include "shell/ShellHarness.h"
#include "shell/UndoToastView.h"
#include "support/AsyncTestHelpers.h"
#include "support/FocusRing.h"
#include "support/SeedRange.h"
#include "workspace/list/ThreadTableView.h"
#include "workspace/rail/RailPlainButton.h"
#include "workspace/reader/ThreadDetailView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace keyboard_walk_test {

struct Step {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // A key that asks for a text field: the search, the palette, a prompt, the composer.
    bool writes = false;
};

// What the random walk presses. Return is pressed only where it cannot leave the demo workspace
// (the rail's system buttons sign out or check for updates).
const Step steps[]{
    {"e", Qt::Key_E},
    {"j", Qt::Key_J},
    {"Return", Qt::Key_Return},
    {"Escape", Qt::Key_Escape},
    {"Escape", Qt::Key_Escape},
    {"Tab", Qt::Key_Tab},
    {"Shift+Tab", Qt::Key_Tab, Qt::ShiftModifier},
    {"Down", Qt::Key_Down},
    {"Up", Qt::Key_Up},
    {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
    {"s", Qt::Key_S},
    {"/", Qt::Key_Slash, Qt::NoModifier, true},
    {"Ctrl+K", Qt::Key_K, Qt::ControlModifier, true},
    {"h", Qt::Key_H, Qt::NoModifier, true},
    {"r", Qt::Key_R, Qt::NoModifier, true},
    {"c", Qt::Key_C, Qt::NoModifier, true},
};

class KeyboardWalkTest : public ::testing::TestWithParam<quint32> {
protected:
    KeyboardWalkTest() : harness(ShellMode::demo), app(harness.startApp()) {
        app.model().focusCoordinator().setRetryInterval(std::chrono::milliseconds(5));
        EXPECT_TRUE(waitForWindowActive(&app.mainWindow()));
        EXPECT_TRUE(waitUntil(
            [&] { return app.model().activeFocusTarget() == DesktopFocusTarget::threadList; }));
    }

    static QWidget *focus() { return QApplication::focusWidget(); }
    static bool inField(const QWidget *widget) {
        return widget && widget->testAttribute(Qt::WA_InputMethodEnabled);
    }

    // Until the keyboard and the model's idea of it have stopped moving: the same holder and
    // target over several turns, and no request the window could still serve.
    void settle() {
        WindowFocusCoordinator &coordinator = app.model().focusCoordinator();
        const auto servable = [&] {
            const std::optional<DesktopFocusTarget> pending = coordinator.pendingTarget();
            QWidget *input = pending ? coordinator.registeredInput(*pending) : nullptr;
            return input && input->isVisible();
        };
        QWidget *last = nullptr;
        int still = 0;
        waitUntil([&] {
            QWidget *now = focus();
            still = now == last && !servable() ? still + 1 : 0;
            last = now;
            QTest::qWait(1);
            return still >= 5;
        });
    }

    const Step &pick(QRandomGenerator &random) const {
        for (;;) {
            const Step &step = steps[random.bounded(int(std::size(steps)))];
            // Return on the rail's system buttons leaves the workspace, or waits on a check.
            if (step.key == Qt::Key_Return && qobject_cast<RailPlainButton *>(focus()))
                continue;
            return step;
        }
    }

    ShellHarness harness;
    KestrevaleMacApp &app;
};

TEST_P(KeyboardWalkTest, TheKeyboardIsAlwaysSomewhereShownAndOnlyWritingKeysPutItInAField) {
    const quint32 seed = GetParam();
    QRandomGenerator random(seed);
    QStringList walked;
    QWindow *window = app.mainWindow().windowHandle();
    const auto where = [&] {
        return QString::fromStdString(describe(focus())) + QLatin1Char(' ') +
               (focus() ? focus()->accessibleName() : QString());
    };
    for (int count = 0; count < 30; ++count) {
        const Step &step = pick(random);
        const QPointer<QWidget> before = focus();
        const bool wasInField = inField(before);
        const bool onButton = qobject_cast<QAbstractButton *>(before.data()) != nullptr;
        const auto *menu = qobject_cast<const QMenu *>(before.data());
        const bool onMenuItem = menu && menu->activeAction() && menu->activeAction()->isEnabled();
        walked.append(QString::fromLatin1(step.name));
        QTest::keyClick(window, step.key, step.modifiers);
        settle();
        const std::string trail = "seed " + std::to_string(seed) + ": " +
                                  walked.join(QStringLiteral(", ")).toStdString() + " -> " +
                                  where().toStdString();
        // Somewhere the user sees, in the main window or the menu a menu button opened.
        ASSERT_TRUE(focus() && focus()->isVisible() &&
                    (focus()->window() == &app.mainWindow() ||
                     focus() == QApplication::activePopupWidget()))
            << trail;
        // A field takes the keyboard from a writing key, Tab or a press of a button (Reply, as
        // a click would) or of a menu's item (Send later, whose prompt asks for a time), never
        // from a key that closes something or moves through a list.
        const bool pressed = step.key == Qt::Key_Return && (onButton || onMenuItem);
        if (inField(focus()) && !wasInField && !step.writes && step.key != Qt::Key_Tab && !pressed)
            ADD_FAILURE() << "a field took the keyboard: " << trail;
        // Escape always leaves the field it is pressed in.
        if (step.key == Qt::Key_Escape && wasInField) {
            EXPECT_NE(focus(), before) << "Escape stayed in the field: " << trail;
        }
        // The model knows which of its inputs has the keyboard.
        if (const std::optional<DesktopFocusTarget> target = app.model().activeFocusTarget()) {
            QWidget *input = app.model().focusCoordinator().registeredInput(*target);
            EXPECT_TRUE(input && (input == focus() || input->isAncestorOf(focus()))) << trail;
        }
        if (HasFailure())
            return;
    }
    // Escape, pressed often enough, closes everything and brings the keyboard home.
    for (int press = 0; press < 6; ++press) {
        QTest::keyClick(window, Qt::Key_Escape);
        settle();
    }
    const std::string trail = "seed " + std::to_string(seed) + ": " +
                              walked.join(QStringLiteral(", ")).toStdString() + ", Escape... -> " +
                              where().toStdString();
    EXPECT_FALSE(app.model().commandPaletteOpen() || app.model().actionPromptKind() ||
                 app.model().composerDraft() || app.model().openThreadID())
        << trail;
    // The list, or, once every conversation is archived, the pane that stands in for it.
    if (app.model().visibleThreads().isEmpty()) {
        EXPECT_FALSE(inField(focus())) << trail;
    } else {
        EXPECT_EQ(focus(), app.rootView().keyboardHome()) << trail;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, KeyboardWalkTest, ::testing::ValuesIn(seedRange(3).seeds()));

} // namespace keyboard_walk_test
