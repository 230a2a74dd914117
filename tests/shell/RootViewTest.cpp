#include "shell/RootView.h"
#include "app_model/DesktopAppModel.h"
#include "design/AppButton.h"
#include "design/AppHeroField.h"
#include "design/AppPalette.h"
#include "design/AppSelectionCard.h"
#include "design/AppText.h"
#include "design/FocusableTextField.h"
#include "keyboard/CommandPaletteView.h"
#include "keyboard/PaletteRowList.h"
#include "shell/DesktopAutomationProbeView.h"
#include "shell/MainWindow.h"
#include "shell/ShellHarness.h"
#include "shell/UndoToastView.h"
#include "shell/settings/SettingsWindow.h"
#include "support/AsyncTestHelpers.h"
#include "support/AwaitTask.h"
#include "support/WidgetRender.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBackingStore>
#include <QPaintEvent>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

using namespace kestrevale;
using namespace kestrevale::testing;

namespace root_view_test {

SupabaseSession someSession() {
    SupabaseSession session;
    session.accessToken = QStringLiteral("access");
    session.refreshToken = QStringLiteral("refresh");
    session.user.id = QStringLiteral("6f1c2d7e-0000-4000-8000-000000000001");
    return session;
}

DesktopUpdateInfo release(const QString &version) {
    DesktopUpdateInfo update;
    update.version = version;
    update.currentVersion = QStringLiteral("1.0.0");
    return update;
}

UndoState undoOf(const QString &label) {
    UndoState undo;
    undo.threadID = QStringLiteral("thread-1");
    undo.operationLabel = label;
    undo.expiresAt = QDateTime::currentDateTimeUtc().addSecs(10);
    return undo;
}

QString nameOf(const QWidget *widget) {
    return widget ? widget->objectName() : QStringLiteral("(none)");
}

// The layers the root view holds, front to back by their place among its children.
int stackIndex(const QWidget *root, const QWidget *layer) {
    return int(root->children().indexOf(const_cast<QWidget *>(layer)));
}

TEST(RootViewLayers, PageFollowsStartUpAndSession) {
    struct Case {
        bool authResolved;
        bool requiresAuthentication;
        RootPage page;
        bool workbench;
    };
    const Case cases[] = {
        {false, false, RootPage::loading, false},
        {false, true, RootPage::loading, false},
        {true, true, RootPage::signIn, false},
        {true, false, RootPage::workspace, true},
    };
    for (const Case &c : cases) {
        const RootPage page = rootPage(c.authResolved, c.requiresAuthentication);
        EXPECT_EQ(page, c.page) << c.authResolved << c.requiresAuthentication;
        EXPECT_EQ(rootUsesWorkbenchBackground(page), c.workbench)
            << rootPageName(page).toStdString();
    }
}

TEST(RootViewLayers, OneOverlayByPrecedence) {
    struct Case {
        bool palette;
        bool prompt;
        bool dialogOpen;
        bool hasUpdate;
        RootOverlay overlay;
    };
    const Case cases[] = {
        {false, false, false, false, RootOverlay::none},
        {true, true, true, true, RootOverlay::commandPalette},
        {true, false, true, true, RootOverlay::commandPalette},
        {false, true, true, true, RootOverlay::actionPrompt},
        {false, true, false, false, RootOverlay::actionPrompt},
        {false, false, true, true, RootOverlay::updateDialog},
        // A dialog without a release to show shows nothing.
        {false, false, true, false, RootOverlay::none},
        {false, false, false, true, RootOverlay::none},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rootOverlay(c.palette, c.prompt, c.dialogOpen, c.hasUpdate), c.overlay)
            << c.palette << c.prompt << c.dialogOpen << c.hasUpdate;
    }
}

TEST(RootView, ShowsThePageTheModelAsksFor) {
    ShellHarness harness(ShellMode::live);
    KestrevaleMacApp &app = harness.makeApp();
    DesktopAppModel &model = app.model();
    RootView &root = app.rootView();

    struct Step {
        const char *name;
        std::function<void()> change;
        RootPage page;
        QString widget;
        bool workbench;
    };
    const Step steps[] = {
        {"start-up undecided", [] {}, RootPage::loading, QString(), false},
        {"no session", [&] { model.setAuthResolved(true); }, RootPage::signIn,
         QStringLiteral("kestrevale::AuthView"), false},
        {"signed in", [&] { model.setSession(someSession()); }, RootPage::workspace,
         QStringLiteral("inbox.shell"), true},
        {"signed out", [&] { model.setSession(std::nullopt); }, RootPage::signIn,
         QStringLiteral("kestrevale::AuthView"), false},
    };
    for (const Step &step : steps) {
        step.change();
        QCoreApplication::processEvents();
        EXPECT_EQ(root.page(), step.page) << step.name;
        ASSERT_NE(root.pageWidget(), nullptr) << step.name;
        if (!step.widget.isEmpty()) {
            // The sign-in screen carries no identifier: it is known by its type.
            const QWidget *page = root.pageWidget();
            EXPECT_EQ(page->objectName().isEmpty()
                          ? QString::fromLatin1(page->metaObject()->className())
                          : page->objectName(),
                      step.widget)
                << step.name;
        }
        EXPECT_EQ(root.showsWorkbenchBackground(), step.workbench) << step.name;
        EXPECT_EQ(root.pageWidget()->geometry(), root.rect()) << step.name;
    }
    // Over the sign-in screen the toast and the overlays still follow the model.
    model.setCommandPaletteOpen(true);
    model.setUndoState(UndoState{QStringLiteral("thread-1"), QStringLiteral("archive"),
                                 QDateTime::currentDateTimeUtc().addSecs(10)});
    QCoreApplication::processEvents();
    EXPECT_EQ(nameOf(root.overlayWidget()), QStringLiteral("overlay.commandPalette"));
    EXPECT_NE(root.undoToast(), nullptr);
}

TEST(RootView, ShowsOneOverlayAndGivesTheDialogBackWhenThePaletteCloses) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    DesktopAppModel &model = app.model();
    RootView &root = app.rootView();

    struct Step {
        const char *name;
        std::function<void()> change;
        QString overlay;
    };
    const Step steps[] = {
        {"nothing open", [] {}, QStringLiteral("(none)")},
        {"dialog without a release", [&] { model.setUpdateDialogOpen(true); },
         QStringLiteral("(none)")},
        {"dialog with a release", [&] { model.setAvailableUpdate(release("2.0.0")); },
         QStringLiteral("shell.updateDialog")},
        {"prompt over the dialog", [&] { model.setActionPromptKind(ActionPromptKind::snooze); },
         QStringLiteral("overlay.actionPrompt")},
        {"palette over the prompt", [&] { model.setCommandPaletteOpen(true); },
         QStringLiteral("overlay.commandPalette")},
        {"prompt closed under the palette", [&] { model.setActionPromptKind(std::nullopt); },
         QStringLiteral("overlay.commandPalette")},
        {"palette closed: the dialog is back", [&] { model.setCommandPaletteOpen(false); },
         QStringLiteral("shell.updateDialog")},
        {"release gone", [&] { model.setAvailableUpdate(std::nullopt); }, QStringLiteral("(none)")},
    };
    for (const Step &step : steps) {
        step.change();
        QCoreApplication::processEvents();
        EXPECT_EQ(nameOf(root.overlayWidget()), step.overlay) << step.name;
        if (root.overlayWidget()) {
            EXPECT_EQ(root.overlayWidget()->geometry(), root.rect()) << step.name;
            EXPECT_TRUE(root.overlayWidget()->isVisible()) << step.name;
        }
    }
}

// What the first Ctrl+K, the first triage key and the first prompt would build is built once the
// workspace has painted, while the window is idle, and left hidden: the model notices nothing,
// and the first opening shows the palette built then.
TEST(RootView, ThePaletteIsBuiltWhileTheWorkspaceIsIdle) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    DesktopAppModel &model = app.model();
    RootView &root = app.rootView();
    QWindow *const window = app.mainWindow().windowHandle();
    ASSERT_TRUE(waitUntil([&] { return root.page() == RootPage::workspace; }));
    ASSERT_TRUE(waitUntil([&] { return root.preparedPalette() != nullptr; }));
    const QPointer<OverlayPresenter> prepared = root.preparedPalette();
    // Idle turns for the rest of the pieces.
    QTest::qWait(200);
    EXPECT_FALSE(prepared->isVisible());
    EXPECT_EQ(root.overlay(), RootOverlay::none);
    EXPECT_EQ(root.overlayWidget(), nullptr);
    EXPECT_EQ(root.undoToast(), nullptr);
    EXPECT_FALSE(model.commandPaletteOpen());
    EXPECT_FALSE(model.actionPromptKind().has_value());
    ASSERT_TRUE(
        waitUntil([&] { return model.activeFocusTarget() == DesktopFocusTarget::threadList; }));

    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return root.overlayWidget() != nullptr; }));
    EXPECT_EQ(root.overlayWidget(), prepared.data());
    auto *const palette = qobject_cast<CommandPaletteView *>(root.overlayWidget());
    ASSERT_NE(palette, nullptr);
    EXPECT_TRUE(waitUntil([&] { return palette->queryField()->hasFocus(); }));
    EXPECT_EQ(palette->geometry(), root.rect());
    saveRender(app.mainWindow().grab().toImage(), QStringLiteral("root-palette-built-while-idle"));
}

// Paint events of the shown widgets of one window, and the area they cover.
class WindowPaints final : public QObject {
public:
    explicit WindowPaints(const QWidget &window) : window_(window) {
        qApp->installEventFilter(this);
    }
    ~WindowPaints() override { qApp->removeEventFilter(this); }

    qint64 area = 0;
    QStringList painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const auto *widget = static_cast<const QWidget *>(watched);
        // Off screen renderings of hidden widgets paint nothing of the window.
        if (widget->window() != &window_ || !widget->isVisible())
            return false;
        const QRect bounds = static_cast<QPaintEvent *>(event)->rect();
        area += qint64(bounds.width()) * bounds.height();
        painted.append(QStringLiteral("%1 %2x%3")
                           .arg(QString::fromLatin1(widget->metaObject()->className()))
                           .arg(bounds.width())
                           .arg(bounds.height()));
        return false;
    }

private:
    const QWidget &window_;
};

// The idle preparation shows and hides what it lays out away from the window: the window repaints
// nothing of what the palette or a prompt would cover, so no key after the start shares its frame
// with a repaint of the whole window.
TEST(RootView, PreparingWhileIdleRepaintsNothingOfTheWindow) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    RootView &root = app.rootView();
    ASSERT_TRUE(waitUntil([&] { return root.page() == RootPage::workspace; }));
    // From the first piece on: the workspace's own first frames come before it.
    ASSERT_TRUE(waitUntil([&] { return root.preparedPalette() != nullptr; }));
    WindowPaints paints(app.mainWindow());
    ASSERT_TRUE(waitUntil([&] { return root.isPreparedAhead(); }));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const qint64 rootArea = qint64(root.width()) * root.height();
    EXPECT_LT(paints.area, rootArea / 4)
        << paints.painted.mid(0, 8).join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(root.preparedPalette()->isVisible());
    EXPECT_EQ(root.preparedPalette()->parentWidget(), &root);
}

// Runs `seen` on every event of the application while it lives.
class EventWatch final : public QObject {
public:
    explicit EventWatch(std::function<void(QObject *, QEvent *)> seen) : seen_(std::move(seen)) {
        qApp->installEventFilter(this);
    }
    ~EventWatch() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        seen_(watched, event);
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> seen_;
};

// The window's own image: what the last frames left on screen.
QImage windowImage(QWidget &window) {
    QPaintDevice *const device = window.backingStore()->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return {};
    return static_cast<QImage *>(device)->copy();
}

// Waits until the window was prepared ahead and the thread list has the keyboard, as the palette
// finds them when it comes up: the list, or none when it never came to that.
QAbstractItemView *threadListReadyForThePalette(KestrevaleMacApp &app) {
    RootView &root = app.rootView();
    if (!waitUntil([&] { return root.isPreparedAhead(); }) || !waitUntil([&] {
            return app.model().activeFocusTarget() == DesktopFocusTarget::threadList;
        }))
        return nullptr;
    return root.findChild<QAbstractItemView *>(QStringLiteral("inbox.threadList"));
}

// Nothing beneath the palette changes as it comes up but the list's ring, which goes with the
// keyboard: the frame that shows the palette dims what lies beneath where it is, repainting none
// of it, and the ring is gone from the screen right after.
TEST(RootView, ThePaletteComesUpOverTheWindowsLastFrameAndTheListsRingGoes) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    RootView &root = app.rootView();
    MainWindow &window = app.mainWindow();
    QAbstractItemView *const list = threadListReadyForThePalette(app);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitUntil([&] { return list->hasFocus(); }));
    const QRect row = list->visualRect(list->currentIndex());
    ASSERT_FALSE(row.isEmpty());
    // The row's top edge (where its ring is drawn) beside the row just inside it, on screen,
    // left of where the palette's card comes.
    const QPoint edge = list->viewport()->mapTo(&window, QPoint(row.left() + 40, row.top() + 2));
    const auto ringShows = [&] {
        const QImage shown = windowImage(window);
        const QColor onEdge = shown.pixelColor(edge);
        const QColor inside = shown.pixelColor(edge + QPoint(0, 3));
        return std::abs(onEdge.red() - inside.red()) + std::abs(onEdge.green() - inside.green()) +
                   std::abs(onEdge.blue() - inside.blue()) >
               6;
    };
    ASSERT_TRUE(waitUntil(ringShows));

    struct Paint {
        QPointer<QWidget> widget;
        QRect rect;
    };
    // Up to the palette's first paint: the views beneath paint before it in its frame.
    QList<Paint> paints;
    bool paletteShown = false;
    EventWatch watch([&](QObject *watched, QEvent *event) {
        if (event->type() != QEvent::Paint || !watched->isWidgetType() || paletteShown)
            return;
        auto *const widget = static_cast<QWidget *>(watched);
        if (widget == root.overlayWidget())
            paletteShown = true;
        else if (widget->window() == &window && widget->isVisible())
            paints.append({widget, static_cast<QPaintEvent *>(event)->rect()});
    });
    QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier);
    auto *const palette = qobject_cast<CommandPaletteView *>(root.overlayWidget());
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(waitUntil([&] { return paletteShown && palette->queryField()->hasFocus(); }));

    QStringList beneath;
    QRegion covered;
    for (const Paint &paint : std::as_const(paints)) {
        // The palette, and the probes of the UI-test mode laid over it.
        if (!paint.widget || paint.widget == palette || palette->isAncestorOf(paint.widget) ||
            root.probes()->isAncestorOf(paint.widget) || paint.widget == root.probes())
            continue;
        covered += QRect(paint.widget->mapTo(&window, paint.rect.topLeft()), paint.rect.size());
        beneath.append(QStringLiteral("%1 %2x%3")
                           .arg(QString::fromLatin1(paint.widget->metaObject()->className()))
                           .arg(paint.rect.width())
                           .arg(paint.rect.height()));
    }
    EXPECT_TRUE(covered.isEmpty())
        << covered.boundingRect().width() << "x" << covered.boundingRect().height() << ": "
        << beneath.mid(0, 12).join(QStringLiteral(", ")).toStdString();

    EXPECT_TRUE(waitUntil([&] { return !ringShows(); }))
        << "the list's ring is still on screen under the palette";
    const QImage shown = windowImage(window);
    saveRender(shown, QStringLiteral("root-palette-opened-over-the-windows-image"));
}

// A part of the palette's layer repainted right after its first frame (the card's shadow as its
// field takes the keyboard, the window coming back to the front as a menu closes) is dimmed once,
// as a frame of the whole window dims it.
TEST(RootView, APartRepaintedAfterThePalettesFirstFrameIsDimmedOnce) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    RootView &root = app.rootView();
    MainWindow &window = app.mainWindow();
    QAbstractItemView *const list = threadListReadyForThePalette(app);
    ASSERT_NE(list, nullptr);
    // Low in the list and left of where the palette's card comes.
    const QPoint spot =
        list->viewport()->mapTo(&window, QPoint(12, list->viewport()->height() - 12));

    QWidget *layer = nullptr;
    EventWatch watch([&](QObject *watched, QEvent *event) {
        if (event->type() != QEvent::Paint || watched != root.overlayWidget() || layer)
            return;
        layer = root.overlayWidget();
        // Queued now, it runs after this frame and before anything the frame queues itself.
        QMetaObject::invokeMethod(
            layer,
            [layer, spot] {
                layer->repaint(QRect(layer->mapFrom(layer->window(), spot), QSize(24, 24)));
            },
            Qt::QueuedConnection);
    });
    QTest::keyClick(window.windowHandle(), Qt::Key_K, Qt::ControlModifier);
    auto *const palette = qobject_cast<CommandPaletteView *>(root.overlayWidget());
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(waitUntil([&] { return layer && palette->queryField()->hasFocus(); }));
    QCoreApplication::processEvents();
    const QColor shown = windowImage(window).pixelColor(spot + QPoint(12, 12));

    window.repaint();
    const QColor whole = windowImage(window).pixelColor(spot + QPoint(12, 12));
    EXPECT_EQ(shown.name().toStdString(), whole.name().toStdString())
        << "dimmed again over the palette's first frame";
}

// The tallest stretch of a hidden widget painted in one event (what the idle preparation paints
// ahead, off screen).
class PaintsAhead final : public QObject {
public:
    PaintsAhead() { qApp->installEventFilter(this); }
    ~PaintsAhead() override { qApp->removeEventFilter(this); }

    int tallest = 0;
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType() ||
            static_cast<const QWidget *>(watched)->isVisible())
            return false;
        tallest = std::max(tallest, static_cast<QPaintEvent *>(event)->rect().height());
        ++count;
        return false;
    }
};

// A first painting of the palette, the toast or a prompt computes glyphs, text layouts and
// shadows: done for a whole overlay at once it held the window for several frames.
TEST(RootView, PreparingWhileIdlePaintsAheadAStripATurn) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    RootView &root = app.rootView();
    PaintsAhead paints;
    ASSERT_TRUE(waitUntil([&] { return root.isPreparedAhead(); }));
    EXPECT_GT(paints.count, 0);
    EXPECT_LE(paints.tallest, 48);
}

// The classes of the widgets alive now that were not in `before`.
QStringList widgetsBuiltSince(const QWidgetList &before) {
    const QSet<QWidget *> known(before.cbegin(), before.cend());
    QStringList built;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (!known.contains(widget))
            built.append(QString::fromLatin1(widget->metaObject()->className()));
    }
    return built;
}

TEST(RootView, ThePaletteOpensAgainAsFreshAsTheFirstTime) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    DesktopAppModel &model = app.model();
    RootView &root = app.rootView();
    QWindow *const window = app.mainWindow().windowHandle();
    QStringList events;
    // Gone before `events` is: the application still records as it shuts down.
    const QObject listener;
    QObject::connect(&model, &DesktopAppModel::automationRecentEventsStateChanged, &listener,
                     [&] { events.append(model.automationRecentEventsBuffer().last()); });

    // The events of one opening, from the key press until the query field has the focus.
    const auto open = [&]() -> CommandPaletteView * {
        events.clear();
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        auto *const palette = qobject_cast<CommandPaletteView *>(root.overlayWidget());
        if (!palette || !waitUntil([&] {
                return palette->queryField()->hasFocus() && palette->heroField()->isFocused();
            }))
            return nullptr;
        return palette;
    };
    const auto closed = [&] {
        return !model.commandPaletteOpen() && root.overlayWidget() == nullptr &&
               model.activeFocusTarget() == DesktopFocusTarget::threadList;
    };

    // The start-up focus has reached the list before the first opening, and what the idle
    // turns build has been built.
    ASSERT_TRUE(waitUntil(closed));
    ASSERT_TRUE(waitUntil([&] { return root.isPreparedAhead(); }));
    const QPointer<CommandPaletteView> first = open();
    ASSERT_NE(first, nullptr);
    const QStringList firstEvents = events;
    ASSERT_TRUE(firstEvents.contains(QStringLiteral("focus:commandPaletteQuery")));
    // Left with a query typed and another command highlighted.
    QTest::keyClicks(first->queryField(), QStringLiteral("go"));
    QTest::keyClick(window, Qt::Key_Down);
    ASSERT_NE(model.activeCommandID(), rawValue(model.filteredCommands().first().id));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil(closed));
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isVisible());

    for (int opening = 2; opening <= 3; ++opening) {
        const QWidgetList before = QApplication::allWidgets();
        CommandPaletteView *const again = open();
        ASSERT_NE(again, nullptr) << opening;
        // Kept built between openings, not made anew, its rows included: the query the last
        // opening narrowed the list with left them over, not gone.
        EXPECT_EQ(again, first.data()) << opening;
        EXPECT_EQ(widgetsBuiltSince(before).join(QStringLiteral(", ")).toStdString(), "")
            << opening;
        EXPECT_EQ(events.join(QLatin1Char('\n')).toStdString(),
                  firstEvents.join(QLatin1Char('\n')).toStdString())
            << opening;
        EXPECT_TRUE(again->isVisible()) << opening;
        EXPECT_EQ(again->geometry(), root.rect()) << opening;
        EXPECT_TRUE(again->queryField()->text().isEmpty()) << opening;
        const QList<ShortcutCommand> commands = model.filteredCommands();
        const PaletteRowList &rows = *again->rowList();
        ASSERT_EQ(rows.count(), commands.size()) << opening;
        for (qsizetype i = 0; i < rows.count(); ++i) {
            EXPECT_EQ(rows.row(i)->item().title, commands.at(i).title) << opening << " " << i;
            EXPECT_EQ(rows.row(i)->card()->isSelected(), i == 0) << opening << " " << i;
        }
        QTest::keyClick(window, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil(closed)) << opening;
        EXPECT_FALSE(again->isVisible()) << opening;
    }
}

TEST(RootView, UndoToastSitsBottomTrailingUnderAnOpenPalette) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    DesktopAppModel &model = app.model();
    RootView &root = app.rootView();
    EXPECT_EQ(root.undoToast(), nullptr);

    model.setUndoState(undoOf(QStringLiteral("mark unread")));
    QCoreApplication::processEvents();
    ASSERT_NE(root.undoToast(), nullptr);
    UndoToastView &toast = *root.undoToast();
    EXPECT_EQ(toast.messageText()->text(), QStringLiteral("Undo mark unread before it settles."));
    const QRect placed = toast.geometry();
    EXPECT_EQ(placed.right() + 1, root.width() - 18);
    EXPECT_EQ(placed.bottom() + 1, root.height() - 18);
    EXPECT_EQ(placed.width(), 360);

    // A second undoable action only changes the text.
    model.setUndoState(undoOf(QStringLiteral("archive")));
    QCoreApplication::processEvents();
    EXPECT_EQ(root.undoToast(), &toast);
    EXPECT_EQ(toast.messageText()->text(), QStringLiteral("Undo archive before it settles."));

    // The palette's backdrop lies over the toast: a click there closes the palette.
    model.setCommandPaletteOpen(true);
    QCoreApplication::processEvents();
    ASSERT_NE(root.overlayWidget(), nullptr);
    EXPECT_GT(stackIndex(&root, root.overlayWidget()), stackIndex(&root, &toast));
    const QPoint onToast =
        toast.undoButton()->mapTo(&app.mainWindow(), toast.undoButton()->rect().center());
    QTest::mouseClick(app.mainWindow().windowHandle(), Qt::LeftButton, {}, onToast);
    EXPECT_TRUE(waitUntil([&] { return !model.commandPaletteOpen(); }));
    EXPECT_TRUE(model.undoState().has_value());

    model.setUndoState(std::nullopt);
    QCoreApplication::processEvents();
    EXPECT_EQ(root.undoToast(), nullptr);
}

// The toast is built once, ahead of the first undoable action while the window is idle, and
// every later action shows that same toast with its own text: no key builds one.
TEST(RootView, EveryUndoableActionShowsTheToastBuiltWhileIdle) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    DesktopAppModel &model = app.model();
    RootView &root = app.rootView();
    ASSERT_TRUE(waitUntil([&] { return root.isPreparedAhead(); }));
    EXPECT_EQ(root.undoToast(), nullptr);
    const QList<UndoToastView *> prepared = root.findChildren<UndoToastView *>();
    ASSERT_EQ(prepared.size(), 1);
    const QPointer<UndoToastView> built = prepared.first();
    EXPECT_FALSE(built->isVisible());

    for (const QString &label :
         {QStringLiteral("archive"), QStringLiteral("mark unread"), QStringLiteral("archive")}) {
        SCOPED_TRACE(label.toStdString());
        model.setUndoState(undoOf(label));
        QCoreApplication::processEvents();
        ASSERT_TRUE(built);
        EXPECT_EQ(root.undoToast(), built.data());
        EXPECT_TRUE(built->isVisible());
        EXPECT_EQ(built->messageText()->text(), UndoToastView::message(label));
        EXPECT_EQ(built->geometry(), built->placement(root.size()));
        model.setUndoState(std::nullopt);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(root.undoToast(), nullptr);
        EXPECT_TRUE(built);
        EXPECT_EQ(root.findChildren<UndoToastView *>().size(), 1);
    }
}

TEST(RootView, KeyNotesReachTheModelOnlyInUITestMode) {
    for (const ShellMode mode : {ShellMode::uiTest, ShellMode::demo}) {
        ShellHarness harness(mode);
        KestrevaleMacApp &app = harness.startApp();
        DesktopAppModel &model = app.model();
        const QString eventsBefore = model.automationRecentEventsState();
        app.rootView().noteObservedKeyEvent(QStringLiteral("eventMonitor:observed:j:38"));
        app.rootView().noteResolvedKeyEvent(QStringLiteral("eventMonitor:ignored:j"));
        if (mode == ShellMode::uiTest) {
            EXPECT_EQ(model.automationLastKeyEventState(),
                      QStringLiteral("eventMonitor:observed:j:38"));
            EXPECT_EQ(model.automationLastKeyRouteState(),
                      QStringLiteral("eventMonitor:ignored:j"));
            EXPECT_TRUE(model.automationRecentEventsState().endsWith(
                QStringLiteral("eventMonitor:observed:j:38\neventMonitor:ignored:j")));
        } else {
            EXPECT_EQ(model.automationLastKeyEventState(), QStringLiteral("none"));
            EXPECT_EQ(model.automationLastKeyRouteState(), QStringLiteral("none"));
            EXPECT_EQ(model.automationRecentEventsState(), eventsBefore);
        }
    }
}

TEST(RootView, RendersTheLoadingPageInBothAppearances) {
    ShellHarness harness(ShellMode::live);
    KestrevaleMacApp &app = harness.makeApp();
    RootView &root = app.rootView();
    ASSERT_EQ(root.page(), RootPage::loading);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setPreferredColorScheme(&app.mainWindow(), scheme);
        const QImage image = renderWidget(app.mainWindow(), QSize(1440, 900), Qt::black);
        saveRender(image, scheme == ColorScheme::dark ? QStringLiteral("shell-loading-dark")
                                                      : QStringLiteral("shell-loading-light"));
        // The headline in the body text colour sits in the middle of the window.
        EXPECT_TRUE(containsColor(image, QRect(420, 300, 600, 300),
                                  AppPalette::primaryText().resolve(scheme), 24));
        EXPECT_FALSE(root.showsWorkbenchBackground());
    }
}

TEST(RootView, RoutesTheKeysOfTheMainWindowOnly) {
    ShellHarness harness(ShellMode::uiTest);
    KestrevaleMacApp &app = harness.startApp();
    DesktopAppModel &model = app.model();
    ASSERT_NE(app.rootView().keyRouter(), nullptr);

    QTest::keyClick(app.mainWindow().windowHandle(), Qt::Key_J);
    EXPECT_TRUE(
        model.automationLastKeyEventState().startsWith(QStringLiteral("eventMonitor:observed:j")))
        << model.automationLastKeyEventState().toStdString();
    EXPECT_NE(model.automationLastKeyRouteState(), QStringLiteral("none"));

    // mod+comma is the settings command; keys in the settings window are its own.
    QTest::keyClick(app.mainWindow().windowHandle(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_NE(app.settingsWindow(), nullptr);
    EXPECT_TRUE(app.settingsWindow()->isVisible());
    const QString lastEvent = model.automationLastKeyEventState();
    QTest::keyClick(app.settingsWindow()->windowHandle(), Qt::Key_K);
    EXPECT_EQ(model.automationLastKeyEventState(), lastEvent);
}

TEST(RootView, KeysOfTheMainWindowRunTheCatalogsCommands) {
    ShellHarness harness(ShellMode::demo);
    KestrevaleMacApp &app = harness.startApp();
    DesktopAppModel &model = app.model();
    ASSERT_GE(model.visibleThreads().size(), 2);
    ASSERT_EQ(model.selectedThreadID(), model.visibleThreads().first().id);

    QTest::keyClick(app.mainWindow().windowHandle(), Qt::Key_J);
    EXPECT_EQ(model.selectedThreadID(), model.visibleThreads().at(1).id);
    QTest::keyClick(app.mainWindow().windowHandle(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(model.commandPaletteOpen());
    EXPECT_EQ(model.activeCommandID(), QStringLiteral("focusSearch"));
}

TEST(RootView, UndoButtonTakesTheActionBack) {
    ShellHarness harness(ShellMode::demo);
    KestrevaleMacApp &app = harness.startApp();
    DesktopAppModel &model = app.model();
    ASSERT_TRUE(model.selectedThreadID().has_value());
    const QString archived = *model.selectedThreadID();
    const qsizetype shown = model.visibleThreads().size();

    awaitTask(model.mutateThread(ThreadMutationOperation::archive));
    QCoreApplication::processEvents();
    ASSERT_NE(app.rootView().undoToast(), nullptr);
    EXPECT_EQ(app.rootView().undoToast()->messageText()->text(),
              QStringLiteral("Undo archive before it settles."));
    EXPECT_EQ(model.visibleThreads().size(), shown - 1);

    UndoToastView *toast = app.rootView().undoToast();
    QTest::mouseClick(
        app.mainWindow().windowHandle(), Qt::LeftButton, {},
        toast->undoButton()->mapTo(&app.mainWindow(), toast->undoButton()->rect().center()));
    ASSERT_TRUE(waitUntil([&] { return !model.undoState().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(app.rootView().undoToast(), nullptr);
    EXPECT_EQ(model.visibleThreads().size(), shown);
    const auto &threads = model.visibleThreads();
    EXPECT_TRUE(std::any_of(threads.begin(), threads.end(),
                            [&](const ThreadSummary &thread) { return thread.id == archived; }));
}
// Frames the window painted: turns of the event loop whose update request painted anything.
class FrameCount final : public QObject {
public:
    FrameCount() { qApp->installEventFilter(this); }
    ~FrameCount() override { qApp->removeEventFilter(this); }

    int frames = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::UpdateRequest)
            framePainted_ = false;
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (!framePainted_)
                ++frames;
            framePainted_ = true;
        }
        return false;
    }

private:
    bool framePainted_ = true;
};

// Turns the event loop until a few turns in a row paint nothing.
void turnUntilNothingPaints(const FrameCount &count) {
    for (int quiet = 0, seen = count.paints; quiet < 3;) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        quiet = count.paints == seen ? quiet + 1 : 0;
        seen = count.paints;
    }
}

// What a change moves (a button that goes, a rail that takes another conversation's texts) is laid
// out before the frame that shows the change: the window paints it once, not the old places first
// and the new ones a frame later.
TEST(RootView, AChangeAndTheLayoutItMovesPaintInOneFrame) {
    ShellHarness harness(ShellMode::demo);
    KestrevaleMacApp &app = harness.startApp();
    DesktopAppModel &model = app.model();
    ASSERT_TRUE(waitUntil([&] { return app.rootView().isPreparedAhead(); }));
    struct Case {
        const char *name;
        std::function<void()> prepare;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"search cleared",
         [&] {
             const DesktopAppModel::ThreadListBatch batch(model);
             model.setSearchQuery(QStringLiteral("planning"));
             model.setSearchResults(model.threads().mid(0, 3));
             model.reconcileSelection();
         },
         [&] { model.updateSearchQuery(QString()); }},
        {"another thread selected",
         [&] { model.setSelectedThread(model.visibleThreads().value(0).id); },
         [&] { model.setSelectedThread(model.visibleThreads().value(1).id); }},
    };
    for (const Case &step : cases) {
        SCOPED_TRACE(step.name);
        step.prepare();
        {
            const FrameCount settling;
            turnUntilNothingPaints(settling);
        }
        const FrameCount count;
        step.change();
        turnUntilNothingPaints(count);
        EXPECT_GT(count.paints, 0);
        EXPECT_EQ(count.frames, 1);
    }
}

// Every widget of the window that painted while it lives, by object name or else class name.
class PaintedWidgets final : public QObject {
public:
    explicit PaintedWidgets(const QWidget &window) : window_(window) {
        qApp->installEventFilter(this);
    }
    ~PaintedWidgets() override { qApp->removeEventFilter(this); }

    QSet<QString> names;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        const auto *widget = static_cast<const QWidget *>(watched);
        if (widget->window() == &window_ && widget->isVisible())
            names.insert(widget->objectName().isEmpty()
                             ? QString::fromLatin1(widget->metaObject()->className())
                             : widget->objectName());
        return false;
    }

private:
    const QWidget &window_;
};

// A layer of the root view that comes or goes (the undo toast with an archive, and as it leaves)
// repaints that layer and what changed beneath it, never the window's parts that stayed the same:
// putting the layers in order moves none that is in its place already.
TEST(RootView, ALayerComingOrGoingRepaintsNoneOfTheWindowThatStaysTheSame) {
    ShellHarness harness(ShellMode::demo);
    KestrevaleMacApp &app = harness.startApp();
    DesktopAppModel &model = app.model();
    MainWindow &window = app.mainWindow();
    RootView &root = app.rootView();
    ASSERT_TRUE(waitUntil([&] { return root.isPreparedAhead(); }));
    ASSERT_TRUE(
        waitUntil([&] { return model.activeFocusTarget() == DesktopFocusTarget::threadList; }));
    struct Case {
        const char *name;
        std::function<void()> change;
        const char *changed;
    };
    const std::vector<Case> cases = {
        {"e archives", [&] { QTest::keyClick(window.windowHandle(), Qt::Key_E); },
         "shell.undoToast"},
        {"the undo goes", [&] { model.setUndoState(std::nullopt); }, nullptr},
    };
    for (const Case &step : cases) {
        SCOPED_TRACE(step.name);
        {
            const FrameCount settling;
            turnUntilNothingPaints(settling);
        }
        const FrameCount count;
        const PaintedWidgets painted(window);
        step.change();
        turnUntilNothingPaints(count);
        if (step.changed) {
            EXPECT_TRUE(painted.names.contains(QString::fromLatin1(step.changed)));
        }
        for (const char *same : {"inbox.titlebar", "inbox.searchField", "inbox.mailboxRail"})
            EXPECT_FALSE(painted.names.contains(QString::fromLatin1(same))) << same;
    }
}

} // namespace root_view_test
