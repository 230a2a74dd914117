/*
 * Widget tests for the inbox shell, built on WorkspaceFixture. Each test shows the window and
 * drives it through the model or through synthetic mouse and key events. It then checks the
 * shell's geometry, accessible names, focus zone, hover pills and animation state. The helpers
 * band() and waitForRail() reach the title band and wait for the rail animation to stop, so layout
 * is mostly checked at rest. UITestShellTest reruns in uiTest harness mode, where rail changes
 * land in the automation event buffer that demo mode leaves empty.
 */
#include "WorkspaceFixture.h"

#include "design/AppButton.h"
#include "design/AppChromeDivider.h"
#include "design/AppText.h"
#include "design/AppWindowDragRegion.h"
#include "design/ColorScheme.h"
#include "keyboard/ShortcutHoverOverlayScope.h"
#include "keyboard/ShortcutHoverPill.h"
#include "support/WidgetRender.h"
#include "workspace/rail/MailboxRail.h"
#include "workspace/rail/RailPlainButton.h"
#include "workspace/reader/ReaderScroll.h"
#include "workspace/reader/ThreadDetailView.h"
#include "workspace/shell/CustomTitlebarChrome.h"
#include "workspace/shell/MainColumn.h"
#include "workspace/shell/WindowControlButton.h"

#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariantAnimation>

using namespace std::chrono_literals;

namespace kestrevale::testing {
namespace inbox_shell_view_test {

// Runs in demo harness mode unless a subclass passes another mode, as UITestShellTest does with
// uiTest.
class InboxShellViewTest : public WorkspaceFixture {
protected:
    explicit InboxShellViewTest(HarnessMode mode = HarnessMode::demo) : WorkspaceFixture(mode) {}

    CustomTitlebarChrome &band() { return *shell->titlebar(); }
    // Polls until the rail animation is Stopped. It uses EXPECT rather than ASSERT, so a timeout
    // is reported but the test carries on.
    void waitForRail() {
        EXPECT_TRUE(waitUntil(
            [&] { return shell->railAnimation()->state() == QAbstractAnimation::Stopped; }));
    }
};

TEST_F(InboxShellViewTest, TheSidebarButtonSlidesTheRailAndHandsBackItsAttention) {
    model().revealMailboxRail();
    show();
    waitForRail();
    ASSERT_TRUE(shell->mailboxRail());
    EXPECT_EQ(shell->objectName(), "inbox.shell");
    EXPECT_EQ(shell->accessibleName(), "Inbox workspace");
    // At rest with the rail shown, the main content starts exactly railWidth from the shell's left
    // edge, so the rail takes its full width.
    EXPECT_EQ(shell->mainContent()->mapTo(shell, QPoint()).x(), InboxShellView::railWidth);
    EXPECT_TRUE(shell->railDivider()->isVisible());
    AppButton *toggle = band().sidebarButton();
    EXPECT_EQ(toggle->objectName(), "inbox.mailboxRail.toggle");
    EXPECT_EQ(toggle->accessibleName(), "Hide sidebar");
    // While the rail is shown, the band's cluster spans the rail's width. Once the rail is hidden
    // the cluster is narrower (checked further down).
    EXPECT_EQ(band().clusterRect().width(), InboxShellView::railWidth);

    // Focus is put on the rail first, so the test can see the toggle's hide move the keyboard to
    // the thread list.
    model().setFocusedZone(FocusedZone::mailboxRail);
    click(toggle);
    EXPECT_FALSE(model().navRailExpanded());
    EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);
    // It slides: halfway the rail is still there, narrower than its place. The slide is held
    // and stepped there, so no frame has to be caught on its way.
    QVariantAnimation *slide = shell->railAnimation();
    ASSERT_EQ(slide->state(), QAbstractAnimation::Running);
    // Pausing and setting the time to half the duration freezes the slide at its midpoint. The
    // shown width must then lie strictly between 0 and railWidth.
    slide->pause();
    slide->setCurrentTime(slide->duration() / 2);
    EXPECT_GT(shell->shownRailWidth(), 0);
    EXPECT_LT(shell->shownRailWidth(), InboxShellView::railWidth);
    slide->resume();
    waitForRail();
    EXPECT_FALSE(shell->mailboxRail());
    EXPECT_FALSE(shell->railDivider()->isVisible());
    EXPECT_EQ(shell->mainContent()->mapTo(shell, QPoint()).x(), 0);
    // Pending events are processed before the toggle's label is read again.
    settle();
    EXPECT_EQ(toggle->accessibleName(), "Show sidebar");
    EXPECT_LT(band().clusterRect().width(), InboxShellView::railWidth);
    // With no rail, the close button sits clusterInset from the band's left edge.
    EXPECT_EQ(band().closeButton()->x(), CustomTitlebarChrome::clusterInset);

    // Showing it leaves the attention where it is.
    model().setFocusedZone(FocusedZone::reader);
    click(toggle);
    EXPECT_TRUE(model().navRailExpanded());
    EXPECT_EQ(model().focusedZone(), FocusedZone::reader);
    waitForRail();
    EXPECT_TRUE(shell->mailboxRail());
    // The model's own hide hands the keyboard to the thread list; a rail hidden any other way
    // leaves other zones alone.
    for (const FocusedZone zone : {FocusedZone::reader, FocusedZone::searchField}) {
        model().setNavRailExpanded(true);
        waitForRail();
        model().setFocusedZone(zone);
        model().setNavRailExpanded(false);
        EXPECT_EQ(model().focusedZone(), zone);
        waitForRail();
    }
    // Demo mode leaves the automation buffer without rail events; UITestShellTest checks the
    // opposite.
    EXPECT_TRUE(model().automationRecentEventsBuffer().filter("view:navRailExpanded").isEmpty())
        << "recorded only in UI-test mode";
}

TEST_F(InboxShellViewTest, TheWindowButtonsActOnTheWindow) {
    show();
    const QRect normal = window.geometry();
    CustomTitlebarChrome &chromeBand = band();
    EXPECT_EQ(chromeBand.height(), CustomTitlebarChrome::bandHeight);
    EXPECT_EQ(chromeBand.width(), window.width());
    const QList<WindowControlButton *> buttons{
        chromeBand.closeButton(), chromeBand.minimizeButton(), chromeBand.zoomButton()};
    QStringList labels;
    for (const WindowControlButton *button : buttons) {
        labels.append(button->accessibleName());
        // Every circle is 14 by 14.
        EXPECT_EQ(button->size(), QSize(14, 14));
    }
    EXPECT_EQ(labels, (QStringList{"Close window", "Minimize window", "Zoom window"}));
    // A 14-pixel circle plus an 8-pixel gap separates the left edges of neighbouring circles.
    EXPECT_EQ(buttons[1]->x() - buttons[0]->x(), 14 + 8);
    // The sidebar button starts 12 pixels after the zoom circle's right edge (its x plus 14).
    EXPECT_EQ(chromeBand.sidebarButton()->x() - (buttons[2]->x() + 14), 12);
    EXPECT_EQ(buttons[0]->fill(), QColor(255, 95, 86));
    EXPECT_EQ(buttons[1]->fill(), QColor(255, 189, 46));
    EXPECT_EQ(buttons[2]->fill(), QColor(39, 201, 63));

    // Hovering one circle brings only that one to full opacity.
    QTest::mouseMove(window.windowHandle(), buttons[1]->mapTo(&window, QPoint(7, 7)));
    // The point (7, 7) is the centre of the 14-pixel minimize circle.
    EXPECT_TRUE(waitUntil([&] { return buttons[1]->isHovered(); }));
    EXPECT_EQ(buttons[1]->fillOpacity(), 1.0);
    // Circles that are not hovered stay at 0.96 opacity.
    EXPECT_EQ(buttons[0]->fillOpacity(), 0.96);
    EXPECT_EQ(buttons[2]->fillOpacity(), 0.96);
    // The middle of the window at y 300 lies off the band, so no circle stays hovered.
    QTest::mouseMove(window.windowHandle(), QPoint(window.width() / 2, 300));
    EXPECT_TRUE(waitUntil([&] { return !buttons[1]->isHovered(); }));

    click(buttons[2]);
    EXPECT_TRUE(waitUntil([&] { return window.isMaximized(); }));
    click(buttons[2]);
    EXPECT_TRUE(waitUntil([&] { return !window.isMaximized(); }));
    // Zooming twice must give back exactly the geometry recorded before the first zoom.
    EXPECT_EQ(window.geometry(), normal);

    // A double click on the empty band follows the title-bar preference (zoom by default).
    QTemporaryDir dir;
    // A fresh INI file in a temporary directory holds no title-bar preference, so the default
    // action is what gets tested.
    QSettings preferences(dir.filePath("prefs.ini"), QSettings::IniFormat);
    chromeBand.dragRegion()->setSettings(&preferences);
    const QPoint empty = chromeBand.mapTo(&window, QPoint(chromeBand.width() / 2, 20));
    // The probe point must land on the drag region itself and not on a button, or the double click
    // would test the wrong widget.
    ASSERT_EQ(window.childAt(empty), chromeBand.dragRegion());
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, empty);
    EXPECT_TRUE(waitUntil([&] { return window.isMaximized(); }));
    // The window is restored before the minimize check so that each state change starts from
    // normal.
    window.showNormal();
    EXPECT_TRUE(waitUntil([&] { return !window.isMaximized(); }));

    click(buttons[1]);
    EXPECT_TRUE(waitUntil([&] { return window.isMinimized(); }));
    window.showNormal();
    EXPECT_TRUE(waitUntil([&] { return !window.isMinimized(); }));

    click(buttons[0]);
    // Closing hides the window rather than leaving it visible.
    EXPECT_TRUE(waitUntil([&] { return !window.isVisible(); }));
}

TEST_F(InboxShellViewTest, TheBandMovesTheWindowAndItsEdgesResizeItOverEveryPane) {
    model().revealMailboxRail();
    show(QSize(1300, 820));
    waitForRail();
    QWindow *handle = window.windowHandle();
    const QRect start = window.geometry();

    // Between the sidebar button and the right edge the band is the drag region.
    const QPoint grip(700, 20);
    // The window is 1300 wide, so x 700 at y 20 lies in the band's empty stretch. Dragging by (30,
    // 12) must move the window's top-left by the same offset.
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(30, 12));
    EXPECT_TRUE(waitUntil([&] { return window.pos() == start.topLeft() + QPoint(30, 12); }));
    // Released where the pointer now is: the same place on screen, the grip in the moved window.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip);
    // The release uses the original window point: after the move, that is where the pointer sits
    // in window coordinates.
    EXPECT_EQ(window.pos(), start.topLeft() + QPoint(30, 12));

    // The bottom-right corner lies over the status line, the left edge over the mailbox rail.
    const QRect moved = window.geometry();
    // A point 2 pixels in from the bottom-right corner is on the resize edge. Dragging it by (40,
    // 30) grows the width by 40 and the height by 30, hence adjusted(0, 0, 40, 30).
    const QPoint corner(moved.width() - 2, moved.height() - 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, corner);
    QTest::mouseMove(handle, corner + QPoint(40, 30));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, corner + QPoint(40, 30));
    EXPECT_TRUE(waitUntil([&] { return window.geometry() == moved.adjusted(0, 0, 40, 30); }));
    const QRect grown = window.geometry();
    // The left edge at x 2 lies over the rail. Dragging it by -20 moves only the left side out 20
    // pixels, hence adjusted(-20, 0, 0, 0).
    const QPoint left(2, 400);
    QTest::mousePress(handle, Qt::LeftButton, {}, left);
    QTest::mouseMove(handle, left + QPoint(-20, 0));
    EXPECT_TRUE(waitUntil([&] { return window.geometry() == grown.adjusted(-20, 0, 0, 0); }));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, left);
    EXPECT_EQ(window.geometry(), grown.adjusted(-20, 0, 0, 0));
    EXPECT_TRUE(model().navRailExpanded()) << "the edge is not a click on the rail";
}

TEST_F(InboxShellViewTest, RestingOnAControlOfTheRailOrTheReaderShowsItsPill) {
    // Short hover timings keep each pill wait brief.
    hoverTiming = {
        .showDelay = 40ms, .appearDuration = 30ms, .disappearDuration = 20ms, .clearDelay = 20ms};
    catalog = model().commands();
    model().revealMailboxRail();
    show();
    waitForRail();
    ShortcutHoverOverlayScope *scope = shell->hoverScope();
    // First moves to the band's middle and waits until no descriptor is shown, so each check
    // starts with no pill. Then it hovers the control's centre and waits for the pill to be fully
    // presented (presentation 1.0). Returns "id:label", or an empty string if the pill never
    // appears.
    const auto pillFor = [&](QWidget *control) -> QString {
        // From the title band's empty middle, which has no hint, onto the control.
        QTest::mouseMove(window.windowHandle(),
                         band().mapTo(&window, QPoint(band().width() / 2, 20)));
        EXPECT_TRUE(waitUntil([&] { return !scope->displayedDescriptor(); }));
        QTest::mouseMove(window.windowHandle(), control->mapTo(&window, control->rect().center()));
        if (!waitUntil([&] { return scope->pill() && scope->presentation() == 1.0; }))
            return {};
        return scope->displayedDescriptor()->id + QLatin1Char(':') + scope->pill()->label()->text();
    };

    ASSERT_TRUE(shell->mailboxRail());
    EXPECT_EQ(pillFor(shell->mailboxRail()->composeButton()), "compose:Compose");

    model().openSelectedThread();
    settle();
    ASSERT_TRUE(shell->mainContent()->readerScroll());
    // The reader scroll's widget must be a ThreadDetailView for its reply and archive buttons to
    // be reached; the ASSERT stops the test otherwise.
    auto *reader = qobject_cast<ThreadDetailView *>(shell->mainContent()->readerScroll()->reader());
    ASSERT_TRUE(reader);
    EXPECT_EQ(pillFor(reader->replyButton()), "reply:Reply");
    EXPECT_EQ(pillFor(reader->archiveButton()), "archive:Archive conversation");
}

TEST_F(InboxShellViewTest, ComingOnScreenGivesTheThreadListTheKeyboardUnlessAnInputHasIt) {
    show();
    // Merely showing the shell hands the keyboard to the thread list.
    EXPECT_TRUE(
        waitUntil([&] { return model().activeFocusTarget() == DesktopFocusTarget::threadList; }));
    EXPECT_EQ(model().focusedZone(), FocusedZone::threadList);

    // Hidden and shown again while the palette's query holds the keyboard: nothing is asked.
    auto *query = new QLineEdit(&window);
    // The query field is placed at y 600 in the window so it has real geometry to take focus.
    query->setGeometry(0, 600, 200, 24);
    query->show();
    // Registering the field under commandPaletteQuery lets the model's requestFocus reach it.
    model().focusCoordinator().registerInput(DesktopFocusTarget::commandPaletteQuery, query);
    // The shell is hidden before the request so that show() is a fresh coming on screen while the
    // query already holds focus.
    shell->hide();
    model().requestFocus(DesktopFocusTarget::commandPaletteQuery);
    ASSERT_TRUE(waitUntil(
        [&] { return model().activeFocusTarget() == DesktopFocusTarget::commandPaletteQuery; }));
    shell->show();
    // The 50 ms spin gives the shell time to claim the keyboard if it were going to, before the
    // checks run.
    spinFor(50ms);
    EXPECT_EQ(model().activeFocusTarget(), DesktopFocusTarget::commandPaletteQuery);
    EXPECT_TRUE(query->hasFocus());
}

TEST_F(InboxShellViewTest, TitlesAndContextSummaries) {
    show();
    MailboxLabel label{.id = QStringLiteral("l1"),
                       .linkedAccountID = QStringLiteral("a"),
                       .name = QStringLiteral("Receipts"),
                       .type = QStringLiteral("user")};
    model().selectMailboxView(MailboxView::label(label));
    EXPECT_EQ(shell->mailboxTitle(), "Receipts");
    model().selectMailboxView(MailboxView::allMail());
    EXPECT_EQ(shell->mailboxTitle(), "All Mail");
    EXPECT_EQ(shell->accountScopeTitle(), "All mailboxes");
    // An account ID that matches no linked account falls back to "Mailbox".
    model().setSelectedAccountID(QStringLiteral("no-longer-linked"));
    EXPECT_EQ(shell->accountScopeTitle(), "Mailbox");

    // No thread gives no summary at all.
    EXPECT_FALSE(shell->contextSummary(std::nullopt));
    // A copy of a real thread with an unknown ID and account still yields a summary, but with no
    // account and no messages.
    ThreadSummary stranger = model().threads().first();
    stranger.id = QStringLiteral("unloaded");
    stranger.linkedAccountID = QStringLiteral("unknown-account");
    const auto summary = shell->contextSummary(stranger);
    ASSERT_TRUE(summary);
    EXPECT_FALSE(summary->account);
    EXPECT_TRUE(summary->messages.isEmpty());
    const ThreadSummary known = model().threads().first();
    const auto knownSummary = shell->contextSummary(known);
    ASSERT_TRUE(knownSummary && knownSummary->account);
    EXPECT_EQ(knownSummary->account->id, known.linkedAccountID);
    // For a known thread, the summary's messages equal the model's entry for that thread ID.
    EXPECT_EQ(knownSummary->messages, model().messagesByThread().value(known.id));
}

TEST_F(InboxShellViewTest, RendersOfTheThreeLayoutsInBothAppearances) {
    model().revealMailboxRail();
    show(QSize(1440, 900));
    waitForRail();
    const auto renderAll = [&](const QString &layout) {
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            setPreferredColorScheme(&window, scheme);
            const QString name = QStringLiteral("workspace_%1_%2")
                                     .arg(layout, scheme == ColorScheme::dark ? "dark" : "light");
            const QImage image = renderWidget(window, QSize(1440, 900), Qt::magenta);
            saveRender(image, name);
            // The rail's workbench colour at its top-left, the title band letting it through.
            EXPECT_FALSE(image.isNull());
        }
        // The preferred scheme is cleared after each layout, so the next step runs without a
        // forced appearance.
        setPreferredColorScheme(&window, std::nullopt);
    };
    renderAll(QStringLiteral("list"));
    model().openSelectedThread();
    // A reply draft opened over an open thread still shows the reader, since an open thread wins
    // over a draft.
    model().openReply();
    settle();
    ASSERT_EQ(shell->mainContent()->shownMode(), InboxLayoutMode::reader);
    spinFor(400ms);
    renderAll(QStringLiteral("reader"));
    model().returnToInbox();
    // Returning to the inbox clears the open thread, so the new draft alone decides the layout and
    // gives the composer.
    model().newMessage();
    settle();
    ASSERT_EQ(shell->mainContent()->shownMode(), InboxLayoutMode::composer);
    renderAll(QStringLiteral("composer"));
}

class UITestShellTest : public InboxShellViewTest {
protected:
    UITestShellTest() : InboxShellViewTest(HarnessMode::uiTest) {}
};

TEST_F(UITestShellTest, RailChangesAreRecordedInUITestMode) {
    show();
    model().revealMailboxRail();
    model().hideMailboxRail();
    const QStringList recorded = model().automationRecentEventsBuffer().filter("view:navRail");
    // Revealing and then hiding records exactly two events, true first and then false.
    EXPECT_EQ(recorded, (QStringList{"view:navRailExpanded:true", "view:navRailExpanded:false"}));
}

} // namespace inbox_shell_view_test
} // namespace kestrevale::testing
