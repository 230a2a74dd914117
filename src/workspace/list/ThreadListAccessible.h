#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QMetaObject>
#include <QString>

namespace kestrevale {

class ThreadTableView;

// The thread list as screen readers see it: a list of conversations, one item per row, named by
// its sender, subject, time and states and selected while it is the application's selection. Qt
// would present the view as a table, with the numbers of its hidden row and column headers read
// out as cells. Items are made when first asked for and follow their thread, not their row.
class ThreadListAccessible final : public QAccessibleWidget {
public:
    explicit ThreadListAccessible(ThreadTableView *view);
    ~ThreadListAccessible() override;

    // Builds the interface for a thread list; for Qt's list of interface factories.
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    QAccessible::Role role() const override { return QAccessible::List; }
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;

    ThreadTableView *view() const;

private:
    void forgetItemsOfThreadsGone();

    mutable QHash<QString, QAccessible::Id> items_;
    bool forgetScheduled_ = false;
    QList<QMetaObject::Connection> connections_;
};

} // namespace kestrevale
