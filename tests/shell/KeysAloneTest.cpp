// The demo application driven by keys alone, through its windows' own windows: replying and
// reopening a reply, walking the composer and its More menu with Tab and the arrows, and the
// settings window's keys.
#include "app_model/DesktopAppModel.h"
#include "design/AppMenuButton.h"
#include "design/AppPalette.h"
#include "design/AppScrollBarStyle.h"
#include "design/AppSymbols.h"
#include "design/AppText.h"
#include "design/FocusableTextEditor.h"
#include "design/FocusableTextField.h"
#include "keyboard/ActionPromptView.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"
#include "shell/SettingsViewHarness.h"
#include "shell/ShellHarness.h"
#include "shell/settings/AppSettingsSidebarItem.h"
#include "shell/settings/AppSettingsView.h"
#include "shell/settings/AppThemePicker.h"
#include "shell/settings/SettingsWindow.h"
#include "support/AsyncTestHelpers.h"
#include "support/FocusRing.h"
#include "support/WidgetRender.h"
#include "workspace/composer/ComposerFieldRow.h"
#include "workspace/composer/ComposerHeaderView.h"
#include "workspace/composer/ComposerView.h"
#include "workspace/composer/ScheduledDraftBanner.h"
#include "workspace/list/ThreadTableView.h"
#include "workspace/reader/MessageBodySection.h"
#include "workspace/reader/MessageTextView.h"
#include "workspace/reader/QuotedHistoryToggle.h"
#include "workspace/reader/ReaderScroll.h"
#include "workspace/shell/InboxShellView.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QVariantAnimation>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace keys_alone_test {

// Each test starts a fresh demo app through its own harness and waits until the main window is
// active and the model names the thread list as the keyboard's target, so every test begins on the
// list. The helpers press keys at the main window's handle and wait on model or widget state
// rather than on fixed delays. Helpers that assert are void functions, so a fatal failure inside
// one returns only from the helper, and the tests check HasFatalFailure() after the calls where
// that matters.
class KeysAloneTest : public ::testing::Test {
protected:
    // `app` is a reference into what `harness.startApp()` returns. `harness` must therefore stay
    // declared before `app`, because members are built in declaration order and not in the order
    // the initializer list writes them.
    KeysAloneTest() : harness(ShellMode::demo), app(harness.startApp()) {
        // EXPECT rather than ASSERT: a failed wait here is recorded, and the test body still runs
        // from wherever the keyboard ended up.
        EXPECT_TRUE(waitForWindowActive(&app.mainWindow()));
        EXPECT_TRUE(waitUntil(
            [&] { return app.model().activeFocusTarget() == DesktopFocusTarget::threadList; }));
    }

    // Keys sent to the QWindow enter through the window's own event delivery and reach whichever
    // widget holds focus, as a real key press would.
    QWindow *mainHandle() { return app.mainWindow().windowHandle(); }

    // A null `window` means the main window; the settings tests pass the settings window's handle
    // so their keys go there.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               QWindow *window = nullptr) {
        QTest::keyClick(window ? window : mainHandle(), key, modifiers);
    }

    // Each character becomes its own key click on the main window, so every letter goes to
    // whatever holds the keyboard at that moment. The text is converted with toLatin1(), so only
    // Latin-1 characters type as themselves.
    void type(const QString &text) {
        for (const QChar character : text)
            QTest::keyClick(mainHandle(), character.toLatin1());
    }

    // Null when no composer exists under the main window; the discard test relies on that to tell
    // that the composer has been taken down.
    ComposerView *composer() { return app.mainWindow().findChild<ComposerView *>(); }

    // False when there is no composer, when it is hidden, or when its body editor lacks focus, so
    // it can be polled before the composer exists.
    bool bodyHasKeyboard() {
        ComposerView *view = composer();
        return view && view->isVisible() && view->bodyEditor()->hasFocus();
    }

    // Return opens the selected conversation, `r` answers it.
    void replyByKeys() {
        // Waiting for the reader to open before pressing `r` makes sure `r` reaches the reader and
        // not the list.
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return app.model().openThreadID().has_value(); }));
        press(Qt::Key_R);
        ASSERT_TRUE(waitUntil([&] { return bodyHasKeyboard(); }));
        // The composer's controls only stop moving once the reader's scroll has finished, and
        // later Tab walks and position checks depend on that.
        composerInView();
    }

    // The reader scrolls the composer into view as it comes; its controls are where they will
    // stay once that is done.
    void composerInView() {
        // The reader's ReaderScroll must exist, because the reply opens under the conversation
        // inside it.
        auto *scroll = app.mainWindow().findChild<ReaderScroll *>();
        ASSERT_TRUE(scroll);
        // Both conditions are needed: the bar can pass through the target while the animation is
        // still running, and a stopped animation alone does not prove the bar reached the target.
        ASSERT_TRUE(waitUntil([&] {
            return scroll->scrollAnimation()->state() != QAbstractAnimation::Running &&
                   scroll->verticalScrollBar()->value() == scroll->composerScrollTarget();
        }));
    }

    // From the composer's More button, which has the keyboard: the menu opens on Return, Down
    // walks past the divider to its last item, and Return throws the draft away.
    void discardFromMoreMenu() {
        // Precondition: the More button has the keyboard, so Return opens its menu instead of
        // acting elsewhere.
        ComposerHeaderView *header = composer()->header();
        QMenu *menu = header->moreButton()->menu();
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        // The menu opens with its first item, Send later, active (the Shift+Tab test checks this).
        // Three Downs skip the divider and reach the discard action. Keys go to the menu widget
        // because it is its own popup window.
        for (int step = 0; step < 3; ++step)
            QTest::keyClick(menu, Qt::Key_Down);
        // If the menu gains or loses an item, this assertion stops the helper before Return can
        // run some other action.
        ASSERT_EQ(menu->activeAction(), header->discardAction());
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !app.model().composerDraft(); }));
    }

    // Ctrl+, is sent to the main window, so that window must be active again first; after an
    // earlier settings window closes, it may not be active yet.
    SettingsWindow *openSettings() {
        // The desktop gives the main window the keyboard back when a window over it closes.
        app.mainWindow().activateWindow();
        EXPECT_TRUE(waitForWindowActive(&app.mainWindow()));
        press(Qt::Key_Comma, Qt::ControlModifier);
        SettingsWindow *window = app.settingsWindow();
        EXPECT_TRUE(window);
        // Returns null after recording the failure, so callers can ASSERT on the result.
        if (!window)
            return nullptr;
        EXPECT_TRUE(waitForWindowActive(window));
        return window;
    }

    // Null when no settings window is open; otherwise the first AppSettingsView found anywhere
    // under that window.
    AppSettingsView *settingsView() {
        return app.settingsWindow() ? app.settingsWindow()->findChild<AppSettingsView *>()
                                    : nullptr;
    }

    // Owns the running app. It lives as long as the fixture, which keeps `app` valid.
    ShellHarness harness;
    KestrevaleMacApp &app;
};

// A reply closed with Escape and reopened with `r` must come back with the same text, with the
// caret at its end. Tab and Shift+Tab must move between controls and never insert a tab character.
TEST_F(KeysAloneTest, AReopenedReplyGoesOnAtTheEndOfItsTextAndTabNeverTypesATab) {
    replyByKeys();
    type(QStringLiteral("Thursday works"));
    // Taken from the editor after typing, so the later checks compare against the whole body,
    // including anything the reply began with, and not just the typed words.
    const QString typed = composer()->bodyEditor()->toPlainText();
    ASSERT_TRUE(typed.contains(QStringLiteral("Thursday works")));

    // Escape closes the composer; the model's open draft goes away, but the text is kept for the
    // next `r`.
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !app.model().composerDraft(); }));
    press(Qt::Key_R);
    ASSERT_TRUE(waitUntil([&] { return bodyHasKeyboard(); }));
    composerInView();
    ASSERT_EQ(composer()->bodyEditor()->toPlainText(), typed);
    type(QStringLiteral("X"));
    // A single "X" landing after the old text proves the reopened editor put its caret at the end.
    EXPECT_EQ(composer()->bodyEditor()->toPlainText(), typed + QStringLiteral("X"));
    // The model's draft follows the editor and must have the same text.
    EXPECT_EQ(app.model().composerDraft()->plainTextBody, typed + QStringLiteral("X"));

    // Tab leaves the body and Shift+Tab comes back through the subject; no tab is typed.
    press(Qt::Key_Tab);
    // The first Tab only has to leave the body; where it goes next is not checked here. Shift+Tab
    // must then come straight back.
    ASSERT_TRUE(waitUntil([&] { return !composer()->bodyEditor()->hasFocus(); }));
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return composer()->bodyEditor()->hasFocus(); }));
    // A second Shift+Tab from the body lands on the subject, the stop just before the body in
    // reading order.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(waitUntil([&] { return composer()->subjectRow()->textField()->hasFocus(); }));
    // Both fields are checked, because a Tab handled as text could have gone into either one.
    EXPECT_FALSE(app.model().composerDraft()->plainTextBody.contains(QLatin1Char('\t')));
    EXPECT_FALSE(app.model().composerDraft()->subject.contains(QLatin1Char('\t')));
}

// What the window shows of `area` (in its own coordinates): the pixels it last put on the
// screen, not a fresh paint, so a row left unrepainted shows as it was. Waits for two grabs in a
// row to agree, so that what a change set off has been drawn.
QImage shownArea(QWidget &window, const QRect &area) {
    // grabWindow reads the pixels of the window's native surface, with `area` in window
    // coordinates. It shows what was last drawn, not what a fresh paint would give.
    const auto grab = [&] {
        return window.screen()
            ->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    };
    // Up to 100 turns of about a millisecond each. The first grab that matches the one before it
    // is returned. If the image never settles, the last grab is returned and the caller's
    // comparison decides.
    QImage last = grab();
    for (int turn = 0; turn < 100; ++turn) {
        QTest::qWait(1);
        QImage next = grab();
        if (next == last)
            return next;
        last = std::move(next);
    }
    return last;
}

// Whether the thread list, which has the keyboard, shows its ring on the selected row: the row on
// screen is the ringed row (taken by giving the list the keyboard afresh) and differs from it
// without the keyboard.
::testing::AssertionResult listShowsItsRing(QWidget &window) {
    // Checks the list is found, shown and holds the keyboard; each failure reports why.
    auto *list = window.findChild<ThreadTableView *>();
    if (!list || !list->isVisible())
        return ::testing::AssertionFailure() << "no thread list shown";
    if (!list->hasFocus())
        return ::testing::AssertionFailure()
               << "the keyboard is on " << describe(QApplication::focusWidget());
    // The current row's rectangle, moved from viewport coordinates into window coordinates and
    // clipped to the window. It is empty when the row has scrolled out of sight.
    const QRect row = list->visualRect(list->currentIndex())
                          .translated(list->viewport()->mapTo(&window, QPoint()))
                          .intersected(window.rect());
    if (row.isEmpty())
        return ::testing::AssertionFailure() << "the selected row is out of sight";
    // `shown` is the screen as it is now. `bare` is taken after the list loses the keyboard, and
    // `ringed` after it gets the keyboard back. The check therefore leaves the list with the
    // keyboard.
    const QImage shown = shownArea(window, row);
    list->clearFocus();
    const QImage bare = shownArea(window, row);

    list->setFocus(Qt::OtherFocusReason);
    // The wait's result is not checked here; if focus does not arrive, the `ringed` grab shows it.
    waitUntil([&] { return list->hasFocus(); });
    const QImage ringed = shownArea(window, row);
    // If the ring makes no visible difference, `shown` cannot be judged either way, so this counts
    // as a failure of its own.
    if (ringed == bare)
        return ::testing::AssertionFailure() << "the row looks the same with and without a ring";
    // For example, if the row was not repainted when the keyboard returned, `shown` equals `bare`,
    // and the message says the row shows no ring.
    if (shown != ringed) {
        return ::testing::AssertionFailure()
               << "the row shows no ring" << (shown == bare ? "" : " (nor the bare row)");
    }
    return ::testing::AssertionSuccess();
}

// For each way of leaving the list and coming back, the row on screen must show the ring without
// anything refreshing it first.
TEST_F(KeysAloneTest, TheListShowsItsRingWhereverTheKeyboardComesBackToIt) {
    QWidget &window = app.mainWindow();
    ASSERT_TRUE(listShowsItsRing(window));
    struct Return {
        const char *name;
        std::function<void()> leaveAndComeBack;
    };
    // Same as type(), but kept local so the lambdas below can use it.
    const auto typed = [&](const QString &text) {
        for (const QChar character : text)
            QTest::keyClick(mainHandle(), character.toLatin1());
    };
    const auto paletteOpen = [&] { return app.model().commandPaletteOpen(); };
    // Each entry leaves the list and starts the way back. The loop below waits for the return and
    // judges it.
    const Return returns[] = {
        {"palette closed by Escape",
         [&] {
             press(Qt::Key_K, Qt::ControlModifier);
             ASSERT_TRUE(waitUntil(paletteOpen));
             press(Qt::Key_Escape);
         }},
        {"command run from the palette",
         [&] {
             press(Qt::Key_K, Qt::ControlModifier);
             ASSERT_TRUE(waitUntil(paletteOpen));
             typed(QStringLiteral("star"));
             press(Qt::Key_Return);
         }},
        {"prompt closed by Escape",
         [&] {
             press(Qt::Key_H);
             ASSERT_TRUE(waitUntil([&] { return app.model().actionPromptKind().has_value(); }));
             press(Qt::Key_Escape);
         }},
        {"settings window closed by Escape",
         [&] {
             // openSettings() first gives the main window the keyboard, so Ctrl+, reaches it.
             SettingsWindow *settings = openSettings();
             ASSERT_TRUE(settings);
             // Escape is sent to the settings window's handle, because that window holds the
             // keyboard.
             press(Qt::Key_Escape, Qt::NoModifier, settings->windowHandle());
             ASSERT_TRUE(waitUntil([&] { return !settings->isVisible(); }));
         }},
        {"reader closed by Escape",
         [&] {
             press(Qt::Key_Return);
             ASSERT_TRUE(waitUntil([&] { return app.model().openThreadID().has_value(); }));
             press(Qt::Key_Escape);
         }},
    };
    // The list must show its ring before the first way out, and again after each way back.
    for (const Return &way : returns) {
        way.leaveAndComeBack();
        // An ASSERT inside a lambda only returns from the lambda, so its fatal failure is checked
        // here by name.
        ASSERT_FALSE(::testing::Test::HasFatalFailure()) << way.name;
        // Every surface must be closed and the model must name the list before the pixels are
        // judged.
        ASSERT_TRUE(waitUntil([&] {
            return !app.model().commandPaletteOpen() && !app.model().actionPromptKind() &&
                   !app.model().openThreadID() &&
                   app.model().activeFocusTarget() == DesktopFocusTarget::threadList;
        })) << way.name;
        // As the user sees it, before the check gives the list the keyboard afresh.
        saveRender(shownArea(window, window.rect()),
                   QStringLiteral("keys-list-ring-after-") +
                       QString::fromLatin1(way.name).replace(u' ', u'-'));
        // Runs after saveRender, because this check takes the keyboard from the list and gives it
        // back, which repaints the row.
        EXPECT_TRUE(listShowsItsRing(window)) << way.name;
    }
}

// The demo conversation whose newest message links out, opened with Return from the list; the
// body that holds the link, once shown.
MessageTextView *openLinkedBody(KestrevaleMacApp &app, const std::function<void()> &pressReturn) {
    // The first thread in map order with a message whose HTML contains the phrase is used. The
    // outer loop stops once `linked` is set.
    QString linked;
    const auto &messages = app.model().messagesByThread();
    for (auto thread = messages.cbegin(); thread != messages.cend() && linked.isEmpty(); ++thread) {
        for (const ThreadMessage &message : thread.value()) {
            if (message.htmlBody.contains(QLatin1String("shared brief")))
                linked = thread.key();
        }
    }
    // Null when the demo data has no such message; the caller asserts on it.
    if (linked.isEmpty())
        return nullptr;
    // The thread is selected directly, so the Return the caller sends opens this thread and not
    // whichever row was current.
    app.model().setSelectedThread(linked);
    pressReturn();
    MessageTextView *body = nullptr;
    // If several visible bodies have links, the last one found in this pass is kept. If the wait
    // times out, `body` may still be null, and that is what is returned.
    waitUntil([&] {
        if (app.model().openThreadID() != linked)
            return false;
        for (MessageTextView *each : app.mainWindow().findChildren<MessageTextView *>()) {
            if (each->isVisible() && !each->linkSpans().isEmpty())
                body = each;
        }
        return body != nullptr;
    });
    return body;
}

// The part of `image` within `area`.
QImage part(const QImage &image, const QRect &area) {
    // copy() clips `area` to the image. Converting to ARGB32 makes grabs taken in different
    // formats compare pixel by pixel.
    return image.copy(area).convertToFormat(QImage::Format_ARGB32);
}

// In each appearance, the link holding the keyboard gets an accent ring outside its text, the text
// is not drawn as selected, and the ring goes away once the keyboard leaves, including after a
// reply opens over the conversation and closes again.
TEST_F(KeysAloneTest, TheLinkTheKeyboardIsOnIsRingedAndTheRingGoesWithTheKeyboard) {
    for (const AppAppearanceMode mode : {AppAppearanceMode::light, AppAppearanceMode::dark}) {
        app.appearance().setMode(mode);
        MessageTextView *body = openLinkedBody(app, [&] { press(Qt::Key_Return); });
        ASSERT_TRUE(body) << rawValue(mode).toStdString();
        // Cursor rectangles are only final once the body has stopped writing and has been laid out
        // with a height.
        ASSERT_TRUE(waitUntil([&] { return !body->isWriting() && body->height() > 0; }));
        const MessageTextView::LinkSpan link = body->linkSpans().first();
        QTextCursor at(body->document());
        at.setPosition(link.start);
        const QRect from = body->cursorRect(at);
        at.setPosition(link.end);
        const QRect to = body->cursorRect(at);
        ASSERT_EQ(from.top(), to.top()) << "the demo's link takes one line";
        // Runs from the start cursor's top-left to the end cursor's left edge at the start's
        // bottom. For example, a start at (40, 100) with a height of 18 and an end at x 120 give
        // (40,100)–(120,117). `around` then adds 6 px on each side and 2 px above and below, so
        // the ring falls inside it.
        const QRect text(from.topLeft(), QPoint(to.left(), from.bottom()));
        // Round the link, with room for its ring.
        const QRect around = text.adjusted(-6, -2, 6, 2).intersected(body->rect());
        // Taken before any Tab, as the reference for how the link looks without the keyboard.
        const QImage bare = body->grab().toImage();

        // Tab walks the reader's buttons and lands on the link.
        for (int step = 0; step < 10 && !(body->hasFocus() && body->keyboardLink()); ++step) {
            press(Qt::Key_Tab);
            waitUntil([&] { return body->hasFocus(); }, std::chrono::milliseconds(200));
        }
        ASSERT_TRUE(body->hasFocus() && body->keyboardLink())
            << describe(QApplication::focusWidget());
        const QImage ringed = body->grab().toImage();
        saveRender(app.mainWindow().grab().toImage(),
                   QStringLiteral("keys-link-ring-") + rawValue(mode));
        // A ring beside the text, in the accent; the text itself is not painted as selected.
        EXPECT_TRUE(colorNear(ringed.pixelColor(text.left() - 2, text.center().y()),
                              AppPalette::accent(), 60))
            << ringed.pixelColor(text.left() - 2, text.center().y()).name().toStdString();
        // Inset 2 px on each side and 5 px top and bottom, so the ring stays outside the compared
        // area; any difference there would mean the text was painted differently.
        const QRect inside = text.adjusted(2, 5, -2, -5);
        EXPECT_EQ(part(ringed, inside), part(bare, inside));

        // Tab moves on: the link looks as it did before the keyboard came.
        press(Qt::Key_Tab);
        ASSERT_TRUE(waitUntil([&] { return !body->hasFocus(); }));
        // Polled, because the repaint after losing focus may come a turn later.
        EXPECT_TRUE(
            waitUntil([&] { return part(body->grab().toImage(), around) == part(bare, around); }));
        // And stays so once a reply has opened over the conversation and closed again.
        press(Qt::Key_R);
        ASSERT_TRUE(waitUntil([&] { return bodyHasKeyboard(); }));
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !app.model().composerDraft(); }));
        EXPECT_TRUE(
            waitUntil([&] { return part(body->grab().toImage(), around) == part(bare, around); }));
        saveRender(app.mainWindow().grab().toImage(),
                   QStringLiteral("keys-link-after-composer-") + rawValue(mode));
        // Closes the reader, so the next appearance's Return opens a conversation from the list
        // again.
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !app.model().openThreadID(); }));
    }
}

// Opening a quoted history from the keyboard near the bottom edge must scroll both the toggle and
// the opened history fully into view, with the keyboard still on the toggle.
TEST_F(KeysAloneTest, AQuotedHistoryOpenedByKeysComesIntoView) {
    // A window short enough that the conversation's last toggle sits at the screen's foot once
    // Tab has reached it, so the history opens below the edge.
    app.mainWindow().resize(1100, 620);
    // Each opening key is tried once, paired with one appearance: Return in light mode, Space in
    // dark mode.
    const struct {
        AppAppearanceMode mode;
        Qt::Key key;
    } cases[] = {{AppAppearanceMode::light, Qt::Key_Return},
                 {AppAppearanceMode::dark, Qt::Key_Space}};
    for (const auto &c : cases) {
        SCOPED_TRACE(rawValue(c.mode).toStdString());
        app.appearance().setMode(c.mode);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return app.model().openThreadID().has_value(); }));
        auto *scroll = app.mainWindow().findChild<ReaderScroll *>();
        ASSERT_NE(scroll, nullptr);
        QuotedHistoryToggle *toggle = nullptr;
        // The loop keeps overwriting `toggle`, so it ends on the last visible toggle in child
        // order.
        ASSERT_TRUE(waitUntil([&] {
            for (QuotedHistoryToggle *each : scroll->findChildren<QuotedHistoryToggle *>()) {
                if (each->isVisible())
                    toggle = each;
            }
            return toggle != nullptr;
        }));
        // Up to 20 Tabs. Each waits up to 200 ms for the toggle to take the keyboard.
        for (int step = 0; step < 20 && !toggle->hasFocus(); ++step) {
            press(Qt::Key_Tab);
            waitUntil([&] { return toggle->hasFocus(); }, std::chrono::milliseconds(200));
        }
        ASSERT_TRUE(toggle->hasFocus()) << describe(QApplication::focusWidget());
        QWidget *viewport = scroll->viewport();
        // True only when the widget's whole rectangle, mapped into viewport coordinates, lies
        // inside the viewport.
        const auto inView = [&](const QWidget *widget) {
            return viewport->rect().contains(
                QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size()));
        };
        // The scroll to the toggle must finish before the key is pressed, so any later scroll
        // comes from opening the history.
        ASSERT_TRUE(waitUntil([&] { return inView(toggle); }));
        // The history block belongs to the toggle's parent section, so it is reached through that
        // section.
        auto *section = qobject_cast<MessageBodySection *>(toggle->parentWidget());
        ASSERT_NE(section, nullptr);

        press(c.key);
        ASSERT_TRUE(waitUntil([&] { return toggle->isExpanded(); }));
        const QWidget *history = section->quotedHistoryBlock();
        // The message reports the history's bottom edge in viewport coordinates next to the
        // viewport's height.
        EXPECT_TRUE(waitUntil([&] { return inView(history) && inView(toggle); }))
            << "history " << history->mapTo(viewport, QPoint(0, history->height())).y()
            << " below a screen of " << viewport->height();
        EXPECT_TRUE(toggle->hasFocus());
        saveRender(app.mainWindow().grab().toImage(),
                   QStringLiteral("keys-quoted-history-opened-") + rawValue(c.mode));
        // Closes the reader, so the next case's Return opens a conversation from the list.
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !app.model().openThreadID(); }));
    }
}

// The scroll areas of `window` shown now that can scroll whose bars are not the house's slim
// ones (as wide as the house bar, no arrow buttons), by object name and class.
std::string classicScrollBars(const QWidget &window) {
    // Collects the names of offending scroll areas. An empty result means every bar is slim, so
    // EXPECT_EQ against "" prints the offenders.
    QStringList classic;
    for (QAbstractScrollArea *area : window.findChildren<QAbstractScrollArea *>()) {
        if (!area->isVisible())
            continue;
        // Hidden areas and orientations whose policy is always-off are skipped, because they never
        // draw a bar.
        for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
            const bool vertical = orientation == Qt::Vertical;
            if ((vertical ? area->verticalScrollBarPolicy() : area->horizontalScrollBarPolicy()) ==
                Qt::ScrollBarAlwaysOff)
                continue;
            QScrollBar *bar = vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
            // A made-up scrollable bar, 300 px long and the house extent wide, with a range of
            // 0–1000 and a page of 100, so the style lays out its sub-controls as it would for a
            // bar with something to scroll.
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = orientation;
            option.rect = vertical ? QRect(0, 0, AppScrollBarStyle::extent, 300)
                                   : QRect(0, 0, 300, AppScrollBarStyle::extent);
            option.maximum = 1000;
            option.pageStep = 100;
            // Slim means the style reports the house extent and gives the add-line arrow an empty
            // rectangle.
            const bool slim = bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, &option, bar) ==
                                  AppScrollBarStyle::extent &&
                              bar->style()
                                  ->subControlRect(QStyle::CC_ScrollBar, &option,
                                                   QStyle::SC_ScrollBarAddLine, bar)
                                  .isEmpty();
            if (!slim)
                classic.append(area->objectName() + QLatin1Char('/') +
                               QString::fromLatin1(area->metaObject()->className()));
        }
    }
    return classic.join(QStringLiteral(", ")).toStdString();
}

// Every visible scroll area in the list, reader, reply and settings layouts must get the slim bar
// from its style, in both appearances where the list is checked.
TEST_F(KeysAloneTest, EveryScrollAreaOfEveryLayoutAndOfTheSettingsDrawsTheSlimBar) {
    // Short windows, so the lists have something to scroll.
    app.mainWindow().resize(1100, 480);
    for (const AppAppearanceMode mode : {AppAppearanceMode::light, AppAppearanceMode::dark}) {
        app.appearance().setMode(mode);
        // Polls until the list exists after an appearance switch.
        ASSERT_TRUE(waitUntil([&] { return app.mainWindow().findChild<ThreadTableView *>(); }));
        EXPECT_EQ(classicScrollBars(app.mainWindow()), "") << "list";
        saveRender(app.mainWindow().grab().toImage(),
                   QStringLiteral("thread-list-scroll-bar-") + rawValue(mode));
    }
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return app.model().openThreadID().has_value(); }));
    EXPECT_EQ(classicScrollBars(app.mainWindow()), "") << "reader";
    press(Qt::Key_R);
    ASSERT_TRUE(waitUntil([&] { return bodyHasKeyboard(); }));
    EXPECT_EQ(classicScrollBars(app.mainWindow()), "") << "reply";
    SettingsWindow *settings = openSettings();
    ASSERT_NE(settings, nullptr);
    // Made short so the settings panes overflow as well.
    settings->resize(760, 360);
    ASSERT_TRUE(waitUntil([&] { return settingsView() && settingsView()->isVisible(); }));
    EXPECT_EQ(classicScrollBars(*settings), "") << "settings";
    saveRender(settings->grab().toImage(), QStringLiteral("settings-scroll-bars-dark"));
}

// Whether typing would land in `widget` as text.
bool takesTyping(const QWidget *widget) {
    // A QLineEdit counts even when read-only. A QTextEdit counts only when editable. A
    // QPlainTextEdit always counts. A null widget matches none of these and gives false.
    if (qobject_cast<const QLineEdit *>(widget))
        return true;
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return !edit->isReadOnly();
    return qobject_cast<const QPlainTextEdit *>(widget) != nullptr;
}

// A reply and a forward are first stored for one thread. Then each non-writing key, pressed in its
// reader, must leave no draft open and no text field holding the keyboard, and `r` must still
// bring back the stored reply unchanged.
TEST_F(KeysAloneTest, NoKeyButAWritingOnePutsTheKeyboardInAStoredDraft) {
    // A conversation with a stored reply and a stored forward, read in the reader.
    replyByKeys();
    type(QStringLiteral("Thursday works"));
    const QString stored = composer()->bodyEditor()->toPlainText();
    // Escape closes the reply while keeping its text; the forward is then stored and closed the
    // same way.
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !app.model().composerDraft(); }));
    press(Qt::Key_F);
    ASSERT_TRUE(waitUntil([&] { return bodyHasKeyboard(); }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !app.model().composerDraft(); }));
    // Dereferenced without a check: the reader is still open at this point, because only composers
    // have been closed.
    const QString thread = *app.model().openThreadID();

    // Keys pressed to read, mark or leave: none brings a draft up, so the `r` after each is
    // Reply, and it finds the stored reply exactly as it was left.
    struct Key {
        const char *name;
        Qt::Key key;
    };
    for (const Key key :
         {Key{"Return", Qt::Key_Return}, Key{"Enter", Qt::Key_Enter}, Key{"Space", Qt::Key_Space},
          Key{"Page Down", Qt::Key_PageDown}, Key{"u", Qt::Key_U}, Key{"s", Qt::Key_S},
          Key{"Escape", Qt::Key_Escape}}) {
        // Keys such as Escape can leave the reader, so the thread is selected and reopened before
        // each key is tried.
        if (app.model().openThreadID() != thread) {
            app.model().setSelectedThread(thread);
            press(Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&] { return app.model().openThreadID() == thread; }))
                << key.name;
        }
        ASSERT_FALSE(takesTyping(QApplication::focusWidget())) << key.name;
        press(key.key);
        // Checked straight after the key. If the key had opened a composer, `r` would go to it
        // instead of acting as Reply.
        EXPECT_FALSE(app.model().composerDraft()) << key.name;
        EXPECT_FALSE(takesTyping(QApplication::focusWidget()))
            << key.name << ": " << describe(QApplication::focusWidget());
        press(Qt::Key_R);
        ASSERT_TRUE(waitUntil([&] { return bodyHasKeyboard(); })) << key.name;
        EXPECT_EQ(composer()->bodyEditor()->toPlainText(), stored) << key.name;
        // Reply mode shows that `r` brought back the stored reply and not the stored forward.
        EXPECT_EQ(app.model().composerDraft()->mode, DraftMode::reply) << key.name;
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !app.model().composerDraft(); })) << key.name;
    }
}

TEST_F(KeysAloneTest, ShiftTabWalksTheComposerUpToMoreAndTheMenuRunsByKeys) {
    replyByKeys();
    ComposerView *view = composer();
    ComposerHeaderView *header = view->header();
    // Back from the body in reading order: every stop is a control of the composer and shows it
    // has the keyboard.
    const QList<QWidget *> expected = {view->subjectRow()->textField(),
                                       view->recipientsRow()->textField(), header->sendButton(),
                                       header->moreButton()};
    for (QWidget *stop : expected) {
        press(Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_TRUE(waitUntil([&] { return stop->hasFocus(); }, std::chrono::seconds(5)))
            << "expected " << describe(stop) << ", found " << describe(QApplication::focusWidget());
        // Every stop must draw its focus indication, not just receive the keyboard.
        EXPECT_TRUE(showsFocus(stop));
    }

    AppMenuButton *more = header->moreButton();
    QMenu *menu = more->menu();
    struct Opening {
        Qt::Key key;
        const char *name;
    };
    // Return, Space and Down each open the menu with Send later active. One Down moves to AI
    // rewrite. Escape closes the menu, gives the keyboard back to More and keeps the draft.
    for (const Opening opening : {Opening{Qt::Key_Return, "Return"},
                                  Opening{Qt::Key_Space, "Space"}, Opening{Qt::Key_Down, "Down"}}) {
        press(opening.key);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }, std::chrono::seconds(5)))
            << opening.name;
        EXPECT_EQ(menu->activeAction(), header->sendLaterAction()) << opening.name;
        QTest::keyClick(menu, Qt::Key_Down);
        EXPECT_EQ(menu->activeAction(), header->aiRewriteAction()) << opening.name;
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible() && more->hasFocus(); }))
            << opening.name;
        EXPECT_TRUE(app.model().composerDraft()) << opening.name;
    }

    // The menu as it opens over the composer, in both appearances.
    for (const AppAppearanceMode mode : {AppAppearanceMode::light, AppAppearanceMode::dark}) {
        app.appearance().setMode(mode);
        press(Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
        // A grab of the main window does not include the menu, which is a separate popup window.
        // The menu's own grab is painted at its position, mapped from global coordinates, and
        // clipped to its mask so only the pixels the menu shows are copied.
        QImage shot = app.mainWindow().grab().toImage();
        {
            QPainter painter(&shot);
            const QPoint at = app.mainWindow().mapFromGlobal(menu->pos());
            painter.setClipRegion(menu->mask().translated(at));
            painter.drawPixmap(at, menu->grab());
        }
        saveRender(shot, QStringLiteral("keys-more-menu-open-") + rawValue(mode));
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !menu->isVisible() && more->hasFocus(); }));
    }

    // Down to the last item, past the divider, and Return: the reply is thrown away.
    discardFromMoreMenu();
    // discardFromMoreMenu() only ends itself on a fatal failure, so the test stops here instead of
    // checking the status message.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(app.model().statusMessage(), QStringLiteral("Reply discarded."));
}

// For a reply in the reader and for a new message over the list, discarding the draft by keys must
// put the keyboard where Escape puts it. The list case also checks the ring, and the reply case
// checks that the keyboard is inside the reader.
TEST_F(KeysAloneTest, DiscardingADraftByKeysGivesTheKeyboardBackLikeEscape) {
    // A reply opens under the conversation in the reader; a new message over the list.
    struct Start {
        const char *name;
        Qt::Key opening;
        const char *discarded;
    };
    // Up to 6 Shift+Tabs until More has the keyboard. From a reply's body that takes four stops;
    // from a new message's To field it takes fewer.
    const auto discardByKeys = [&] {
        // Back to More, the first of the composer's stops.
        ComposerHeaderView *header = composer()->header();
        for (int stop = 0; stop < 6 && !header->moreButton()->hasFocus(); ++stop)
            press(Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_TRUE(header->moreButton()->hasFocus()) << describe(QApplication::focusWidget());
        discardFromMoreMenu();
    };
    for (const Start start : {Start{"reply in the reader", Qt::Key_R, "Reply discarded."},
                              Start{"new message over the list", Qt::Key_C, "Draft discarded."}}) {
        // A reply needs the reader's scroll to settle before the Shift+Tab walk; a new message has
        // no reader to wait for.
        const auto openComposer = [&] {
            press(start.opening);
            // The body of a reply, the To field of a new message.
            ASSERT_TRUE(waitUntil([&] {
                return composer() && composer()->isVisible() &&
                       composer()->isAncestorOf(QApplication::focusWidget());
            })) << start.name
                << ": " << describe(QApplication::focusWidget());
            if (app.model().openThreadID())
                composerInView();
        };
        // Where Escape leaves the keyboard, the draft kept.
        openComposer();
        ASSERT_FALSE(HasFatalFailure()) << start.name;
        press(Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !app.model().composerDraft(); })) << start.name;
        // The description of where Escape left the keyboard, with the draft kept. It is the target
        // the discard must match. A null composer() shows that the composer view is gone.
        std::string escapeLanding;
        ASSERT_TRUE(waitUntil([&] {
            QWidget *focus = QApplication::focusWidget();
            escapeLanding = describe(focus);
            return focus && focus->isVisible() && !composer();
        })) << start.name
            << ": " << escapeLanding;

        // The draft reopened and thrown away from its More menu, by keys.
        openComposer();
        ASSERT_FALSE(HasFatalFailure()) << start.name;
        discardByKeys();
        ASSERT_FALSE(HasFatalFailure()) << start.name;
        EXPECT_EQ(app.model().statusMessage(), QString::fromLatin1(start.discarded)) << start.name;
        // Compared by description, because after the composer is rebuilt the widget that takes the
        // keyboard may be a different object of the same kind.
        EXPECT_TRUE(waitUntil([&] {
            QWidget *focus = QApplication::focusWidget();
            return focus && focus->isVisible() && !composer() && describe(focus) == escapeLanding;
        })) << start.name
            << ": expected " << escapeLanding << ", found "
            << describe(QApplication::focusWidget());
        saveRender(app.mainWindow().grab().toImage(),
                   QStringLiteral("keys-after-discard-") +
                       QString::fromLatin1(start.name).replace(u' ', u'-'));
        // Closes the reader, so the next start's `c` opens over the list.
        if (app.model().openThreadID()) {
            auto *scroll = app.mainWindow().findChild<ReaderScroll *>();
            ASSERT_TRUE(scroll);
            EXPECT_TRUE(scroll->reader()->isAncestorOf(QApplication::focusWidget()) ||
                        scroll->reader() == QApplication::focusWidget())
                << start.name << ": " << describe(QApplication::focusWidget());
            press(Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([&] { return !app.model().openThreadID(); }));
        } else {
            EXPECT_TRUE(listShowsItsRing(app.mainWindow())) << start.name;
        }
    }
}

// The pixels `text` inks, drawn alone on a clear ground.
int inkPixels(const AppText &text) {
    // The text is rendered alone onto a transparent image of its own size. render() is not const,
    // so the const reference is cast away.
    QImage argb(text.size(), QImage::Format_ARGB32);
    argb.fill(Qt::transparent);
    const_cast<AppText &>(text).render(&argb, QPoint(), QRegion(), QWidget::DrawChildren);
    // A pixel counts as ink when its alpha is above 16, so faint antialiasing is left out; for
    // example, an edge pixel with alpha 10 adds nothing.
    int count = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x)
            count += qAlpha(argb.pixel(x, y)) > 16 ? 1 : 0;
    }
    return count;
}

// Whether `text` draws all of its letters where it is laid out: every wrapped line, and the
// descenders of g and y as well as the ascenders. Compared with the same text given room to
// spare above and below.
::testing::AssertionResult drawsAllItsLetters(const AppText *text) {
    // A wrapping text shorter than heightForWidth() for its width cannot show all its lines, so
    // that fails before any pixels are counted.
    if (text->wordWrap() && text->height() < text->heightForWidth(text->width()))
        return ::testing::AssertionFailure()
               << "'" << text->text().toStdString() << "' is " << text->height()
               << " high, its lines take " << text->heightForWidth(text->width());
    // The same text, font, colour, wrapping and eliding, 40 px taller, draws every glyph whole.
    // For example, 1800 inked pixels shown against 1950 in the roomy copy means something was
    // clipped.
    AppText roomy(text->text(), text->font(), text->color());
    roomy.setWordWrap(text->wordWrap());
    roomy.setElidesAtTail(text->elidesAtTail());
    roomy.resize(text->width(), text->height() + 40);
    const int shown = inkPixels(*text);
    const int whole = inkPixels(roomy);
    if (shown < whole)
        return ::testing::AssertionFailure()
               << "'" << text->text().toStdString() << "' (" << text->height() << " high) draws "
               << shown << " of its " << whole << " inked pixels";
    return ::testing::AssertionSuccess();
}

// A three-line subject must show every line and letter in the header, together with the sending
// line, after typing, after scheduling by keys, and after closing and reopening in both
// appearances.
TEST_F(KeysAloneTest, AScheduledReplyAndItsReopeningShowTheWholeTitleAndSendingLine) {
    replyByKeys();
    // A subject of three lines, typed into the subject field.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return composer()->subjectRow()->textField()->hasFocus(); }));
    // Ctrl+A selects the subject the reply started with, so the typed text replaces it.
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("Quarterly planning numbers for the northern region, the revised budget "
                        "and the hiring plan we agreed on"));
    const auto checkHeader = [&](const char *when) {
        ComposerHeaderView *header = composer()->header();
        ASSERT_TRUE(waitUntil([&] { return header->subjectText()->height() > 0; })) << when;
        // A zero wait runs pending events, so layouts queued by the height change are applied
        // before measuring.
        QTest::qWait(0);
        // At least three line spacings, minus 4 px of slack. With a line spacing of 17 that means
        // at least 47 px.
        EXPECT_GE(header->subjectText()->heightForWidth(header->subjectText()->width()),
                  3 * QFontMetrics(header->subjectText()->font()).lineSpacing() - 4)
            << when << ": the subject should take three lines";
        EXPECT_TRUE(drawsAllItsLetters(header->subjectText())) << when;
        EXPECT_TRUE(drawsAllItsLetters(header->sendingText())) << when;
    };
    checkHeader("typed");

    // Schedule it by keys: More, Send later, and Return on the time the field shows.
    QStringList walked;
    // Three Shift+Tabs from the subject: recipients, Send, More. Each stop is recorded for the
    // failure message.
    for (int step = 0; step < 3; ++step) {
        press(Qt::Key_Tab, Qt::ShiftModifier);
        walked.append(QString::fromStdString(describe(QApplication::focusWidget())));
    }
    ASSERT_TRUE(waitUntil([&] { return composer()->header()->moreButton()->hasFocus(); },
                          std::chrono::seconds(5)))
        << walked.join(QStringLiteral(", ")).toStdString();
    press(Qt::Key_Return);
    QMenu *menu = composer()->header()->moreButton()->menu();
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    // Send later is the item active when the menu opens, so Return on the menu chooses it and
    // opens the time prompt.
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        auto *prompt = app.mainWindow().findChild<ActionPromptView *>();
        return app.model().actionPromptKind() == ActionPromptKind::sendLater && prompt &&
               prompt->inputField()->hasFocus();
    }));
    // Return accepts the time the prompt's field already shows.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] {
        return app.model().composerDraft() && app.model().composerDraft()->scheduledFor &&
               composer()->banner()->isVisible();
    }));
    checkHeader("scheduled");

    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !app.model().composerDraft(); }));
    press(Qt::Key_R);
    // The banner must come back with the reopened reply, which shows the schedule was kept with
    // the draft.
    ASSERT_TRUE(waitUntil([&] { return bodyHasKeyboard() && composer()->banner()->isVisible(); }));
    composerInView();
    checkHeader("reopened");
    for (const AppAppearanceMode mode : {AppAppearanceMode::light, AppAppearanceMode::dark}) {
        app.appearance().setMode(mode);
        checkHeader(mode == AppAppearanceMode::dark ? "reopened, dark" : "reopened, light");
        saveRender(app.mainWindow().grab().toImage(),
                   QStringLiteral("keys-composer-scheduled-reopened-") + rawValue(mode));
    }
}

// From the list, a full round of Tab or Shift+Tab, with the rail hidden and shown, must stop only
// on controls that show the keyboard and must come back to the list.
TEST_F(KeysAloneTest, TabAndShiftTabFromTheThreadListStopOnlyWhereItShows) {
    QWidget *list = app.mainWindow().focusWidget();
    ASSERT_TRUE(list);
    // The fixture already waited for the list to be the target, so the main window's focus widget
    // must be the list itself.
    ASSERT_STREQ(list->metaObject()->className(), "kestrevale::ThreadTableView");
    struct Walk {
        bool backwards;
        bool rail;
        const char *name;
    };
    // With the mailbox rail hidden and shown: its rows and buttons are stops too.
    for (const Walk walk :
         {Walk{false, false, "Tab"}, Walk{true, false, "Shift+Tab"},
          Walk{false, true, "Tab, rail shown"}, Walk{true, true, "Shift+Tab, rail shown"}}) {
        // The rail is revealed once, on the first walk that wants it, and stays open for the last
        // walk.
        if (walk.rail && !app.model().navRailExpanded()) {
            app.model().revealMailboxRail();
            auto *shell = app.mainWindow().findChild<InboxShellView *>();
            ASSERT_TRUE(shell);
            ASSERT_TRUE(
                waitUntil([&] { return shell->shownRailWidth() == InboxShellView::railWidth; }));
        }
        // Each walk starts with the keyboard on the list, wherever the previous walk left it.
        list->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
        // Round the window once, back to the list: every stop on the way shows the keyboard.
        QStringList walked;
        // Each turn takes one stop from tabStops() and checks that it shows the keyboard. Reaching
        // the list ends the round; 40 turns is the limit.
        for (int press = 0; press < 40; ++press) {
            QWidget *stop = tabStops(app.mainWindow(), 1, walk.backwards).constFirst();
            walked.append(QString::fromStdString(describe(stop)));
            EXPECT_TRUE(showsFocus(stop))
                << walk.name << " after " << walked.join(" > ").toStdString();
            if (stop == list)
                break;
        }
        EXPECT_EQ(QApplication::focusWidget(), list)
            << walk.name << ": " << walked.join(" > ").toStdString();
        // A round must pass at least 3 stops, or 8 with the rail's rows and buttons included.
        EXPECT_GE(walked.size(), walk.rail ? 8 : 3)
            << walk.name << ": " << walked.join(" > ").toStdString();
    }
}

// Escape and Ctrl+W must each close the settings window while the keyboard is on the pane list.
TEST_F(KeysAloneTest, TheSettingsWindowClosesWithEscapeAndCtrlW) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *name;
    };
    for (const Case c : {Case{Qt::Key_Escape, Qt::NoModifier, "Escape"},
                         Case{Qt::Key_W, Qt::ControlModifier, "Ctrl+W"}}) {
        SettingsWindow *window = openSettings();
        ASSERT_TRUE(window) << c.name;
        ASSERT_TRUE(window->isVisible()) << c.name;
        // Wherever the keyboard is in the window.
        settingsView()->paneList()->setFocus();
        ASSERT_TRUE(waitUntil([&] { return settingsView()->paneList()->hasFocus(); }));
        press(c.key, c.modifiers, window->windowHandle());
        EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }, std::chrono::seconds(5)))
            << c.name;
    }
}

TEST_F(KeysAloneTest, TheThemePickerKeepsTheKeyboardAndAnswersEachArrow) {
    SettingsWindow *window = openSettings();
    ASSERT_TRUE(window);
    AppSettingsView *view = settingsView();
    // The appearance pane is the one selected when settings opens, so its picker is in the
    // content.
    ASSERT_EQ(view->selectedPane(), AppSettingsPane::appearance);
    const auto picker = [&] { return view->paneContent()->findChild<AppThemePicker *>(); };
    view->paneList()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return view->paneList()->hasFocus(); }));
    // Tab from the pane list reaches the picker, and the detail column adds no stop of its own.
    QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    EXPECT_TRUE(
        waitUntil([&] { return picker() && picker()->hasFocus(); }, std::chrono::seconds(5)))
        << describe(QApplication::focusWidget());
    // If Tab missed the picker, that failure is recorded and the picker is given focus directly,
    // so the arrow checks still run.
    if (!picker()->hasFocus())
        picker()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return picker()->hasFocus(); }));
    EXPECT_TRUE(showsFocus(picker()));

    struct Step {
        Qt::Key key;
        AppAppearanceMode mode;
    };
    // Right must reach light and then dark, and Left must go back to light. Each arrow must change
    // both the app's appearance and the picker while the picker keeps the keyboard.
    for (const Step step : {Step{Qt::Key_Right, AppAppearanceMode::light},
                            Step{Qt::Key_Right, AppAppearanceMode::dark},
                            Step{Qt::Key_Left, AppAppearanceMode::light}}) {
        QTest::keyClick(window->windowHandle(), step.key);
        EXPECT_TRUE(waitUntil(
            [&] {
                return app.appearance().mode() == step.mode && picker() &&
                       picker()->mode() == step.mode && picker()->hasFocus();
            },
            std::chrono::seconds(5)))
            << rawValue(step.mode).toStdString() << ", keyboard on "
            << describe(QApplication::focusWidget());
        if (step.key == Qt::Key_Right)
            saveRender(window->grab().toImage(),
                       QStringLiteral("keys-settings-appearance-focus-") + rawValue(step.mode));
    }
}

TEST_F(KeysAloneTest, EveryStopOfTheSettingsWindowShowsTheKeyboardAndNoSymbolIsTheCommandKey) {
    SettingsWindow *window = openSettings();
    ASSERT_TRUE(window);
    AppSettingsView *view = settingsView();
    // The keyboard is put on the pane list, so Down moves through the panes.
    view->paneList()->setFocus();
    ASSERT_TRUE(waitUntil([&] { return view->paneList()->hasFocus(); }));
    EXPECT_TRUE(showsFocus(view->paneList()));
    // Down the list to Shortcuts, then round the window's stops.
    for (int step = 0; step < 3; ++step)
        QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    // Three Downs from the list's starting pane must land on Shortcuts; the Tab walk below goes
    // through that pane.
    ASSERT_EQ(view->selectedPane(), AppSettingsPane::shortcuts);
    // Each stop is looked at as Tab reaches it.
    for (int press = 0; press < 6; ++press)
        EXPECT_TRUE(showsFocus(tabStops(*window, 1).value(0))) << "in the shortcuts pane";

    // The command key is a Mac key: on this desktop no pane shows it, neither as a symbol nor in
    // a key cap.
    const std::optional<char32_t> commandKey = AppSymbols::codepoint(u"command");
    // The name must resolve to a codepoint, or the comparisons below would prove nothing.
    ASSERT_TRUE(commandKey);
    // No pane's icon may resolve to the same codepoint as the command symbol.
    for (const AppSettingsPane pane : allCases<AppSettingsPane>())
        EXPECT_NE(AppSymbols::codepoint(systemImage(pane)), commandKey)
            << rawValue(pane).toStdString();
    for (const QString &text : shownTexts(*window))
        EXPECT_FALSE(text.contains(QChar(0x2318))) << text.toStdString();
}

} // namespace keys_alone_test
