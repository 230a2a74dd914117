/*
 * Tests that ThreadTableView turns keys into its callbacks and one diagnostic event per key, and
 * that it scrolls on paging keys without selecting. They check that it follows selections set by
 * the application and reports only clicks that change the selection. They also cover registering
 * with a WindowFocusCoordinator and repainting only the rows a selection move touches. TableWindow
 * hosts the view in an active window beside a line edit and records each callback as a tag in
 * `calls` and each diagnostic in `events`. The fixture fills twenty threads with t2 selected,
 * registers for focus, shows the window, focuses the table and clears the records before every
 * test.
 */
#include "ThreadFixtures.h"

#include "design/WindowFocusCoordinator.h"
#include "support/AsyncTestHelpers.h"
#include "workspace/list/ThreadTableModel.h"
#include "workspace/list/ThreadTableView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace thread_table_view_test {

// A shown, active window holding one thread table (and a line edit to move focus to), recording
// what the table asks for.
class TableWindow : public QWidget {
public:
    // Margins are removed so the layout adds no space around the line edit and the table.
    TableWindow() {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        other = new QLineEdit;
        table = new ThreadTableView;
        layout->addWidget(other);
        layout->addWidget(table);
        table->setFocusCoordinator(&coordinator);
        // A 1 ms retry lets a waiting focus request be retried many times within the tests' short
        // waits.
        coordinator.setRetryInterval(std::chrono::milliseconds(1));
        // Each callback appends a tag; onSelect records "none" for an absent id and, with
        // echoSelection set, feeds the id back to the table.
        table->setCallbacks(ThreadTableView::Callbacks{
            .onSelect =
                [this](std::optional<QString> id) {
                    calls.append(QStringLiteral("select:") + id.value_or(QStringLiteral("none")));
                    if (echoSelection)
                        table->setSelectedThreadID(id);
                },
            .onOpen = [this] { calls.append(QStringLiteral("open")); },
            .onMoveSelection =
                [this](int step) { calls.append(QStringLiteral("move:%1").arg(step)); },
            .onShowMailboxRail = [this] { calls.append(QStringLiteral("showRail")); },
            .onHideMailboxRail = [this] { calls.append(QStringLiteral("hideRail")); },
            .onReply = [this] { calls.append(QStringLiteral("reply")); },
            .onEscape = [this] { calls.append(QStringLiteral("escape")); },
            .onSnooze = [this] { calls.append(QStringLiteral("snooze")); },
            .onDiagnosticEvent = [this](const QString &event) { events.append(event); },
        });
        // The size leaves twenty rows taller than the viewport, which the paging test needs to
        // scroll.
        resize(900, 600);
    }

    // Keys go to the focused widget of the active window, so tests that press keys need this to
    // have returned true.
    bool showActive() {
        show();
        activateWindow();
        return waitForWindowActive(this);
    }

    // The first selected row in the view's selection model, or nothing when the selection is
    // empty.
    std::optional<int> selectedRow() const {
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        if (rows.isEmpty())
            return std::nullopt;
        return rows.first().row();
    }

    // In viewport coordinates, as mouse clicks on the viewport expect.
    QPoint rowCentre(int row) const {
        return table->visualRect(table->threadModel()->index(row, 0)).center();
    }

    void clear() {
        calls.clear();
        events.clear();
    }

    WindowFocusCoordinator coordinator;
    QLineEdit *other;
    ThreadTableView *table;
    QStringList calls;
    QStringList events;
    // Hands each selection back at once, as the application does.
    bool echoSelection = false;
};

// A function-local static, since captureLine is installed as a plain function and has no object to
// write to.
QStringList &capturedLines() {
    static QStringList lines;
    return lines;
}

void captureLine(QtMsgType, const QMessageLogContext &, const QString &message) {
    capturedLines().append(message);
}

class ThreadTableViewTest : public ::testing::Test {
protected:
    // Focus is registered before showing and checked after. The records are then cleared so no
    // call or event from setup reaches a test's expectations.
    void SetUp() override {
        window.table->setContents(inboxThreads(20), QStringLiteral("t2"));
        window.table->registerForFocus();
        ASSERT_TRUE(window.showActive());
        window.table->setFocus();
        ASSERT_TRUE(window.table->hasFocus());
        window.clear();
    }

    // Sent to the window handle, so the key goes through normal focus routing to the table.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.windowHandle(), Qt::Key(key), modifiers);
    }

    TableWindow window;
};

TEST_F(ThreadTableViewTest, KeysBecomeTheirCallbacks) {
    struct KeyCase {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *event;
        QStringList calls;
    };
    // Each key must give exactly one diagnostic event and the listed calls. Keys without a
    // callback (shift+H, J, S and T) are still reported and consumed, and must not select a row by
    // its first letter.
    const QList<KeyCase> cases{
        {Qt::Key_Down, Qt::NoModifier, "threadList:keyDown:arrowdown:125", {"move:1"}},
        {Qt::Key_Up, Qt::NoModifier, "threadList:keyDown:arrowup:126", {"move:-1"}},
        {Qt::Key_Left, Qt::NoModifier, "threadList:keyDown:arrowleft:123", {"hideRail"}},
        {Qt::Key_Right, Qt::NoModifier, "threadList:keyDown:arrowright:124", {"showRail"}},
        {Qt::Key_Return, Qt::NoModifier, "threadList:keyDown:enter:36", {"open"}},
        {Qt::Key_Enter, Qt::KeypadModifier, "threadList:keyDown:enter:76", {"open"}},
        {Qt::Key_Escape, Qt::NoModifier, "threadList:keyDown:escape:53", {"escape"}},
        {Qt::Key_H, Qt::NoModifier, "threadList:keyDown:h:4", {"snooze"}},
        // Not in the table: reported, then nothing (and no row picked by its letter).
        {Qt::Key_H, Qt::ShiftModifier, "threadList:keyDown:h+shift:4", {}},
        {Qt::Key_J, Qt::NoModifier, "threadList:keyDown:j:38", {}},
        {Qt::Key_S, Qt::NoModifier, "threadList:keyDown:s:1", {}},
        {Qt::Key_T, Qt::NoModifier, "threadList:keyDown:t:17", {}},
    };
    for (const KeyCase &keyCase : cases) {
        window.clear();
        press(keyCase.key, keyCase.modifiers);
        ASSERT_FALSE(window.events.isEmpty()) << keyCase.event;
        EXPECT_EQ(window.events.first(), QLatin1String(keyCase.event));
        EXPECT_EQ(window.events.size(), 1) << window.events.join(u' ').toStdString();
        EXPECT_EQ(window.calls, keyCase.calls) << keyCase.event;
        // The table's selection never moves by itself; only the application moves it.
        EXPECT_EQ(window.selectedRow(), 2) << keyCase.event;
    }
}

TEST_F(ThreadTableViewTest, UnsetCallbacksStillConsumeTheirKeys) {
    // With onSnooze emptied, H is still reported and consumed, and no callback runs.
    ThreadTableView::Callbacks callbacks = window.table->callbacks();
    callbacks.onSnooze = {};
    window.table->setCallbacks(callbacks);
    press(Qt::Key_H);
    EXPECT_EQ(window.events, QStringList{QStringLiteral("threadList:keyDown:h:4")});
    EXPECT_TRUE(window.calls.isEmpty());
}

TEST_F(ThreadTableViewTest, ModifiedArrowsReachTheViewAsCursorMovesAndStillAskTheApplication) {
    // Shift+Down yields two events, the key and the view's own cursor move, and still asks the
    // application to move by one; the selection itself stays on row 2.
    press(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(window.events, (QStringList{QStringLiteral("threadList:keyDown:arrowdown+shift:125"),
                                          QStringLiteral("threadList:moveDown")}));
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("move:1")});
    EXPECT_EQ(window.selectedRow(), 2);
}

TEST_F(ThreadTableViewTest, PagingScrollsWithoutSelecting) {
    QScrollBar *bar = window.table->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    // PageDown, End and Home only move the scroll bar; no callback runs and row 2 stays selected.
    press(Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0);
    press(Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    press(Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(window.calls.isEmpty()) << window.calls.join(u' ').toStdString();
    EXPECT_EQ(window.selectedRow(), 2);
}

TEST_F(ThreadTableViewTest, VerboseLogWritesEachRoutedKey) {
    capturedLines().clear();
    // The handler is swapped around both presses, so the second press proves that turning verbose
    // logging off writes nothing.
    const QtMessageHandler previous = qInstallMessageHandler(&captureLine);
    window.table->setVerboseLogging(true);
    press(Qt::Key_Down);
    window.table->setVerboseLogging(false);
    press(Qt::Key_Down);
    qInstallMessageHandler(previous);
    EXPECT_EQ(capturedLines(),
              (QStringList{QStringLiteral("[thread-table] keyDown combo=arrowdown keyCode=125 "
                                          "chars=nil ignoring=nil"),
                           QStringLiteral("[thread-table] move selection +1")}));

    // Only the exact text "1" counts as on; "true", "01", a trailing space, empty and "0" do not.
    for (const char *value : {"true", "01", "1 ", "", "0"})
        EXPECT_FALSE(ThreadTableView::isSwitchOn(QString::fromLatin1(value))) << value;
    EXPECT_TRUE(ThreadTableView::isSwitchOn(QStringLiteral("1")));
}

TEST_F(ThreadTableViewTest, SelectionFollowsTheApplicationWithoutReportingBack) {
    EXPECT_EQ(window.selectedRow(), 2);
    window.table->setSelectedThreadID(QStringLiteral("t15"));
    EXPECT_EQ(window.selectedRow(), 15);
    // Selecting by identifier also scrolls the row into view.
    EXPECT_TRUE(window.table->viewport()->rect().contains(window.rowCentre(15)));

    // Absent, or naming no row: the first row is selected in the view, the model is not told
    // and no row draws the selected look.
    window.table->setSelectedThreadID(std::nullopt);
    EXPECT_EQ(window.selectedRow(), 0);
    window.table->setSelectedThreadID(QStringLiteral("gone"));
    EXPECT_EQ(window.selectedRow(), 0);
    EXPECT_FALSE(
        window.table->threadModel()
            ->data(window.table->threadModel()->index(0, 0), ThreadTableModel::SelectedRole)
            .toBool());

    // Rows arriving above and the selected row moving keep the selection on its thread.
    QList<ThreadSummary> threads = inboxThreads(20);
    window.table->setSelectedThreadID(QStringLiteral("t5"));
    threads.prepend(inboxThread(QStringLiteral("new")));
    threads.move(6, 1);
    window.table->setThreads(threads);
    EXPECT_EQ(window.selectedRow(), 1);

    // An empty list: nothing selected.
    window.table->setThreads({});
    EXPECT_EQ(window.selectedRow(), std::nullopt);
    EXPECT_TRUE(window.calls.isEmpty()) << window.calls.join(u' ').toStdString();
}

TEST_F(ThreadTableViewTest, ClicksReportRealChangesOnly) {
    // A click on an unselected row reports that thread.
    QTest::mouseClick(window.table->viewport(), Qt::LeftButton, {}, window.rowCentre(4));
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("select:t4")});
    // The application has not taken the selection up yet: clicking the old row is a change.
    window.table->setSelectedThreadID(QStringLiteral("t4"));
    window.clear();
    // Once the application has taken t4 up, a plain click and a control-click on it report
    // nothing, and the control-click does not deselect it.
    QTest::mouseClick(window.table->viewport(), Qt::LeftButton, {}, window.rowCentre(4));
    QTest::mouseClick(window.table->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      window.rowCentre(4));
    EXPECT_TRUE(window.calls.isEmpty()) << window.calls.join(u' ').toStdString();
    EXPECT_EQ(window.selectedRow(), 4);

    // Below the last row: nothing, also for a double click.
    window.table->setThreads(inboxThreads(3));
    window.table->setSelectedThreadID(QStringLiteral("t1"));
    window.clear();
    // Ten pixels above the viewport's bottom, below the last of only three rows.
    const QPoint below(100, window.table->viewport()->height() - 10);
    QTest::mouseClick(window.table->viewport(), Qt::LeftButton, {}, below);
    // Double clicks are sent to the window at the point mapped from viewport coordinates.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {},
                       window.table->viewport()->mapTo(&window, below));
    EXPECT_TRUE(window.calls.isEmpty()) << window.calls.join(u' ').toStdString();
    EXPECT_EQ(window.selectedRow(), 1);

    // A double click on another row selects it (once) and opens it.
    window.echoSelection = true;
    // The echo hands t2 back as the selection, and the recorded select happens only once before
    // open.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {},
                       window.table->viewport()->mapTo(&window, window.rowCentre(2)));
    EXPECT_EQ(window.calls, (QStringList{QStringLiteral("select:t2"), QStringLiteral("open")}));

    // The view's selection emptied while a thread was selected: reported as none.
    window.clear();
    // Clearing the view's selection directly, as nothing in the application asked for it, is
    // reported as none.
    window.table->selectionModel()->clearSelection();
    EXPECT_EQ(window.calls, QStringList{QStringLiteral("select:none")});
}

TEST_F(ThreadTableViewTest, FocusIsRegisteredReportedAndGivenUp) {
    // SetUp focused the table after registering it, so the coordinator already names the thread
    // list.
    EXPECT_EQ(window.coordinator.currentTarget(), DesktopFocusTarget::threadList);
    window.other->setFocus();
    EXPECT_EQ(window.coordinator.currentTarget(), std::nullopt);

    // A request is served through the registration.
    window.coordinator.requestFocus(DesktopFocusTarget::threadList);
    EXPECT_TRUE(waitUntil([&] { return window.table->hasFocus(); }));
    EXPECT_EQ(window.coordinator.currentTarget(), DesktopFocusTarget::threadList);

    // Losing focus while another input is the current target leaves the coordinator alone.
    window.coordinator.registerInput(DesktopFocusTarget::searchField, window.other);
    window.coordinator.noteFocusBegan(DesktopFocusTarget::searchField);
    window.other->setFocus();
    EXPECT_EQ(window.coordinator.currentTarget(), DesktopFocusTarget::searchField);

    window.table->unregisterForFocus();
    EXPECT_FALSE(window.coordinator.isRegistered(DesktopFocusTarget::threadList));
}

// A request made before registration is not served (twenty milliseconds pass without focus), but
// registering later serves it.
TEST(ThreadTableViewFocus, ARequestMadeBeforeTheTableExistedLandsOnceItRegisters) {
    TableWindow window;
    window.table->setContents(inboxThreads(3), std::nullopt);
    ASSERT_TRUE(window.showActive());
    window.other->setFocus();
    window.coordinator.requestFocus(DesktopFocusTarget::threadList);
    QTest::qWait(20);
    EXPECT_FALSE(window.table->hasFocus());
    window.table->registerForFocus();
    EXPECT_TRUE(waitUntil([&] { return window.table->hasFocus(); }));

    // Deleting the table also removes its registration.
    delete window.table;
    EXPECT_FALSE(window.coordinator.isRegistered(DesktopFocusTarget::threadList));
}

TEST_F(ThreadTableViewTest, ASelectionMoveRepaintsOnlyTheRowsItTouches) {
    // Adds up the regions of every paint event the viewport receives, without filtering any event
    // out.
    struct PaintWatch : QObject {
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint)
                region += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
        QRegion region;
    } watch;
    // The wait lets earlier paints finish before the filter is installed, so only the selection
    // move is measured.
    QTest::qWait(20);
    window.table->viewport()->installEventFilter(&watch);
    window.table->setSelectedThreadID(QStringLiteral("t3"));
    EXPECT_TRUE(waitUntil([&] { return !watch.region.isEmpty(); }));
    const QRect rows =
        window.table->visualRect(window.table->threadModel()->index(2, 0))
            .united(window.table->visualRect(window.table->threadModel()->index(3, 0)));
    // Moving the selection from t2 to t3 must repaint nothing outside rows 2 and 3; the message
    // gives the painted span when it does.
    EXPECT_TRUE(rows.contains(watch.region.boundingRect()))
        << watch.region.boundingRect().y() << " " << watch.region.boundingRect().height();
}

} // namespace thread_table_view_test
