#pragma once

#include "app_model/ThreadListEdit.h"
#include "model/ThreadSummary.h"
#include "workspace/ThreadRowDisplay.h"

#include <QAbstractTableModel>
#include <QHash>

#include <optional>

namespace kestrevale {

// The rows of the thread list: one per thread, in the order given, in one column. A new list is
// applied as the rows that left, arrived or changed (never a reset while identifiers are
// unique), so the view keeps its selection and scroll position; the selected look is a role of
// its own, so a selection move touches only the two rows involved.
class ThreadTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        ThreadIDRole = Qt::UserRole + 1,
        // The row's accessibility identifier ("inbox.thread.<slug>").
        AutomationIDRole,
        // True for the row of the selected thread.
        SelectedRole,
        // "selected" or "not selected", the row's accessibility value.
        SelectionValueRole,
        ParticipantsRole,
        SubjectRole,
        SnippetRole,
        TimeRole,
        // The badge texts as shown (lower-cased), a QStringList.
        BadgesRole,
        UnreadRole,
        SeparatorShownRole,
    };

    explicit ThreadTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Shows `threads`, announcing only the rows that differ from those shown. `edit`, when given,
    // must say how `threads` differs from the rows shown; then only the rows it names are
    // touched, without comparing the others.
    void setThreads(const QList<ThreadSummary> &threads, const ThreadListEdit *edit = nullptr);
    const QList<ThreadSummary> &threads() const { return threads_; }

    const std::optional<QString> &selectedThreadID() const { return selectedThreadID_; }
    void setSelectedThreadID(const std::optional<QString> &id);

    // The row showing the thread with that identifier, found without a scan.
    std::optional<int> rowOf(const QString &id) const;
    // What the row shows, formatted the first time it is asked for after its thread changed.
    const ThreadRowDisplay &display(int row) const;
    bool isSelectedRow(int row) const;

private:
    bool applyEdit(const QList<ThreadSummary> &threads, const ThreadListEdit &edit);
    void rebuildRowIndex();
    void resetTo(const QList<ThreadSummary> &threads);
    void removeRows(const QList<bool> &removed);
    void announceChangedRows(const QList<bool> &changed);

    QList<ThreadSummary> threads_;
    // Filled as rows are shown, so a long list costs nothing to format until it is scrolled to.
    mutable QList<std::optional<ThreadRowDisplay>> displays_;
    QHash<QString, int> rowByID_;
    std::optional<QString> selectedThreadID_;
};

} // namespace kestrevale
