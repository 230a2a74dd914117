/*
 * Gives the thread table a list-shaped accessibility tree. ThreadListAccessible wraps the view and
 * reports one child per model row. It makes a ThreadItemAccessible the first time a row is asked
 * for, registers it with QAccessible, and caches its id in items_ under the thread ID. Each item
 * looks up its row by thread ID on every query, so it follows its conversation as rows move and
 * turns invalid once the thread is gone. After a reset or a removal, a queued sweep deletes the
 * items whose threads the model no longer has.
 */
#include "workspace/list/ThreadListAccessible.h"

#include "workspace/list/ThreadTableModel.h"
#include "workspace/list/ThreadTableView.h"

#include <QPointer>

namespace kestrevale {

namespace {

// One conversation of the list. It names its thread, so it stays right while rows move.
class ThreadItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ThreadItemAccessible(ThreadTableView *view, QString threadID)
        : view_(view), threadID_(std::move(threadID)) {}

    // Valid exactly while the model still has a row for this thread.
    bool isValid() const override { return row() >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    // Only the name is answered, from the model's accessible-text role; every other kind, and a
    // thread no longer listed, gives an empty string.
    QString text(QAccessible::Text kind) const override {
        const QModelIndex index = modelIndex();
        if (!index.isValid() || kind != QAccessible::Name)
            return {};
        return index.data(Qt::AccessibleTextRole).toString();
    }
    void setText(QAccessible::Text, const QString &) override {}

    // visualRect is in viewport coordinates, so its corner is mapped to the screen, where
    // accessible rectangles live.
    QRect rect() const override {
        const QModelIndex index = modelIndex();
        if (!index.isValid())
            return {};
        const QRect local = view_->visualRect(index);
        return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State state;
        const QModelIndex index = modelIndex();
        if (!index.isValid()) {
            state.invalid = true;
            return state;
        }
        state.selectable = true;
        state.focusable = true;
        state.selected = index.data(ThreadTableModel::SelectedRole).toBool();
        // An item counts as focused only while it is selected and the view has the keyboard, so a
        // selection in an unfocused list is not reported as focus.
        state.focused = state.selected && view_->hasFocus();
        // A row scrolled out of the viewport is marked offscreen but stays a child.
        if (!view_->viewport()->rect().intersects(view_->visualRect(index)))
            state.offscreen = true;
        return state;
    }

    // Only the action interface is offered; every other interface type gives null.
    void *interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface
                   ? static_cast<QAccessibleActionInterface *>(this)
                   : nullptr;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    // Every action, whatever its name, first selects the thread; only the press action then opens
    // it.
    void doAction(const QString &name) override {
        if (!view_ || !isValid())
            return;
        const auto &callbacks = view_->callbacks();
        if (callbacks.onSelect)
            callbacks.onSelect(threadID_);
        if (name == pressAction() && callbacks.onOpen)
            callbacks.onOpen();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

    const QString &threadID() const { return threadID_; }
    int row() const {
        if (!view_)
            return -1;
        // Asks the model on every call, because the thread's row can change between questions.
        const std::optional<int> row = view_->threadModel()->rowOf(threadID_);
        return row ? *row : -1;
    }

private:
    QModelIndex modelIndex() const {
        const int at = row();
        return at >= 0 ? view_->threadModel()->index(at, 0) : QModelIndex();
    }

    // Held as a QPointer, so an item that outlives the view sees null and reports no window, no
    // parent and row −1.
    QPointer<ThreadTableView> view_;
    QString threadID_;
};

} // namespace

ThreadListAccessible::ThreadListAccessible(ThreadTableView *view) : QAccessibleWidget(view) {
    // Items of threads no longer listed go; the rest follow their thread wherever it moved.
    // Looked at once the rows have settled: a row taken out and put back in one change (its
    // conversation starred or labelled) keeps its item, which a screen reader may hold.
    ThreadTableModel *model = view->threadModel();
    // forgetScheduled_ folds several removals in one turn into a single queued sweep. Queuing it
    // to the view means it runs after the current change is done, so a row that was removed and
    // put back is found again.
    const auto later = [this, view] {
        if (forgetScheduled_)
            return;
        forgetScheduled_ = true;
        QMetaObject::invokeMethod(
            view,
            [this] {
                forgetScheduled_ = false;
                forgetItemsOfThreadsGone();
            },
            Qt::QueuedConnection);
    };
    // The interface is not a QObject, so the view is the context and the handles are kept to be
    // cut in the destructor.
    connections_.append(QObject::connect(model, &QAbstractItemModel::modelReset, view, later));
    connections_.append(QObject::connect(model, &QAbstractItemModel::rowsRemoved, view, later));
}

ThreadListAccessible::~ThreadListAccessible() {
    for (const QMetaObject::Connection &connection : std::as_const(connections_))
        QObject::disconnect(connection);
    // Deletes every item this list registered; the interfaces are owned through their ids in
    // items_.
    for (const QAccessible::Id id : std::as_const(items_))
        QAccessible::deleteAccessibleInterface(id);
    items_.clear();
}

QAccessibleInterface *ThreadListAccessible::factory(const QString &className, QObject *object) {
    if (className != QLatin1String(ThreadTableView::staticMetaObject.className()))
        return nullptr;
    // The cast rests on the class-name check above.
    return new ThreadListAccessible(static_cast<ThreadTableView *>(object));
}

ThreadTableView *ThreadListAccessible::view() const {
    return static_cast<ThreadTableView *>(widget());
}

void ThreadListAccessible::forgetItemsOfThreadsGone() {
    // An item a screen reader was just told about (the row selected after an archive, announced
    // in the same turn as the removal) must still answer when the reader asks about it.
    ThreadTableModel *model = view()->threadModel();
    for (auto item = items_.begin(); item != items_.end();) {
        // A thread still in the model keeps its item, even if its row changed.
        if (model->rowOf(item.key())) {
            ++item;
            continue;
        }
        QAccessible::deleteAccessibleInterface(item.value());
        // erase returns the next entry, so the loop moves on without skipping one.
        item = items_.erase(item);
    }
}

int ThreadListAccessible::childCount() const {
    return view()->threadModel()->rowCount();
}

// Out-of-range indexes give null. Otherwise the same thread always gets the same interface, made
// and registered on the first request.
QAccessibleInterface *ThreadListAccessible::child(int index) const {
    ThreadTableModel *model = view()->threadModel();
    if (index < 0 || index >= model->rowCount())
        return nullptr;
    const QString id = model->index(index, 0).data(ThreadTableModel::ThreadIDRole).toString();
    auto found = items_.constFind(id);
    if (found == items_.cend())
        found = items_.insert(
            id, QAccessible::registerAccessibleInterface(new ThreadItemAccessible(view(), id)));
    return QAccessible::accessibleInterface(*found);
}

int ThreadListAccessible::indexOfChild(const QAccessibleInterface *child) const {
    // These checks guard the cast below; an item whose thread is gone reports −1 through row().
    if (!child || child->role() != QAccessible::ListItem || child->parent() != this)
        return -1;
    return static_cast<const ThreadItemAccessible *>(child)->row();
}

QAccessibleInterface *ThreadListAccessible::focusChild() const {
    // No focus child while the view lacks the keyboard, to match the items' focused state.
    if (!view()->hasFocus())
        return nullptr;
    const QModelIndex current = view()->currentIndex();
    return current.isValid() ? child(current.row()) : nullptr;
}

QAccessibleInterface *ThreadListAccessible::childAt(int x, int y) const {
    // Qt passes screen coordinates, so they are mapped into the viewport before the hit test.
    const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return index.isValid() ? child(index.row()) : nullptr;
}

} // namespace kestrevale
