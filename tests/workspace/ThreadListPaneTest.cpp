/*
 * Tests ThreadListPane against a real DesktopAppModel created by AppModelHarness, with the pane
 * alone in a plain window. Each test changes the model through its setters, keystrokes or clicks.
 * It then lets the event loop run and reads the pane's header, table, empty state and status rows.
 * Two static text builders are tested on their own, without a window. UITestPaneTest runs the same
 * fixture in UI-test mode to see the diagnostics, and PaneRenderTest renders the window in both
 * colour schemes and samples pixels.
 */
#include "ThreadFixtures.h"
#include "app_model/AppModelHarness.h"

#include "design/AppHeaderSearchField.h"
#include "design/AppPalette.h"
#include "design/AppSymbolView.h"
#include "design/AppText.h"
#include "design/FocusableTextField.h"
#include "support/AsyncTestHelpers.h"
#include "support/WidgetRender.h"
#include "workspace/common/PlainButton.h"
#include "workspace/list/InboxListHeaderView.h"
#include "workspace/list/ThreadListEmptyState.h"
#include "workspace/list/ThreadListPane.h"
#include "workspace/list/ThreadRowColors.h"
#include "workspace/list/ThreadTableModel.h"
#include "workspace/list/ThreadTableView.h"

#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace thread_list_pane_test {

// The pane alone in a plain window, over a real model.
class PaneTest : public ::testing::Test {
protected:
    // Demo mode is the default; UITestPaneTest passes uiTest instead.
    explicit PaneTest(HarnessMode mode = HarnessMode::demo) : harness(mode) {}

    // The model must exist before the pane, because the pane is built on model(). The focus
    // coordinator's retry interval drops to 1 ms, so focus requests in the tests settle quickly.
    void SetUp() override {
        harness.makeModel();
        model().focusCoordinator().setRetryInterval(std::chrono::milliseconds(1));
        pane = new ThreadListPane(model(), &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane);
        // A fixed size makes the row geometry and the render sampling reproducible.
        window.resize(900, 700);
    }

    DesktopAppModel &model() { return *harness.model; }

    // reconcileSelection runs after setThreads, so a selection exists once the list is filled. The
    // keyboard test relies on this when it expects the first thread to be selected.
    void fill(const QList<ThreadSummary> &threads) {
        model().setThreads(threads);
        model().reconcileSelection();
        settle();
    }

    // Lets the pane take up what the model published.
    static void settle() { QCoreApplication::processEvents(); }

    // Keyboard tests need an active window. The result is returned so callers can ASSERT on it and
    // stop early.
    bool showActive() {
        window.show();
        window.activateWindow();
        return waitForWindowActive(&window);
    }

    // The key goes to the window handle, so it reaches whichever widget has focus, as real input
    // would.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.windowHandle(), Qt::Key(key), modifiers);
        settle();
    }

    // Members are destroyed in reverse order, so the window, and with it the pane it parents, goes
    // before the harness that owns the model.
    AppModelHarness harness;
    QWidget window;
    ThreadListPane *pane = nullptr;
};

// Only the exact account id "all" reads as "across every connected inbox". "All" with a capital is
// a specific account. The count is singular only for 1, and the scope name sits inside isolate
// marks.
TEST(ThreadListPaneTexts, Subtitle) {
    struct Case {
        qsizetype count;
        const char *account;
        const char *scope;
        const char *expected;
    };
    const QList<Case> cases{
        {12, "all", "All mailboxes", "12 conversations across every connected inbox."},
        {1, "all", "All mailboxes", "1 conversation across every connected inbox."},
        {0, "all", "All mailboxes", "0 conversations across every connected inbox."},
        // The account's name is an isolated run inside the sentence.
        {3, "acc-1", "Work", "3 conversations in \u2068Work\u2069."},
        {1, "acc-1", "ada@example.com", "1 conversation in \u2068ada@example.com\u2069."},
        {2, "All", "Mailbox", "2 conversations in \u2068Mailbox\u2069."},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ThreadListPane::listSubtitle(c.count, QString::fromLatin1(c.account),
                                               QString::fromLatin1(c.scope)),
                  QString::fromUtf8(c.expected));
    }
}

// A query of white space only counts as no query and gives the quiet texts. Any other character
// switches to the search texts.
TEST(ThreadListPaneTexts, EmptyState) {
    using Texts = ThreadListEmptyState::Texts;
    const Texts quiet{QStringLiteral("tray"), QStringLiteral("All caught up for now"),
                      QStringLiteral("This surface stays intentionally quiet until new work "
                                     "arrives.")};
    const Texts search{QStringLiteral("magnifyingglass"), QStringLiteral("No conversations match"),
                       QStringLiteral("Try a different phrase, sender, or mailbox scope.")};
    const QList<std::pair<QString, Texts>> cases{
        {QString(), quiet},
        {QStringLiteral("   \n\t "), quiet},
        {QStringLiteral(" x "), search},
        {QStringLiteral("\nada"), search},
    };
    for (const auto &[query, texts] : cases)
        EXPECT_EQ(ThreadListEmptyState::textsFor(query), texts) << query.toStdString();
}

// Of the five threads, two are moved to another account, so account-1 scopes three. After
// threads.mid(2) drops t0 and t1, only t2 is left in account-1, hence the singular.
TEST_F(PaneTest, HeaderFollowsTheListAndItsScope) {
    fill(inboxThreads(12));
    EXPECT_EQ(pane->header()->titleText()->text(), QStringLiteral("Inbox"));
    EXPECT_EQ(pane->header()->subtitleText()->text(),
              QStringLiteral("12 conversations across every connected inbox."));

    LinkedAccount account;
    account.id = QStringLiteral("account-1");
    account.emailAddress = QStringLiteral("ada@example.com");
    account.displayName = QStringLiteral("Work");
    model().setAccounts({account});
    QList<ThreadSummary> threads = inboxThreads(5);
    for (int index = 3; index < 5; ++index)
        threads[index].linkedAccountID = QStringLiteral("account-2");
    model().setThreads(threads);
    model().setSelectedAccountID(QStringLiteral("account-1"));
    // The title follows the mailbox view. The view then goes back to inbox so the subtitle and the
    // row count can be checked.
    model().setSelectedMailboxView(MailboxView::starred());
    settle();
    EXPECT_EQ(pane->header()->titleText()->text(), QStringLiteral("Starred"));
    model().setSelectedMailboxView(MailboxView::inbox());
    settle();
    EXPECT_EQ(pane->header()->subtitleText()->text(),
              QStringLiteral("3 conversations in \u2068Work\u2069."));
    EXPECT_EQ(pane->table()->threadModel()->rowCount(), 3);
    // One left reads in the singular.
    model().setThreads(threads.mid(2));
    settle();
    EXPECT_EQ(pane->header()->subtitleText()->text(),
              QStringLiteral("1 conversation in \u2068Work\u2069."));
}

// With no threads, the table is hidden and the quiet empty state shows. Filling swaps them. A
// query that matches nothing brings back the empty state with the search texts.
TEST_F(PaneTest, RowsAndEmptyStatesComeAndGo) {
    settle();
    EXPECT_TRUE(pane->table()->isHidden());
    EXPECT_FALSE(pane->emptyState()->isHidden());
    EXPECT_EQ(pane->emptyState()->titleText()->text(), QStringLiteral("All caught up for now"));
    EXPECT_EQ(pane->emptyState()->symbol()->name(), QStringLiteral("tray"));

    fill(inboxThreads(4));
    EXPECT_FALSE(pane->table()->isHidden());
    EXPECT_TRUE(pane->emptyState()->isHidden());
    EXPECT_EQ(pane->table()->threadModel()->rowCount(), 4);

    model().updateSearchQuery(QStringLiteral("nothing like this"));
    // The result of updateSearchQuery arrives after more event-loop turns than settle gives, so
    // the test waits.
    EXPECT_TRUE(waitUntil([&] { return !pane->emptyState()->isHidden(); }));
    EXPECT_EQ(pane->emptyState()->titleText()->text(), QStringLiteral("No conversations match"));
    EXPECT_EQ(pane->emptyState()->symbol()->name(), QStringLiteral("magnifyingglass"));
}

// The syncing row shows while the mailbox loads and sits between the header and the table. The
// load-more row follows the search cursor, and its button is disabled while more results load.
// Clearing both hides the two rows again.
TEST_F(PaneTest, SyncingAndLoadMoreRows) {
    fill(inboxThreads(3));
    ASSERT_TRUE(showActive());
    EXPECT_TRUE(pane->syncingRow()->isHidden());
    EXPECT_TRUE(pane->loadMoreRow()->isHidden());

    model().setIsLoadingMailbox(true);
    settle();
    ASSERT_FALSE(pane->syncingRow()->isHidden());
    // A second pass lets the layout place the row before its geometry is read.
    QCoreApplication::processEvents();
    EXPECT_GT(pane->syncingRow()->y(), pane->header()->geometry().bottom());
    EXPECT_LT(pane->syncingRow()->geometry().bottom(), pane->table()->y());

    model().setSearchNextCursor(QStringLiteral("cursor-2"));
    settle();
    EXPECT_FALSE(pane->loadMoreRow()->isHidden());
    EXPECT_EQ(pane->loadMoreButton()->text(), QStringLiteral("Load more results"));
    EXPECT_TRUE(pane->loadMoreButton()->isEnabled());
    model().setIsLoadingMoreSearchResults(true);
    settle();
    EXPECT_EQ(pane->loadMoreButton()->text(), QStringLiteral("Loading\u2026"));
    EXPECT_FALSE(pane->loadMoreButton()->isEnabled());
    model().setSearchNextCursor(std::nullopt);
    model().setIsLoadingMailbox(false);
    settle();
    EXPECT_TRUE(pane->loadMoreRow()->isHidden());
    EXPECT_TRUE(pane->syncingRow()->isHidden());
}

// Every keystroke lands in the model's query, even a leading space. The clear button stays hidden
// while the query is blank and appears after the first other character. The final click on it
// empties both the model and the field.
TEST_F(PaneTest, TheSearchFieldWritesEveryEditAndEscapeOrReturnGoesBackToTheList) {
    fill(inboxThreads(3));
    ASSERT_TRUE(showActive());
    FocusableTextField *field = pane->header()->searchField();
    EXPECT_EQ(field->objectName(), QStringLiteral("inbox.searchField"));
    model().requestFocus(DesktopFocusTarget::searchField);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    settle();
    EXPECT_TRUE(pane->header()->searchFrame()->isFocused());
    EXPECT_TRUE(pane->header()->clearButton()->isHidden());

    press(Qt::Key_Space);
    EXPECT_EQ(model().searchQuery(), QStringLiteral(" "));
    EXPECT_TRUE(pane->header()->clearButton()->isHidden());
    press(Qt::Key_A);
    EXPECT_EQ(model().searchQuery(), QStringLiteral(" a"));
    EXPECT_FALSE(pane->header()->clearButton()->isHidden());

    // Return and Escape each hand focus back to the list; the text stays.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        model().requestFocus(DesktopFocusTarget::searchField);
        ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
        press(key);
        EXPECT_TRUE(waitUntil([&] { return pane->table()->hasFocus(); })) << key;
        settle();
        EXPECT_EQ(model().searchQuery(), QStringLiteral(" a"));
        EXPECT_EQ(model().activeFocusTarget(), DesktopFocusTarget::threadList);
        EXPECT_FALSE(pane->header()->searchFrame()->isFocused());
    }

    QTest::mouseClick(pane->header()->clearButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(model().searchQuery(), QString());
    EXPECT_EQ(field->text(), QString());
    EXPECT_TRUE(pane->header()->clearButton()->isHidden());
}

// Two Down presses move the selection from t0 to t2, and the table's selection follows. Letters
// are ignored. Right and Left expand and collapse the nav rail, and keypad Enter opens the
// selected thread. A click on a row selects that thread.
TEST_F(PaneTest, KeysOnTheListDriveTheModelAndTheListFollows) {
    fill(inboxThreads(5));
    ASSERT_TRUE(showActive());
    model().requestFocus(DesktopFocusTarget::threadList);
    ASSERT_TRUE(waitUntil([&] { return pane->table()->hasFocus(); }));
    ASSERT_EQ(model().selectedThreadID(), QStringLiteral("t0"));

    press(Qt::Key_Down);
    press(Qt::Key_Down);
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("t2"));
    EXPECT_EQ(pane->table()->selectionModel()->selectedRows().value(0).row(), 2);
    // Letters never pick a row.
    press(Qt::Key_T);
    press(Qt::Key_J);
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("t2"));
    EXPECT_EQ(pane->table()->selectionModel()->selectedRows().value(0).row(), 2);

    press(Qt::Key_Right);
    EXPECT_TRUE(model().navRailExpanded());
    press(Qt::Key_Left);
    EXPECT_FALSE(model().navRailExpanded());
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(model().openThreadID(), QStringLiteral("t2"));

    // Outside UI-test mode the list's diagnostics change nothing.
    EXPECT_EQ(model().automationRecentEventsState(), QStringLiteral("none"));
    EXPECT_EQ(model().automationLastKeyRouteState(), QStringLiteral("none"));

    // A click reaches the model as a selection.
    QTest::mouseClick(
        pane->table()->viewport(), Qt::LeftButton, {},
        pane->table()->visualRect(pane->table()->threadModel()->index(4, 0)).center());
    settle();
    EXPECT_EQ(model().selectedThreadID(), QStringLiteral("t4"));
}

// When the last thread goes while the list has focus, focus moves to the empty state. The empty
// state is then registered as the thread-list input, so the active target stays the list.
// Refilling registers the table again and gives it focus.
TEST_F(PaneTest, ArchivingTheLastThreadLeavesTheKeyboardOnTheEmptyListUntilTheListIsBack) {
    fill(inboxThreads(1));
    ASSERT_TRUE(showActive());
    model().requestFocus(DesktopFocusTarget::threadList);
    ASSERT_TRUE(waitUntil([&] { return pane->table()->hasFocus(); }));
    fill({});
    EXPECT_FALSE(pane->header()->searchField()->hasFocus());
    EXPECT_TRUE(pane->emptyState()->hasFocus());
    EXPECT_EQ(model().activeFocusTarget(), DesktopFocusTarget::threadList);
    EXPECT_EQ(model().focusCoordinator().registeredInput(DesktopFocusTarget::threadList),
              pane->emptyState());
    // A request for the list is served there too.
    model().requestFocus(DesktopFocusTarget::searchField);
    ASSERT_TRUE(
        waitUntil([&] { return model().activeFocusTarget() == DesktopFocusTarget::searchField; }));
    model().requestFocus(DesktopFocusTarget::threadList);
    EXPECT_TRUE(waitUntil([&] { return pane->emptyState()->hasFocus(); }));
    fill(inboxThreads(2));
    EXPECT_TRUE(model().focusCoordinator().isRegistered(DesktopFocusTarget::threadList));
    EXPECT_TRUE(pane->table()->hasFocus());
    EXPECT_EQ(model().activeFocusTarget(), DesktopFocusTarget::threadList);
}

// Only the harness mode differs, so the automation diagnostics are recorded.
class UITestPaneTest : public PaneTest {
protected:
    UITestPaneTest() : PaneTest(HarnessMode::uiTest) {}
};

// Shift+H on the list is recorded as a route string of target, event, key and modifiers. The
// recent-events log ends with the same entry.
TEST_F(UITestPaneTest, DiagnosticsGoThroughTheModel) {
    fill(inboxThreads(3));
    ASSERT_TRUE(showActive());
    model().requestFocus(DesktopFocusTarget::threadList);
    ASSERT_TRUE(waitUntil([&] { return pane->table()->hasFocus(); }));
    press(Qt::Key_H, Qt::ShiftModifier);
    EXPECT_EQ(model().automationLastKeyRouteState(),
              QStringLiteral("threadList:keyDown:h+shift:4"));
    EXPECT_TRUE(model().automationRecentEventsState().endsWith(
        QStringLiteral("threadList:keyDown:h+shift:4")));
}

// Renders of the pane for a reviewer, and the colours that matter checked on them.
class PaneRenderTest : public PaneTest {
protected:
    QImage render(ColorScheme scheme, const QString &name) {
        // The scheme is set before the canvas colour is resolved, so the background and the
        // widgets use the same appearance.
        setPreferredColorScheme(&window, scheme);
        const QColor canvas = AppPalette::workbench().resolve(scheme);
        const QImage image = renderWidget(window, QSize(1100, 560), canvas);
        saveRender(image, name + (scheme == ColorScheme::dark ? QStringLiteral("-dark")
                                                              : QStringLiteral("-light")));
        return image;
    }
};

TEST_F(PaneRenderTest, RowsAndEmptyStatesInBothAppearances) {
    QList<ThreadSummary> threads = inboxThreads(6);
    threads[0].unreadCount = 2;
    threads[0].labels = {QStringLiteral("INBOX"), QStringLiteral("UNREAD"),
                         QStringLiteral("Finance"), QStringLiteral("Q3"), QStringLiteral("Extra")};
    threads[0].pinned = true;
    threads[0].subject = QStringLiteral("Quarterly numbers are in, and they look good");
    threads[0].snippet = QStringLiteral("The board wants a short summary before Thursday's call");
    threads[1].triageStatus = TriageStatus::waiting;
    threads[1].participants.append(
        MessageParticipant{std::nullopt, QStringLiteral("grace.hopper@example.com")});
    threads[2].subject = QStringLiteral(
        "A very long subject line that goes on and on so that the row has to cut it short "
        "somewhere before the time of day on the right");
    threads[3].snippet = QStringLiteral("   ");
    fill(threads);
    model().setSelectedThread(QStringLiteral("t1"));
    settle();

    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QImage image = render(scheme, QStringLiteral("thread-list-rows"));
        ThreadTableView *table = pane->table();
        const QRect selectedRow = table->visualRect(table->threadModel()->index(1, 0))
                                      .translated(table->viewport()->mapTo(&window, QPoint(0, 0)));
        ASSERT_EQ(selectedRow.height(), 60);
        const QColor canvas = AppPalette::workbench().resolve(scheme);
        // The fill is translucent, so it is composited over the canvas before comparing.
        const QColor fill = over(ThreadRowColors::selectionFill().resolve(scheme), canvas);
        // Inside the rounded fill, clear of text; the inset 4 pt margin stays the canvas.
        EXPECT_TRUE(
            colorNear(image.pixelColor(selectedRow.left() + 12, selectedRow.top() + 4), fill));
        EXPECT_TRUE(
            colorNear(image.pixelColor(selectedRow.left() + 2, selectedRow.center().y()), canvas));
        // The accent bar: 2 pt wide, 4 pt in from the fill's left edge.
        EXPECT_TRUE(
            colorNear(image.pixelColor(selectedRow.left() + 4 + 4, selectedRow.center().y()),
                      AppPalette::link().resolve(scheme), 8));
        // The unread dot of the first row.
        const QRect firstRow = selectedRow.translated(0, -60);
        QColor dot = AppPalette::success();
        dot.setAlphaF(0.75f);
        EXPECT_TRUE(containsColor(image, QRect(firstRow.left() + 18, firstRow.top() + 26, 6, 8),
                                  over(dot, canvas), 10));
    }

    // The quiet empty state is only saved. The search empty state that follows must show a 62 by
    // 62 disc, with the accent colour in its central 24 by 24 square.
    fill({});
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        render(scheme, QStringLiteral("thread-list-empty-quiet"));
    model().setSearchQuery(QStringLiteral("zebra"));
    settle();
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const QImage image = render(scheme, QStringLiteral("thread-list-empty-search"));
        const QWidget *disc = pane->emptyState()->disc();
        EXPECT_EQ(disc->size(), QSize(62, 62));
        const QPoint centre = disc->mapTo(&window, disc->rect().center());
        EXPECT_TRUE(containsColor(image, QRect(centre - QPoint(12, 12), QSize(24, 24)),
                                  AppPalette::accent(), 24));
    }
}

// Shows the syncing row, the load-more row and a non-empty query together. The clear button shows
// because the query is not blank.
TEST_F(PaneRenderTest, SyncingAndLoadMoreRowsInBothAppearances) {
    fill(inboxThreads(3));
    model().setIsLoadingMailbox(true);
    model().setSearchNextCursor(QStringLiteral("cursor-2"));
    model().setSearchQuery(QStringLiteral("plan"));
    settle();
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark})
        render(scheme, QStringLiteral("thread-list-syncing-load-more"));
    EXPECT_FALSE(pane->header()->clearButton()->isHidden());
}

// The window is rendered directly here, after the pointer has moved over row 2. The point 4 below
// the row's top is inside the hover fill. 64 below the top is 4 into the next 60-tall row, which
// keeps the canvas colour.
TEST_F(PaneTest, TheRowUnderThePointerShowsTheHoverLook) {
    fill(inboxThreads(4));
    setPreferredColorScheme(&window, ColorScheme::dark);
    ASSERT_TRUE(showActive());
    ThreadTableView *table = pane->table();
    const QRect hovered = table->visualRect(table->threadModel()->index(2, 0))
                              .translated(table->viewport()->mapTo(&window, QPoint(0, 0)));
    QTest::mouseMove(window.windowHandle(), hovered.center());
    settle();

    const QColor canvas = AppPalette::workbench().resolve(ColorScheme::dark);
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(canvas);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor hover = over(ThreadRowColors::hoverFill().resolve(ColorScheme::dark), canvas);
    EXPECT_TRUE(colorNear(image.pixelColor(hovered.left() + 12, hovered.top() + 4), hover, 2));
    // The row below stays flat.
    EXPECT_TRUE(colorNear(image.pixelColor(hovered.left() + 12, hovered.top() + 64), canvas, 2));
}

} // namespace thread_list_pane_test
