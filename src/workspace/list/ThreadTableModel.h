#pragma once

#include "app_model/ThreadListEdit.h"
#include "app_model/ThreadRows.h"
#include "model/ThreadSummary.h"
#include "workspace/list/ThreadRowDisplay.h"

#include <QAbstractTableModel>
#include <QHash>

#include <functional>
#include <optional>
#include <vector>

namespace kestrevale {

// The rows of the thread list: one per thread, in the order given, in one column. A new list is
// applied as the rows that left, arrived or changed while they are few, so the view keeps its
// selection and scroll position; a list that differs throughout (another view, another search)
// is one reset. The list given is shared, not copied, and nothing is worked out per row until the
// row is read: a row is formatted when it is first shown, and with a row lookup (the index of the
// list's owner) a row is found without an index of the model's own. The selected look is a role
// of its own, so a selection move touches only the two rows involved.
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

    // Finds the rows of a list given to setThreads(), as the list's owner indexes it.
    struct RowLookup {
        // Whether `rowOf` answers for the list being given, or last given, to setThreads().
        std::function<bool()> current;
        // The first row of that list with the identifier.
        std::function<std::optional<qsizetype>(const QString &id)> rowOf;
    };

    explicit ThreadTableModel(QObject *parent = nullptr);

    // Without a lookup, the model indexes each list itself.
    void setRowLookup(RowLookup lookup);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Shows `threads`, announcing only the rows that differ from those shown. `edit`, when given,
    // must say how `threads` differs from the rows shown; then only the rows it names are
    // touched, without comparing the others.
    void setThreads(const QList<ThreadSummary> &threads, const ThreadListEdit *edit = nullptr);
    // The same, for rows the model then holds on to rather than copying.
    void setRows(const SharedThreadRows &rows, const ThreadListEdit *edit = nullptr);
    // A copy of the records shown.
    QList<ThreadSummary> threads() const { return rows_->toList(); }
    const ThreadSummary &thread(int row) const { return at(row); }

    const std::optional<QString> &selectedThreadID() const { return selectedThreadID_; }
    void setSelectedThreadID(const std::optional<QString> &id);

    // The first row showing the thread with that identifier, found without a scan.
    std::optional<int> rowOf(const QString &id) const;
    // What the row shows, formatted the first time it is asked for after its thread changed.
    const ThreadRowDisplay &display(int row) const;
    bool isSelectedRow(int row) const;

private:
    // A row's formatting, with the record it was made from.
    struct Shown {
        ThreadSummary thread;
        ThreadRowDisplay display;
    };

    const ThreadSummary &at(qsizetype row) const {
        return editing_ ? *(*editing_)[size_t(row)] : rows_->at(row);
    }
    qsizetype count() const { return editing_ ? qsizetype(editing_->size()) : rows_->size(); }
    bool applyEdit(const ThreadRows &next, const ThreadListEdit &edit);
    // The row of `id` in `next`, within [first, end), or -1; by the lookup when it answers.
    std::optional<QList<int>> targetsIn(const ThreadRows &next, qsizetype prefix, qsizetype oldEnd,
                                        qsizetype nextEnd) const;
    void beginEditing();
    // Ends the row edits on `next`, whose identifiers the rows now follow, and announces the
    // shown rows whose formatting changed.
    void finishEditing(const SharedThreadRows &next);
    void resetTo(const SharedThreadRows &rows);
    // Removes the marked rows, a run at a time. Not named after the item model's own removeRows,
    // which it would hide.
    void removeMarkedRows(const QList<bool> &removed);
    bool lookupCurrent() const { return lookup_.current && lookup_.current(); }
    void rebuildOwnIndex(const ThreadRows &rows);
    // Moves the index of the rows shown to `next`, which they become by removing `removedRows`
    // and then inserting `insertedRows`, both ascending.
    void followOwnIndex(const std::vector<qsizetype> &removedRows,
                        const std::vector<qsizetype> &insertedRows, const ThreadRows &next);

    SharedThreadRows rows_ = std::make_shared<const ThreadRows>();
    // While rows leave and arrive one run at a time: each row's record, in the list shown before
    // or in the one arriving.
    std::optional<std::vector<const ThreadSummary *>> editing_;
    // The formatting of the threads shown so far, by identifier: rows move without it moving.
    mutable QHash<QString, Shown> shown_;
    RowLookup lookup_;
    // Without a lookup: identifier to its first row.
    QHash<QString, int> rowByID_;
    std::optional<QString> selectedThreadID_;
};

} // namespace kestrevale
