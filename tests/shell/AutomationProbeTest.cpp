/*
 * Checks the hidden labels that expose model state to UI tests. Each label's object name starts
 * with "automation." and its text mirrors one model value. Tests change the model, run pending
 * events so the labels update, then read a label by its object name through the main window. The
 * labels must be invisible to the eye and the mouse, stacked above any overlay, and absent outside
 * UI-test mode.
 */
#include "app_model/DesktopAppModel.h"
#include "shell/DesktopAutomationProbeView.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"
#include "shell/ShellHarness.h"
#include "support/AsyncTestHelpers.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace automation_probe_test {

// What a UI test reads: the text of the label named by the probe's identifier.
QString probe(const KestrevaleMacApp &app, const char *identifier) {
    // An absent label reads as "(missing)", so it is never confused with a probe whose value is
    // empty, which is what the empty-body draft step expects.
    const auto *label = app.mainWindow().findChild<QLabel *>(QString::fromLatin1(identifier));
    return label ? label->text() : QStringLiteral("(missing)");
}

QStringList allProbes(const KestrevaleMacApp &app) {
    QStringList shown;
    // findChildren returns labels in creation order, so the list comparison below also fixes the
    // order in which the probes are made.
    for (const auto *label : app.mainWindow().findChildren<QLabel *>()) {
        if (label->objectName().startsWith(QLatin1String("automation.")))
            shown.append(label->objectName() + QLatin1Char('=') + label->text());
    }
    return shown;
}

TEST(AutomationProbes, ReadEveryValueOfAUITestRun) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    DesktopAppModel &model = app.model();
    // The workspace took the first focus, which the model learns as the thread list's.
    ASSERT_TRUE(waitUntil(
        [&] { return probe(app, "automation.focusOwner") == QLatin1String("threadList"); }));
    // The wait only covered focusOwner; this lets every other probe catch up before the full
    // snapshot is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(allProbes(app), (QStringList{
                                  "automation.focusOwner=threadList",
                                  "automation.selectedThread=ui-thread-alpha",
                                  "automation.inboxReady=ready",
                                  "automation.overlayState=none",
                                  "automation.lastKeyEvent=none",
                                  "automation.lastKeyRoute=none",
                                  "automation.mailboxRailState=hidden",
                                  "automation.activeCommand=none",
                                  "automation.commandPaletteQuery=none",
                                  "automation.composerBodyText=none",
                                  "automation.recentEvents=focus:threadList",
                              }));

    struct Step {
        const char *name;
        std::function<void()> change;
        const char *identifier;
        QString value;
        // When true, value is only the overlay's prefix, and a read ending in either "opening" or
        // "ready" passes.
        bool overlayStateOf = false; // `value` names the overlay, opening or ready
    };
    // A draft with only an id and no body: its probe reads as an empty string, distinct from
    // "none" when no draft is open.
    Draft emptyDraft;
    emptyDraft.id = QStringLiteral("draft-1");
    // Steps run in order and build on each other. The step with an empty change relies on the
    // selection cleared just before it, and the following step selects the first visible thread
    // again.
    const Step steps[] = {
        // An overlay's input may take the keyboard within the same turn on a busy machine: the
        // state reads "opening" or "ready" then, and names the overlay either way.
        {"palette opening while the list has focus", [&] { model.setCommandPaletteOpen(true); },
         "automation.overlayState", QStringLiteral("commandPalette:"), true},
        {"palette query typed", [&] { model.setCommandQuery(QStringLiteral("arch")); },
         "automation.commandPaletteQuery", QStringLiteral("arch")},
        {"highlighted command", [&] { model.setActiveCommandID(QStringLiteral("archive")); },
         "automation.activeCommand", QStringLiteral("archive")},
        {"palette closed, prompt opening",
         [&] {
             model.setCommandPaletteOpen(false);
             model.setActionPromptKind(ActionPromptKind::snooze);
         },
         "automation.overlayState", QStringLiteral("actionPrompt:"), true},
        {"rail revealed", [&] { model.revealMailboxRail(); }, "automation.mailboxRailState",
         QStringLiteral("visible")},
        {"an open draft with an empty body", [&] { model.setComposerDraft(emptyDraft); },
         "automation.composerBodyText", QString()},
        {"selection cleared", [&] { model.setSelectedThreadID({}); }, "automation.selectedThread",
         QStringLiteral("none")},
        {"threads shown and none selected is still loading", [] {}, "automation.inboxReady",
         QStringLiteral("loading")},
        {"a selection makes the mailbox ready",
         [&] { model.setSelectedThreadID(model.visibleThreads().first().id); },
         "automation.inboxReady", QStringLiteral("ready")},
        {"sign-in not resolved", [&] { model.setAuthResolved(false); }, "automation.inboxReady",
         QStringLiteral("loading")},
    };
    for (const Step &step : steps) {
        step.change();
        QCoreApplication::processEvents();
        const QString read = probe(app, step.identifier);
        if (step.overlayStateOf) {
            EXPECT_TRUE(read == step.value + QStringLiteral("opening") ||
                        read == step.value + QStringLiteral("ready"))
                << step.name << ": " << read.toStdString();
        } else {
            EXPECT_EQ(read, step.value) << step.name;
        }
    }
}

TEST(AutomationProbes, AreInvisibleAndNeverTakeAClick) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    auto *root =
        app.mainWindow().findChild<DesktopAutomationProbeView *>(QStringLiteral("automation.root"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->accessibleName(), QStringLiteral("UI automation probes"));
    EXPECT_TRUE(root->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(root->pos(), QPoint(0, 0));
    const QList<QLabel *> labels = root->findChildren<QLabel *>();
    // Eleven labels, one for each entry in the snapshot the first test expects.
    ASSERT_EQ(labels.size(), 11);
    for (const QLabel *label : labels) {
        EXPECT_EQ(label->size(), QSize(1, 1)) << label->objectName().toStdString();
        // Fully transparent text on a 1×1 label hides the probe while it stays a visible widget
        // that UI automation can still find.
        EXPECT_EQ(label->palette().color(QPalette::WindowText).alpha(), 0);
        EXPECT_TRUE(label->isVisible());
    }
    // The probes lie over everything else, an open overlay included.
    app.model().setCommandPaletteOpen(true);
    QCoreApplication::processEvents();
    const QObjectList layers = app.rootView().children();
    // Qt keeps siblings' children list in stacking order, later ones drawn above, so a higher
    // index than the overlay means the probes lie on top.
    EXPECT_GT(layers.indexOf(root), layers.indexOf(app.rootView().overlayWidget()));
}

TEST(AutomationProbes, ExistOnlyInUITestMode) {
    // Demo mode makes no probe root and no label with the automation prefix.
    ShellHarness harness(ShellMode::demo);
    KestrevaleMacApp &app = harness.startApp();
    EXPECT_EQ(app.mainWindow().findChild<QWidget *>(QStringLiteral("automation.root")), nullptr);
    EXPECT_TRUE(allProbes(app).isEmpty());
}
} // namespace automation_probe_test
