/*
 * Shows the thread list's model in a one-column table whose selection belongs to the application,
 * not the view. Clicks, keys and the view's own cursor steps become callbacks (select, move, open,
 * snooze and others), and the application answers through setContents or setSelectedThreadID,
 * which put its selected thread back on the view. While the view applies rows or a selection
 * itself, the flags applyingRows_ and isApplyingSelection_ keep those changes from being reported
 * back as the user's own or announced twice. Screen readers are told about rows by row number, as
 * in a list. The view also tells a focus coordinator, when one is set, as it gains and loses
 * keyboard focus.
 */
#include "workspace/list/ThreadTableView.h"

#include "design/AppFocusRing.h"
#include "design/AppScrollBarStyle.h"
#include "design/WindowFocusCoordinator.h"
#include "keyboard/EventMonitor.h"
#include "keyboard/KeyEventStroke.h"
#include "workspace/list/ThreadListAccessible.h"
#include "workspace/list/ThreadRowDelegate.h"
#include "workspace/list/ThreadRowLayout.h"
#include "workspace/list/ThreadTableModel.h"

#include <QAccessible>
#include <QDebug>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

namespace kestrevale {

namespace {

// A copy runs: the callback may well rebuild whatever holds the table.
template <typename... Args> void run(const std::function<void(Args...)> &callback, Args... args) {
    // An empty callback is skipped without a call.
    if (callback) {
        const std::function<void(Args...)> copy = callback;
        copy(args...);
    }
}

// Keeps the key log readable: an empty field prints as nil rather than leaving a blank between
// separators.
QString orNil(const QString &text) {
    return text.isEmpty() ? QStringLiteral("nil") : text;
}

} // namespace

// The model and delegate are children of the view, so they are destroyed with it.
ThreadTableView::ThreadTableView(QWidget *parent)
    : QTableView(parent), model_(new ThreadTableModel(this)),
      delegate_(new ThreadRowDelegate(this)) {
    // A function-local static runs the lambda once per process, so the accessibility factory is
    // installed once however many lists are built.
    static const bool accessible = [] {
        QAccessible::installFactory(&ThreadListAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("inbox.threadList"));
    setAccessibleName(QStringLiteral("Thread list"));
    setModel(model_);
    setItemDelegate(delegate_);

    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Setting the minimum to the row height as well lets the fixed rows be that short even where
    // the style's minimum section size is larger.
    verticalHeader()->setMinimumSectionSize(ThreadRowLayout::rowHeight);
    verticalHeader()->setDefaultSectionSize(ThreadRowLayout::rowHeight);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // One selected row at a time, matching the model's single selected thread identifier.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list instead of walking its rows.
    setTabKeyNavigation(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AppScrollBarStyle::apply(this);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Up and Down move the selection through the catalog, as j and k do.
    setProperty(EventMonitor::arrowsAreCommandsProperty, true);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // The rows paint their own backgrounds over whatever the pane shows behind the list.
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, Qt::transparent);
    // The rows draw the selected look from the application's selection; the view's own
    // selection stays invisible.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        colours.setColor(group, QPalette::Highlight, Qt::transparent);
    setPalette(colours);
    // Mouse tracking and hover on the viewport let the delegate see the hovered row without a
    // button held.
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);

    // Every selection change goes through userSelectionChanged, which ignores the changes
    // applySelection makes.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { userSelectionChanged(); });
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { openClickedRow(index); });
}

ThreadTableView::~ThreadTableView() {
    // The coordinator keeps a pointer to this view, so it is dropped before the view goes.
    unregisterForFocus();
}

// Only stored; registerForFocus must be called separately for the coordinator to know the list.
void ThreadTableView::setFocusCoordinator(WindowFocusCoordinator *coordinator) {
    focusCoordinator_ = coordinator;
}

void ThreadTableView::setThreads(const QList<ThreadSummary> &threads, const ThreadListEdit *edit) {
    setRows(std::make_shared<const ThreadRows>(threads), edit);
}

void ThreadTableView::setRows(const SharedThreadRows &rows, const ThreadListEdit *edit) {
    // The current row's thread and spoken text are read before the rows change, so
    // announceAfterRows can tell whether what the cursor rests on changed.
    const QModelIndex current = currentIndex();
    const QString threadBefore = current.data(ThreadTableModel::ThreadIDRole).toString();
    const QString nameBefore = current.data(Qt::AccessibleTextRole).toString();
    // Rows leaving or arriving move the view's selection; none of that is the user's doing.
    applyingRows_ = true;
    isApplyingSelection_ = true;
    model_->setRows(rows, edit);
    isApplyingSelection_ = false;
    // Runs while applyingRows_ is still set, so the selection moves it makes are not announced row
    // by row; announceAfterRows makes one announcement instead.
    applySelection();
    applyingRows_ = false;
    announceAfterRows(threadBefore, nameBefore);
}

// When the current thread changed, the old thread's row in the new list (if it is still there)
// hears SelectionRemove and the current row SelectionAdd; for example, if thread a was current and
// now sits at row 5 while b is current at row 2, child 5 is removed and child 2 added. When the
// thread is the same but its spoken text changed, only the focus announcement is made; when
// neither changed, nothing is said.
void ThreadTableView::announceAfterRows(const QString &threadBefore, const QString &nameBefore) {
    const QModelIndex current = currentIndex();
    if (!QAccessible::isActive() || !current.isValid())
        return;
    const QString thread = current.data(ThreadTableModel::ThreadIDRole).toString();
    if (thread != threadBefore) {
        if (const std::optional<int> left = model_->rowOf(threadBefore)) {
            QAccessibleEvent removed(this, QAccessible::SelectionRemove);
            removed.setChild(*left);
            QAccessible::updateAccessibility(&removed);
        }
        QAccessibleEvent added(this, QAccessible::SelectionAdd);
        added.setChild(current.row());
        QAccessible::updateAccessibility(&added);
    } else if (current.data(Qt::AccessibleTextRole).toString() == nameBefore) {
        return;
    }
    if (hasFocus())
        announceCurrentRow();
}

// Copies the records into a new shared row list and goes through the shared-rows overload.
void ThreadTableView::setContents(const QList<ThreadSummary> &threads,
                                  const std::optional<QString> &selectedThreadID,
                                  const ThreadListEdit *edit) {
    setContents(std::make_shared<const ThreadRows>(threads), selectedThreadID, edit);
}

void ThreadTableView::setContents(const SharedThreadRows &rows,
                                  const std::optional<QString> &selectedThreadID,
                                  const ThreadListEdit *edit) {
    // The selected identifier is given to the model first, so the applySelection inside setRows
    // already places the view on it in the new rows.
    model_->setSelectedThreadID(selectedThreadID);
    setRows(rows, edit);
}

void ThreadTableView::setSelectedThreadID(const std::optional<QString> &id) {
    model_->setSelectedThreadID(id);
    applySelection();
}

// The view's selection follows the model's selected thread; when that thread is absent but rows
// exist, row 0 is selected instead, without telling the application, since userSelectionChanged is
// muted here. With no rows the selection is cleared.
void ThreadTableView::applySelection() {
    isApplyingSelection_ = true;
    const std::optional<QString> &selected = model_->selectedThreadID();
    std::optional<int> row = selected ? model_->rowOf(*selected) : std::nullopt;
    if (!row && model_->rowCount() > 0)
        row = 0;
    if (!row) {
        if (selectionModel()->hasSelection())
            selectionModel()->clearSelection();
    } else {
        const QModelIndex index = model_->index(*row, 0);
        // The current index is set only when it differs, so applying the same selection again
        // emits no selection signals.
        if (!selectionModel()->isRowSelected(*row, {}) || currentIndex() != index) {
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
        }
        // Runs even when nothing changed, so the selected row is scrolled back into view after
        // every call.
        scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    isApplyingSelection_ = false;
}

// A selection equal to the model's selected thread calls nothing, so a change the application
// itself made does not come back to it. An empty selection reports no thread only when one was
// selected.
void ThreadTableView::userSelectionChanged() {
    if (isApplyingSelection_)
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    const std::optional<QString> &selected = model_->selectedThreadID();
    if (rows.isEmpty()) {
        if (selected)
            run<std::optional<QString>>(callbacks_.onSelect, std::nullopt);
        return;
    }
    const QString id = model_->thread(rows.first().row()).id;
    if (selected != id)
        run<std::optional<QString>>(callbacks_.onSelect, id);
}

// The clicked thread is requested as the selection before the open callback runs, and only when it
// is not selected already.
void ThreadTableView::openClickedRow(const QModelIndex &index) {
    if (!index.isValid())
        return;
    const QString id = model_->thread(index.row()).id;
    if (model_->selectedThreadID() != id)
        run<std::optional<QString>>(callbacks_.onSelect, id);
    run(callbacks_.onOpen);
}

void ThreadTableView::registerForFocus() {
    // Without a coordinator the list takes part in no focus routing.
    if (!focusCoordinator_)
        return;
    // Replaces any earlier registration of the list; a request for the list made before the
    // table existed is served once it is registered.
    focusCoordinator_->registerInput(DesktopFocusTarget::threadList, this,
                                     WindowFocusCoordinator::focusWidgetIsOwner(),
                                     WindowFocusCoordinator::giveOwnerFocus());
}

void ThreadTableView::unregisterForFocus() {
    if (focusCoordinator_)
        focusCoordinator_->unregister(DesktopFocusTarget::threadList, this);
}

void ThreadTableView::keyboardSearch(const QString &) {
    // Typed letters are commands (or nothing), never a jump to a row.
}

// The environment is read once, on the first call; later changes to it are not seen.
bool ThreadTableView::verboseShortcutLogging() {
    static const bool on = isSwitchOn(qEnvironmentVariable(verboseShortcutsKey));
    return on;
}

// An override, when set, wins over the environment switch.
bool ThreadTableView::verbose() const {
    return verboseOverride_ ? *verboseOverride_ : verboseShortcutLogging();
}

void ThreadTableView::log(const QString &line) const {
    qInfo().noquote() << line;
}

// Diagnostic events go only to the callback; log writes only when verbose.
void ThreadTableView::report(const QString &event) const {
    run<const QString &>(callbacks_.onDiagnosticEvent, event);
}

void ThreadTableView::keyPressEvent(QKeyEvent *event) {
    // Modifier keys alone go straight to the table and are not reported.
    if (isModifierKey(event->key())) {
        QTableView::keyPressEvent(event);
        return;
    }
    const QString combo = EventMonitor::combo(*event);
    const int keyCode = EventMonitor::diagnosticKeyCode(*event);
    report(QStringLiteral("threadList:keyDown:%1:%2").arg(combo).arg(keyCode));
    const bool logging = verbose();
    if (logging) {
        // The key codes from space to tilde equal their printable ASCII characters, so the key
        // turns into its character, lower-cased: the H key gives h.
        const QString ignoring = event->key() >= Qt::Key_Space && event->key() <= Qt::Key_AsciiTilde
                                     ? QString(QChar(event->key())).toLower()
                                     : QString();
        log(QStringLiteral("[thread-table] keyDown combo=%1 keyCode=%2 chars=%3 ignoring=%4")
                .arg(combo)
                .arg(keyCode)
                .arg(orNil(event->text()), orNil(ignoring)));
    }

    struct KeyRoute {
        const char *combo;
        const char *logLine;
        std::function<void()> action;
    };
    // Each combo is matched exactly and appears once, so at most one route runs; an unmatched key
    // goes on to the table, which may step the cursor through moveCursor below.
    const KeyRoute routes[] = {
        {"arrowup", "move selection -1", [this] { run(callbacks_.onMoveSelection, -1); }},
        {"arrowdown", "move selection +1", [this] { run(callbacks_.onMoveSelection, 1); }},
        {"arrowleft", "hide mailbox rail", [this] { run(callbacks_.onHideMailboxRail); }},
        {"arrowright", "show mailbox rail", [this] { run(callbacks_.onShowMailboxRail); }},
        {"enter", "open thread", [this] { run(callbacks_.onOpen); }},
        {"escape", "escape", [this] { run(callbacks_.onEscape); }},
        {"h", "snooze", [this] { run(callbacks_.onSnooze); }},
    };
    for (const KeyRoute &route : routes) {
        if (combo != QLatin1String(route.combo))
            continue;
        if (logging)
            log(QStringLiteral("[thread-table] ") + QLatin1String(route.logLine));
        event->accept();
        route.action();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Each case returns the current index, so the table itself never moves the cursor; the selection
// changes only when the application answers the callback.
QModelIndex ThreadTableView::moveCursor(CursorAction cursorAction,
                                        Qt::KeyboardModifiers modifiers) {
    // The selection moves only through the application; the view's own stepping is turned into
    // the same requests the arrow keys make.
    switch (cursorAction) {
    case MoveUp:
        report(QStringLiteral("threadList:moveUp"));
        run(callbacks_.onMoveSelection, -1);
        return currentIndex();
    case MoveDown:
        report(QStringLiteral("threadList:moveDown"));
        run(callbacks_.onMoveSelection, 1);
        return currentIndex();
    case MoveLeft:
        report(QStringLiteral("threadList:moveLeft"));
        run(callbacks_.onHideMailboxRail);
        return currentIndex();
    case MoveRight:
        report(QStringLiteral("threadList:moveRight"));
        run(callbacks_.onShowMailboxRail);
        return currentIndex();
    // Paging and the ends of the list scroll without touching the selection.
    case MovePageUp:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        return currentIndex();
    case MovePageDown:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return currentIndex();
    case MoveHome:
        scrollToTop();
        return currentIndex();
    case MoveEnd:
        scrollToBottom();
        return currentIndex();
    // Other cursor actions keep the table's own behaviour.
    default:
        return QTableView::moveCursor(cursorAction, modifiers);
    }
}

// Any command that would deselect without selecting is turned into no change, so a click can
// select a row but never leave the list without one.
QItemSelectionModel::SelectionFlags ThreadTableView::selectionCommand(const QModelIndex &index,
                                                                      const QEvent *event) const {
    // The list never goes without a selection by a click: not on the empty space below the
    // rows, not by a modifier click on the selected row.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command = QTableView::selectionCommand(index, event);
    if ((command & QItemSelectionModel::Deselect) && !(command & QItemSelectionModel::Select))
        return QItemSelectionModel::NoUpdate;
    return command;
}

// Announcing is skipped while rows are applied; announceAfterRows speaks once afterwards.
void ThreadTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    // Past the table's own report, which numbers its children as a table's cells and headers:
    // screen readers see a list here, and hear the row the keyboard moved to.
    QAbstractItemView::currentChanged(current, previous);
    if (current.isValid() && hasFocus() && !applyingRows_)
        announceCurrentRow();
}

void ThreadTableView::selectionChanged(const QItemSelection &selected,
                                       const QItemSelection &deselected) {
    // Past the table's report of selected cells, numbered as a table's: the list's items say
    // whether they are selected, by row.
    QAbstractItemView::selectionChanged(selected, deselected);
    if (!QAccessible::isActive() || applyingRows_)
        return;
    // The table has one column, so each index here stands for one row and raises one event.
    const auto report = [this](const QItemSelection &rows, QAccessible::Event type) {
        for (const QModelIndex &index : rows.indexes()) {
            QAccessibleEvent event(this, type);
            event.setChild(index.row());
            QAccessible::updateAccessibility(&event);
        }
    };
    report(deselected, QAccessible::SelectionRemove);
    report(selected, QAccessible::SelectionAdd);
}

void ThreadTableView::announceCurrentRow() {
    if (!QAccessible::isActive() || !currentIndex().isValid())
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(currentIndex().row());
    QAccessible::updateAccessibility(&event);
}

// Uses the model's selected thread rather than the view's current row, clipped to the viewport;
// empty when that thread is not in the list or is scrolled out of sight.
QRect ThreadTableView::selectedRowRect() const {
    const std::optional<QString> &selected = model_->selectedThreadID();
    const std::optional<int> row = selected ? model_->rowOf(*selected) : std::nullopt;
    return row ? visualRect(model_->index(*row, 0)) & viewport()->rect() : QRect();
}

// Repaints only the selected row, the only one whose look depends on focus.
void ThreadTableView::repaintFocusLook() {
    viewport()->update(selectedRowRect());
}

bool ThreadTableView::event(QEvent *event) {
    // The focus ring asks for the area to draw around; the selected row's rectangle is moved from
    // viewport to widget coordinates, and the query is accepted and consumed here.
    if (event->type() == AppFocusRing::AreaQuery::eventType()) {
        auto *const query = static_cast<AppFocusRing::AreaQuery *>(event);
        const QRect row = selectedRowRect();
        query->area = row.translated(viewport()->mapTo(this, QPoint(0, 0)));
        query->accept();
        return true;
    }
    return QTableView::event(event);
}

void ThreadTableView::focusInEvent(QFocusEvent *event) {
    QTableView::focusInEvent(event);
    // The selected row's focus ring comes and goes with the keyboard.
    repaintFocusLook();
    // After Qt has announced the list itself, which it does once this event is handled.
    QTimer::singleShot(0, this, [this] {
        // Focus is checked again, as it may have moved on before the deferred call runs.
        if (hasFocus())
            announceCurrentRow();
    });
    // The coordinator is told after the table has handled the event and the repaint is queued.
    if (focusCoordinator_)
        focusCoordinator_->noteFocusBegan(DesktopFocusTarget::threadList);
}

void ThreadTableView::focusOutEvent(QFocusEvent *event) {
    QTableView::focusOutEvent(event);
    repaintFocusLook();
    // Only when the coordinator still takes the list as its target is it brought back in line with
    // the widget that now has focus.
    if (focusCoordinator_ && focusCoordinator_->currentTarget() == DesktopFocusTarget::threadList)
        focusCoordinator_->syncCurrentTargetWithFirstResponder();
}

} // namespace kestrevale
