#pragma once

// The workspace in a frameless main window over a real app model in the demo workspace (or the
// UI-test scenario), as the shell shows it.

#include "app_model/AppModelHarness.h"
#include "design/KeyboardOwner.h"
#include "design/WindowChromeController.h"
#include "design/WindowFocusCoordinator.h"
#include "support/AsyncTestHelpers.h"
#include "workspace/shell/InboxShellView.h"

#include <QMainWindow>
#include <QTest>

#include <memory>

namespace kestrevale::testing {

class WorkspaceFixture : public ::testing::Test {
protected:
    explicit WorkspaceFixture(HarnessMode mode = HarnessMode::demo) : harness(mode) {
        awaitTask(harness.makeModel().bootstrap());
        model().focusCoordinator().setRetryInterval(std::chrono::milliseconds(5));
    }

    DesktopAppModel &model() { return *harness.model; }

    // Builds the workspace (once) and shows its window, active.
    InboxShellView &show(QSize size = QSize(1280, 800)) {
        if (!shell) {
            shell = new InboxShellView(
                model(), chrome, primaryMailboxDestinations(), WorkspaceViewFactories::standard(),
                [this] { return catalog; }, hoverTiming);
            window.setCentralWidget(shell);
            // The keyboard is kept as the shell's root view keeps it: what goes with it hands it
            // to the model's choice or the list.
            keyboard = std::make_unique<KeyboardOwner>(window, &model().focusCoordinator(), [this] {
                return model().focusCoordinator().registeredInput(DesktopFocusTarget::threadList);
            });
            chrome.attach(&window);
            chrome.setCustomTitlebarEnabled(true);
        }
        window.resize(size);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(waitForWindowActive(&window));
        settle();
        return *shell;
    }

    // Lets deferred syncs and layout passes run.
    static void settle() {
        for (int turn = 0; turn < 5; ++turn)
            QTest::qWait(1);
    }

    // Clicks `widget` at `at` (its centre by default) through the window, as a user would.
    void click(QWidget *widget, std::optional<QPoint> at = std::nullopt) {
        ASSERT_TRUE(widget);
        const QPoint local = at.value_or(widget->rect().center());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(&window, local));
    }

    AppModelHarness harness;
    QList<ShortcutCommand> catalog;
    ShortcutHoverTiming hoverTiming;
    WindowChromeController chrome;
    QMainWindow window;
    InboxShellView *shell = nullptr;
    std::unique_ptr<KeyboardOwner> keyboard;
};

} // namespace kestrevale::testing
