#include "workspace/ThreadTableModel.h"

#include "app_model/ListShifts.h"

#include <algorithm>

namespace kestrevale {

namespace {

// Past this many separate runs of rows leaving or arriving, the new list is a different list
// rather than an edit of the old one (another mailbox view, another search), and one reset is
// cheaper than the runs.
constexpr int maximumEditRuns = 32;

// Marks the old rows that can stay where they are: the longest run of them, in order, whose
// places in the new list increase. Every other old row leaves (and comes back when it moved).
QList<bool> rowsThatStay(const QList<int> &target) {
    const qsizetype count = target.size();
    QList<qsizetype> tails;
    QList<qsizetype> previous(count, -1);
    for (qsizetype row = 0; row < count; ++row) {
        if (target[row] < 0)
            continue;
        const auto found =
            std::lower_bound(tails.begin(), tails.end(), target[row],
                             [&target](qsizetype tail, int value) { return target[tail] < value; });
        const qsizetype position = found - tails.begin();
        if (position > 0)
            previous[row] = tails[position - 1];
        if (position == tails.size())
            tails.append(row);
        else
            tails[position] = row;
    }
    QList<bool> stays(count, false);
    for (qsizetype row = tails.isEmpty() ? -1 : tails.last(); row >= 0; row = previous[row])
        stays[row] = true;
    return stays;
}

int runCount(const QList<bool> &marks) {
    int runs = 0;
    for (qsizetype row = 0; row < marks.size(); ++row) {
        if (marks[row] && (row == 0 || !marks[row - 1]))
            ++runs;
    }
    return runs;
}

} // namespace

ThreadTableModel::ThreadTableModel(QObject *parent) : QAbstractTableModel(parent) {}

int ThreadTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(threads_.size());
}

int ThreadTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant ThreadTableModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    if (role == ThreadIDRole)
        return threads_.at(row).id;
    const ThreadRowDisplay &display = this->display(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case SubjectRole:
        return display.subject;
    case Qt::AccessibleDescriptionRole:
    case SelectionValueRole:
        return isSelectedRow(row) ? QStringLiteral("selected") : QStringLiteral("not selected");
    case ThreadIDRole:
        return display.threadID;
    case AutomationIDRole:
        return display.automationID;
    case SelectedRole:
        return isSelectedRow(row);
    case ParticipantsRole:
        return display.participants;
    case SnippetRole:
        return display.snippet;
    case TimeRole:
        return display.time;
    case BadgesRole:
        return display.badges;
    case UnreadRole:
        return display.unread;
    case SeparatorShownRole:
        return display.separatorShown;
    default:
        return {};
    }
}

QHash<int, QByteArray> ThreadTableModel::roleNames() const {
    QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
    names.insert(ThreadIDRole, "threadID");
    names.insert(AutomationIDRole, "automationID");
    names.insert(SelectedRole, "selected");
    names.insert(SelectionValueRole, "selectionValue");
    names.insert(ParticipantsRole, "participants");
    names.insert(SubjectRole, "subject");
    names.insert(SnippetRole, "snippet");
    names.insert(TimeRole, "time");
    names.insert(BadgesRole, "badges");
    names.insert(UnreadRole, "unread");
    names.insert(SeparatorShownRole, "separatorShown");
    return names;
}

bool ThreadTableModel::isSelectedRow(int row) const {
    return selectedThreadID_ && threads_.at(row).id == *selectedThreadID_;
}

const ThreadRowDisplay &ThreadTableModel::display(int row) const {
    std::optional<ThreadRowDisplay> &slot = displays_[row];
    if (!slot)
        slot = ThreadRowDisplay::make(threads_.at(row));
    return *slot;
}

std::optional<int> ThreadTableModel::rowOf(const QString &id) const {
    const auto found = rowByID_.constFind(id);
    if (found == rowByID_.cend())
        return std::nullopt;
    return *found;
}

void ThreadTableModel::setSelectedThreadID(const std::optional<QString> &id) {
    if (id == selectedThreadID_)
        return;
    const std::optional<int> before = selectedThreadID_ ? rowOf(*selectedThreadID_) : std::nullopt;
    selectedThreadID_ = id;
    const std::optional<int> after = id ? rowOf(*id) : std::nullopt;
    const QList<int> roles{SelectedRole, SelectionValueRole, Qt::AccessibleDescriptionRole};
    for (const std::optional<int> &row : {before, after}) {
        if (row)
            emit dataChanged(index(*row, 0), index(*row, 0), roles);
    }
}

void ThreadTableModel::setThreads(const QList<ThreadSummary> &next, const ThreadListEdit *edit) {
    if (edit && applyEdit(next, *edit))
        return;
    if (rowByID_.size() != threads_.size()) {
        // The rows shown repeat an identifier: they cannot be followed into the new list.
        resetTo(next);
        return;
    }
    // Most changes touch a few rows somewhere in a long list: the rows before and after the
    // first and last difference are left out of the search for what moved.
    const qsizetype shared = std::min(threads_.size(), next.size());
    qsizetype prefix = 0;
    while (prefix < shared && threads_[prefix].id == next[prefix].id)
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shared - prefix &&
           threads_[threads_.size() - 1 - suffix].id == next[next.size() - 1 - suffix].id)
        ++suffix;
    const qsizetype oldEnd = threads_.size() - suffix;
    const qsizetype nextEnd = next.size() - suffix;

    QHash<QString, qsizetype> nextRow;
    nextRow.reserve(nextEnd - prefix);
    for (qsizetype row = prefix; row < nextEnd; ++row) {
        if (nextRow.contains(next[row].id)) {
            resetTo(next);
            return;
        }
        nextRow.insert(next[row].id, row);
    }

    QList<int> target(oldEnd - prefix, -1);
    for (qsizetype row = prefix; row < oldEnd; ++row)
        target[row - prefix] = int(nextRow.value(threads_[row].id, -1));
    const QList<bool> stays = rowsThatStay(target);
    QList<bool> leaves(threads_.size(), false);
    qsizetype staying = 0;
    for (qsizetype row = 0; row < stays.size(); ++row) {
        leaves[prefix + row] = !stays[row];
        staying += stays[row] ? 1 : 0;
    }
    // Rows arriving form at most as many runs as there are gaps between staying rows, plus one.
    const qsizetype arriving = (nextEnd - prefix) - staying;
    const int arrivingRuns = int(std::min<qsizetype>(arriving, staying + 1));
    if (runCount(leaves) + arrivingRuns > maximumEditRuns && !threads_.isEmpty()) {
        resetTo(next);
        return;
    }
    for (qsizetype row = prefix; row < oldEnd; ++row) {
        if (target[row - prefix] < 0)
            rowByID_.remove(threads_[row].id);
    }
    removeRows(leaves);

    // The rows left are in the new list's order; what is missing between them arrives.
    qsizetype row = prefix;
    for (qsizetype position = prefix; position < nextEnd;) {
        if (row < threads_.size() && threads_[row].id == next[position].id) {
            ++row;
            ++position;
            continue;
        }
        qsizetype end = position;
        while (end < nextEnd && !(row < threads_.size() && threads_[row].id == next[end].id))
            ++end;
        const qsizetype count = end - position;
        beginInsertRows({}, int(row), int(row + count - 1));
        threads_.insert(row, count, ThreadSummary{});
        std::copy(next.cbegin() + position, next.cbegin() + end, threads_.begin() + row);
        displays_.insert(row, count, std::nullopt);
        endInsertRows();
        row += count;
        position = end;
    }

    QList<bool> changed(threads_.size(), false);
    for (qsizetype index = 0; index < threads_.size(); ++index) {
        if (threads_[index] == next[index])
            continue;
        threads_[index] = next[index];
        // A row never shown is formatted when it is; one shown is formatted again only if what
        // it shows differs.
        if (!displays_[index])
            continue;
        ThreadRowDisplay display = ThreadRowDisplay::make(next[index]);
        if (display != *displays_[index]) {
            displays_[index] = std::move(display);
            changed[index] = true;
        }
    }
    // Rows before the first difference keep their numbers, and those after the last one all move
    // by the same amount: only the rows between are looked up again.
    if (const int shift = int(nextEnd - oldEnd); shift != 0) {
        for (int &row : rowByID_) {
            if (row >= oldEnd)
                row += shift;
        }
    }
    for (qsizetype index = prefix; index < nextEnd; ++index)
        rowByID_.insert(threads_[index].id, int(index));
    announceChangedRows(changed);
}

bool ThreadTableModel::applyEdit(const QList<ThreadSummary> &next, const ThreadListEdit &edit) {
    // What cannot be checked without a scan is trusted; what can is, and anything odd falls back
    // to the comparison.
    const auto ascending = [](const std::vector<qsizetype> &rows, qsizetype count) {
        for (size_t index = 0; index < rows.size(); ++index) {
            if (rows[index] < 0 || rows[index] >= count ||
                (index > 0 && rows[index - 1] >= rows[index]))
                return false;
        }
        return true;
    };
    if (rowByID_.size() != threads_.size() ||
        threads_.size() - qsizetype(edit.removedRows.size()) +
                qsizetype(edit.insertedRows.size()) !=
            next.size() ||
        !ascending(edit.removedRows, threads_.size()) || !ascending(edit.insertedRows, next.size()))
        return false;
    for (size_t index = 0; index < edit.insertedRows.size(); ++index) {
        // An identifier arriving must not stay on another row, nor arrive twice.
        const QString &id = next[edit.insertedRows[index]].id;
        const std::optional<int> shown = rowOf(id);
        if (shown && !std::binary_search(edit.removedRows.cbegin(), edit.removedRows.cend(),
                                         qsizetype(*shown)))
            return false;
        for (size_t earlier = 0; earlier < index; ++earlier) {
            if (next[edit.insertedRows[earlier]].id == id)
                return false;
        }
    }

    // Each row leaving or arriving moves the ones after it by one; the index follows row by row,
    // which costs a pass over it per row and no comparison of records.
    const auto shiftRowsFrom = [this](qsizetype first, int by) {
        for (int &row : rowByID_) {
            if (row >= first)
                row += by;
        }
    };
    for (auto row = edit.removedRows.crbegin(); row != edit.removedRows.crend(); ++row) {
        beginRemoveRows({}, int(*row), int(*row));
        rowByID_.remove(threads_[*row].id);
        removeMovingNearerEnd(threads_, *row);
        removeMovingNearerEnd(displays_, *row);
        shiftRowsFrom(*row, -1);
        endRemoveRows();
    }
    for (const qsizetype row : edit.insertedRows) {
        beginInsertRows({}, int(row), int(row));
        insertMovingNearerEnd(threads_, row, next[row]);
        insertMovingNearerEnd(displays_, row, std::optional<ThreadRowDisplay>());
        shiftRowsFrom(row, 1);
        rowByID_.insert(threads_[row].id, int(row));
        endInsertRows();
    }
    return true;
}

void ThreadTableModel::resetTo(const QList<ThreadSummary> &threads) {
    beginResetModel();
    threads_ = threads;
    displays_ = QList<std::optional<ThreadRowDisplay>>(threads.size());
    rebuildRowIndex();
    endResetModel();
}

void ThreadTableModel::removeRows(const QList<bool> &removed) {
    // From the bottom up, so the rows still to remove keep their numbers.
    for (qsizetype last = removed.size() - 1; last >= 0;) {
        if (!removed[last]) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && removed[first - 1])
            --first;
        beginRemoveRows({}, int(first), int(last));
        threads_.remove(first, last - first + 1);
        displays_.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
}

void ThreadTableModel::announceChangedRows(const QList<bool> &changed) {
    for (qsizetype first = 0; first < changed.size();) {
        if (!changed[first]) {
            ++first;
            continue;
        }
        qsizetype last = first;
        while (last + 1 < changed.size() && changed[last + 1])
            ++last;
        emit dataChanged(index(int(first), 0), index(int(last), 0));
        first = last + 1;
    }
}

void ThreadTableModel::rebuildRowIndex() {
    rowByID_.clear();
    rowByID_.reserve(threads_.size());
    for (int row = 0; row < threads_.size(); ++row)
        rowByID_.insert(threads_[row].id, row);
}

} // namespace kestrevale
