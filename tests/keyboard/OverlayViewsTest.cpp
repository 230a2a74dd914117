// The palette and the action prompt over a real model in a window routed by the key router, as
// the main window routes: mod+K opens the palette, typing filters it, Return runs, Escape and the
// backdrop close it and focus goes back; "h" on a conversation opens the snooze prompt. Renders of
// both overlays in both appearances.
#include "app_model/AppModelHarness.h"

#include "design/AppHeroField.h"
#include "design/AppKeyboardHint.h"
#include "design/AppOverlayContainer.h"
#include "design/AppPanel.h"
#include "design/AppSelectionCard.h"
#include "design/AppSurfaceLevel.h"
#include "design/AppText.h"
#include "design/ColorScheme.h"
#include "design/FocusableTextField.h"
#include "design/WindowFocusCoordinator.h"
#include "keyboard/ActionPromptView.h"
#include "keyboard/CommandPaletteView.h"
#include "keyboard/EventMonitor.h"
#include "keyboard/PaletteRowList.h"
#include "model/AutomationIdentifiers.h"
#include "support/AsyncTestHelpers.h"
#include "support/WidgetRender.h"

#include <QAccessible>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace overlay_views_test {

using namespace std::chrono_literals;

// Stands in for the thread list: takes focus but no text.
class ListStandIn final : public QWidget {
public:
    // Strong focus lets this widget take focus by click or Tab, so
    // `model.requestFocus(threadList)` and `focusBackOnList()` can find Qt focus on it.
    explicit ListStandIn(QWidget *parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
};

// Black and white stripes, finer than a line of text: what a reader's text puts under an overlay.
class Stripes final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Only even pixel rows are filled, and the colour alternates by pair: y=0 black, y=2 white,
    // y=4 black. Odd rows are left unpainted, so the pattern changes every pixel row.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        for (int y = 0; y < height(); y += 2)
            painter.fillRect(0, y, width(), 1, (y / 2) % 2 ? Qt::white : Qt::black);
    }
};

class OverlayViewsTest : public ::testing::Test {
protected:
    // The thread is set and the selection reconciled before any view exists, so "h" and "v" find a
    // selected conversation (t1). No labels are set here, which the empty-label-prompt test relies
    // on.
    OverlayViewsTest() : model(harness.makeModel()) {
        LinkedAccount account;
        account.id = QStringLiteral("acc-1");
        account.emailAddress = QStringLiteral("a@x.test");
        model.setAccounts({account});
        ThreadSummary thread;
        thread.id = QStringLiteral("t1");
        thread.linkedAccountID = account.id;
        thread.subject = QStringLiteral("Quarterly numbers");
        thread.lastMessageAt = QStringLiteral("2026-03-01T12:00:00Z");
        thread.labels = {QStringLiteral("INBOX")};
        model.setThreads({thread});
        model.reconcileSelection();
        // A 5 ms retry interval keeps focus hand-offs well inside the 5-second waits the tests
        // use.
        model.focusCoordinator().setRetryInterval(5ms);

        // The host starts without a parent. `setCentralWidget` below hands it, and every child
        // made here, to the window.
        auto *host = new QWidget;
        list = new ListStandIn(host);
        list->setGeometry(0, 0, 300, 700);
        // Registering the list as the thread-list target is what lets the model move Qt focus
        // there. `focusBackOnList` checks both sides of that link.
        model.focusCoordinator().registerInput(DesktopFocusTarget::threadList, list);
        // A second input the window's own focus chain would reach when an overlay hides.
        search = new FocusableTextField(host);
        search->setGeometry(320, 10, 200, 30);
        search->setFocusCoordinator(&model.focusCoordinator());
        search->setFocusTarget(DesktopFocusTarget::searchField);
        // Both overlays are built once and parented to the host. Their visibility follows the
        // model's open state, as the tests check after each close.
        palette = new CommandPaletteView(model, host);
        prompt = new ActionPromptView(model, host);
        window.setCentralWidget(host);
        window.resize(1000, 760);

        // The lambdas capture `this` and read the model each time they are called, so every key
        // event sees the current commands, focused zone and mode.
        EventMonitor::Inputs inputs;
        inputs.commands = [this] { return model.eventMonitorCommands(); };
        inputs.context = [this] { return ShortcutContext{model.focusedZone(), model.mode()}; };
        monitor = std::make_unique<EventMonitor>(window, std::move(inputs));

        // The key clicks below go to the window's handle, so the window must be active first.
        // Focus is then put on the list so every test starts from the same place.
        window.show();
        window.activateWindow();
        EXPECT_TRUE(waitForWindowActive(&window));
        model.requestFocus(DesktopFocusTarget::threadList);
        EXPECT_TRUE(waitUntil([this] { return list->hasFocus(); }));
    }

    // Keys go to the window handle, not to a widget, so they pass through Qt's normal dispatch and
    // the event monitor, as in the main window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }
    // `toLatin1` turns any character outside Latin-1 into 0. Every string typed here is plain
    // ASCII.
    void type(const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(window.windowHandle(), c.toLatin1());
    }
    // Row object names in list order. They are the automation IDs, so comparing them checks both
    // the filter and the order.
    QStringList rowIDs(const PaletteRowList &rows) const {
        QStringList ids;
        for (qsizetype i = 0; i < rows.count(); ++i)
            ids.append(rows.row(i)->objectName());
        return ids;
    }
    // Qt focus and the model's active target must agree. Either one alone would pass when the
    // other has drifted.
    bool focusBackOnList() const {
        return list->hasFocus() && model.activeFocusTarget() == DesktopFocusTarget::threadList;
    }
    // Clicks the row's middle once the overlay's layout has put it there.
    void clickRow(PaletteRow *row) {
        // The click is sent only once the window's hit test at the row's centre returns the row
        // itself, so a row still moving under layout is not missed. A failed ASSERT returns from
        // this helper only.
        ASSERT_TRUE(waitUntil(
            [&] { return window.childAt(row->mapTo(&window, row->rect().center())) == row; }));
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                          row->mapTo(&window, row->rect().center()));
    }
    void openPalette() {
        // Qt maps `ControlModifier` to the Command key on macOS, so this is mod+K on every
        // platform.
        press(Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([this] { return palette->queryField()->hasFocus(); }));
    }

    // Member order matters. The harness is built before `model` is bound from it, and on teardown
    // the monitor and the window (with the views that hold the model) go before the harness.
    AppModelHarness harness{HarnessMode::demo};
    DesktopAppModel &model;
    QMainWindow window;
    ListStandIn *list;
    FocusableTextField *search;
    CommandPaletteView *palette;
    ActionPromptView *prompt;
    std::unique_ptr<EventMonitor> monitor;
};

TEST_F(OverlayViewsTest, ModKShowsThePaletteWithItsRowsAndKeyHints) {
    openPalette();
    EXPECT_TRUE(palette->isVisible());
    EXPECT_EQ(palette->objectName(), QStringLiteral("overlay.commandPalette"));
    EXPECT_EQ(palette->queryField()->objectName(), QStringLiteral("overlay.commandPalette.query"));
    EXPECT_EQ(palette->queryField()->placeholderText(), QStringLiteral("Run a command"));
    EXPECT_TRUE(palette->heroField()->isFocused());
    EXPECT_EQ(palette->container()->cardWidth(), 640);

    // With an empty query, the model's filtered list is what the rows must mirror one for one and
    // in the same order.
    const QList<ShortcutCommand> commands = model.filteredCommands();
    const PaletteRowList &rows = *palette->rowList();
    ASSERT_EQ(rows.count(), commands.size());
    ASSERT_GT(rows.count(), 3);
    for (qsizetype i = 0; i < rows.count(); ++i) {
        const PaletteRow &row = *rows.row(i);
        const ShortcutCommand &command = commands.at(i);
        EXPECT_EQ(row.objectName(), commandPaletteOptionAutomationID(rawValue(command.id)));
        EXPECT_EQ(row.item().title, command.title);
        // A row's key hint is the display text of its command's first shortcut, or empty when the
        // command has none.
        EXPECT_EQ(row.item().keyHint, command.shortcuts.isEmpty()
                                          ? QString()
                                          : command.shortcuts.first().displayText());
        // The highlight must match the model's active command on the card and in the accessibility
        // state alike.
        const bool selected = model.activeCommandID() == rawValue(command.id);
        EXPECT_EQ(row.card()->isSelected(), selected);
        QAccessibleInterface *item =
            QAccessible::queryAccessibleInterface(const_cast<PaletteRow *>(&row));
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        EXPECT_EQ(item->state().selected, selected);
    }
    EXPECT_TRUE(rows.row(0)->card()->isSelected());
    // The list is as tall as its rows up to its limit, then scrolls.
    EXPECT_LE(rows.height(), PaletteRowList::maximumHeight);
    EXPECT_GT(rows.height(), 100);

    // The highlight follows the model.
    press(Qt::Key_Down);
    // Down is routed by the monitor to the model, and the rows repaint from the model's new active
    // command.
    EXPECT_FALSE(rows.row(0)->card()->isSelected());
    EXPECT_TRUE(rows.row(1)->card()->isSelected());
}

TEST_F(OverlayViewsTest, TypingFiltersAndReturnRunsTheHighlightedCommand) {
    openPalette();
    type(QStringLiteral("starred"));
    // Each typed key reaches the model's query, and the filter leaves exactly one row, already
    // highlighted.
    EXPECT_EQ(model.commandQuery(), QStringLiteral("starred"));
    EXPECT_EQ(rowIDs(*palette->rowList()),
              QStringList{commandPaletteOptionAutomationID(QStringLiteral("goToStarred"))});
    EXPECT_TRUE(palette->rowList()->row(0)->card()->isSelected());

    press(Qt::Key_Return);
    // Closing in the model is immediate after Return. Hiding the view and returning focus are
    // awaited, since they may land on later event-loop turns.
    EXPECT_FALSE(model.commandPaletteOpen());
    EXPECT_EQ(model.selectedMailboxView(), MailboxView::starred());
    QTRY_VERIFY_WITH_TIMEOUT(!palette->isVisible(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);

    // No match: the header stays, the list takes no room, no empty-state text.
    openPalette();
    // With no match the row list is hidden instead of shown empty, while the hero field stays.
    type(QStringLiteral("zzzz"));
    EXPECT_EQ(palette->rowList()->count(), 0);
    EXPECT_FALSE(palette->rowList()->isVisible());
    EXPECT_TRUE(palette->heroField()->isVisible());
}

TEST_F(OverlayViewsTest, EscapeAndTheBackdropCloseThePaletteAndGiveFocusBack) {
    openPalette();
    // Escape closes the model's palette first, and the view follows.
    press(Qt::Key_Escape);
    EXPECT_FALSE(model.commandPaletteOpen());
    QTRY_VERIFY_WITH_TIMEOUT(!palette->isVisible(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
    // Qt's own focus move never reached the model: the search field was never its target.
    EXPECT_FALSE(search->hasFocus());
    EXPECT_EQ(model.focusedZone(), FocusedZone::threadList);

    openPalette();
    // (20, 20) lies outside the 640-wide card, so the click lands on the overlay's backdrop and
    // closes it.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_FALSE(model.commandPaletteOpen());
    QTRY_VERIFY_WITH_TIMEOUT(!palette->isVisible(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
}

TEST_F(OverlayViewsTest, PlacedAndRetiredByTheRootViewTheFocusStillGoesBack) {
    // The root view makes an overlay when the model opens it, shows it in its slot, and hides and
    // deletes it as soon as the model closes it.
    delete palette;
    // `QPointer` clears itself once `deleteLater` destroys the view, so the `else if` skips a view
    // already gone.
    QPointer<CommandPaletteView> placed;
    // The window is the connection's context, so the handler is dropped when the window is
    // destroyed at teardown.
    QObject::connect(&model, &DesktopAppModel::commandPaletteOpenChanged, &window, [&] {
        if (model.commandPaletteOpen()) {
            placed = new CommandPaletteView(model);
            placed->setParent(window.centralWidget());
            placed->setGeometry(window.centralWidget()->rect());
            placed->show();
            // The search field comes next in the window's chain, where Qt would move the focus.
            QWidget::setTabOrder(placed->queryField(), search);
        } else if (placed) {
            placed->hide();
            placed->deleteLater();
        }
    });
    press(Qt::Key_K, Qt::ControlModifier);
    // The handler runs inside the key press, so the view exists as soon as `press` returns.
    ASSERT_TRUE(placed);
    QTRY_VERIFY_WITH_TIMEOUT(placed->queryField()->hasFocus(), 5000);
    EXPECT_TRUE(placed->rowList()->count() > 0);
    EXPECT_TRUE(placed->isWindow() == false);

    // Every change of the model's active target after opening is recorded, so a brief visit to the
    // search field would show up even if focus ended on the list.
    QList<std::optional<DesktopFocusTarget>> targets;
    QObject::connect(&model, &DesktopAppModel::activeFocusTargetChanged, &window,
                     [&] { targets.append(model.activeFocusTarget()); });
    press(Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
    // The search field, next in the window's chain, never took the focus on the way.
    EXPECT_FALSE(targets.contains(DesktopFocusTarget::searchField));
    // The last recorded target is the list, so the close ended where it should.
    EXPECT_EQ(targets.last(), DesktopFocusTarget::threadList);
}

TEST_F(OverlayViewsTest, ClickingARowClosesThePaletteAndRunsItsCommand) {
    openPalette();
    type(QStringLiteral("go to"));
    const QStringList ids = rowIDs(*palette->rowList());
    // "go to" matches several commands. goToSent must not sit at position 0, so the click has to
    // run the clicked row rather than the highlighted first one.
    const qsizetype position =
        ids.indexOf(commandPaletteOptionAutomationID(QStringLiteral("goToSent")));
    ASSERT_GT(position, 0);
    PaletteRow *row = palette->rowList()->row(position);
    // The row may be below the list's visible area. Scrolling it into view first lets `clickRow`'s
    // hit test succeed.
    palette->rowList()->ensureWidgetVisible(row);
    clickRow(row);
    EXPECT_FALSE(model.commandPaletteOpen());
    EXPECT_EQ(model.selectedMailboxView(), MailboxView::sent());
    QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
}

TEST_F(OverlayViewsTest, HOnAConversationOpensTheSnoozePromptAndTypingAddsAnOption) {
    // "h" opens snooze only because the fixture left t1 selected.
    press(Qt::Key_H);
    ASSERT_EQ(model.actionPromptKind(), ActionPromptKind::snooze);
    QTRY_VERIFY_WITH_TIMEOUT(prompt->inputField()->hasFocus(), 5000);
    EXPECT_EQ(prompt->objectName(), QStringLiteral("overlay.actionPrompt"));
    EXPECT_EQ(prompt->inputField()->objectName(), QStringLiteral("overlay.actionPrompt.input"));
    EXPECT_EQ(prompt->inputField()->placeholderText(),
              QStringLiteral("When should this come back?"));
    EXPECT_EQ(prompt->heroField()->systemImage(), QStringLiteral("clock"));
    EXPECT_EQ(prompt->container()->cardWidth(), 620);

    const QList<ActionPromptOption> options = model.actionPromptOptions();
    ASSERT_FALSE(options.isEmpty());
    ASSERT_EQ(prompt->rowList()->count(), options.size());
    for (qsizetype i = 0; i < options.size(); ++i) {
        EXPECT_EQ(prompt->rowList()->row(i)->objectName(),
                  actionPromptOptionAutomationID(options.at(i).id));
        // Prompt options carry no key hints, unlike palette commands.
        EXPECT_TRUE(prompt->rowList()->row(i)->item().keyHint.isEmpty());
    }
    EXPECT_FALSE(prompt->emptyState()->isVisible());

    // The prompt opens with its first phrase typed; the user types over it.
    EXPECT_EQ(prompt->inputField()->text(), QStringLiteral("In 1 hour"));
    type(QStringLiteral("next tuesday"));
    EXPECT_EQ(model.actionPromptQuery(), QStringLiteral("next tuesday"));
    // `options` was captured before typing. The typed phrase adds one row at the end, and its
    // title matches the model's new last option.
    ASSERT_EQ(prompt->rowList()->count(), options.size() + 1);
    EXPECT_EQ(prompt->rowList()->row(options.size())->item().title,
              model.actionPromptOptions().last().title);

    press(Qt::Key_Escape);
    EXPECT_EQ(model.actionPromptKind(), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!prompt->isVisible(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
}

TEST_F(OverlayViewsTest, TypingReplacesTheOpeningPhraseAndReturnUsesWhatWasTyped) {
    // Opened by its key, the prompt's field holds its answer selected: typing replaces it.
    press(Qt::Key_H);
    QTRY_VERIFY_WITH_TIMEOUT(prompt->inputField()->hasFocus(), 5000);
    // Opened by key, the field holds the opening phrase selected, so the first typed character
    // replaces it instead of appending.
    EXPECT_EQ(prompt->inputField()->selectedText(), QStringLiteral("In 1 hour"));
    type(QStringLiteral("tomorrow 9am"));
    EXPECT_EQ(prompt->inputField()->text(), QStringLiteral("tomorrow 9am"));
    EXPECT_EQ(model.actionPromptQuery(), QStringLiteral("tomorrow 9am"));
    // The highlight went to the stock phrase the text begins, so Return snoozes until then.
    EXPECT_EQ(model.activeActionPromptOptionID(), QStringLiteral("tomorrow 9am"));
    const PaletteRowList &rows = *prompt->rowList();
    for (qsizetype i = 0; i < rows.count(); ++i)
        EXPECT_EQ(rows.row(i)->card()->isSelected(), rows.row(i)->item().title == "Tomorrow 9am")
            << rows.row(i)->item().title.toStdString();
    // A phrase no stock one begins: its own row, the last.
    type(QStringLiteral(" sharp"));
    // No stock phrase begins "tomorrow 9am sharp", so the highlight moves to the typed phrase's
    // own row. Return then submits exactly what was typed.
    EXPECT_EQ(model.activeActionPromptOptionID(), QStringLiteral("tomorrow 9am sharp"));
    EXPECT_TRUE(rows.row(rows.count() - 1)->card()->isSelected());
    EXPECT_EQ(model.resolvedActionPromptInput(), QStringLiteral("tomorrow 9am sharp"));
    press(Qt::Key_Return);
    // Submitting clears the prompt kind. This is awaited because the snooze may complete after
    // `press` returns.
    QTRY_COMPARE_WITH_TIMEOUT(model.actionPromptKind(), std::nullopt, 5000);

    // A click in the field still places the caret: nothing stays selected.
    QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
    press(Qt::Key_H);
    QTRY_VERIFY_WITH_TIMEOUT(prompt->inputField()->hasFocus(), 5000);
    FocusableTextField *field = prompt->inputField();
    // Focus is dropped first, so the click below has to give focus itself and goes through the
    // mouse path, not the key-opened path that selects the text.
    field->clearFocus();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      field->mapTo(&window, QPoint(4, field->height() / 2)));
    QTRY_VERIFY_WITH_TIMEOUT(field->hasFocus(), 5000);
    EXPECT_FALSE(field->hasSelectedText());
    EXPECT_EQ(field->cursorPosition(), 0);
    press(Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
}

TEST_F(OverlayViewsTest, APromptOpensOnTheRowItsFieldShowsAndKeepsTheHighlightInView) {
    const PaletteRowList &rows = *prompt->rowList();
    // Returns the first highlighted row, or null when none is highlighted.
    const auto highlighted = [&]() -> PaletteRow * {
        for (qsizetype i = 0; i < rows.count(); ++i) {
            if (rows.row(i)->card()->isSelected())
                return rows.row(i);
        }
        return nullptr;
    };
    // True only when the list is shown and the highlighted row lies wholly inside the viewport,
    // measured in viewport coordinates.
    const auto inView = [&] {
        const PaletteRow *row = highlighted();
        if (!row || !rows.isVisible())
            return false;
        return rows.viewport()->rect().contains(
            QRect(row->mapTo(rows.viewport(), QPoint()), row->size()));
    };
    struct Case {
        ActionPromptKind kind;
        QString opening;
    };
    // Send later opens on "Tomorrow 9am", not the first row; snooze on its first row.
    for (const Case &c : {Case{ActionPromptKind::sendLater, QStringLiteral("Tomorrow 9am")},
                          Case{ActionPromptKind::snooze, QStringLiteral("In 1 hour")}}) {
        // The prompts are opened through the model directly here, so the test does not depend on
        // which key maps to which kind.
        model.openActionPrompt(c.kind);
        QTRY_VERIFY_WITH_TIMEOUT(prompt->inputField()->hasFocus(), 5000);
        EXPECT_EQ(prompt->inputField()->text(), c.opening);
        ASSERT_TRUE(highlighted()) << c.opening.toStdString();
        EXPECT_EQ(highlighted()->item().title, c.opening);
        // What Return uses is what the highlight shows.
        EXPECT_EQ(model.resolvedActionPromptInput(), c.opening);
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
    }

    // A typed phrase's own row comes last, below the fold: the list scrolls it into view, and
    // each arrow keeps the highlight there.
    model.openActionPrompt(ActionPromptKind::sendLater);
    QTRY_VERIFY_WITH_TIMEOUT(prompt->inputField()->hasFocus(), 5000);
    // "friday 5pm" matches no stock phrase, so it gets its own row at the bottom, past the visible
    // part of the list.
    type(QStringLiteral("friday 5pm"));
    ASSERT_EQ(model.activeActionPromptOptionID(), QStringLiteral("friday 5pm"));
    ASSERT_EQ(highlighted(), rows.row(rows.count() - 1));
    EXPECT_TRUE(waitUntil(inView, 5s));
    // From the last index, N-1 Up presses reach index 0. With 7 rows that is 6 presses, and the
    // view is checked after each one.
    for (int step = 0; step < rows.count() - 1; ++step) {
        press(Qt::Key_Up);
        EXPECT_TRUE(waitUntil(inView, 5s)) << highlighted()->item().title.toStdString();
    }
    EXPECT_EQ(highlighted(), rows.row(0));
    // Once the highlight leaves the typed row, Return would use the highlighted stock phrase, not
    // the text in the field.
    EXPECT_EQ(model.resolvedActionPromptInput(), highlighted()->item().title);
    press(Qt::Key_Escape);
}

TEST_F(OverlayViewsTest, HostileLabelNamesAreCutAtTheirRowsWidthAndNeverWidenTheChooser) {
    const QString accountID = model.accounts().first().id;
    const auto label = [&](const char *id, const QString &name) {
        MailboxLabel made;
        made.id = QString::fromLatin1(id);
        made.linkedAccountID = accountID;
        made.name = name;
        made.type = QStringLiteral("user");
        return made;
    };
    QString tenKilobytes;
    // The 37-character phrase is appended until the size reaches 10 240, which takes 277 copies
    // and gives 10 249 characters.
    while (tenKilobytes.size() < 10 * 1024)
        tenKilobytes += QStringLiteral("Quarterly planning and budget review ");
    QString markup;
    // Each chunk is 38 characters. Five chunks make 190, cut to 170, so the name ends mid-tag.
    while (markup.size() < 170)
        markup += QStringLiteral("<b><i><font color=red>x</font></i></b>");
    markup.truncate(170);
    model.setMailboxLabels({label("l1", QStringLiteral("Receipts")), label("l2", tenKilobytes),
                            label("l3", markup), label("l4", QStringLiteral("Travel"))});

    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setPreferredColorScheme(&window, scheme);
        press(Qt::Key_V);
        // "v" opens the move prompt, which lists the four labels set above.
        ASSERT_EQ(model.actionPromptKind(), ActionPromptKind::move);
        QTRY_VERIFY_WITH_TIMEOUT(prompt->inputField()->hasFocus(), 5000);
        const PaletteRowList &rows = *prompt->rowList();
        ASSERT_EQ(rows.count(), 4);
        // Geometry is read only after the viewport has a real width. Before layout the checks
        // below would compare zeros.
        QTRY_VERIFY_WITH_TIMEOUT(rows.isVisible() && rows.viewport()->width() > 0, 5000);
        const QString suffix =
            scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The flat canvas the render is drawn on, picked per scheme.
        const QColor canvas =
            scheme == ColorScheme::dark ? QColor(24, 26, 30) : QColor(240, 242, 245);
        saveRender(renderWidget(*prompt, window.centralWidget()->size(), canvas),
                   QStringLiteral("move-chooser-hostile-labels-") + suffix);

        // Nothing is wider than the list: nothing scrolls sideways.
        EXPECT_LE(rows.widget()->width(), rows.viewport()->width());
        EXPECT_EQ(rows.horizontalScrollBar()->maximum(), 0);
        for (qsizetype i = 0; i < rows.count(); ++i) {
            const PaletteRow *row = rows.row(i);
            const QString name = row->item().title;
            SCOPED_TRACE(name.left(40).toStdString());
            // Each row's right edge, mapped into the viewport, must not pass the viewport's width.
            EXPECT_LE(row->mapTo(rows.viewport(), QPoint(row->width(), 0)).x(),
                      rows.viewport()->width());
            // Each name shows from its start, cut with an ellipsis where it does not fit.
            const AppText *title = row->titleText();
            const QString shown = title->shownText();
            // The shown text's advance must fit the title's width. One pixel of slack covers
            // fractional font metrics.
            EXPECT_LE(QFontMetricsF(title->font()).horizontalAdvance(shown), title->width() + 1);
            // "Receipts" and "Travel" are under 20 characters and show whole. The 10 249- and
            // 170-character names must be cut.
            if (name.size() < 20) {
                EXPECT_EQ(shown, name);
            } else {
                // A cut name ends in an ellipsis (U+2026), is a prefix of the real name, and keeps
                // more than 10 characters.
                ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
                EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();
                EXPECT_GT(shown.size(), 10);
            }
            // The account line reads whole.
            EXPECT_EQ(row->detailText()->shownText(), QStringLiteral("a@x.test"));
        }
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
    }
}

TEST_F(OverlayViewsTest, APromptWhoseStartFitsOpensAtItsStart) {
    const PaletteRowList &rows = *prompt->rowList();
    // Send later opens on its second row; snooze on its first. Both fit from the list's start,
    // so the list shows from there, its first row whole, and stays so once laid out.
    for (const ActionPromptKind kind : {ActionPromptKind::sendLater, ActionPromptKind::snooze}) {
        model.openActionPrompt(kind);
        QTRY_VERIFY_WITH_TIMEOUT(prompt->inputField()->hasFocus(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(rows.isVisible() && rows.viewport()->height() > 0, 5000);
        const PaletteRow *highlighted = nullptr;
        for (qsizetype i = 0; i < rows.count(); ++i) {
            if (rows.row(i)->item().isSelected)
                highlighted = rows.row(i);
        }
        ASSERT_TRUE(highlighted);
        // A precondition of the fixture, not of the view: the highlighted row must already fit in
        // the viewport from offset 0. Otherwise scrolling would be correct.
        ASSERT_LE(highlighted->geometry().bottom(), rows.viewport()->height())
            << "the fixture's list must fit down to its highlighted row";
        // Whatever passes of layout the opening takes, the list ends at its start.
        QTest::qWait(50);
        EXPECT_EQ(rows.verticalScrollBar()->value(), 0) << int(kind);
        EXPECT_TRUE(waitUntil([&] { return rows.verticalScrollBar()->value() == 0; }, 1s));
        // Row 0 must be wholly inside the viewport, not clipped at the top.
        EXPECT_TRUE(rows.viewport()->rect().contains(
            QRect(rows.row(0)->mapTo(rows.viewport(), QPoint()), rows.row(0)->size())));
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
    }
}

TEST_F(OverlayViewsTest, ArchTypedInThePaletteRunsArchiveAndTheFieldShowsNoCommandKey) {
    openPalette();
    // Linux has no command key: the field's symbol is a neutral one.
    EXPECT_EQ(palette->heroField()->systemImage(), CommandPaletteView::symbol());
#ifndef Q_OS_MACOS
    EXPECT_NE(palette->heroField()->systemImage(), QStringLiteral("command"));
#endif
    type(QStringLiteral("arch"));
    const QStringList ids = rowIDs(*palette->rowList());
    ASSERT_FALSE(ids.isEmpty());
    EXPECT_EQ(ids.first(), commandPaletteOptionAutomationID(QStringLiteral("archive")));
    // "arch" also matches focusSearch. Archive must rank above it and be first, so Return runs
    // archive.
    EXPECT_LT(ids.indexOf(commandPaletteOptionAutomationID(QStringLiteral("archive"))),
              ids.indexOf(commandPaletteOptionAutomationID(QStringLiteral("focusSearch"))));
    EXPECT_TRUE(palette->rowList()->row(0)->card()->isSelected());
    press(Qt::Key_Return);
    EXPECT_FALSE(model.commandPaletteOpen());
    // Archiving t1 puts it among the hidden threads. This is awaited because the change may arrive
    // after `press` returns.
    QTRY_VERIFY_WITH_TIMEOUT(model.hiddenThreadIDs().contains(QStringLiteral("t1")), 5000);
    // Not the search field: archive ran, and the focus went back to the list.
    QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
}

TEST_F(OverlayViewsTest, AClickOnAnOptionHighlightsAndSubmitsIt) {
    press(Qt::Key_H);
    QTRY_VERIFY_WITH_TIMEOUT(prompt->inputField()->hasFocus(), 5000);
    ASSERT_GT(prompt->rowList()->count(), 1);
    PaletteRow *second = prompt->rowList()->row(1);
    const QString secondID = model.actionPromptOptions().at(1).id;
    // The second option must not already be highlighted, or the recorded change below could not
    // show that the click moved the highlight.
    ASSERT_NE(model.activeActionPromptOptionID(), secondID);
    QList<std::optional<QString>> highlights;
    // Every highlight change from the click onward is recorded, so the order of highlight and
    // submit can be checked.
    QObject::connect(&model, &DesktopAppModel::activeActionPromptOptionIDChanged, &model,
                     [&] { highlights.append(model.activeActionPromptOptionID()); });
    clickRow(second);
    // Highlighted, then submitted: the conversation is snoozed and the prompt closes.
    QTRY_COMPARE_WITH_TIMEOUT(model.actionPromptKind(), std::nullopt, 5000);
    ASSERT_FALSE(highlights.isEmpty());
    // The first change goes to the clicked option, so the click highlights before it submits.
    EXPECT_EQ(highlights.first(), secondID);
    // The undo record shows the submit ran a snooze on t1.
    ASSERT_TRUE(model.undoState().has_value());
    EXPECT_EQ(model.undoState()->threadID, QStringLiteral("t1"));
    EXPECT_EQ(model.undoState()->operationLabel, QStringLiteral("snooze"));
}

TEST_F(OverlayViewsTest, PromptKindsShowTheirTextsAndAnEmptyListShowsTheCard) {
    struct Texts {
        std::optional<ActionPromptKind> kind;
        const char *title, *placeholder, *symbol, *hint;
    };
    const char *labels = "Results stay constrained to the active mailbox when needed.";
    const char *times = "Use natural language like tomorrow 9am or Friday at noon.";
    // One row per kind with its title, placeholder, symbol and hint. The nullopt row is the
    // fallback text used when no kind is open.
    const Texts table[] = {
        {ActionPromptKind::goToLabel, "Go to label", "Search labels", "tag", labels},
        {ActionPromptKind::label, "Label conversation", "Find a label", "tag", labels},
        {ActionPromptKind::move, "Move conversation", "Move to label", "tag", labels},
        {ActionPromptKind::sendLater, "Send later", "When should this send?", "paperplane", times},
        {ActionPromptKind::snooze, "Remind me", "When should this come back?", "clock", times},
        {std::nullopt, "Action", "", "sparkles", ""},
    };
    for (const Texts &texts : table) {
        EXPECT_EQ(ActionPromptView::title(texts.kind), QString::fromUtf8(texts.title));
        EXPECT_EQ(ActionPromptView::prompt(texts.kind), QString::fromUtf8(texts.placeholder));
        EXPECT_EQ(ActionPromptView::symbol(texts.kind), QString::fromUtf8(texts.symbol));
        EXPECT_EQ(ActionPromptView::hint(texts.kind), QString::fromUtf8(texts.hint));
    }

    // No labels loaded: the label prompt offers nothing and shows the card.
    model.openActionPrompt(ActionPromptKind::label);
    QTRY_VERIFY_WITH_TIMEOUT(prompt->inputField()->hasFocus(), 5000);
    EXPECT_EQ(prompt->heroField()->systemImage(), QStringLiteral("tag"));
    EXPECT_FALSE(prompt->rowList()->isVisible());
    EXPECT_TRUE(prompt->emptyState()->isVisible());

    // Backdrop: closed, focus back.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(model.actionPromptKind(), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
}

TEST_F(OverlayViewsTest, RendersOfThePaletteAndThePromptInBothAppearances) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The preferred scheme is set on the window before anything opens, so each overlay is
        // built and rendered in that appearance.
        setPreferredColorScheme(&window, scheme);
        const QString suffix =
            scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
        const QColor canvas =
            scheme == ColorScheme::dark ? QColor(24, 26, 30) : QColor(240, 242, 245);

        // Each typed straight after the overlay opens, as a user would.
        const struct {
            const char *typed;
            QString name;
        } palettes[] = {{"go", QStringLiteral("command-palette-")},
                        {"arch", QStringLiteral("command-palette-arch-")}};
        // Each palette render is typed straight after opening and closed with Escape, so the next
        // case starts from the list again.
        for (const auto &shown : palettes) {
            openPalette();
            type(QString::fromLatin1(shown.typed));
            saveRender(renderWidget(*palette, window.centralWidget()->size(), canvas),
                       shown.name + suffix);
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
        }
        const struct {
            const char *typed;
            QString name;
        } prompts[] = {{"friday at noon", QStringLiteral("snooze-prompt-")},
                       {"tomorrow 9am", QStringLiteral("snooze-prompt-typed-")}};
        for (const auto &shown : prompts) {
            // "h" reopens snooze each time. The typed text replaces the selected opening phrase
            // before the render.
            press(Qt::Key_H);
            QTRY_VERIFY_WITH_TIMEOUT(prompt->inputField()->hasFocus(), 5000);
            type(QString::fromLatin1(shown.typed));
            saveRender(renderWidget(*prompt, window.centralWidget()->size(), canvas),
                       shown.name + suffix);
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
        }
    }
}

TEST_F(OverlayViewsTest, NothingUnderThePaletteOrAPromptShowsThroughTheirRows) {
    QWidget *host = window.centralWidget();
    // Stripes fill the host and are lowered below every sibling, so they sit under both overlays.
    auto *under = new Stripes(host);
    under->setGeometry(host->rect());
    under->lower();
    struct Case {
        const char *overlay;
        std::function<PaletteRowList *()> open;
    };
    const QList<Case> cases{
        {"command palette",
         [this] {
             openPalette();
             return palette->rowList();
         }},
        {"snooze prompt",
         [this]() -> PaletteRowList * {
             press(Qt::Key_H);
             // Returns null when the prompt's field never gets focus. The `ASSERT_NE` below then
             // stops the test instead of reading a closed prompt.
             return waitUntil([&] { return prompt->inputField()->hasFocus(); }) ? prompt->rowList()
                                                                                : nullptr;
         }},
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setPreferredColorScheme(&window, scheme);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.overlay) + (scheme == ColorScheme::dark ? " dark" : ""));
            PaletteRowList *rows = c.open();
            ASSERT_NE(rows, nullptr);
            ASSERT_GT(rows->count(), 1);
            // The same frame is grabbed twice, once with stripes under the overlay and once
            // without. Any row pixel that differs shows what lies beneath.
            under->show();
            const QImage over = host->grab().toImage();
            under->hide();
            const QImage bare = host->grab().toImage();
            // Every pixel of every row reads the same whatever lies under the card (its rounded
            // corners aside, where the backdrop is meant to show).
            QWidget *card = rows;
            // The card is the nearest `AppPanel` ancestor of the row list. Its rounded outline is
            // rebuilt below from the overlay surface's corner radius.
            while (card && !qobject_cast<AppPanel *>(card))
                card = card->parentWidget();
            ASSERT_NE(card, nullptr);
            const qreal radius = AppSurfaceLook::of(AppSurfaceLevel::overlay).cornerRadius;
            QPainterPath shape;
            shape.addRoundedRect(QRectF(card->mapTo(host, QPoint(0, 0)), card->size()), radius,
                                 radius);
            for (qsizetype position = 0; position < rows->count(); ++position) {
                PaletteRow *row = rows->row(position);
                // Each row is clipped to the viewport, since the parts scrolled out of view are
                // not painted.
                const QRect area =
                    QRect(row->mapTo(host, QPoint(0, 0)), row->size()) &
                    QRect(rows->viewport()->mapTo(host, QPoint(0, 0)), rows->viewport()->size());
                int differing = 0;
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    for (int x = area.left(); x <= area.right(); ++x) {
                        // Only pixels wholly inside the rounded card are counted. The corners
                        // outside it show the backdrop on purpose.
                        if (shape.contains(QRectF(x, y, 1, 1)))
                            differing +=
                                colorNear(over.pixelColor(x, y), bare.pixelColor(x, y), 1) ? 0 : 1;
                    }
                }
                EXPECT_EQ(differing, 0) << "row " << position;
            }
            press(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(focusBackOnList(), 5000);
        }
    }
}

TEST(CommandPaletteViewAutomation, EachQueryChangeIsRecordedInUITestModeOnly) {
    // Each mode gets its own harness and model, so events recorded in one cannot leak into the
    // other.
    for (const HarnessMode mode : {HarnessMode::uiTest, HarnessMode::demo}) {
        AppModelHarness harness{mode};
        DesktopAppModel &model = harness.makeModel();
        QWidget host;
        host.resize(900, 700);
        CommandPaletteView palette(model, &host);
        host.show();
        model.openCommandPalette();
        // Keys go straight to the query field. There is no window activation or event monitor
        // here; `openCommandPalette` is called on the model directly.
        QTest::keyClicks(palette.queryField(), QStringLiteral("ar"));
        EXPECT_EQ(model.commandQuery(), QStringLiteral("ar"));
        const QStringList &events = model.automationRecentEventsBuffer();
        if (mode == HarnessMode::uiTest) {
            // In UI-test mode every query change is recorded, one event per keystroke: "a" and
            // then "ar".
            EXPECT_TRUE(events.contains(QStringLiteral("view:commandQuery:a")));
            EXPECT_TRUE(events.contains(QStringLiteral("view:commandQuery:ar")));
        } else {
            // In demo mode the event buffer stays empty.
            EXPECT_TRUE(events.isEmpty());
        }
    }
}

} // namespace overlay_views_test
