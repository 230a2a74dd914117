// The "inbox_keyboard" scenario from start to end: the real application in UI-test mode, driven
// by key presses on the main window alone, each step checked through the automation probes (and
// through what the list or the status line shows where no probe tells).

#include "app_model/DesktopAppModel.h"
#include "design/AppText.h"
#include "model/DisplayFormatting.h"
#include "shell/MainWindow.h"
#include "shell/ShellHarness.h"
#include "support/AsyncTestHelpers.h"
#include "workspace/composer/ScheduledDraftBanner.h"
#include "workspace/list/ThreadTableModel.h"
#include "workspace/shell/WorkspaceStatusLine.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QWindow>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace inbox_keyboard_scenario_test {

// IDs of the scenario's three threads; the inbox lists them in this order, alpha first.
const QString alphaID = QStringLiteral("ui-thread-alpha");
const QString betaID = QStringLiteral("ui-thread-beta");
const QString gammaID = QStringLiteral("ui-thread-gamma");

// Starts the real application in UI-test mode for each test and waits for the scenario's starting
// state. Every test therefore begins with the inbox ready, the list focused and alpha selected.
class InboxKeyboardScenario : public ::testing::Test {
protected:
    void SetUp() override {
        harness_.startApp();
        // Key clicks go to the main window's QWindow rather than to a widget, so the application's
        // own routing decides which view handles each key.
        window_ = app().mainWindow().windowHandle();
        ASSERT_NE(window_, nullptr);
        // Every test assumes these three probes; a failure here names which part of the start did
        // not come up.
        expectProbe("automation.inboxReady", "ready", "the scenario has loaded");
        expectProbe("automation.focusOwner", "threadList", "the list holds the first focus");
        expectProbe("automation.selectedThread", alphaID, "the first thread is selected");
    }

    KestrevaleMacApp &app() { return *harness_.app; }
    DesktopAppModel &model() { return app().model(); }

    QString probe(const char *identifier) {
        // Probes are QLabels found by object name anywhere under the main window. A missing one
        // reads as a fixed marker text, so a comparison fails with a readable value instead of
        // dereferencing null.
        const auto *label = app().mainWindow().findChild<QLabel *>(QString::fromLatin1(identifier));
        return label ? label->text() : QStringLiteral("(no such probe)");
    }

    // Waits for the probe to read `value`; a failure names the step and what the probe read.
    void expectProbe(const char *identifier, const QString &value, const char *step) {
        // waitUntil polls, because a probe may update after the press is handled. Only a timeout
        // records a failure, and ADD_FAILURE does not stop the test, so later steps still report.
        if (waitUntil([&] { return probe(identifier) == value; }))
            return;
        ADD_FAILURE() << "step \"" << step << "\": " << identifier << " reads \""
                      << probe(identifier).toStdString() << "\", expected \"" << value.toStdString()
                      << "\"";
    }
    void expectProbe(const char *identifier, const char *value, const char *step) {
        // Overload for literal expected values, converted from UTF-8 so calls can pass plain
        // strings.
        expectProbe(identifier, QString::fromUtf8(value), step);
    }

    // What the workspace's status line shows the user; no probe carries it.
    QString shownStatus() {
        const auto *line =
            app().mainWindow().findChild<WorkspaceStatusLine *>(QStringLiteral("inbox.statusLine"));
        // An absent or hidden status line reads as a marker text that no expected message equals.
        if (!line || !line->isVisible())
            return QStringLiteral("(no status line shown)");
        return line->messageText()->shownText();
    }
    void expectStatus(const QString &text, const char *step) {
        if (waitUntil([&] { return shownStatus() == text; }))
            return;
        ADD_FAILURE() << "step \"" << step << "\": the status line reads \""
                      << shownStatus().toStdString() << "\", expected \"" << text.toStdString()
                      << "\"";
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Each press is a single key click on the window, with modifiers defaulting to none.
        QTest::keyClick(window_, key, modifiers);
    }
    // Each character goes through the router like a press of its own.
    void type(const QString &text) {
        // Each QChar becomes one key click through toLatin1, which gives zero for characters
        // outside Latin-1, so typed text here stays within that range.
        for (const QChar character : text)
            QTest::keyClick(window_, character.toLatin1());
    }

    // Waits for something the views show that no probe carries.
    void expectShown(const std::function<bool()> &condition, const char *step) {
        if (!waitUntil(condition))
            ADD_FAILURE() << "step \"" << step << "\": not shown";
    }

    // The rows of the thread list as the view holds them.
    const QAbstractItemModel *listModel() {
        // Looked up by object name on each call; a missing view yields null, which the helpers
        // below treat as a list with no rows.
        const auto *list =
            app().mainWindow().findChild<QAbstractItemView *>(QStringLiteral("inbox.threadList"));
        return list ? list->model() : nullptr;
    }
    std::optional<QModelIndex> rowOf(const QString &threadID) {
        const QAbstractItemModel *rows = listModel();
        if (!rows)
            return std::nullopt;
        // Scans column 0 for the thread-ID role and returns the first row that matches.
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            if (index.data(ThreadTableModel::ThreadIDRole).toString() == threadID)
                return index;
        }
        return std::nullopt;
    }
    QStringList listedThreads() {
        QStringList ids;
        // A missing view gives an empty list, indistinguishable from an empty view.
        if (const QAbstractItemModel *rows = listModel()) {
            for (int row = 0; row < rows->rowCount(); ++row)
                ids.append(rows->index(row, 0).data(ThreadTableModel::ThreadIDRole).toString());
        }
        return ids;
    }
    void expectListed(const QStringList &ids, const char *step) {
        // Compares the whole ordered list, so both which threads are shown and their order must
        // match.
        if (waitUntil([&] { return listedThreads() == ids; }))
            return;
        ADD_FAILURE() << "step \"" << step << "\": the list shows "
                      << listedThreads().join(u',').toStdString() << ", expected "
                      << ids.join(u',').toStdString();
    }
    // A row role of one thread as the list shows it; nothing when it shows no row for it.
    QVariant shown(const QString &threadID, ThreadTableModel::Role role) {
        const std::optional<QModelIndex> index = rowOf(threadID);
        // With no row, the invalid QVariant converts to false and to an empty list, so a missing
        // thread reads as read and unbadged.
        return index ? index->data(role) : QVariant();
    }
    bool shownUnread(const QString &threadID) {
        return shown(threadID, ThreadTableModel::UnreadRole).toBool();
    }
    bool shownWithBadge(const QString &threadID, const QString &badge) {
        return shown(threadID, ThreadTableModel::BadgesRole).toStringList().contains(badge);
    }

    // The undo toast's message, or nothing while no toast is shown.
    QString undoToast() {
        const auto *message =
            app().mainWindow().findChild<AppText *>(QStringLiteral("shell.undoToast.message"));
        // The text counts only while the message is visible, so a hidden toast reads the same as
        // an absent one: empty.
        return message && message->isVisible() ? message->text() : QString();
    }

    // SetUp starts the application through this harness; window_ then points into the window it
    // shows.
    ShellHarness harness_{ShellMode::uiTest};
    QWindow *window_ = nullptr;
};

TEST_F(InboxKeyboardScenario, MovesOpensAndTriagesWithKeysAlone) {
    press(Qt::Key_J);
    expectProbe("automation.selectedThread", betaID, "j moves down");
    // One press, checked from three sides: the new selection, the key event as observed and the
    // route it took.
    expectProbe("automation.lastKeyEvent", "eventMonitor:observed:j:38", "j is observed");
    expectProbe("automation.lastKeyRoute", "model:moveSelection:ui-thread-beta", "j is routed");
    // recentEvents holds newline-separated entries; the press and its route must be the last two,
    // in that order.
    EXPECT_TRUE(probe("automation.recentEvents")
                    .endsWith(QStringLiteral("eventMonitor:observed:j:38\n"
                                             "model:moveSelection:ui-thread-beta")))
        << "the recent events end with the press and its route: "
        << probe("automation.recentEvents").toStdString();
    press(Qt::Key_Down);
    expectProbe("automation.selectedThread", gammaID, "arrow down moves down");
    press(Qt::Key_J);
    // j on the last thread leaves the selection there rather than wrapping to the first.
    expectProbe("automation.selectedThread", gammaID, "j stops at the last thread");
    press(Qt::Key_K);
    expectProbe("automation.selectedThread", betaID, "k moves up");
    press(Qt::Key_Up);
    expectProbe("automation.selectedThread", alphaID, "arrow up moves up");
    expectProbe("automation.lastKeyEvent", "eventMonitor:observed:arrowup:126",
                "arrow up is observed");

    // Open and back.
    press(Qt::Key_Return);
    // The open thread is read from the model, since no probe carries it here; a timeout stops the
    // test, as every later step depends on the reader.
    ASSERT_TRUE(waitUntil([&] { return model().openThreadID() == alphaID; }))
        << "Return opens the selected thread";
    // The expected text takes the subject from the model's open thread, so the check follows
    // whatever subject the scenario gives alpha.
    expectStatus(QStringLiteral("Opened ") + model().openThread()->subject + QLatin1Char('.'),
                 "Return opens the reader");
    press(Qt::Key_J);
    expectProbe("automation.selectedThread", betaID, "j in the reader moves to the next thread");
    // In the reader, j moves the selection and the open thread follows it.
    EXPECT_EQ(model().openThreadID(), betaID) << "the reader follows the selection";
    press(Qt::Key_K);
    expectProbe("automation.selectedThread", alphaID, "k in the reader moves back");
    press(Qt::Key_Escape);
    expectProbe("automation.lastKeyRoute", "model:escape", "Escape in the reader");
    // Escape closes the reader and hands focus back to the list while keeping the selection on
    // alpha.
    expectProbe("automation.focusOwner", "threadList", "Escape gives the list its focus back");
    EXPECT_EQ(model().openThreadID(), std::nullopt) << "Escape closes the reader";
    expectStatus(QStringLiteral("Returned to inbox."), "Escape returns to the inbox");
    expectProbe("automation.selectedThread", alphaID, "the selection stays after the reader");

    // Read state and star, as the list row shows them.
    expectShown([&] { return shownUnread(alphaID); }, "alpha starts unread");
    // u toggles the read state, so two presses bring alpha back to unread; each step waits on the
    // list row, since no probe carries it.
    press(Qt::Key_U);
    expectShown([&] { return !shownUnread(alphaID); }, "u marks the thread read");
    press(Qt::Key_U);
    expectShown([&] { return shownUnread(alphaID); }, "u again marks it unread");
    const QString starred = QStringLiteral("starred");
    // s toggles the starred badge the same way: on, then off.
    press(Qt::Key_S);
    expectShown([&] { return shownWithBadge(alphaID, starred); }, "s stars the thread");
    press(Qt::Key_S);
    expectShown([&] { return !shownWithBadge(alphaID, starred); }, "s again takes the star off");

    // Archive and undo.
    press(Qt::Key_E);
    // Archiving drops alpha's row at once, the next thread takes the selection, and a toast offers
    // the undo.
    expectListed({betaID, gammaID}, "e archives the selected thread");
    expectProbe("automation.selectedThread", betaID, "the next thread takes the selection");
    ASSERT_TRUE(waitUntil([&] { return !undoToast().isEmpty(); })) << "the undo toast shows";
    // The toast's wording is compared in full.
    EXPECT_EQ(undoToast(), QStringLiteral("Undo archive before it settles."));
    press(Qt::Key_Z, Qt::ControlModifier);
    expectListed({alphaID, betaID, gammaID}, "mod+z brings the thread back");
    expectStatus(QStringLiteral("Undid archive."), "mod+z says what it undid");
    // Undo puts alpha back at the head of the list but leaves the selection on beta, and the toast
    // goes away with it.
    expectProbe("automation.selectedThread", betaID, "the selection stays where it was");
    EXPECT_TRUE(waitUntil([&] { return undoToast().isEmpty(); }))
        << "the undo toast goes with the undo";

    // No labels exist in this scenario: the label and move keys are known but do nothing.
    press(Qt::Key_L);
    // With no labels, l and v are recognised but disabled, as the route probe records, and no
    // prompt opens.
    expectProbe("automation.lastKeyRoute", "eventMonitor:disabled:l", "l without labels");
    expectProbe("automation.overlayState", "none", "no label prompt without labels");
    press(Qt::Key_V);
    expectProbe("automation.lastKeyRoute", "eventMonitor:disabled:v", "v without labels");
    expectProbe("automation.overlayState", "none", "no move prompt without labels");

    // The mailbox rail.
    press(Qt::Key_Right);
    // Right and left show and hide the mailbox rail without taking the keyboard away from the
    // list.
    expectProbe("automation.mailboxRailState", "visible", "arrow right shows the rail");
    press(Qt::Key_Left);
    expectProbe("automation.mailboxRailState", "hidden", "arrow left hides it");
    expectProbe("automation.focusOwner", "threadList", "the list keeps focus after the rail");

    // Go-to sequences. An archived thread stays out of every list until the mailbox reloads,
    // so done is empty here; the starred view shows a starred thread.
    press(Qt::Key_K);
    // k returns to alpha, s stars it, and g then waits for a second key; s completes the starred
    // view, which lists only alpha.
    expectProbe("automation.selectedThread", alphaID, "k back to the first thread");
    press(Qt::Key_S);
    press(Qt::Key_G);
    expectProbe("automation.lastKeyRoute", "eventMonitor:pending:g", "g waits for its second key");
    press(Qt::Key_S);
    expectListed({alphaID}, "g s shows the starred thread");
    expectStatus(QStringLiteral("Showing starred."), "g s names the view");
    press(Qt::Key_G);
    press(Qt::Key_E);
    // Done is empty because an archived thread stays out of every view until the mailbox reloads;
    // an empty view still reports ready with nothing selected.
    expectListed({}, "g e shows done, empty in this mailbox");
    expectProbe("automation.selectedThread", "none", "an empty view selects nothing");
    expectProbe("automation.inboxReady", "ready", "an empty view is ready");
    press(Qt::Key_G);
    press(Qt::Key_I);
    expectListed({alphaID, betaID, gammaID}, "g i shows the inbox");
    expectProbe("automation.selectedThread", alphaID, "the inbox selects its first thread");
    expectProbe("automation.focusOwner", "threadList", "the list has focus in every view");
    press(Qt::Key_G);
    press(Qt::Key_Escape);
    // Escape breaks off the g sequence, so the next e is the plain archive key, not g e.
    expectProbe("automation.lastKeyEvent", "eventMonitor:observed:escape:53",
                "Escape after g is observed");
    press(Qt::Key_E);
    expectListed({betaID, gammaID}, "e after a broken-off sequence archives, not goes to done");
    // The archive is local only, and the status line says so.
    expectStatus(QStringLiteral("Local demo: archive."), "the archive stays on this machine");

    // Inbox zero and back: the list that returns takes the keys again.
    press(Qt::Key_E);
    // After two more archives the inbox is empty and the list still holds the keyboard. Undo
    // brings back only the last thread archived, gamma, and selects it.
    press(Qt::Key_E);
    expectListed({}, "e twice empties the inbox");
    expectProbe("automation.focusOwner", "threadList", "the empty list holds the keyboard");
    press(Qt::Key_Z, Qt::ControlModifier);
    expectListed({gammaID}, "mod+z brings the last thread back");
    expectProbe("automation.selectedThread", gammaID, "the thread that is back is selected");
    expectProbe("automation.focusOwner", "threadList", "the list takes focus again");
}

TEST_F(InboxKeyboardScenario, PaletteFiltersAndRunsACommand) {
    press(Qt::Key_K, Qt::ControlModifier);
    // mod+K opens the palette with the query field focused and the first command highlighted; an
    // empty query reads as none.
    expectProbe("automation.overlayState", "commandPalette:ready", "mod+K opens the palette");
    expectProbe("automation.focusOwner", "commandPaletteQuery", "the query field takes focus");
    expectProbe("automation.activeCommand", "focusSearch", "the first command is highlighted");
    expectProbe("automation.commandPaletteQuery", "none", "the query starts empty");

    // Each letter is clicked on the window and reaches the focused query field.
    type(QStringLiteral("star"));
    expectProbe("automation.commandPaletteQuery", "star", "typing filters the palette");
    // The star query matches toggleStar and then goToStarred; the highlight starts on the first
    // match, and the arrows move it between them.
    expectProbe("automation.activeCommand", "toggleStar", "the first match is highlighted");
    press(Qt::Key_Down);
    expectProbe("automation.activeCommand", "goToStarred", "arrow down moves the highlight");
    press(Qt::Key_Up);
    expectProbe("automation.activeCommand", "toggleStar", "arrow up moves it back");
    // Return runs the highlighted command, closes the palette, clears the query and highlight, and
    // gives focus back to the list.
    press(Qt::Key_Return);
    expectProbe("automation.overlayState", "none", "Return runs the command and closes");
    expectProbe("automation.focusOwner", "threadList", "the list has its focus back");
    expectProbe("automation.commandPaletteQuery", "none", "the query is cleared");
    expectProbe("automation.activeCommand", "none", "nothing is highlighted any more");
    // The badge on alpha's row shows that toggleStar really ran.
    expectShown([&] { return shownWithBadge(alphaID, QStringLiteral("starred")); },
                "the palette's command starred the thread");

    // A command run from the palette by its second row: the starred view lists the thread.
    press(Qt::Key_K, Qt::ControlModifier);
    // Only goToStarred matches starred, so it is highlighted without any arrow press.
    expectProbe("automation.overlayState", "commandPalette:ready", "the palette opens again");
    type(QStringLiteral("starred"));
    expectProbe("automation.activeCommand", "goToStarred", "only the view matches");
    press(Qt::Key_Return);
    expectListed({alphaID}, "the starred view lists the starred thread");
    expectStatus(QStringLiteral("Showing starred."), "the view is named");

    // Commands that cannot run are left out: without labels nothing matches "label", and
    // Return with no row runs nothing.
    press(Qt::Key_K, Qt::ControlModifier);
    // Commands that cannot run are left out of the matches. With no row highlighted, Return is
    // observed but runs nothing, and the palette stays open until Escape.
    expectProbe("automation.overlayState", "commandPalette:ready", "the palette opens for labels");
    type(QStringLiteral("label"));
    expectProbe("automation.commandPaletteQuery", "label", "the query reads label");
    expectProbe("automation.activeCommand", "none", "no label command is offered");
    press(Qt::Key_Return);
    expectProbe("automation.lastKeyEvent", "eventMonitor:observed:enter:36", "Return is observed");
    expectProbe("automation.overlayState", "commandPalette:ready", "the palette stays open");
    press(Qt::Key_Escape);
    expectProbe("automation.overlayState", "none", "Escape closes the empty palette");
    expectProbe("automation.focusOwner", "threadList", "focus is back on the list");

    // Escape closes the palette with nothing run.
    press(Qt::Key_K, Qt::ControlModifier);
    // Escape closes the palette without running the highlighted archive; the starred view still
    // lists alpha, so nothing was archived.
    expectProbe("automation.overlayState", "commandPalette:ready", "the palette opens once more");
    type(QStringLiteral("archive"));
    expectProbe("automation.activeCommand", "archive", "archive is the match");
    press(Qt::Key_Escape);
    expectProbe("automation.overlayState", "none", "Escape closes the palette");
    expectProbe("automation.focusOwner", "threadList", "focus returns to the list");
    expectProbe("automation.commandPaletteQuery", "none", "the typed query is gone");
    expectListed({alphaID}, "Escape ran nothing");
}

TEST_F(InboxKeyboardScenario, SnoozesWithATypedPhrase) {
    press(Qt::Key_H);
    // h opens the snooze prompt with its field focused, and the route probe names it.
    expectProbe("automation.overlayState", "actionPrompt:ready", "h opens the snooze prompt");
    expectProbe("automation.focusOwner", "actionPromptInput", "the prompt's field takes focus");
    expectProbe("automation.lastKeyRoute", "model:openActionPrompt:snooze", "h is routed");
    press(Qt::Key_Escape);
    expectProbe("automation.overlayState", "none", "Escape closes the prompt");
    expectProbe("automation.focusOwner", "threadList", "focus returns to the list");
    // Escape leaves all three threads in the inbox, so nothing was snoozed.
    expectListed({alphaID, betaID, gammaID}, "Escape snoozed nothing");

    // The prompt opened from the palette, and the palette opened over the prompt: Escape hands
    // the keys back to the list each time.
    press(Qt::Key_K, Qt::ControlModifier);
    // remind matches the snooze command. The prompt it opens must, on Escape, return focus to the
    // list, not to the palette that opened it.
    type(QStringLiteral("remind"));
    expectProbe("automation.activeCommand", "promptSnooze", "the palette finds the snooze");
    press(Qt::Key_Return);
    expectProbe("automation.overlayState", "actionPrompt:ready", "the palette opens the prompt");
    press(Qt::Key_Escape);
    expectProbe("automation.overlayState", "none", "Escape closes the prompt from the palette");
    expectProbe("automation.focusOwner", "threadList", "the list, not the gone palette, has focus");
    press(Qt::Key_J);
    expectProbe("automation.selectedThread", betaID, "j works after the prompt from the palette");
    press(Qt::Key_H);
    expectProbe("automation.overlayState", "actionPrompt:ready", "h opens the prompt");
    press(Qt::Key_K, Qt::ControlModifier);
    // Opening the palette over the prompt replaces the prompt, and Escape then goes straight back
    // to the list.
    expectProbe("automation.overlayState", "commandPalette:ready", "mod+K replaces the prompt");
    press(Qt::Key_Escape);
    expectProbe("automation.overlayState", "none", "Escape closes the palette");
    expectProbe("automation.focusOwner", "threadList", "the list, not the gone prompt, has focus");
    press(Qt::Key_K);
    expectProbe("automation.selectedThread", alphaID, "k works after the palette");

    press(Qt::Key_H);
    expectProbe("automation.overlayState", "actionPrompt:ready", "the prompt opens again");
    // The field offers a default phrase; select it all and type over it. The typed phrase
    // joins the stock rows at the end while the first row stays highlighted, so the arrows
    // choose the row that Return applies.
    press(Qt::Key_A, Qt::ControlModifier);
    // The query is read from the model to confirm that the whole phrase arrived and replaced the
    // default.
    type(QStringLiteral("tomorrow 9am"));
    ASSERT_TRUE(waitUntil([&] {
        return model().actionPromptQuery() == QLatin1String("tomorrow 9am");
    })) << "the typed phrase is the prompt's query, not "
        << model().actionPromptQuery().toStdString();
    ASSERT_FALSE(model().actionPromptOptions().isEmpty());
    // The typed phrase is offered as the last option, after the stock rows.
    EXPECT_EQ(model().actionPromptOptions().last().inputValue, QStringLiteral("tomorrow 9am"))
        << "the typed phrase is offered";
    // Three presses from the highlighted first row are expected to reach the typed row; the check
    // below confirms it by option ID rather than trusting the count.
    for (int step = 0; step < 3; ++step)
        press(Qt::Key_Down);
    ASSERT_TRUE(waitUntil([&] {
        return model().activeActionPromptOptionID() == QLatin1String("tomorrow 9am");
    })) << "the arrows reach tomorrow 9am";
    press(Qt::Key_Return);
    expectProbe("automation.overlayState", "none", "Return snoozes and closes the prompt");
    // Snoozing alpha removes it from the inbox and selects beta, the next thread.
    expectListed({betaID, gammaID}, "the snoozed thread leaves the inbox");
    expectProbe("automation.selectedThread", betaID, "the next thread is selected");
    expectProbe("automation.focusOwner", "threadList", "the list has focus after the prompt");
    // Tomorrow at 09:00 is built in local time from the model's own clock, so the check holds on
    // whatever day the test runs.
    const QDateTime tomorrowAtNine(model().now().toLocalTime().date().addDays(1), QTime(9, 0));
    // The snooze is stored as an ISO date string in alpha's overrides; it is parsed and compared
    // in local time.
    const std::optional<QString> until = model().threadOverrides().value(alphaID).snoozedUntil;
    ASSERT_TRUE(until.has_value());
    EXPECT_EQ(QDateTime::fromString(*until, Qt::ISODate).toLocalTime(), tomorrowAtNine)
        << "snoozed until " << until->toStdString();
    // formatTimestamp builds the expected text from the stored value, so the check does not
    // hardcode a format.
    expectStatus(QStringLiteral("Local demo: snoozed until ") + formatTimestamp(*until) +
                     QLatin1Char('.'),
                 "the status line says until when");

    press(Qt::Key_G);
    press(Qt::Key_H);
    // g h lists the snoozed thread, which carries the snoozed badge.
    expectListed({alphaID}, "g h lists the reminder");
    EXPECT_TRUE(shownWithBadge(alphaID, QStringLiteral("snoozed"))) << "the reminder is marked";
    press(Qt::Key_G);
    press(Qt::Key_I);
    expectListed({betaID, gammaID}, "g i back to the inbox");
    press(Qt::Key_Z, Qt::ControlModifier);
    // Undo, run from the inbox, calls the snooze off and puts alpha back in the list.
    expectListed({alphaID, betaID, gammaID}, "mod+z calls the snooze off");
    expectStatus(QStringLiteral("Undid snooze."), "the status line names the undo");
}

TEST_F(InboxKeyboardScenario, RepliesForwardsAndSchedulesWithTypedText) {
    press(Qt::Key_R);
    // r opens a reply with the body focused and empty; typed characters pass through the window to
    // the body and into the draft.
    expectProbe("automation.focusOwner", "composerBody", "r opens a reply at its body");
    expectStatus(QStringLiteral("Reply composer opened."), "r says so");
    expectProbe("automation.composerBodyText", "", "the reply starts empty");
    type(QStringLiteral("Thanks, the launch notes look good."));
    expectProbe("automation.composerBodyText", "Thanks, the launch notes look good.",
                "typed text reaches the draft");

    // The palette over the composer gives the body its focus back, the text untouched.
    press(Qt::Key_K, Qt::ControlModifier);
    // Characters typed into the palette over the composer must not leak into the body, and Escape
    // gives the body its focus back.
    expectProbe("automation.overlayState", "commandPalette:ready", "mod+K over the composer");
    type(QStringLiteral("zz"));
    press(Qt::Key_Escape);
    expectProbe("automation.overlayState", "none", "Escape closes the palette");
    expectProbe("automation.focusOwner", "composerBody", "the body has focus again");
    expectProbe("automation.composerBodyText", "Thanks, the launch notes look good.",
                "nothing typed in the palette reached the body");

    // Send later, with a typed phrase.
    press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    // mod+shift+L opens the send-later prompt for the draft.
    expectProbe("automation.overlayState", "actionPrompt:ready", "mod+shift+L asks when");
    // The prompt opens with its answer selected, so typing replaces it; the typed phrase begins
    // the stock "Tomorrow 9am", which takes the highlight.
    type(QStringLiteral("tomorrow 9am"));
    // Both waits are fatal: the Return below would otherwise schedule some other option.
    ASSERT_TRUE(
        waitUntil([&] { return model().actionPromptQuery() == QLatin1String("tomorrow 9am"); }));
    ASSERT_TRUE(waitUntil([&] {
        return model().activeActionPromptOptionID() == QLatin1String("tomorrow 9am");
    })) << "the typed phrase highlights tomorrow 9am";
    press(Qt::Key_Return);
    expectProbe("automation.overlayState", "none", "Return schedules");
    // Scheduling closes the prompt and returns focus to the body rather than to the list.
    expectProbe("automation.focusOwner", "composerBody", "focus returns to the body");
    // The draft's scheduled time is read from the model and must fall on tomorrow at 09:00 local
    // time.
    ASSERT_TRUE(waitUntil([&] {
        return model().composerDraft() && model().composerDraft()->scheduledFor;
    })) << "the draft has a time";
    const QString sendsAt = *model().composerDraft()->scheduledFor;
    const QDateTime tomorrowAtNine(model().now().toLocalTime().date().addDays(1), QTime(9, 0));
    EXPECT_EQ(QDateTime::fromString(sendsAt, Qt::ISODate).toLocalTime(), tomorrowAtNine)
        << "scheduled for " << sendsAt.toStdString();
    expectStatus(QStringLiteral("Draft scheduled locally for ") + formatTimestamp(sendsAt) +
                     QLatin1Char('.'),
                 "the status line says when");
    expectProbe("automation.composerBodyText", "Thanks, the launch notes look good.",
                "the text survives the prompt");
    // The banner is looked up by type; a null result stops the test, since later lines dereference
    // it.
    const auto *banner = app().mainWindow().findChild<ScheduledDraftBanner *>();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(waitUntil([&] { return banner->isVisible(); }))
        << "the composer shows when the draft goes";
    // The banner shows the same formatted time as the status line.
    EXPECT_EQ(banner->messageText()->text(),
              QStringLiteral("Sends ") + formatTimestamp(sendsAt) + QLatin1Char('.'));

    // Escape keeps the draft; the reader it answers stays, and holds no input focus.
    press(Qt::Key_Escape);
    // Escape closes the composer but keeps the draft: the reader stays open, and r brings the
    // reply back with its text.
    expectProbe("automation.composerBodyText", "none", "Escape closes the composer");
    expectProbe("automation.focusOwner", "none", "the reader stays, with no input focused");
    EXPECT_EQ(model().openThreadID(), alphaID) << "the reader of the reply stays open";
    press(Qt::Key_R);
    expectProbe("automation.composerBodyText", "Thanks, the launch notes look good.",
                "the reply is kept as it was left");

    // Sending needs a backend: the UI-test workspace keeps the draft on this machine.
    press(Qt::Key_Return, Qt::ControlModifier);
    // The status text is matched in full, and the reader stays open with no input focused.
    expectProbe("automation.composerBodyText", "none", "mod+Return closes the composer");
    expectStatus(QStringLiteral("Saved draft locally. Configure Supabase + control plane to send "
                                "live mail."),
                 "the status line says nothing was sent");
    expectProbe("automation.focusOwner", "none", "the reader stays after the send");

    // Forward from the reader.
    press(Qt::Key_Escape);
    // Escape from the reader returns to the list, and the next Return opens beta with no input
    // focused.
    expectStatus(QStringLiteral("Returned to inbox."), "Escape leaves the reader of the reply");
    press(Qt::Key_J);
    expectProbe("automation.selectedThread", betaID, "j to the second thread");
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return model().openThreadID() == betaID; }));
    expectProbe("automation.focusOwner", "none", "the reader holds no input focus");
    // Return in the reader keeps to reading: it brings no composer up; `r` answers the thread.
    press(Qt::Key_Return);
    // The reopened reader is named by the subject of the scenario's second thread, and no draft is
    // created.
    expectStatus(QStringLiteral("Opened UI Test Inbox Beta."), "Return in the reader reopens it");
    expectProbe("automation.focusOwner", "none", "Return in the reader opens no reply");
    EXPECT_FALSE(model().composerDraft());
    press(Qt::Key_R);
    expectProbe("automation.focusOwner", "composerBody", "r in the reader opens a reply");
    expectStatus(QStringLiteral("Reply composer opened."), "the reply is named");
    press(Qt::Key_Escape);
    expectProbe("automation.composerBodyText", "none", "Escape closes the reply");
    press(Qt::Key_F);
    // f opens a forward at its body; after Escape the reader remains, and a second Escape returns
    // to the list with no thread open.
    expectProbe("automation.focusOwner", "composerBody", "f opens a forward at its body");
    expectStatus(QStringLiteral("Forward composer opened."), "f says so");
    type(QStringLiteral("FYI"));
    expectProbe("automation.composerBodyText", "FYI", "typed forward text");
    press(Qt::Key_Escape);
    expectProbe("automation.composerBodyText", "none", "Escape closes the forward");
    expectProbe("automation.focusOwner", "none", "and leaves the reader");
    press(Qt::Key_Escape);
    expectProbe("automation.focusOwner", "threadList", "Escape in the reader returns to the list");
    EXPECT_EQ(model().openThreadID(), std::nullopt);

    // A new message: recipients first, Tab to the subject and on to the body.
    press(Qt::Key_C);
    // c opens a new message at its recipients field; Tab then moves focus to the subject and on to
    // the body.
    expectProbe("automation.focusOwner", "composerRecipients", "c opens a new message");
    expectStatus(QStringLiteral("New message ready."), "c says so");
    type(QStringLiteral("dana@example.com"));
    press(Qt::Key_Tab);
    expectProbe("automation.focusOwner", "composerSubject", "Tab moves to the subject");
    type(QStringLiteral("Launch"));
    press(Qt::Key_Tab);
    expectProbe("automation.focusOwner", "composerBody", "Tab moves to the body");
    type(QStringLiteral("See you there."));
    expectProbe("automation.composerBodyText", "See you there.", "the new message's body");
    ASSERT_TRUE(model().composerDraft().has_value());
    // The typed recipient and subject reach the draft as a one-entry to list and a subject string.
    EXPECT_EQ(model().composerDraft()->to, QStringList{QStringLiteral("dana@example.com")});
    EXPECT_EQ(model().composerDraft()->subject, QStringLiteral("Launch"));
    press(Qt::Key_Escape);
    // Closing the new message returns the keyboard to the list and the inbox reports ready again.
    expectProbe("automation.composerBodyText", "none", "Escape closes the new message");
    expectProbe("automation.focusOwner", "threadList", "the list has focus after it");
    expectProbe("automation.inboxReady", "ready", "the inbox selects a thread again");
}

TEST_F(InboxKeyboardScenario, SearchesBinsAndSwitchesMailboxesWithKeys) {
    press(Qt::Key_Slash);
    // / focuses search, which filters the list as letters arrive and selects the match; Escape
    // returns to the list but keeps the filter.
    expectProbe("automation.focusOwner", "searchField", "/ focuses the search");
    type(QStringLiteral("gamma"));
    expectListed({gammaID}, "typing searches the mailbox");
    expectProbe("automation.selectedThread", gammaID, "the match is selected");
    press(Qt::Key_Escape);
    expectProbe("automation.focusOwner", "threadList", "Escape leaves the search for the list");
    expectListed({gammaID}, "the search stays");

    // Trash and spam, each undone; the list that empties and comes back keeps the keys.
    press(Qt::Key_NumberSign);
    // # trashes gamma, emptying the filtered list; undo restores it, and the list keeps the
    // keyboard.
    expectListed({}, "# trashes the match");
    expectStatus(QStringLiteral("Local demo: trash."), "the trash stays on this machine");
    press(Qt::Key_Z, Qt::ControlModifier);
    expectListed({gammaID}, "mod+z takes the trash back");
    expectProbe("automation.focusOwner", "threadList", "the list has the keys again");

    press(Qt::Key_Slash);
    expectProbe("automation.focusOwner", "searchField", "/ returns to the search");
    // mod+A then Backspace clears the query, and an empty search shows the whole inbox again.
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Backspace);
    expectListed({alphaID, betaID, gammaID}, "a cleared search shows the inbox");
    press(Qt::Key_Escape);
    expectProbe("automation.focusOwner", "threadList", "Escape leaves the empty search");
    press(Qt::Key_K);
    // Two k presses move the selection up to alpha at the top.
    press(Qt::Key_K);
    expectProbe("automation.selectedThread", alphaID, "k to the top");
    press(Qt::Key_Exclam);
    // ! marks alpha as spam, locally only; undo restores it.
    expectListed({betaID, gammaID}, "! marks the thread as spam");
    expectStatus(QStringLiteral("Local demo: mark spam."), "spam stays on this machine");
    press(Qt::Key_Z, Qt::ControlModifier);
    expectListed({alphaID, betaID, gammaID}, "mod+z takes the spam back");

    // The other go-to views: sent, spam and trash are empty here; all mail lists everything.
    press(Qt::Key_G);
    // g t shows sent, which is empty since nothing was sent; g a lists every thread, and g # shows
    // the empty trash.
    press(Qt::Key_T);
    expectStatus(QStringLiteral("Showing sent."), "g t shows sent");
    expectListed({}, "nothing was sent");
    press(Qt::Key_G);
    press(Qt::Key_A);
    expectListed({alphaID, betaID, gammaID}, "g a shows all mail");
    press(Qt::Key_G);
    press(Qt::Key_NumberSign);
    expectListed({}, "g # shows the empty trash");
    press(Qt::Key_G);
    press(Qt::Key_L);
    // g l, like l alone, is disabled without labels and opens no prompt.
    expectProbe("automation.lastKeyRoute", "eventMonitor:disabled:l",
                "g l needs labels, which this mailbox has none of");
    expectProbe("automation.overlayState", "none", "no label prompt opens");
    press(Qt::Key_G);
    press(Qt::Key_I);
    expectListed({alphaID, betaID, gammaID}, "g i back to the inbox");

    // The one mailbox by its number.
    press(Qt::Key_1, Qt::ControlModifier);
    // mod+1 switches to the first account, the only mailbox here, so the list still holds all
    // three threads and keeps the keyboard.
    expectStatus(QStringLiteral("Mailbox switched."), "mod+1 switches to the first mailbox");
    EXPECT_EQ(model().selectedAccountID(), model().accounts().first().id);
    expectListed({alphaID, betaID, gammaID}, "the mailbox holds every thread");
    expectProbe("automation.focusOwner", "threadList", "the list keeps the keys");
}
} // namespace inbox_keyboard_scenario_test
