// The keyboard stays where the user put it: the demo application driven by keys through its
// windows' own windows, and what a screen reader hears of it. Surfaces that come and go give the
// keyboard back; a view built again keeps it on the same control; a field gives it up on Escape;
// arrows, Return and Enter belong to the control that has it.
#include "app_model/DesktopAppModel.h"
#include "design/AppButton.h"
#include "design/AppMenuButton.h"
#include "design/FocusableTextEditor.h"
#include "design/FocusableTextField.h"
#include "keyboard/ActionPromptView.h"
#include "keyboard/CommandPaletteView.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"
#include "shell/SettingsViewHarness.h"
#include "shell/ShellHarness.h"
#include "shell/UndoToastView.h"
#include "shell/settings/AppSettingsView.h"
#include "shell/settings/SettingsWindow.h"
#include "support/AsyncTestHelpers.h"
#include "support/FocusRing.h"
#include "support/HeldKey.h"
#include "support/ScreenReaderProbe.h"
#include "support/WidgetRender.h"
#include "workspace/composer/ComposerView.h"
#include "workspace/composer/ScheduledDraftBanner.h"
#include "workspace/context/ThreadContextRailView.h"
#include "workspace/list/ThreadListEmptyState.h"
#include "workspace/list/ThreadTableView.h"
#include "workspace/rail/AccountMenuButton.h"
#include "workspace/rail/MailboxRail.h"
#include "workspace/rail/RailLabelsToggle.h"
#include "workspace/rail/RailPlainButton.h"
#include "workspace/rail/RailRowButton.h"
#include "workspace/reader/ReaderScroll.h"
#include "workspace/reader/ThreadDetailView.h"
#include "workspace/shell/InboxShellView.h"

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace keyboard_stays_test {

// Returns the widget that has keyboard focus across the whole application, or null when no window
// of the application is active; every check on where the keyboard is goes through this one call.
QWidget *focus() {
    return QApplication::focusWidget();
}

// Builds the failure message for focus checks: the widget as `describe` renders it, then its
// accessible name in quotes, or an empty pair of quotes when nothing has focus.
std::string focusText() {
    return describe(focus()) + " '" + (focus() ? focus()->accessibleName().toStdString() : "") +
           "'";
}

// A shown widget of the kind whose accessible name is `name`.
template <typename Widget> Widget *shownNamed(const QWidget &root, const QString &name) {
    // `findChildren` searches every descendant, not just direct children, so the first visible
    // match in that order wins. Hidden widgets of the same kind and name are skipped, so a copy
    // that is no longer shown is never returned.
    for (Widget *each : root.findChildren<Widget *>()) {
        if (each->isVisible() && each->accessibleName() == name)
            return each;
    }
    // Null when no shown widget matches; callers either assert on the result or poll for it inside
    // `waitUntil`.
    return nullptr;
}

// Matches on the text of the button's label rather than its accessible name. As with `shownNamed`,
// hidden buttons are skipped and the first visible match is returned.
AppButton *shownButton(const QWidget &root, const QString &label) {
    for (AppButton *button : root.findChildren<AppButton *>()) {
        if (button->isVisible() && button->label().text == label)
            return button;
    }
    return nullptr;
}

class KeyboardStaysTest : public ::testing::Test {
public:
    // The harness is declared before `app`, so it is built first and `app` can be bound from it
    // here. Every test then starts with the main window active and the thread list holding the
    // keyboard. These are non-fatal checks, so a failure here is recorded but the test body still
    // runs.
    KeyboardStaysTest() : harness(ShellMode::demo), app(harness.startApp()) {
        EXPECT_TRUE(waitForWindowActive(&app.mainWindow()));
        EXPECT_TRUE(waitUntil([&] { return listHasKeyboard(); }));
    }

    DesktopAppModel &model() { return app.model(); }
    QWidget &window() { return app.mainWindow(); }
    // The native window of the main window. `press` sends keys to it, so they go through the
    // window's normal key handling rather than being delivered straight to one widget.
    QWindow *handle() { return app.mainWindow().windowHandle(); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               QWindow *target = nullptr) {
        // Keys go to the main window unless `target` names another window, as the settings tests
        // do with the settings window's handle.
        QTest::keyClick(target ? target : handle(), key, modifiers);
    }

    // May be null before the table is built, which is why `listHasKeyboard` checks it first.
    ThreadTableView *list() { return window().findChild<ThreadTableView *>(); }
    bool listHasKeyboard() {
        // Both sides must agree: Qt's focus is on the table and the model's own focus target is
        // the thread list. If either one drifts, the check fails.
        return list() && list()->hasFocus() &&
               model().activeFocusTarget() == DesktopFocusTarget::threadList;
    }
    // More than one reader view can exist under the window, so only a visible one counts; null
    // when none is shown.
    ThreadDetailView *reader() {
        for (ThreadDetailView *each : window().findChildren<ThreadDetailView *>()) {
            if (each->isVisible())
                return each;
        }
        return nullptr;
    }

    // Presses Tab until `reached` holds, at most `limit` times.
    bool tabUntil(const std::function<bool()> &reached, int limit = 40,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWindow *target = nullptr) {
        // `reached` is checked before each press, so nothing is pressed when it already holds.
        // With the default limit of 40, at most 40 Tabs are sent; the result is one last check.
        // For example, if the target is three stops away, the loop stops after three presses and
        // returns true.
        for (int count = 0; count < limit && !reached(); ++count)
            press(Qt::Key_Tab, modifiers, target);
        return reached();
    }

    bool openThreadByKeys() {
        // Return on the list opens the selected conversation. Success needs all three: an open
        // thread ID, a visible reader, and the reader itself holding focus, not one of its
        // children.
        press(Qt::Key_Return);
        return waitUntil(
            [&] { return model().openThreadID() && reader() && reader()->hasFocus(); });
    }

    void revealRail() {
        // The model alone decides that the rail shows; the wait then checks on the widget that it
        // has come on screen.
        model().revealMailboxRail();
        ASSERT_TRUE(waitUntil([&] {
            auto *rail = window().findChild<MailboxRail *>();
            // The rail counts as shown once its right edge is past the window's left edge. For
            // example, at x = -200 with width 200 the sum is 0, so the rail is still entirely off
            // to the left. A failed ASSERT here returns only from this helper, so callers follow
            // it with `HasFatalFailure`.
            return rail && rail->isVisible() && rail->x() + rail->width() > 0;
        }));
    }

    SettingsWindow *openSettings() {
        // The main window is activated first because Ctrl+Comma goes to its handle; if another
        // window were active the shortcut would not reach it.
        app.mainWindow().activateWindow();
        EXPECT_TRUE(waitForWindowActive(&app.mainWindow()));
        press(Qt::Key_Comma, Qt::ControlModifier);
        SettingsWindow *settings = app.settingsWindow();
        // Non-fatal checks, because ASSERT cannot be used in a function that returns a value.
        // Callers assert on the returned pointer, which may be null.
        EXPECT_TRUE(settings && waitForWindowActive(settings));
        return settings;
    }

    AppSettingsView *settingsView() {
        // Null when no settings window exists yet.
        return app.settingsWindow() ? app.settingsWindow()->findChild<AppSettingsView *>()
                                    : nullptr;
    }

    // Down the pane list, which has the keyboard, to `pane`.
    void showPaneByKeys(AppSettingsPane pane) {
        AppSettingsView *view = settingsView();
        QWindow *settings = app.settingsWindow()->windowHandle();
        // The pane list is focused explicitly, so the arrows below drive its selection wherever
        // the keyboard was before.
        view->paneList()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return view->paneList()->hasFocus(); }));
        // The direction of each press comes from comparing positions in `allCases` order, at most
        // one press per pane. For example, going from index 1 to index 4 takes three Downs. If the
        // list shows panes in a different order, the loop stops at its bound and the final check
        // fails.
        const QList<AppSettingsPane> panes = allCases<AppSettingsPane>();
        for (int step = 0; step < panes.size() && view->selectedPane() != pane; ++step)
            press(panes.indexOf(view->selectedPane()) < panes.indexOf(pane) ? Qt::Key_Down
                                                                            : Qt::Key_Up,
                  Qt::NoModifier, settings);
        // The pane must be selected exactly; a failure here returns only from this helper.
        ASSERT_EQ(view->selectedPane(), pane);
    }

    // Declared before `app`, because members are built in declaration order and `app` is bound
    // from `harness.startApp()`.
    ShellHarness harness;
    // Bound once in the constructor to whatever `harness.startApp()` returns.
    KestrevaleMacApp &app;
};

TEST_F(KeyboardStaysTest, TheUndoToastsButtonGivesTheKeyboardBackToTheList) {
    // The selection before E, compared again after the K that follows the undo.
    const std::optional<QString> first = model().selectedThreadID();
    // E brings up the undo toast; the test waits on the toast itself, not on the model.
    press(Qt::Key_E);
    ASSERT_TRUE(waitUntil([&] { return app.rootView().undoToast() != nullptr; }));
    AppButton *undo = shownButton(*app.rootView().undoToast(), QStringLiteral("Undo"));
    ASSERT_TRUE(undo);
    // The Undo button is reached by Tab alone, so the toast must be in the tab order.
    ASSERT_TRUE(tabUntil([&] { return focus() == undo; })) << focusText();
    press(Qt::Key_Return);
    // Return on the focused Undo button must clear the model's undo state.
    ASSERT_TRUE(waitUntil([&] { return !model().undoState(); }));
    EXPECT_TRUE(waitUntil([&] { return listHasKeyboard(); })) << focusText();

    // The next key is a command again, not a search that filters every view.
    press(Qt::Key_K);
    // If K had gone to a search field it would show up in the query; K must also leave the
    // selection where it was before E.
    EXPECT_TRUE(model().searchQuery().isEmpty()) << model().searchQuery().toStdString();
    EXPECT_EQ(model().selectedThreadID(), first);
    EXPECT_TRUE(listHasKeyboard()) << focusText();
}

TEST_F(KeyboardStaysTest, EscapeLeavesTheSearchFieldAlsoInAnEmptyView) {
    // `g #` goes to the trash, which the demo keeps empty.
    press(Qt::Key_G);
    // Shift is needed for `#`, sent as its own key with the modifier.
    press(Qt::Key_NumberSign, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return model().selectedMailboxView() == MailboxView::trash(); }));
    // The view must be empty before searching, since the point is Escape with no rows to return
    // to.
    ASSERT_TRUE(waitUntil([&] { return model().visibleThreads().isEmpty(); }));
    press(Qt::Key_Slash);
    ASSERT_TRUE(
        waitUntil([&] { return model().activeFocusTarget() == DesktopFocusTarget::searchField; }));
    // Typing X and erasing it leaves the query empty while the field has still taken input.
    press(Qt::Key_X);
    press(Qt::Key_Backspace);
    ASSERT_TRUE(model().searchQuery().isEmpty());
    press(Qt::Key_Escape);
    // Focus must move to some widget that is not a line edit; a null focus fails as well.
    EXPECT_TRUE(waitUntil([&] { return focus() && !qobject_cast<QLineEdit *>(focus()); }))
        << focusText();
    // `g i` reaches the inbox only if the keys are commands again rather than text in the search
    // field.
    press(Qt::Key_G);
    press(Qt::Key_I);
    EXPECT_TRUE(waitUntil([&] { return model().selectedMailboxView() == MailboxView::inbox(); }));
    EXPECT_TRUE(model().searchQuery().isEmpty()) << model().searchQuery().toStdString();
}

// The palette, opened while a button of the rail has the keyboard, goes to a view with no
// conversation: the keyboard lands on what stands for the list there, not on the bare window.
TEST_F(KeyboardStaysTest, AnEmptyViewThePaletteGoesToFromAButtonTakesTheKeyboard) {
    revealRail();
    // `revealRail`'s ASSERT returns only from that helper, so the failure is picked up here before
    // going on.
    ASSERT_FALSE(HasFatalFailure());
    // Up to 60 Tabs, more than the usual 40, to reach that rail button.
    ASSERT_TRUE(tabUntil(
        [&] {
            auto *button =
                shownNamed<RailPlainButton>(window(), QStringLiteral("Check for updates"));
            return button && button->hasFocus();
        },
        60))
        << focusText();
    // Ctrl+K opens the palette while the rail button still has the keyboard.
    press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil(
        [&] { return model().activeFocusTarget() == DesktopFocusTarget::commandPaletteQuery; }));
    // The query is typed straight into the palette's focused field.
    QTest::keyClicks(focus(), QStringLiteral("go to starred"));
    press(Qt::Key_Return);

    ThreadListEmptyState *empty = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        // Re-read on each poll, so `empty` holds the focus widget cast to the empty state, or
        // null.
        empty = qobject_cast<ThreadListEmptyState *>(focus());
        // All must hold together: the view is starred, no conversation shows, the empty state is
        // visible and focused, and the model's target is the thread list.
        return model().selectedMailboxView() == MailboxView::starred() &&
               model().visibleThreads().isEmpty() && empty && empty->isVisible() &&
               model().activeFocusTarget() == DesktopFocusTarget::threadList;
    })) << focusText();
    ASSERT_TRUE(empty);
    // The control must also draw its focus ring, not only hold focus.
    EXPECT_TRUE(showsFocus(empty));
}

TEST_F(KeyboardStaysTest, ArrowsOnARailRowMoveThroughTheRailAndLeaveTheListAlone) {
    revealRail();
    // The thread selection must not change while the arrows are used on the rail.
    const std::optional<QString> selected = model().selectedThreadID();
    auto *drafts = shownNamed<RailRowButton>(window(), QStringLiteral("Drafts"));
    ASSERT_TRUE(drafts);
    ASSERT_TRUE(tabUntil([&] { return focus() == drafts; })) << focusText();
    // Two Downs from Drafts must stay on rail rows or rail plain buttons and must leave Drafts.
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(model().selectedThreadID(), selected);
    EXPECT_TRUE(qobject_cast<RailRowButton *>(focus()) || qobject_cast<RailPlainButton *>(focus()))
        << focusText();
    EXPECT_NE(focus(), drafts);
    // The same number of Ups must come back to Drafts exactly, so Down and Up walk the rail in
    // step.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(focus(), drafts) << focusText();
    EXPECT_EQ(model().selectedThreadID(), selected);
}

TEST_F(KeyboardStaysTest, APromptOpenedFromTheReadersMoreMenuGivesTheKeyboardBackToMore) {
    ASSERT_TRUE(openThreadByKeys());
    // The open conversation, compared after the Tab at the end.
    const QString open = *model().openThreadID();
    auto *more = shownNamed<AppMenuButton>(*reader(), QStringLiteral("More"));
    ASSERT_TRUE(more);
    ASSERT_TRUE(tabUntil([&] { return focus() == more; })) << focusText();
    press(Qt::Key_Return);
    // Return on the focused More button opens its menu.
    ASSERT_TRUE(waitUntil([&] { return more->menu()->isVisible(); }));
    // The menu is a popup with its own window, so keys go to it directly. Down is pressed up to
    // six times until the active action's text is "Remind me"; if it is never reached, Return
    // triggers whatever is active and the wait for the snooze prompt fails.
    for (int step = 0; step < 6 && (!more->menu()->activeAction() ||
                                    more->menu()->activeAction()->text() != "Remind me");
         ++step)
        QTest::keyClick(more->menu(), Qt::Key_Down);
    QTest::keyClick(more->menu(), Qt::Key_Return);
    // Choosing the action must open the snooze prompt and give its input the keyboard.
    ASSERT_TRUE(waitUntil([&] { return model().actionPromptKind() == ActionPromptKind::snooze; }));
    ASSERT_TRUE(waitUntil(
        [&] { return model().activeFocusTarget() == DesktopFocusTarget::actionPromptInput; }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !model().actionPromptKind(); }));
    // After Escape closes the prompt, the keyboard returns to the same More button that opened the
    // menu.
    EXPECT_TRUE(waitUntil([&] { return focus() == more; })) << focusText();

    // Tab goes on from More, never from the title bar: nothing is archived by counting on.
    press(Qt::Key_Tab);
    // The next stop must be inside the visible reader, and the same conversation must still be
    // open.
    EXPECT_TRUE(focus() && reader() && reader()->isAncestorOf(focus())) << focusText();
    EXPECT_EQ(model().openThreadID(), open);
}

// A reply or a forward run from the palette: the composer it opens takes the keyboard straight
// from the palette, with no stop on the list or the reader beneath, which would end the
// composer's request, and keeps it through a later key.
struct PaletteCommand {
    // The text typed into the palette to pick the command.
    const char *query;
    // Where the palette is opened: over the list, the open conversation or a new message.
    enum class From { list, reader, newMessage } from;
};

// Runs with every `PaletteCommand` listed below, each time from the base fixture's starting state.
class PaletteComposerTest : public KeyboardStaysTest,
                            public ::testing::WithParamInterface<PaletteCommand> {};

TEST_P(PaletteComposerTest, TheComposersBodyTakesTheKeyboardFromThePalette) {
    using From = PaletteCommand::From;
    // From the list nothing is set up; from the reader a conversation is opened by keys; from a
    // new message the composer is opened with C and the recipients field has the keyboard.
    if (GetParam().from == From::reader) {
        ASSERT_TRUE(openThreadByKeys());
    } else if (GetParam().from == From::newMessage) {
        press(Qt::Key_C);
        ASSERT_TRUE(waitUntil(
            [&] { return model().activeFocusTarget() == DesktopFocusTarget::composerRecipients; }));
    }
    press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil(
        [&] { return model().activeFocusTarget() == DesktopFocusTarget::commandPaletteQuery; }));
    QTest::keyClicks(focus(), QString::fromLatin1(GetParam().query));
    // The object name of each widget that took focus after the query was typed.
    std::vector<std::string> took;
    // Every focus change from here on is recorded. The connection is kept so it can be dropped
    // after the last key.
    const QMetaObject::Connection watch =
        QObject::connect(qApp, &QApplication::focusChanged, [&](QWidget *, QWidget *now) {
            // The window itself holding it for a moment is no stop: nothing there takes a key.
            if (now && now != &window())
                took.push_back(now->objectName().toStdString());
        });
    // Return runs the chosen palette command.
    press(Qt::Key_Return);
    // The reply's composer below the conversation, not the new message's it replaces.
    QWidget *composer = nullptr;
    // Found by object name inside the composer that the reader's scroll area holds, re-read on
    // each poll.
    QPlainTextEdit *body = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        auto *scroll = window().findChild<ReaderScroll *>();
        composer = scroll ? scroll->composer() : nullptr;
        body = composer ? composer->findChild<QPlainTextEdit *>(QStringLiteral("composer.body"))
                        : nullptr;
        // Done only once that body itself has focus.
        return body && body->hasFocus();
    })) << focusText();
    // Over a new message, its body (which shows the reply until the view is built anew for it)
    // holds the keyboard first, then hands it to the reply's.
    const std::vector<std::string> stops(GetParam().from == From::newMessage ? 2 : 1,
                                         "composer.body");
    // Any stop on another widget, such as the list or the reader, would appear in `took` and fail
    // this.
    EXPECT_EQ(took, stops);
    // Past the composer's own late request, and through a key that is no command here.
    spinFor(2 * ReaderScroll::composerFocusDelay);
    // The body's text before Up, to show the arrow typed nothing.
    const QString text = body->toPlainText();
    // Up is no command inside the body; focus and text must stay, and no further stop may be
    // recorded.
    press(Qt::Key_Up);
    QObject::disconnect(watch);
    EXPECT_EQ(focus(), body) << focusText();
    EXPECT_EQ(body->toPlainText(), text);
    EXPECT_EQ(took, stops);
}

// Six cases: two queries, each run from the list, the reader and a new message.
INSTANTIATE_TEST_SUITE_P(
    ReplyAllAndForward, PaletteComposerTest,
    ::testing::Values(PaletteCommand{"reply all", PaletteCommand::From::list},
                      PaletteCommand{"forward", PaletteCommand::From::list},
                      PaletteCommand{"reply all", PaletteCommand::From::reader},
                      PaletteCommand{"forward", PaletteCommand::From::reader},
                      PaletteCommand{"reply all", PaletteCommand::From::newMessage},
                      PaletteCommand{"forward", PaletteCommand::From::newMessage}),
    [](const ::testing::TestParamInfo<PaletteCommand> &info) {
        // Test names may hold only letters, digits and underscores, so the spaces are removed:
        // "reply all" becomes "replyall", and from the reader the name is "replyallFromTheReader".
        std::string name = info.param.query;
        std::erase(name, ' ');
        switch (info.param.from) {
        case PaletteCommand::From::list:
            return name + "FromTheList";
        case PaletteCommand::From::reader:
            return name + "FromTheReader";
        case PaletteCommand::From::newMessage:
            return name + "FromANewMessage";
        }
        // Reached only for a value outside the three listed origins.
        return name;
    });

// A key held a moment after it opened a surface, its repeats sent as each kind of display sends
// them: they type nothing into the field that came up and run nothing again, and a new press
// after the key is released types as any other.
struct OpeningKey {
    // Used only to build the test's name.
    const char *name;
    Qt::Key key;
    // No modifier unless given; only the Ctrl+K row sets one.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

class HeldKeyTest : public KeyboardStaysTest,
                    public ::testing::WithParamInterface<std::tuple<OpeningKey, RepeatShape>> {
public:
    // Text of a line edit or a plain text editor; any other widget gives an empty string, so two
    // such widgets always compare equal.
    static QString textOf(const QWidget *field) {
        if (const auto *line = qobject_cast<const QLineEdit *>(field))
            return line->text();
        if (const auto *editor = qobject_cast<const QPlainTextEdit *>(field))
            return editor->toPlainText();
        return {};
    }
};

TEST_P(HeldKeyTest, TheKeyThatOpensASurfaceDoesNotTypeIntoIt) {
    // Each case pairs an opening key with one way of sending repeats.
    const auto &[opening, shape] = GetParam();
    // Counts every change of the palette's open state from here on, so a close and reopen would
    // count twice.
    const QSignalSpy paletteOpenings(&model(), &DesktopAppModel::commandPaletteOpenChanged);
    // Presses the key and keeps it down; the repeats come from `repeat` below, and `release` lets
    // it go.
    HeldKey held(*handle(), opening.key, opening.modifiers);
    QWidget *field = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Takes the focus widget as the field once it accepts input-method text, so focus that
        // stops on a non-text widget on the way is not taken.
        field = focus();
        return field && field->testAttribute(Qt::WA_InputMethodEnabled);
    })) << focusText();
    // Whatever text the field showed when it opened, which may not be empty.
    const QString before = textOf(field);
    // Eight repeats in the given shape must neither move focus nor change the text.
    held.repeat(shape, 8);
    EXPECT_EQ(focus(), field) << focusText();
    EXPECT_EQ(textOf(field), before);
    // Ctrl+K, the only key with a modifier, must emit exactly one change; the letter keys and
    // Slash must emit none.
    EXPECT_EQ(paletteOpenings.size(), opening.modifiers == Qt::NoModifier ? 0 : 1)
        << "the palette opened once and stayed";

    held.release();
    // A fresh Ctrl+K would be a command rather than typing, so the typing check is skipped for it.
    if (opening.modifiers != Qt::NoModifier)
        return;
    // The character the key types, taken from QTest's mapping of the key.
    const QString letter(QChar::fromLatin1(QTest::keyToAscii(opening.key)));
    press(opening.key);
    EXPECT_EQ(focus(), field) << focusText();
    // Typed over the opening text where that is selected, after it elsewhere.
    EXPECT_TRUE(textOf(field) == letter ||
                (textOf(field).size() == before.size() + 1 &&
                 textOf(field).count(letter) == before.count(letter) + 1))
        << textOf(field).toStdString();
}

// Every opening key with every repeat shape from `everyRepeatShape()`.
INSTANTIATE_TEST_SUITE_P(
    EachOpeningKey, HeldKeyTest,
    ::testing::Combine(::testing::Values(OpeningKey{"h", Qt::Key_H}, OpeningKey{"l", Qt::Key_L},
                                         OpeningKey{"v", Qt::Key_V}, OpeningKey{"c", Qt::Key_C},
                                         OpeningKey{"r", Qt::Key_R},
                                         OpeningKey{"slash", Qt::Key_Slash},
                                         OpeningKey{"ctrlK", Qt::Key_K, Qt::ControlModifier}),
                       ::testing::ValuesIn(everyRepeatShape())),
    [](const ::testing::TestParamInfo<std::tuple<OpeningKey, RepeatShape>> &info) {
        // Gives names such as "slashRepeats" followed by the shape's name.
        return std::string(std::get<0>(info.param).name) + "Repeats" +
               repeatShapeName(std::get<1>(info.param));
    });

// Return held on the palette's "Reply all": the command runs once and the reply it opened gets
// no new lines.
class HeldReturnTest : public KeyboardStaysTest, public ::testing::WithParamInterface<RepeatShape> {
protected:
    // The body of the reply the press opened, once it has the keyboard.
    QPlainTextEdit *replyBodyWithKeyboard() {
        // The composer of the reply that sits under the conversation in the reader's scroll area.
        auto *scroll = window().findChild<ReaderScroll *>();
        QWidget *composer = scroll ? scroll->composer() : nullptr;
        auto *body = composer
                         ? composer->findChild<QPlainTextEdit *>(QStringLiteral("composer.body"))
                         : nullptr;
        // Null until the body has focus, so the function can serve directly as a `waitUntil`
        // condition.
        return body && body->hasFocus() ? body : nullptr;
    }
    // The press opened a reply: its body takes the keyboard, and the key's repeats type nothing
    // into it.
    void expectRepeatsTypeNothingIntoTheReply(HeldKey &held) {
        QPlainTextEdit *body = nullptr;
        // The assignment inside the condition keeps the body found on the poll that succeeded.
        ASSERT_TRUE(waitUntil([&] { return (body = replyBodyWithKeyboard()); })) << focusText();
        const QString text = body->toPlainText();
        // Eight repeats are sent with Return still down, and only then released; focus and text
        // must stay as they were.
        held.repeat(GetParam(), 8);
        held.release();
        EXPECT_EQ(focus(), body) << focusText();
        EXPECT_EQ(body->toPlainText(), text);
    }
};

TEST_P(HeldReturnTest, ReturnHeldOnThePalettesReplyAllTypesNothingIntoTheReply) {
    press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil(
        [&] { return model().activeFocusTarget() == DesktopFocusTarget::commandPaletteQuery; }));
    // With "reply all" typed, the held Return both runs the command and keeps repeating.
    QTest::keyClicks(focus(), QStringLiteral("reply all"));
    HeldKey held(*handle(), Qt::Key_Return);
    expectRepeatsTypeNothingIntoTheReply(held);
}

TEST_P(HeldReturnTest, ReturnHeldOnTheReadersReplyButtonTypesNothingIntoTheReply) {
    ASSERT_TRUE(openThreadByKeys());
    // Found by object name, then reached by Tab, so the Return lands on that button.
    QWidget *button = window().findChild<QWidget *>(QStringLiteral("inbox.reader.reply"));
    ASSERT_TRUE(button);
    ASSERT_TRUE(tabUntil([&] { return focus() == button; })) << focusText();
    HeldKey held(*handle(), Qt::Key_Return);
    expectRepeatsTypeNothingIntoTheReply(held);
}

// One case per repeat shape, named after the shape.
INSTANTIATE_TEST_SUITE_P(EachRepeatShape, HeldReturnTest, ::testing::ValuesIn(everyRepeatShape()),
                         [](const ::testing::TestParamInfo<RepeatShape> &info) {
                             return repeatShapeName(info.param);
                         });

TEST_F(KeyboardStaysTest, ARebuiltSettingsPaneKeepsTheKeyboardOnTheSameControl) {
    SettingsWindow *settings = openSettings();
    ASSERT_TRUE(settings);
    showPaneByKeys(AppSettingsPane::advanced);
    // Looked up afresh on each call, because rebuilding the pane replaces the button with a new
    // widget.
    const auto checkForUpdates = [&] {
        return shownButton(*settings, QStringLiteral("Check for Updates\u2026"));
    };
    ASSERT_TRUE(checkForUpdates());
    // Up to 20 Tabs, sent to the settings window's handle.
    ASSERT_TRUE(tabUntil([&] { return focus() == checkForUpdates(); }, 20, Qt::NoModifier,
                         settings->windowHandle()))
        << focusText();

    // Its own press rebuilds the pane (busy, then done).
    QWidget *before = checkForUpdates();
    // Space presses the focused button and starts the update check.
    press(Qt::Key_Space, Qt::NoModifier, settings->windowHandle());
    ASSERT_TRUE(waitUntil([&] {
        // Done once a different button instance shows, the model has finished checking, and the
        // new button is enabled again.
        return checkForUpdates() != before && !model().isCheckingUpdates() &&
               checkForUpdates()->isEnabled();
    }));
    // Focus follows to the rebuilt button, found again by its label.
    EXPECT_TRUE(waitUntil([&] { return focus() == checkForUpdates(); })) << focusText();

    // A change made in the main window rebuilds it while that window has the keyboard.
    before = checkForUpdates();
    app.mainWindow().activateWindow();
    ASSERT_TRUE(waitForWindowActive(&app.mainWindow()));
    // The status message before S, so its change shows that the key was handled.
    const QString status = model().statusMessage();
    // S is pressed in the main window while it is active; the wait below shows that this rebuilds
    // the settings pane again.
    press(Qt::Key_S);
    ASSERT_TRUE(waitUntil([&] { return model().statusMessage() != status; }));
    ASSERT_TRUE(waitUntil([&] { return checkForUpdates() != before; }));
    // While it is inactive, the settings window's own remembered focus child must already be the
    // new button.
    EXPECT_EQ(settings->focusWidget(), checkForUpdates()) << describe(settings->focusWidget());
    settings->activateWindow();
    ASSERT_TRUE(waitForWindowActive(settings));
    // Once the settings window is active again, that same button has application focus.
    EXPECT_EQ(focus(), checkForUpdates()) << focusText();
}

// The arrows on a settings pane's buttons move among that pane's buttons and never out to the
// pane list, whose next arrow would show another pane.
class SettingsArrowTest : public KeyboardStaysTest,
                          public ::testing::WithParamInterface<Qt::Key> {};

TEST_P(SettingsArrowTest, StayInThePane) {
    SettingsWindow *settings = openSettings();
    ASSERT_TRUE(settings);
    showPaneByKeys(AppSettingsPane::advanced);
    // The settings window's native handle; every arrow goes there.
    QWindow *window = settings->windowHandle();
    AppButton *update = shownButton(*settings, QStringLiteral("Check for Updates\u2026"));
    ASSERT_TRUE(update);
    ASSERT_TRUE(tabUntil([&] { return focus() == update; }, 20, Qt::NoModifier, window))
        << focusText();
    AppSettingsView *view = settingsView();
    // After each of six presses, focus must still be inside the pane's content, not on the pane
    // list.
    for (int count = 0; count < 6; ++count) {
        press(GetParam(), Qt::NoModifier, window);
        ASSERT_TRUE(focus() && view->paneContent()->isAncestorOf(focus())) << focusText();
    }
    // Up and Left are then checked too, so all four arrows are covered; the selected pane must
    // still be the advanced one.
    press(Qt::Key_Up, Qt::NoModifier, window);
    press(Qt::Key_Left, Qt::NoModifier, window);
    EXPECT_TRUE(focus() && view->paneContent()->isAncestorOf(focus())) << focusText();
    EXPECT_EQ(view->selectedPane(), AppSettingsPane::advanced);
}

INSTANTIATE_TEST_SUITE_P(DownAndRight, SettingsArrowTest,
                         ::testing::Values(Qt::Key_Down, Qt::Key_Right),
                         [](const ::testing::TestParamInfo<Qt::Key> &info) {
                             // Only Down and Right are instantiated, so this choice between two
                             // names covers every case.
                             return std::string(info.param == Qt::Key_Down ? "Down" : "Right");
                         });

TEST_F(KeyboardStaysTest, TabWalksTheRailAndItsLabelsInTheOrderShownAndReachesTheContextLinks) {
    revealRail();
    // Labels arrive after the rail is built, as a mailbox's labels do.
    model().setMailboxLabels({{QStringLiteral("l1"), QStringLiteral("acct"),
                               QStringLiteral("Clients"), QStringLiteral("user")},
                              {QStringLiteral("l2"), QStringLiteral("acct"),
                               QStringLiteral("Receipts"), QStringLiteral("user")}});
    model().setMailboxLabelsExpanded(true);
    auto *rail = window().findChild<MailboxRail *>();
    // Waits until the second label's row shows before walking.
    ASSERT_TRUE(waitUntil(
        [&] { return shownNamed<RailRowButton>(*rail, QStringLiteral("Receipts")) != nullptr; }));
    auto *toggle = rail->findChild<RailLabelsToggle *>();
    ASSERT_TRUE(toggle && toggle->isVisible());
    // The walk starts from the labels toggle; the three Tabs after it must follow the order on
    // screen.
    ASSERT_TRUE(tabUntil([&] { return focus() == toggle; })) << focusText();
    QStringList walked;
    for (int step = 0; step < 3; ++step) {
        press(Qt::Key_Tab);
        // An empty name is recorded when nothing has focus, so the comparison below still fails
        // clearly.
        walked.append(focus() ? focus()->accessibleName() : QString());
    }
    EXPECT_EQ(walked, (QStringList{"Clients", "Receipts", "Refresh"}));

    // The context rail's link is a stop, and shows it has the keyboard.
    auto *context = window().findChild<ThreadContextRailView *>();
    ASSERT_TRUE(context);
    // Waits for the context rail to build its link rows; only the first one is checked.
    ASSERT_TRUE(waitUntil([&] { return !context->linkRows().isEmpty(); }));
    QWidget *link = context->linkRows().first();
    // Up to 60 Tabs to reach the link.
    EXPECT_TRUE(tabUntil([&] { return focus() == link; }, 60)) << focusText();
    EXPECT_TRUE(showsFocus(link));
}

TEST_F(KeyboardStaysTest, ARailSlidingAwayIsNoTabStopAndOneBroughtBackIs) {
    revealRail();
    // Escape from the list hides the rail, which slides away while the keys go on; the slide is
    // made long and held early on, so that the keys surely come while it shows however slowly
    // the machine delivers the press.
    auto *shell = window().findChild<InboxShellView *>();
    // An empty name matches any name, and only the shell's direct children are searched for the
    // animation.
    QVariantAnimation *slide =
        shell->findChild<QVariantAnimation *>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(slide);
    // The real duration, put back before the slide is allowed to finish.
    const int duration = slide->duration();
    // 60000 ms, so the slide is still running when the Tabs below are sent.
    slide->setDuration(60000);
    press(Qt::Key_Escape);
    // Escape from the list collapses the rail in the model at once, before the slide ends.
    ASSERT_FALSE(model().navRailExpanded());
    // A guarded pointer, which becomes null once the rail is deleted; the wait below relies on
    // that.
    QPointer<MailboxRail> leaving = window().findChild<MailboxRail *>();
    ASSERT_TRUE(leaving && leaving->isVisible());
    ASSERT_EQ(slide->state(), QAbstractAnimation::Running);
    // Paused while it is still running, so the rail stays on screen, sliding, during the walk.
    slide->pause();
    // Shift+Tab, up to 40 times, must never land inside the leaving rail; a null focus counts as
    // not inside.
    EXPECT_FALSE(
        tabUntil([&] { return leaving && leaving->isAncestorOf(focus()); }, 40, Qt::ShiftModifier))
        << focusText();
    slide->setDuration(duration);
    slide->resume();
    // The rail widget must be deleted once the slide ends.
    ASSERT_TRUE(waitUntil([&] { return !leaving; }));
    // Focus must not have been left on a hidden widget.
    EXPECT_TRUE(focus() && focus()->isVisible()) << focusText();

    // Brought back before it is gone, the rail is walked again.
    ASSERT_TRUE(waitUntil([&] { return listHasKeyboard(); }));
    press(Qt::Key_Escape);
    // After Escape, Right brings the rail back; the wait requires the list to still hold the
    // keyboard.
    press(Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return model().navRailExpanded() && listHasKeyboard(); }));
    auto *drafts = shownNamed<RailRowButton>(window(), QStringLiteral("Drafts"));
    ASSERT_TRUE(drafts);
    // The new rail's Drafts row must be a Tab stop again.
    EXPECT_TRUE(tabUntil([&] { return focus() == drafts; })) << focusText();
}

TEST_F(KeyboardStaysTest, LabelsArrivingAgainKeepTheKeyboardOnTheSameLabel) {
    revealRail();
    // Builds a label on the account "acct" from an ID and a name.
    const auto label = [](const char *id, const char *name) {
        return MailboxLabel{QString::fromLatin1(id), QStringLiteral("acct"),
                            QString::fromLatin1(name), QStringLiteral("user")};
    };
    model().setMailboxLabels({label("l1", "Clients"), label("l2", "Receipts")});
    model().setMailboxLabelsExpanded(true);
    auto *rail = window().findChild<MailboxRail *>();
    RailRowButton *receipts = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        receipts = shownNamed<RailRowButton>(*rail, QStringLiteral("Receipts"));
        return receipts != nullptr;
    }));
    // Receipts is the row that has the keyboard when the labels arrive again.
    ASSERT_TRUE(tabUntil([&] { return focus() == receipts; })) << focusText();

    // A refresh brings one more label: the rows are built again.
    model().setMailboxLabels(
        {label("l0", "Archive"), label("l1", "Clients"), label("l2", "Receipts")});
    // The new first label, Archive, shows that the rows were built again.
    ASSERT_TRUE(waitUntil(
        [&] { return shownNamed<RailRowButton>(*rail, QStringLiteral("Archive")) != nullptr; }));
    EXPECT_TRUE(waitUntil([&] {
        // Checked by accessible name, because the rebuilt Receipts row is a new widget.
        return focus() && focus()->accessibleName() == QStringLiteral("Receipts");
    })) << focusText();

    // Its label gone, the keyboard stays in the labels, on their toggle.
    model().setMailboxLabels({label("l0", "Archive"), label("l1", "Clients")});
    // With Receipts removed, the keyboard goes to the labels toggle, not out of the rail.
    EXPECT_TRUE(waitUntil([&] { return focus() == rail->findChild<RailLabelsToggle *>(); }))
        << focusText();
}

TEST_F(KeyboardStaysTest, EveryPaneTallerThanTheWindowScrollsByKeys) {
    SettingsWindow *settings = openSettings();
    ASSERT_TRUE(settings);
    // At the smallest window size, so panes with more content than fits must scroll.
    settings->resize(AppSettingsView::minimumWindowSize);
    AppSettingsView *view = settingsView();
    for (const AppSettingsPane pane : allCases<AppSettingsPane>()) {
        // Every failure below is labelled with the pane's raw value.
        SCOPED_TRACE(rawValue(pane).toStdString());
        showPaneByKeys(pane);
        QScrollBar *bar = view->detailScroll()->verticalScrollBar();
        ASSERT_TRUE(waitUntil([&] { return view->paneContent()->isVisible(); }));
        // Runs pending layout requests now, so the scroll bar's maximum matches the pane that was
        // just shown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // A maximum of 0 means the pane fits, with nothing to scroll.
        if (bar->maximum() == 0)
            continue;
        // Tab leaves the pane list for the pane, and Page Down scrolls the pane, not the list.
        bar->setValue(0);
        press(Qt::Key_Tab, Qt::NoModifier, settings->windowHandle());
        ASSERT_NE(focus(), view->paneList());
        // Focus may be on the scroll area itself or on anything inside it.
        ASSERT_TRUE(view->detailScroll()->isAncestorOf(focus()) || focus() == view->detailScroll())
            << focusText();
        press(Qt::Key_PageDown, Qt::NoModifier, settings->windowHandle());
        // Page Down must have scrolled the pane and must not have changed the selected pane.
        EXPECT_GT(bar->value(), 0);
        EXPECT_EQ(view->selectedPane(), pane);
    }
}

// Where a screen reader's focus goes as a surface opened by keys closes by keys: one focus
// event, on the control that ends up with the keyboard, and none on what closes.
struct Closing {
    // Used as the test's name.
    const char *name;
    // Opens the surface; a failed ASSERT in it returns only from this function.
    std::function<void(KeyboardStaysTest &)> open;
};

class ScreenReaderFocusTest : public KeyboardStaysTest,
                              public ::testing::WithParamInterface<Closing> {
protected:
    // Records the accessibility events of the test, cleared just before Escape.
    ScreenReaderProbe reader_;
};

TEST_P(ScreenReaderFocusTest, EscapeAnnouncesOnlyWhereTheKeyboardLands) {
    // The opener's failures end only the opener, so they are picked up on the next line.
    GetParam().open(*this);
    ASSERT_FALSE(HasFatalFailure());
    // Guarded, because the control that closes may be deleted with its surface.
    QPointer<QWidget> closing = focus();
    ASSERT_TRUE(closing);
    reader_.clear();
    press(Qt::Key_Escape);
    // Every surface is closed and focus has moved to some widget other than the closing one.
    ASSERT_TRUE(waitUntil([&] {
        return !model().commandPaletteOpen() && !model().actionPromptKind() &&
               !model().composerDraft() && focus() && focus() != closing;
    }));
    QWidget *landed = focus();
    ASSERT_TRUE(waitUntil([&] {
        // Waits for a focus event on the landing control among those heard since the clear.
        return reader_.heardAlready([&](const HeardEvent &event) {
            return event.type == QAccessible::Focus && event.object == landed;
        });
    })) << reader_.transcript();
    // A zero wait lets queued events run, so late focus events are in the list too.
    QTest::qWait(0);
    for (const HeardEvent &event : reader_.heard) {
        if (event.type != QAccessible::Focus)
            continue;
        // Every focus event heard must be on the landing control, and its object must still
        // answer, so no event is on something that is gone.
        EXPECT_TRUE(ScreenReaderProbe::stillAnswers(event)) << reader_.transcript();
        EXPECT_EQ(event.object, landed) << reader_.transcript();
    }
}

// The palette, a prompt opened with H, a new message with C, and a reply with R on an open
// conversation.
INSTANTIATE_TEST_SUITE_P(
    EachSurface, ScreenReaderFocusTest,
    ::testing::Values(Closing{"palette",
                              [](KeyboardStaysTest &t) {
                                  t.press(Qt::Key_K, Qt::ControlModifier);
                                  ASSERT_TRUE(waitUntil([&] {
                                      return t.model().activeFocusTarget() ==
                                             DesktopFocusTarget::commandPaletteQuery;
                                  }));
                              }},
                      Closing{"prompt",
                              [](KeyboardStaysTest &t) {
                                  t.press(Qt::Key_H);
                                  ASSERT_TRUE(waitUntil([&] {
                                      return t.model().activeFocusTarget() ==
                                             DesktopFocusTarget::actionPromptInput;
                                  }));
                              }},
                      Closing{"composer",
                              [](KeyboardStaysTest &t) {
                                  t.press(Qt::Key_C);
                                  ASSERT_TRUE(waitUntil([&] {
                                      // For a new message, any focus target will do, as long as a
                                      // draft exists and some widget has focus.
                                      return t.model().composerDraft() &&
                                             QApplication::focusWidget() &&
                                             t.model().activeFocusTarget().has_value();
                                  }));
                              }},
                      Closing{"reply",
                              [](KeyboardStaysTest &t) {
                                  ASSERT_TRUE(t.openThreadByKeys());
                                  t.press(Qt::Key_R);
                                  ASSERT_TRUE(waitUntil([&] {
                                      return t.model().activeFocusTarget() ==
                                             DesktopFocusTarget::composerBody;
                                  }));
                              }}),
    [](const ::testing::TestParamInfo<Closing> &info) { return std::string(info.param.name); });

// A reply is open when a command from the palette leaves its view with no conversation; the
// command or the Escape after it closes the reply, and the reader with it. The keyboard lands
// on what stands for the list in the empty view: ringed, and read out.
struct Emptying {
    // Used as the test's name.
    const char *name;
    // Run from the list, which has the keyboard, before the conversation is opened.
    void (*prepare)(KeyboardStaysTest &);
    // Typed into the palette over the open reply.
    const char *query;
};

class EmptyViewTest : public KeyboardStaysTest, public ::testing::WithParamInterface<Emptying> {
protected:
    ScreenReaderProbe reader_;
};

TEST_P(EmptyViewTest, TheKeyboardLandsOnTheListAsTheReplyCloses) {
    // Run first, from the list, and then checked for a fatal failure.
    GetParam().prepare(*this);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return listHasKeyboard(); })) << focusText();
    ASSERT_TRUE(openThreadByKeys());
    press(Qt::Key_R);
    ASSERT_TRUE(
        waitUntil([&] { return model().activeFocusTarget() == DesktopFocusTarget::composerBody; }));
    // Ctrl+K opens the palette over the reply body, which has the keyboard.
    press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil(
        [&] { return model().activeFocusTarget() == DesktopFocusTarget::commandPaletteQuery; }));
    QTest::keyClicks(focus(), QString::fromLatin1(GetParam().query));
    // Cleared so that only what is heard from the command onwards counts.
    reader_.clear();
    press(Qt::Key_Return);
    // The command has run once the palette is closed and the view shows no conversation.
    ASSERT_TRUE(waitUntil(
        [&] { return !model().commandPaletteOpen() && model().visibleThreads().isEmpty(); }));

    // The Escape after the command; the wait below requires the reply and the open conversation
    // both gone.
    press(Qt::Key_Escape);
    ThreadListEmptyState *empty = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        empty = qobject_cast<ThreadListEmptyState *>(focus());
        return !model().composerDraft() && !model().openThreadID() && empty && empty->isVisible() &&
               model().activeFocusTarget() == DesktopFocusTarget::threadList;
    })) << focusText();
    ASSERT_TRUE(empty);
    // The screen reader must hear focus on "Thread list" with the role that the empty state
    // reports.
    EXPECT_TRUE(reader_.hearsFocusOn(QStringLiteral("Thread list"),
                                     QAccessible::queryAccessibleInterface(empty)->role()))
        << reader_.transcript();
    EXPECT_TRUE(showsFocus(empty));
    // The keys are the list's: the next one is a command, not lost on the window.
    press(Qt::Key_G);
    press(Qt::Key_I);
    EXPECT_TRUE(waitUntil([&] { return model().selectedMailboxView() == MailboxView::inbox(); }));
}

INSTANTIATE_TEST_SUITE_P(
    EachCommand, EmptyViewTest,
    ::testing::Values(Emptying{"GoToDone", [](KeyboardStaysTest &) {}, "go to done"},
                      Emptying{"ArchiveTheLastConversation",
                               [](KeyboardStaysTest &t) {
                                   // An inbox of one conversation.
                                   t.model().setThreads({t.model().threads().constFirst()});
                                   // After the threads are replaced by just the first one, the
                                   // selection is reconciled with them before waiting.
                                   t.model().reconcileSelection();
                                   ASSERT_TRUE(waitUntil(
                                       [&] { return t.model().visibleThreads().size() == 1; }));
                               },
                               "archive conversation"},
                      Emptying{"UnstarInStarred",
                               [](KeyboardStaysTest &t) {
                                   // After S and then `g s`, the wait requires the starred view to
                                   // show exactly one conversation for "unstar" to remove.
                                   t.press(Qt::Key_S);
                                   t.press(Qt::Key_G);
                                   t.press(Qt::Key_S);
                                   ASSERT_TRUE(waitUntil([&] {
                                       return t.model().selectedMailboxView() ==
                                                  MailboxView::starred() &&
                                              t.model().visibleThreads().size() == 1;
                                   }));
                               },
                               "unstar"}),
    [](const ::testing::TestParamInfo<Emptying> &info) { return std::string(info.param.name); });

// Going by keys between a view with conversations and an empty one: the keyboard goes from the
// table straight to what stands for the list in the empty view and back, one focus change to the
// control that takes it, and a screen reader hears that control, never the window passed on the
// way.
struct ViewByKeys {
    // Used in `SCOPED_TRACE`.
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // The view the step must reach.
    MailboxView view;
};

TEST_F(KeyboardStaysTest, BetweenAnEmptyViewAndAFullOneTheKeyboardGoesStraightToTheList) {
    // Each step is `g` followed by the key. It includes trash to drafts, both empty, where the
    // keyboard must not move at all.
    const ViewByKeys walk[] = {
        {"to the empty drafts", Qt::Key_D, Qt::NoModifier, MailboxView::drafts()},
        {"back to the inbox", Qt::Key_I, Qt::NoModifier, MailboxView::inbox()},
        {"to done", Qt::Key_E, Qt::NoModifier, MailboxView::done()},
        {"to sent", Qt::Key_T, Qt::NoModifier, MailboxView::sent()},
        {"to the empty trash", Qt::Key_NumberSign, Qt::ShiftModifier, MailboxView::trash()},
        {"to the empty drafts from the empty trash", Qt::Key_D, Qt::NoModifier,
         MailboxView::drafts()},
        {"back to the inbox again", Qt::Key_I, Qt::NoModifier, MailboxView::inbox()},
    };
    ScreenReaderProbe reader;
    // Guarded pointers, so a widget deleted later reads as null rather than dangling.
    QList<QPointer<QWidget>> focused;
    // Context for the connection; Qt drops the connection when this object is destroyed, which
    // happens before `focused` goes away.
    const QObject recording;
    QObject::connect(qApp, &QApplication::focusChanged, &recording,
                     [&](QWidget *, QWidget *now) { focused.append(QPointer<QWidget>(now)); });
    // Found once; each empty step expects this same widget to take the keyboard.
    auto *empty = window().findChild<ThreadListEmptyState *>();
    ASSERT_TRUE(empty);
    // The list holds the keyboard at first, so the first step counts its change from the list.
    QWidget *before = focus();
    ASSERT_EQ(before, list()) << focusText();
    for (const ViewByKeys &step : walk) {
        SCOPED_TRACE(step.name);
        // What the window's opening or the last step still had queued is not this step's.
        QTest::qWait(0);
        focused.clear();
        reader.clear();
        press(Qt::Key_G);
        press(step.key, step.modifiers);
        ASSERT_TRUE(waitUntil([&] { return model().selectedMailboxView() == step.view; }));
        QWidget *stop = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // The cast gives both branches of the conditional one type. An empty view expects the
            // empty state; otherwise the table.
            stop = model().visibleThreads().isEmpty() ? static_cast<QWidget *>(empty) : list();
            return stop->isVisible() && focus() == stop &&
                   model().activeFocusTarget() == DesktopFocusTarget::threadList;
        })) << focusText();
        // When the stop is the same as before, such as drafts after trash, no new focus event is
        // required.
        if (stop != before) {
            ASSERT_TRUE(reader.hears([&](const HeardEvent &event) {
                return event.type == QAccessible::Focus && event.object == stop;
            })) << reader.transcript();
        }
        QTest::qWait(0);
        QStringList path;
        for (const QPointer<QWidget> &now : focused)
            path.append(QString::fromStdString(describe(now)));
        // Exactly one focus change when the stop changes, and none when it stays. The path lists
        // each widget that took focus, in order.
        EXPECT_EQ(focused.size(), stop == before ? 0 : 1) << path.join(" -> ").toStdString();
        // Every change must go to the stop itself, never to the window on the way.
        for (const QPointer<QWidget> &now : focused)
            EXPECT_EQ(now, stop) << path.join(" -> ").toStdString();
        // Each focus event the screen reader heard in this step must also be on the stop.
        for (const HeardEvent &event : reader.heard) {
            if (event.type == QAccessible::Focus) {
                EXPECT_EQ(event.object, stop) << reader.transcript();
            }
        }
        // The next step compares against where the keyboard landed in this one.
        before = stop;
    }
}

TEST_F(KeyboardStaysTest, AClosedSettingsWindowReportsNoFocusedItem) {
    // Present for the whole test, from before the settings window opens.
    ScreenReaderProbe reader;
    SettingsWindow *settings = openSettings();
    ASSERT_TRUE(settings);
    // The settings window must hold a focus widget before Escape, so the check after it is a real
    // change.
    ASSERT_TRUE(waitUntil([&] { return settings->focusWidget() != nullptr; }));
    press(Qt::Key_Escape, Qt::NoModifier, settings->windowHandle());
    ASSERT_TRUE(waitUntil([&] { return !settings->isVisible(); }));
    // The accessible interface of the now hidden settings window.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(settings);
    ASSERT_TRUE(window);
    // Once closed, the window must report no focused child, and its own state must not be focused.
    EXPECT_EQ(window->focusChild(), nullptr);
    EXPECT_FALSE(window->state().focused);
}

// Every surface that comes and goes, opened by keys and closed by keys: the keyboard is back on
// what had it before. A new surface is covered by a row here.
struct Surface {
    // Used as the test's name.
    const char *name;
    // Opens the surface from the list, which has the keyboard; gives what should have the
    // keyboard once it closes (none: the thread list).
    QWidget *(*open)(KeyboardStaysTest &);
    // Closes by keys; a failed ASSERT returns only from it.
    void (*close)(KeyboardStaysTest &);
};

// Runs the same open-then-close check for every row of `surfaces`.
class SurfaceWalkTest : public KeyboardStaysTest, public ::testing::WithParamInterface<Surface> {
public:
    // Opens the menu of the menu button that has the keyboard, by Return.
    static QMenu *openMenu(KeyboardStaysTest &t) {
        // Takes the focused widget as a button; only the two menu button kinds give a menu, and
        // anything else returns null.
        auto *button = qobject_cast<QAbstractButton *>(focus());
        QMenu *menu = nullptr;
        if (auto *app = qobject_cast<AppMenuButton *>(button))
            menu = app->menu();
        else if (auto *account = qobject_cast<AccountMenuButton *>(button))
            menu = account->menu();
        if (!menu)
            return nullptr;
        // Return on the focused button opens its menu; the menu is returned only once it is
        // visible.
        t.press(Qt::Key_Return);
        return waitUntil([&] { return menu->isVisible(); }) ? menu : nullptr;
    }
    static void escapeMenu(KeyboardStaysTest &) {
        // The open menu is the active popup, and Escape is sent to it directly.
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible(); }));
    }
    // Waits until both the palette and any prompt are closed, so the same close serves every
    // surface of either kind.
    static void escape(KeyboardStaysTest &t) {
        t.press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil(
            [&] { return !t.model().commandPaletteOpen() && !t.model().actionPromptKind(); }));
    }
    // Tabs in the given direction, with Shift going backwards, until More inside `in` has focus.
    // Returns null when there is no such button or it is not reached.
    static QWidget *more(KeyboardStaysTest &t, QWidget &in, Qt::KeyboardModifiers direction) {
        auto *button = shownNamed<AppMenuButton>(in, QStringLiteral("More"));
        t.tabUntil([&] { return button && focus() == button; }, 40, direction);
        return button && focus() == button ? button : nullptr;
    }
    static bool promptOpen(KeyboardStaysTest &t) {
        // A prompt counts as open once its input is the model's focus target.
        return waitUntil(
            [&] { return t.model().activeFocusTarget() == DesktopFocusTarget::actionPromptInput; });
    }
    // The first composer in the window that holds the keyboard anywhere inside it, or null after
    // the wait runs out.
    static ComposerView *composerWithKeyboard(KeyboardStaysTest &t) {
        ComposerView *composer = nullptr;
        waitUntil([&] {
            composer = t.window().findChild<ComposerView *>();
            return composer && composer->isAncestorOf(focus());
        });
        return composer && composer->isAncestorOf(focus()) ? composer : nullptr;
    }
    // Always returns null, so the thread list is expected to have the keyboard after the settings
    // window closes.
    static QWidget *settingsPane(KeyboardStaysTest &t, AppSettingsPane pane) {
        if (!t.openSettings())
            return nullptr;
        t.showPaneByKeys(pane);
        // Into the pane, when it has anything to take the keyboard.
        t.press(Qt::Key_Tab, Qt::NoModifier, t.app.settingsWindow()->windowHandle());
        return nullptr;
    }
    static void closeSettings(KeyboardStaysTest &t) {
        SettingsWindow *settings = t.app.settingsWindow();
        // Escape closes the settings window, and the wait requires it to be hidden.
        t.press(Qt::Key_Escape, Qt::NoModifier, settings->windowHandle());
        ASSERT_TRUE(waitUntil([&] { return !settings->isVisible(); }));
        // The desktop gives the keyboard back to the window beneath.
        t.app.mainWindow().activateWindow();
        ASSERT_TRUE(waitForWindowActive(&t.app.mainWindow()));
    }
};

TEST_P(SurfaceWalkTest, TheKeyboardComesBackToWhatHadIt) {
    // A label of the selected conversation's mailbox, for the prompts that offer labels.
    ASSERT_TRUE(model().selectedThread());
    // The label uses the selected conversation's account, so prompts that list labels for it have
    // one to offer.
    model().setMailboxLabels({{QStringLiteral("l1"), model().selectedThread()->linkedAccountID,
                               QStringLiteral("Clients"), QStringLiteral("user")}});
    // Guarded, so a control deleted while the surface was open reads as null, and the check falls
    // back to the list.
    QPointer<QWidget> before = GetParam().open(*this);
    ASSERT_FALSE(HasFatalFailure());
    GetParam().close(*this);
    ASSERT_FALSE(HasFatalFailure());
    // A returned control must get the keyboard back; with none, the thread list must have it.
    if (before)
        EXPECT_TRUE(waitUntil([&] { return focus() == before; })) << focusText();
    else
        EXPECT_TRUE(waitUntil([&] { return listHasKeyboard(); })) << focusText();
}

const Surface surfaces[]{
    {"undoToast",
     [](KeyboardStaysTest &t) -> QWidget * {
         // E brings up the undo toast; the keyboard must come back to the list after Undo.
         t.press(Qt::Key_E);
         if (!waitUntil([&] { return t.app.rootView().undoToast() != nullptr; }))
             return nullptr;
         AppButton *undo = shownButton(*t.app.rootView().undoToast(), QStringLiteral("Undo"));
         // Non-fatal because this function returns a value; Tab must reach Undo.
         EXPECT_TRUE(t.tabUntil([&] { return undo && focus() == undo; }));
         return nullptr;
     },
     [](KeyboardStaysTest &t) {
         // Return presses the focused Undo button.
         t.press(Qt::Key_Return);
         ASSERT_TRUE(waitUntil([&] { return !t.model().undoState(); }));
     }},
    {"readerMoreMenu",
     [](KeyboardStaysTest &t) -> QWidget * {
         EXPECT_TRUE(t.openThreadByKeys());
         // Tabs forwards in the reader to More, which must get the keyboard back after its menu
         // closes.
         QWidget *button = SurfaceWalkTest::more(t, *t.reader(), Qt::NoModifier);
         EXPECT_TRUE(button && SurfaceWalkTest::openMenu(t));
         return button;
     },
     &SurfaceWalkTest::escapeMenu},
    {"composerMoreMenu",
     [](KeyboardStaysTest &t) -> QWidget * {
         t.press(Qt::Key_C);
         ComposerView *composer = SurfaceWalkTest::composerWithKeyboard(t);
         EXPECT_TRUE(composer);
         // Tabs backwards, with Shift, from the composer field that has the keyboard to the
         // composer's More.
         QWidget *button =
             composer ? SurfaceWalkTest::more(t, *composer, Qt::ShiftModifier) : nullptr;
         EXPECT_TRUE(button && SurfaceWalkTest::openMenu(t));
         return button;
     },
     &SurfaceWalkTest::escapeMenu},
    {"accountMenu",
     [](KeyboardStaysTest &t) -> QWidget * {
         t.revealRail();
         // The account menu button must get the keyboard back after its menu closes.
         QWidget *button = t.window().findChild<AccountMenuButton *>();
         EXPECT_TRUE(t.tabUntil([&] { return button && focus() == button; }));
         EXPECT_TRUE(SurfaceWalkTest::openMenu(t));
         return button;
     },
     &SurfaceWalkTest::escapeMenu},
    {"palette",
     [](KeyboardStaysTest &t) -> QWidget * {
         t.press(Qt::Key_K, Qt::ControlModifier);
         EXPECT_TRUE(waitUntil([&] {
             return t.model().activeFocusTarget() == DesktopFocusTarget::commandPaletteQuery;
         }));
         return nullptr;
     },
     &SurfaceWalkTest::escape},
    {"paletteOverTheReadersMore",
     [](KeyboardStaysTest &t) -> QWidget * {
         EXPECT_TRUE(t.openThreadByKeys());
         QWidget *button = SurfaceWalkTest::more(t, *t.reader(), Qt::NoModifier);
         // The palette opens over the reader's More, which must get the keyboard back after
         // Escape.
         t.press(Qt::Key_K, Qt::ControlModifier);
         EXPECT_TRUE(waitUntil([&] {
             return t.model().activeFocusTarget() == DesktopFocusTarget::commandPaletteQuery;
         }));
         return button;
     },
     &SurfaceWalkTest::escape},
    {"remindMePrompt",
     [](KeyboardStaysTest &t) -> QWidget * {
         // H opens a prompt straight from the list.
         t.press(Qt::Key_H);
         EXPECT_TRUE(SurfaceWalkTest::promptOpen(t));
         return nullptr;
     },
     &SurfaceWalkTest::escape},
    {"labelPrompt",
     [](KeyboardStaysTest &t) -> QWidget * {
         t.press(Qt::Key_L);
         EXPECT_TRUE(SurfaceWalkTest::promptOpen(t));
         return nullptr;
     },
     &SurfaceWalkTest::escape},
    {"movePrompt",
     [](KeyboardStaysTest &t) -> QWidget * {
         t.press(Qt::Key_V);
         EXPECT_TRUE(SurfaceWalkTest::promptOpen(t));
         return nullptr;
     },
     &SurfaceWalkTest::escape},
    {"goToLabelPrompt",
     [](KeyboardStaysTest &t) -> QWidget * {
         t.press(Qt::Key_G);
         // `g l` opens the go-to-label prompt.
         t.press(Qt::Key_L);
         EXPECT_TRUE(SurfaceWalkTest::promptOpen(t));
         return nullptr;
     },
     &SurfaceWalkTest::escape},
    {"sendLaterPrompt",
     [](KeyboardStaysTest &t) -> QWidget * {
         t.press(Qt::Key_C);
         EXPECT_TRUE(SurfaceWalkTest::composerWithKeyboard(t));
         // The composer field that has the keyboard; the keyboard must come back to it.
         QWidget *field = focus();
         // Ctrl+Shift+L opens the send-later prompt from within the composer.
         t.press(Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
         EXPECT_TRUE(SurfaceWalkTest::promptOpen(t));
         return field;
     },
     &SurfaceWalkTest::escape},
    {"remindMePromptFromTheReadersMore",
     [](KeyboardStaysTest &t) -> QWidget * {
         EXPECT_TRUE(t.openThreadByKeys());
         QWidget *button = SurfaceWalkTest::more(t, *t.reader(), Qt::NoModifier);
         QMenu *menu = SurfaceWalkTest::openMenu(t);
         EXPECT_TRUE(menu);
         // Without a menu there is nothing to walk; the button is returned so the test can still
         // check it.
         if (!menu)
             return button;
         // Down up to six times until "Remind me" is active, sent to the menu because it is a
         // popup with its own window.
         for (int step = 0;
              step < 6 && (!menu->activeAction() || menu->activeAction()->text() != "Remind me");
              ++step)
             QTest::keyClick(menu, Qt::Key_Down);
         QTest::keyClick(menu, Qt::Key_Return);
         EXPECT_TRUE(SurfaceWalkTest::promptOpen(t));
         return button;
     },
     &SurfaceWalkTest::escape},
    {"newMessage",
     [](KeyboardStaysTest &t) -> QWidget * {
         t.press(Qt::Key_C);
         EXPECT_TRUE(SurfaceWalkTest::composerWithKeyboard(t));
         return nullptr;
     },
     [](KeyboardStaysTest &t) {
         t.press(Qt::Key_Escape);
         ASSERT_TRUE(waitUntil([&] { return !t.model().composerDraft(); }));
     }},
    {"reply",
     [](KeyboardStaysTest &t) -> QWidget * {
         EXPECT_TRUE(t.openThreadByKeys());
         // Taken before R, so the keyboard must come back to the reader once the reply closes.
         QWidget *reader = t.reader();
         t.press(Qt::Key_R);
         EXPECT_TRUE(SurfaceWalkTest::composerWithKeyboard(t));
         return reader;
     },
     [](KeyboardStaysTest &t) {
         // Escape closes the reply, and the wait requires no draft to remain.
         t.press(Qt::Key_Escape);
         ASSERT_TRUE(waitUntil([&] { return !t.model().composerDraft(); }));
     }},
    {"settingsWindow",
     [](KeyboardStaysTest &t) -> QWidget * {
         // The bare settings window, with no pane chosen; the list is expected afterwards.
         EXPECT_TRUE(t.openSettings());
         return nullptr;
     },
     &SurfaceWalkTest::closeSettings},
    {"accountsPane",
     [](KeyboardStaysTest &t) {
         // With no declared return type, the lambda's type is deduced as `QWidget *` from
         // `settingsPane`, so it still converts to the `open` function pointer.
         return SurfaceWalkTest::settingsPane(t, AppSettingsPane::accounts);
     },
     &SurfaceWalkTest::closeSettings},
    {"appearancePane",
     [](KeyboardStaysTest &t) {
         return SurfaceWalkTest::settingsPane(t, AppSettingsPane::appearance);
     },
     &SurfaceWalkTest::closeSettings},
    {"readingPane",
     [](KeyboardStaysTest &t) {
         return SurfaceWalkTest::settingsPane(t, AppSettingsPane::reading);
     },
     &SurfaceWalkTest::closeSettings},
    {"composePane",
     [](KeyboardStaysTest &t) {
         return SurfaceWalkTest::settingsPane(t, AppSettingsPane::compose);
     },
     &SurfaceWalkTest::closeSettings},
    {"shortcutsPane",
     [](KeyboardStaysTest &t) {
         return SurfaceWalkTest::settingsPane(t, AppSettingsPane::shortcuts);
     },
     &SurfaceWalkTest::closeSettings},
    {"aiPane",
     [](KeyboardStaysTest &t) { return SurfaceWalkTest::settingsPane(t, AppSettingsPane::ai); },
     &SurfaceWalkTest::closeSettings},
    {"advancedPane",
     [](KeyboardStaysTest &t) {
         return SurfaceWalkTest::settingsPane(t, AppSettingsPane::advanced);
     },
     &SurfaceWalkTest::closeSettings},
};

// Each case is named after its surface's `name`.
INSTANTIATE_TEST_SUITE_P(EachSurface, SurfaceWalkTest, ::testing::ValuesIn(surfaces),
                         [](const ::testing::TestParamInfo<Surface> &info) {
                             return std::string(info.param.name);
                         });

// Each focused control of a kind that once ignored Return and Enter, by each of the keys that
// press a button; the press must do what Space does, and never reach the list behind it.
class ActivationKeysTest : public KeyboardStaysTest,
                           public ::testing::WithParamInterface<std::tuple<int, int>> {
public:
    // A control to press: `reach` puts the keyboard on it and returns it, or null; `pressed` tells
    // once its press has taken effect.
    struct Pressable {
        const char *name;
        QWidget *(ActivationKeysTest::*reach)();
        bool (ActivationKeysTest::*pressed)();
    };
    struct Key {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    // Defined after the class; the four entries match `Range(0, 4)` below.
    static const Pressable controls[4];
    // Three keys, Enter twice: once on the main keyboard and once with the keypad modifier. They
    // match `Range(0, 3)` below.
    static constexpr Key keys[]{{"Return", Qt::Key_Return, Qt::NoModifier},
                                {"Enter", Qt::Key_Enter, Qt::NoModifier},
                                {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};

    // Puts the keyboard on "Clear search" with a search typed.
    QWidget *clearSearch() {
        // Slash moves the keyboard into the search field; a typed Q then makes the "Clear search"
        // button show.
        press(Qt::Key_Slash);
        if (!waitUntil(
                [&] { return model().activeFocusTarget() == DesktopFocusTarget::searchField; }))
            return nullptr;
        press(Qt::Key_Q);
        QAbstractButton *button = nullptr;
        if (!waitUntil([&] {
                button = shownNamed<QAbstractButton>(window(), QStringLiteral("Clear search"));
                return button != nullptr;
            }))
            return nullptr;
        // Up to ten Tabs from the field to the button; the result is returned only if focus is on
        // it.
        tabUntil([&] { return focus() == button; }, 10);
        return focus() == button ? button : nullptr;
    }
    // The press has worked once the query is empty again.
    bool searchCleared() { return model().searchQuery().isEmpty(); }

    QWidget *draftsRow() {
        revealRail();
        // The Drafts row, once the rail is on screen.
        QWidget *row = shownNamed<RailRowButton>(window(), QStringLiteral("Drafts"));
        tabUntil([&] { return row && focus() == row; });
        return row && focus() == row ? row : nullptr;
    }
    bool showsDrafts() {
        // The view must be drafts with no conversation open, so the key did not open a row of the
        // list behind.
        return model().selectedMailboxView() == MailboxView::drafts() && !model().openThreadID();
    }

    QWidget *accountMenu() {
        revealRail();
        QWidget *button = window().findChild<AccountMenuButton *>();
        tabUntil([&] { return button && focus() == button; });
        return button && focus() == button ? button : nullptr;
    }
    bool accountMenuOpen() {
        // Also requires no open conversation, so the key did not reach the list.
        auto *button = window().findChild<AccountMenuButton *>();
        const bool open = button->menu()->isVisible() && !model().openThreadID();
        // The menu is closed as soon as it is seen open, so it does not stay over the rest of the
        // run; `waitUntil` stops on this true result.
        if (open)
            button->menu()->close();
        return open;
    }

    QWidget *sendNowInstead() {
        // Opens a conversation, then a reply whose body must take the keyboard.
        if (!openThreadByKeys())
            return nullptr;
        press(Qt::Key_R);
        ComposerView *composer = nullptr;
        if (!waitUntil([&] {
                composer = window().findChild<ComposerView *>();
                return composer && composer->bodyEditor()->hasFocus();
            }))
            return nullptr;
        // A copy of the current draft, given a fixed schedule time so that the "Send now instead"
        // button shows.
        Draft scheduled = *model().composerDraft();
        scheduled.scheduledFor = QStringLiteral("2030-01-01T09:00:00Z");
        model().setComposerDraft(scheduled);
        QAbstractButton *button = nullptr;
        if (!waitUntil([&] {
                button = shownNamed<QAbstractButton>(window(), QStringLiteral("Send now instead"));
                return button != nullptr;
            }))
            return nullptr;
        // Up to 20 Shift+Tabs from the body back to the button.
        tabUntil([&] { return focus() == button; }, 20, Qt::ShiftModifier);
        return focus() == button ? button : nullptr;
    }
    // The line goes with the schedule; the keyboard stays in the composer.
    bool scheduleDropped() {
        auto *composer = window().findChild<ComposerView *>();
        // The schedule is gone from the draft and the keyboard is still somewhere inside the
        // composer.
        return model().composerDraft() && !model().composerDraft()->scheduledFor && composer &&
               composer->isAncestorOf(focus());
    }
};

// Indexed by the first number of each test's parameter; the order here fixes which control is
// which index.
const ActivationKeysTest::Pressable ActivationKeysTest::controls[4]{
    {"Clear search", &ActivationKeysTest::clearSearch, &ActivationKeysTest::searchCleared},
    {"a rail row", &ActivationKeysTest::draftsRow, &ActivationKeysTest::showsDrafts},
    {"the account menu button", &ActivationKeysTest::accountMenu,
     &ActivationKeysTest::accountMenuOpen},
    {"Send now instead", &ActivationKeysTest::sendNowInstead, &ActivationKeysTest::scheduleDropped},
};

TEST_P(ActivationKeysTest, PressesTheFocusedControlAsSpaceDoes) {
    // The parameter pair picks a control from `controls` and a key from `keys`.
    const Pressable &control = controls[std::get<0>(GetParam())];
    const Key &key = keys[std::get<1>(GetParam())];
    SCOPED_TRACE(std::string(control.name) + " by " + key.name);
    // Calls the member-function pointers on this fixture; a failed reach stops the case.
    ASSERT_TRUE((this->*control.reach)()) << focusText();
    press(key.key, key.modifiers);
    // Waits for the control's own result, such as a cleared search.
    EXPECT_TRUE(waitUntil([&] { return (this->*control.pressed)(); }));
}

// Twelve cases, one per control and key. Without a name generator, the cases are numbered, so
// failures are told apart by the scoped trace.
INSTANTIATE_TEST_SUITE_P(EachControlAndKey, ActivationKeysTest,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Range(0, 3)));

} // namespace keyboard_stays_test
