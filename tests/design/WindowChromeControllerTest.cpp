/*
 * Tests for the window chrome controller, the drag region and the edge resizer, all driven through
 * a real QMainWindow. The fixture places the window at a fixed geometry, shows it, waits until it
 * is exposed and only then attaches the controller, so every test starts from an attached, visible
 * window. Tests change the window or the controller, call drain() so queued work can settle, and
 * then check the frameless flag, geometry, state or position. The settings-based tests keep their
 * preferences in a temporary INI file. The last test calls the pure geometry functions of the
 * resizer directly, without any window.
 */
#include "design/WindowChromeController.h"
#include "design/AppPalette.h"
#include "design/AppWindowDragRegion.h"
#include "design/ColorScheme.h"
#include "design/WindowEdgeResizer.h"
#include "support/AsyncTestHelpers.h"

#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kestrevale;
using Action = WindowChromeController::TitlebarDoubleClickAction;

namespace window_chrome_controller_test {

// Used as the fixture's starting geometry and as the geometry that a restored normal window must
// return to.
constexpr QRect startGeometry{100, 80, 900, 640};

bool isFrameless(const QWidget &window) {
    return window.windowFlags().testFlag(Qt::FramelessWindowHint);
}

// qWait keeps processing events for 10 ms, so deferred reactions from the controller and the
// window system land before the test asserts.
void drain() {
    QTest::qWait(10);
}

// Preferences in a file of the test's own, never the user's.
class ScratchSettings {
public:
    // Members are built in declaration order, so the directory exists before the settings file
    // path is taken from it; swapping the two members would break this.
    ScratchSettings() : settings(directory.filePath("prefs.ini"), QSettings::IniFormat) {}
    QTemporaryDir directory;
    QSettings settings;
};

class WindowChromeControllerTest : public ::testing::Test {
protected:
    // The geometry is set and the window exposed before attach, so the controller always starts on
    // a shown window; ASSERT_TRUE aborts the test if exposure is not reported.
    void SetUp() override {
        window.setGeometry(startGeometry);
        window.show();
        ASSERT_TRUE(waitForWindowExposed(&window));
        controller.attach(&window);
    }

    // The window is declared first, so it outlives the controller during teardown.
    QMainWindow window;
    WindowChromeController controller;
};

TEST_F(WindowChromeControllerTest, TogglingTheCustomTitleBarKeepsGeometryStateAndVisibility) {
    // The empty entry leaves the window in its normal state, so normal, maximised and full screen
    // are each covered.
    const std::function<void(QWidget &)> states[] = {
        [](QWidget &) {},
        [](QWidget &w) { w.showMaximized(); },
        [](QWidget &w) { w.showFullScreen(); },
    };
    // Each pass first returns to normal at startGeometry, so a state left by the previous pass
    // cannot leak into the next.
    for (const auto &enterState : states) {
        window.showNormal();
        window.setGeometry(startGeometry);
        enterState(window);
        drain();
        const QRect geometry = window.geometry();
        const Qt::WindowStates windowState = window.windowState();

        // Switching each way twice checks that repeated toggling stays stable, not just a single
        // switch.
        for (const bool enabled : {true, false, true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << "state " << windowState.toInt() << " custom " << enabled);
            controller.setCustomTitlebarEnabled(enabled);
            drain();
            EXPECT_EQ(isFrameless(window), enabled);
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(window.windowState(), windowState);
            // A maximised or full-screen window fills the screen, whether it has a frame or not.
            if (windowState == Qt::WindowNoState) {
                EXPECT_EQ(window.geometry(), geometry);
            } else {
                // Full screen is compared with the whole screen and maximised with the available
                // area, which excludes the space reserved by the system.
                EXPECT_EQ(window.frameGeometry(), windowState == Qt::WindowFullScreen
                                                      ? window.screen()->geometry()
                                                      : window.screen()->availableGeometry());
            }
        }
        // Returning to normal must restore startGeometry, which proves the normal geometry
        // survived every toggle while the window was maximised or full screen.
        window.showNormal();
        drain();
        EXPECT_EQ(window.geometry(), startGeometry);
    }
}

TEST_F(WindowChromeControllerTest, WindowChangesReapplyTheChrome) {
    controller.setCustomTitlebarEnabled(true);
    // Each change is paired with a name for the trace output, so a failure reports which change
    // lost the frameless flag.
    const std::pair<const char *, std::function<void()>> changes[] = {
        {"resize", [this] { window.resize(1000, 700); }},
        {"maximise", [this] { window.showMaximized(); }},
        {"full screen", [this] { window.showFullScreen(); }},
        {"leave full screen", [this] { window.showNormal(); }},
        {"minimise", [this] { window.showMinimized(); }},
        {"restore", [this] { window.showNormal(); }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        // Something else put the system frame back; the next window change must undo that.
        window.setWindowFlag(Qt::FramelessWindowHint, false);
        // Changing window flags hides a Qt widget, so it is shown again before the change is
        // applied.
        window.show();
        change();
        drain();
        EXPECT_TRUE(isFrameless(window));
        EXPECT_TRUE(window.isVisible());
    }
}

TEST_F(WindowChromeControllerTest, AttachingToAnotherWindowMovesTheObservers) {
    controller.setCustomTitlebarEnabled(true);
    // After a second attach to the same window, the controller must still behave as if it held one
    // set of observers.
    controller.attach(&window); // again: still one set of observers
    QMainWindow other;
    other.setGeometry(startGeometry);
    other.show();
    controller.attach(&other);
    EXPECT_TRUE(isFrameless(other));

    // Once the controller has moved to the other window, the old window must keep a restored
    // system frame even after it is resized.
    window.setWindowFlag(Qt::FramelessWindowHint, false);
    window.show();
    window.resize(700, 500);
    drain();
    EXPECT_FALSE(isFrameless(window));

    other.setWindowFlag(Qt::FramelessWindowHint, false);
    other.show();
    other.resize(700, 500);
    drain();
    EXPECT_TRUE(isFrameless(other));
}

TEST_F(WindowChromeControllerTest, WindowButtonsCloseMinimiseAndZoom) {
    controller.setCustomTitlebarEnabled(true);
    controller.performZoom();
    drain();
    EXPECT_TRUE(window.isMaximized());
    EXPECT_TRUE(isFrameless(window));
    controller.performZoom();
    drain();
    EXPECT_FALSE(window.isMaximized());
    // The second zoom un-maximises the window, and its geometry must come back exactly.
    EXPECT_EQ(window.geometry(), startGeometry);

    controller.performMiniaturize();
    drain();
    EXPECT_TRUE(window.isMinimized());
    window.showNormal();

    // Close hides the window synchronously, so no drain is needed before checking.
    controller.performClose();
    EXPECT_FALSE(window.isVisible());

    // A controller that was never attached must accept every call without touching any window;
    // reaching the end of the test is the check.
    WindowChromeController unattached;
    unattached.performClose();
    unattached.performMiniaturize();
    unattached.performZoom();
    unattached.setCustomTitlebarEnabled(true);
}

TEST_F(WindowChromeControllerTest, WindowIsPaintedInTheWorkbenchColourOfItsAppearance) {
    window.setCentralWidget(new QWidget);
    // Magenta cannot match the workbench colour, so a centre that was left unpainted by the
    // controller would fail the comparison.
    window.setPalette(QPalette(Qt::magenta));
    const auto centreColour = [this] {
        const QImage image = window.grab().toImage();
        // rgb() drops alpha, so only the colour channels are compared.
        return image.pixelColor(image.width() / 2, image.height() / 2).rgb();
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setPreferredColorScheme(&window, scheme);
        EXPECT_EQ(centreColour(), AppPalette::workbench().resolve(scheme).rgb());
    }
}

TEST(TitlebarDoubleClick, FollowsTheTwoPreferencesAndDefaultsToZoom) {
    struct Case {
        const char *name;
        QVariant miniaturize;
        QVariant action;
        Action expected;
    };
    // Only the exact "Maximize" maps to zoom, while lowercase "maximize" and the empty string map
    // to none. A true miniaturize flag overrides any action, and a false one falls through to the
    // action value.
    const Case cases[] = {
        {"nothing set", {}, {}, Action::zoom},
        {"maximize", {}, "Maximize", Action::zoom},
        {"minimize", {}, "Minimize", Action::minimize},
        {"none", {}, "None", Action::none},
        {"empty", {}, "", Action::none},
        {"other case", {}, "maximize", Action::none},
        {"miniaturize wins", true, "Maximize", Action::minimize},
        {"miniaturize wins over none", true, "None", Action::minimize},
        {"miniaturize off", false, {}, Action::zoom},
        {"miniaturize off, none", false, "None", Action::none},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        ScratchSettings scratch;
        if (row.miniaturize.isValid())
            scratch.settings.setValue("AppleMiniaturizeOnDoubleClick", row.miniaturize);
        if (row.action.isValid())
            scratch.settings.setValue("AppleActionOnDoubleClick", row.action);
        // The values are written to the file and read back through a new QSettings, so the
        // function sees them as they come out of the INI file, not as the in-memory types that
        // were stored.
        scratch.settings.sync();
        QSettings reread(scratch.settings.fileName(), QSettings::IniFormat);
        EXPECT_EQ(WindowChromeController::titlebarDoubleClickAction(reread), row.expected);
    }
}

// Mouse events built by hand, so a double click can be followed by a drag with the button held.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint position) {
    // Moves carry no triggering button, and the left button counts as held on every event except
    // release, so a move after the double-click event is seen as a drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, held, Qt::NoModifier);
    // sendEvent delivers the event synchronously, so its effect on the window can be checked right
    // after the call.
    QApplication::sendEvent(widget, &event);
}

class DragRegionTest : public WindowChromeControllerTest {
protected:
    // The region and layout are installed before the base SetUp, so the window is shown and
    // attached with its central widget already in place.
    void SetUp() override {
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        region = new AppWindowDragRegion;
        // A fixed height of 40 makes the grip point at y 20 fall inside the region.
        region->setFixedHeight(40);
        region->setSettings(&scratch.settings);
        layout->addWidget(region);
        layout->addStretch();
        window.setCentralWidget(central);
        WindowChromeControllerTest::SetUp();
        controller.setCustomTitlebarEnabled(true);
        drain();
    }

    // The order of press, release, press, double-click follows the sequence Qt delivers for a real
    // double click, and it leaves the button held.
    void doubleClick() {
        sendMouse(region, QEvent::MouseButtonPress, grip);
        sendMouse(region, QEvent::MouseButtonRelease, grip);
        sendMouse(region, QEvent::MouseButtonPress, grip);
        sendMouse(region, QEvent::MouseButtonDblClick, grip);
    }

    ScratchSettings scratch;
    AppWindowDragRegion *region = nullptr;
    const QPoint grip{200, 20};
};

TEST_F(DragRegionTest, PressAndMoveDragsTheWindow) {
    const QPoint start = window.pos();
    // A press followed by a move of (30, 12) must move the window by exactly that offset.
    sendMouse(region, QEvent::MouseButtonPress, grip);
    sendMouse(region, QEvent::MouseMove, grip + QPoint(30, 12));
    sendMouse(region, QEvent::MouseButtonRelease, grip + QPoint(30, 12));
    EXPECT_EQ(window.pos(), start + QPoint(30, 12));

    sendMouse(region, QEvent::MouseMove, grip + QPoint(90, 90));
    EXPECT_EQ(window.pos(), start + QPoint(30, 12)); // released: no longer following
}

TEST_F(DragRegionTest, DoubleClickFollowsThePreference) {
    struct Case {
        const char *action; // null: not set
        bool maximised;
        bool minimised;
    };
    const Case cases[] = {
        {nullptr, true, false},
        {"Maximize", true, false},
        {"Minimize", false, true},
        {"None", false, false},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.action ? row.action : "not set");
        window.showNormal();
        window.setGeometry(startGeometry);
        drain();
        // The scratch settings are shared by every row, so the previous row's value is removed
        // first.
        scratch.settings.remove("AppleActionOnDoubleClick");
        if (row.action)
            scratch.settings.setValue("AppleActionOnDoubleClick", row.action);

        const QPoint start = window.pos();
        doubleClick();
        drain();
        EXPECT_EQ(window.isMaximized(), row.maximised);
        EXPECT_EQ(window.isMinimized(), row.minimised);
        // Without an action the double click drags like a single one.
        sendMouse(region, QEvent::MouseMove, grip + QPoint(25, 5));
        sendMouse(region, QEvent::MouseButtonRelease, grip + QPoint(25, 5));
        const bool drags = !row.maximised && !row.minimised;
        // The position matches start plus (25, 5) only when the window actually followed the drag;
        // a maximised or minimised window must not have been moved by it.
        EXPECT_EQ(window.pos() == start + QPoint(25, 5), drags);
    }
}

TEST_F(WindowChromeControllerTest, EdgesResizeTheWindowOnlyWithoutTheSystemFrame) {
    window.setMinimumSize(600, 400);
    QWindow *handle = window.windowHandle();
    // The point lies 2 px inside the bottom-right corner in window coordinates, where both the
    // right and bottom edges are grabbed.
    const QPoint corner(startGeometry.width() - 2, startGeometry.height() - 2);

    QTest::mousePress(handle, Qt::LeftButton, {}, corner);
    QTest::mouseMove(handle, corner + QPoint(40, 30));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, corner + QPoint(40, 30));
    // While the system frame is present, a drag at the corner does not resize the window.
    EXPECT_EQ(window.geometry(), startGeometry);

    controller.setCustomTitlebarEnabled(true);
    drain();
    QTest::mousePress(handle, Qt::LeftButton, {}, corner);
    QTest::mouseMove(handle, corner + QPoint(40, 30));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, corner + QPoint(40, 30));
    EXPECT_EQ(window.geometry(), startGeometry.adjusted(0, 0, 40, 30));

    // After the first resize the width is 940. Moving the left edge 500 px right would leave 440,
    // which is below the 600 minimum, so the width stops at 600 and the right edge stays where the
    // first resize left it.
    const QPoint left(2, 300);
    QTest::mousePress(handle, Qt::LeftButton, {}, left);
    QTest::mouseMove(handle, left + QPoint(500, 0)); // past the minimum width
    QTest::mouseRelease(handle, Qt::LeftButton, {}, left + QPoint(500, 0));
    const QRect resized = window.geometry();
    EXPECT_EQ(resized.width(), 600);
    EXPECT_EQ(resized.right(), startGeometry.right() + 40);
}

TEST(WindowEdgeResizer, EdgesAndClampedGeometry) {
    const QSize size(800, 600);
    // Points 3 px in from an edge select that edge, a corner point selects both of its edges, and
    // the centre selects none.
    EXPECT_EQ(WindowEdgeResizer::edgesAt({3, 300}, size), Qt::LeftEdge);
    EXPECT_EQ(WindowEdgeResizer::edgesAt({797, 599}, size), Qt::RightEdge | Qt::BottomEdge);
    EXPECT_EQ(WindowEdgeResizer::edgesAt({0, 0}, size), Qt::LeftEdge | Qt::TopEdge);
    EXPECT_EQ(WindowEdgeResizer::edgesAt({400, 300}, size), Qt::Edges());

    struct Case {
        Qt::Edges edges;
        QPoint delta;
        QRect expected;
    };
    const QRect start(100, 100, 800, 600);
    const QSize minimum(500, 400);
    const QSize maximum(1000, 700);
    // Only the grabbed edges use the delta, so the y of 9 leaves the height alone for pure left or
    // right drags. Dragging the bottom edge down by 300 would give a height of 900, which is
    // clamped to 700. Dragging the top edge down by 300 would give 300, which is clamped to 400
    // with the top at 300, so the bottom edge stays fixed.
    const Case cases[] = {
        {Qt::RightEdge, {50, 9}, {100, 100, 850, 600}},
        {Qt::LeftEdge, {50, 9}, {150, 100, 750, 600}},
        {Qt::LeftEdge, {400, 0}, {400, 100, 500, 600}},    // minimum width, right edge stays
        {Qt::LeftEdge, {-400, 0}, {-100, 100, 1000, 600}}, // maximum width
        {Qt::TopEdge | Qt::LeftEdge, {-10, -20}, {90, 80, 810, 620}},
        {Qt::BottomEdge, {0, 300}, {100, 100, 800, 700}},
        {Qt::TopEdge, {0, 300}, {100, 300, 800, 400}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(::testing::Message()
                     << row.edges.toInt() << " by " << row.delta.x() << "," << row.delta.y());
        EXPECT_EQ(WindowEdgeResizer::resizedGeometry(start, row.edges, row.delta, minimum, maximum),
                  row.expected);
    }
}

} // namespace window_chrome_controller_test
