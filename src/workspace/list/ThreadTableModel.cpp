#include "workspace/list/ThreadTableModel.h"

#include "platform/WorkerPool.h"

#include <algorithm>
#include <utility>

namespace kestrevale {

namespace {

// Past this many separate runs of rows leaving or arriving, the new list is a different list
// rather than an edit of the old one (another mailbox view, another search), and one reset is
// cheaper than the runs.
constexpr int maximumEditRuns = 32;

// The old rows that can stay where they are, in order: the longest run of them whose places in
// the new list increase. Every other old row leaves (and comes back when it moved). The lists
// grow as the rows are read rather than being made at a size up front.
QList<qsizetype> rowsThatStay(const QList<int> &target) {
    QList<qsizetype> tails;
    // For each row, the one before it in the longest run that ends at it; -1 when none.
    QList<qsizetype> previous;
    previous.reserve(target.size());
    for (qsizetype row = 0; row < target.size(); ++row) {
        previous.append(-1);
        if (target[row] < 0)
            continue;
        const auto found =
            std::lower_bound(tails.begin(), tails.end(), target[row],
                             [&target](qsizetype tail, int value) { return target[tail] < value; });
        const qsizetype position = found - tails.begin();
        if (position > 0)
            previous.last() = tails[position - 1];
        if (position == tails.size())
            tails.append(row);
        else
            tails[position] = row;
    }
    QList<qsizetype> stays;
    for (qsizetype row = tails.isEmpty() ? -1 : tails.last(); row >= 0; row = previous[row])
        stays.append(row);
    std::reverse(stays.begin(), stays.end());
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

// Lets go of rows shown before. Held by nothing else and sharing no records with the rows that
// replace them, they may be the last holder of a whole mailbox a refresh replaced: its records
// are freed on a worker thread, not between a key and its frame.
void releaseShownRows(SharedThreadRows rows, const ThreadRows &replacement) {
    if (rows.use_count() != 1 || rows->size() < 1024 || rows->sharesRecordsWith(replacement))
        return;
    WorkerPool::start([held = std::move(rows)] { Q_UNUSED(held); });
}

// Past this many threads formatted, the formatting is dropped and every row announced once
// instead of each being compared.
constexpr qsizetype maximumShownThreads = 4096;

} // namespace

ThreadTableModel::ThreadTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void ThreadTableModel::setRowLookup(RowLookup lookup) {
    lookup_ = std::move(lookup);
    rebuildOwnIndex(*rows_);
}

int ThreadTableModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(count());
}

int ThreadTableModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant ThreadTableModel::data(const QModelIndex &index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row();
    if (role == ThreadIDRole)
        return at(row).id;
    const ThreadRowDisplay &display = this->display(row);
    switch (role) {
    case Qt::DisplayRole:
    case SubjectRole:
        return display.subject;
    case Qt::AccessibleTextRole:
        return display.spokenText;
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
    return selectedThreadID_ && at(row).id == *selectedThreadID_;
}

const ThreadRowDisplay &ThreadTableModel::display(int row) const {
    const ThreadSummary &thread = at(row);
    auto found = shown_.find(thread.id);
    if (found == shown_.end() || found->thread != thread)
        found = shown_.insert(thread.id, Shown{thread, ThreadRowDisplay::make(thread)});
    return found->display;
}

std::optional<int> ThreadTableModel::rowOf(const QString &id) const {
    const qsizetype count = this->count();
    if (lookupCurrent()) {
        const std::optional<qsizetype> row = lookup_.rowOf(id);
        if (!row)
            return std::nullopt;
        if (*row < count && at(*row).id == id)
            return int(*row);
    } else if (!lookup_.rowOf && !editing_) {
        const auto found = rowByID_.constFind(id);
        if (found == rowByID_.cend())
            return std::nullopt;
        return *found;
    }
    // The rows are between two lists: looked for one by one.
    for (qsizetype row = 0; row < count; ++row) {
        if (at(row).id == id)
            return int(row);
    }
    return std::nullopt;
}

void ThreadTableModel::setSelectedThreadID(const std::optional<QString> &id) {
    if (id == selectedThreadID_)
        return;
    const std::optional<int> before = selectedThreadID_ ? rowOf(*selectedThreadID_) : std::nullopt;
    selectedThreadID_ = id;
    const std::optional<int> after = id ? rowOf(*id) : std::nullopt;
    const QList<int> roles{SelectedRole, SelectionValueRole};
    for (const std::optional<int> &row : {before, after}) {
        if (row)
            emit dataChanged(index(*row, 0), index(*row, 0), roles);
    }
}

void ThreadTableModel::setThreads(const QList<ThreadSummary> &threads, const ThreadListEdit *edit) {
    setRows(std::make_shared<const ThreadRows>(threads), edit);
}

void ThreadTableModel::setRows(const SharedThreadRows &nextRows, const ThreadListEdit *edit) {
    const ThreadRows &next = *nextRows;
    if (edit && applyEdit(next, *edit)) {
        followOwnIndex(edit->removedRows, edit->insertedRows, next);
        finishEditing(nextRows);
        return;
    }
    const ThreadRows &threads = *rows_;
    if (!lookup_.rowOf && rowByID_.size() != threads.size()) {
        // The rows shown repeat an identifier: they cannot be followed into the new list.
        resetTo(nextRows);
        return;
    }
    // Most changes touch a few rows somewhere in a long list: the rows before and after the
    // first and last difference are left out of the search for what moved.
    const qsizetype shared = std::min(threads.size(), next.size());
    qsizetype prefix = 0;
    while (prefix < shared && threads.at(prefix).id == next.at(prefix).id)
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shared - prefix &&
           threads.at(threads.size() - 1 - suffix).id == next.at(next.size() - 1 - suffix).id)
        ++suffix;
    const qsizetype oldEnd = threads.size() - suffix;
    const qsizetype nextEnd = next.size() - suffix;

    const std::optional<QList<int>> target = targetsIn(next, prefix, oldEnd, nextEnd);
    if (!target) {
        resetTo(nextRows);
        return;
    }
    const QList<qsizetype> stays = rowsThatStay(*target);
    const qsizetype staying = stays.size();
    // Between the rows kept at both ends, every row leaves but those that stay.
    QList<bool> leaves;
    leaves.reserve(threads.size());
    for (qsizetype row = 0, nextStay = 0; row < threads.size(); ++row) {
        const bool stay = nextStay < staying && prefix + stays[nextStay] == row;
        nextStay += stay ? 1 : 0;
        leaves.append(row >= prefix && row < oldEnd && !stay);
    }
    // Rows arriving form at most as many runs as there are gaps between staying rows, plus one.
    const qsizetype arriving = (nextEnd - prefix) - staying;
    const int arrivingRuns = int(std::min<qsizetype>(arriving, staying + 1));
    if (runCount(leaves) + arrivingRuns > maximumEditRuns && !threads.isEmpty()) {
        resetTo(nextRows);
        return;
    }
    beginEditing();
    removeMarkedRows(leaves);
    std::vector<qsizetype> removedRows;
    for (qsizetype old = prefix; old < oldEnd; ++old) {
        if (leaves[old])
            removedRows.push_back(old);
    }
    std::vector<qsizetype> insertedRows;

    // The rows left are in the new list's order; what is missing between them arrives.
    qsizetype row = prefix;
    for (qsizetype position = prefix; position < nextEnd;) {
        const auto shown = qsizetype(editing_->size());
        if (row < shown && at(row).id == next.at(position).id) {
            ++row;
            ++position;
            continue;
        }
        qsizetype end = position;
        while (end < nextEnd && !(row < shown && at(row).id == next.at(end).id))
            ++end;
        beginInsertRows({}, int(row), int(row + end - position - 1));
        std::vector<const ThreadSummary *> arrived;
        for (qsizetype index = position; index < end; ++index) {
            arrived.push_back(&next.at(index));
            insertedRows.push_back(index);
            // A row arriving is read afresh: nothing to announce about it.
            shown_.remove(next.at(index).id);
        }
        editing_->insert(editing_->begin() + row, arrived.cbegin(), arrived.cend());
        endInsertRows();
        row += end - position;
        position = end;
    }
    followOwnIndex(removedRows, insertedRows, next);
    finishEditing(nextRows);
}

std::optional<QList<int>> ThreadTableModel::targetsIn(const ThreadRows &next, qsizetype prefix,
                                                      qsizetype oldEnd, qsizetype nextEnd) const {
    const bool lookup = lookupCurrent();
    QHash<QString, qsizetype> nextRow;
    if (!lookup) {
        nextRow.reserve(nextEnd - prefix);
        for (qsizetype row = prefix; row < nextEnd; ++row) {
            if (nextRow.contains(next.at(row).id))
                return std::nullopt;
            nextRow.insert(next.at(row).id, row);
        }
    }
    // Each break in the order of the rows that stay takes a run of rows arriving or one moving:
    // a list that breaks too often is another list, found out without looking at all of it.
    QList<int> target(oldEnd - prefix, -1);
    int leavingRuns = 0;
    int breaks = 0;
    qsizetype last = -1;
    for (qsizetype row = prefix; row < oldEnd; ++row) {
        qsizetype found = -1;
        if (lookup) {
            const std::optional<qsizetype> at = lookup_.rowOf(rows_->at(row).id);
            if (at && *at >= prefix && *at < nextEnd)
                found = *at;
        } else {
            found = nextRow.value(rows_->at(row).id, -1);
        }
        target[row - prefix] = int(found);
        if (found < 0) {
            if (row == prefix || target[row - prefix - 1] >= 0)
                ++leavingRuns;
        } else {
            if (last >= 0 && found != last + 1)
                ++breaks;
            last = found;
        }
        if (leavingRuns + (breaks + 1) / 2 > maximumEditRuns)
            return std::nullopt;
    }
    if (lookup) {
        // The rows arriving are followed by identifier: one repeated among them cannot be.
        for (qsizetype row = prefix; row < nextEnd; ++row) {
            if (lookup_.rowOf(next.at(row).id) != row)
                return std::nullopt;
        }
    }
    return target;
}

void ThreadTableModel::beginEditing() {
    editing_.emplace(size_t(rows_->size()));
    for (qsizetype row = 0; row < rows_->size(); ++row)
        (*editing_)[size_t(row)] = &rows_->at(row);
}

void ThreadTableModel::finishEditing(const SharedThreadRows &next) {
    editing_.reset();
    releaseShownRows(std::exchange(rows_, next), *next);
    if (shown_.size() > maximumShownThreads) {
        shown_.clear();
        if (!rows_->isEmpty())
            emit dataChanged(index(0, 0), index(int(rows_->size()) - 1, 0));
        return;
    }
    // Only what was formatted can be on screen; the rest is formatted when it is.
    std::vector<int> changed;
    for (auto it = shown_.begin(); it != shown_.end();) {
        const std::optional<int> row = rowOf(it.key());
        if (!row) {
            it = shown_.erase(it);
            continue;
        }
        const ThreadSummary &thread = rows_->at(*row);
        if (it->thread != thread) {
            ThreadRowDisplay display = ThreadRowDisplay::make(thread);
            if (display != it->display)
                changed.push_back(*row);
            *it = Shown{thread, std::move(display)};
        }
        ++it;
    }
    std::sort(changed.begin(), changed.end());
    for (size_t first = 0; first < changed.size();) {
        size_t last = first;
        while (last + 1 < changed.size() && changed[last + 1] == changed[last] + 1)
            ++last;
        emit dataChanged(index(changed[first], 0), index(changed[last], 0));
        first = last + 1;
    }
}

bool ThreadTableModel::applyEdit(const ThreadRows &next, const ThreadListEdit &edit) {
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
    if ((!lookup_.rowOf && rowByID_.size() != rows_->size()) ||
        rows_->size() - qsizetype(edit.removedRows.size()) + qsizetype(edit.insertedRows.size()) !=
            next.size() ||
        !ascending(edit.removedRows, rows_->size()) || !ascending(edit.insertedRows, next.size()))
        return false;
    const bool lookup = lookupCurrent();
    for (size_t index = 0; index < edit.insertedRows.size(); ++index) {
        // An identifier arriving must not stay on another row, nor arrive twice.
        const qsizetype row = edit.insertedRows[index];
        const QString &id = next.at(row).id;
        if (lookup) {
            if (lookup_.rowOf(id) != row)
                return false;
            continue;
        }
        const auto shown = rowByID_.constFind(id);
        if (shown != rowByID_.cend() &&
            !std::binary_search(edit.removedRows.cbegin(), edit.removedRows.cend(),
                                qsizetype(*shown)))
            return false;
        for (size_t earlier = 0; earlier < index; ++earlier) {
            if (next.at(edit.insertedRows[earlier]).id == id)
                return false;
        }
    }

    beginEditing();
    for (auto row = edit.removedRows.crbegin(); row != edit.removedRows.crend(); ++row) {
        beginRemoveRows({}, int(*row), int(*row));
        editing_->erase(editing_->begin() + *row);
        endRemoveRows();
    }
    for (const qsizetype row : edit.insertedRows) {
        beginInsertRows({}, int(row), int(row));
        editing_->insert(editing_->begin() + row, &next.at(row));
        shown_.remove(next.at(row).id);
        endInsertRows();
    }
    return true;
}

void ThreadTableModel::resetTo(const SharedThreadRows &rows) {
    beginResetModel();
    releaseShownRows(std::exchange(rows_, rows), *rows);
    editing_.reset();
    shown_.clear();
    rebuildOwnIndex(*rows_);
    endResetModel();
}

void ThreadTableModel::removeMarkedRows(const QList<bool> &removed) {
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
        editing_->erase(editing_->begin() + first, editing_->begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }
}

void ThreadTableModel::followOwnIndex(const std::vector<qsizetype> &removedRows,
                                      const std::vector<qsizetype> &insertedRows,
                                      const ThreadRows &next) {
    if (lookup_.rowOf)
        return;
    // Building the index again costs a hash of every identifier per change; following the edit
    // costs a few comparisons of numbers per row, and a hash per row that left or arrived: when
    // most rows did, the index is built again.
    if (removedRows.size() + insertedRows.size() > size_t(next.size()) / 2) {
        rebuildOwnIndex(next);
        return;
    }
    for (const qsizetype row : removedRows)
        rowByID_.remove(rows_->at(row).id);
    // Inserting the rows in ascending order moves a row kept at `row` (once the removed rows are
    // gone) past each inserted row whose place, less the rows inserted before it, is at most
    // `row`: those places never decrease, so they are counted by a binary search.
    std::vector<qsizetype> insertedLess(insertedRows.size());
    for (size_t index = 0; index < insertedRows.size(); ++index)
        insertedLess[index] = insertedRows[index] - qsizetype(index);
    for (int &row : rowByID_) {
        const auto removedBefore =
            std::lower_bound(removedRows.cbegin(), removedRows.cend(), qsizetype(row)) -
            removedRows.cbegin();
        const qsizetype kept = row - removedBefore;
        const auto insertedBefore =
            std::upper_bound(insertedLess.cbegin(), insertedLess.cend(), kept) -
            insertedLess.cbegin();
        row = int(kept + insertedBefore);
    }
    for (const qsizetype row : insertedRows)
        rowByID_.insert(next.at(row).id, int(row));
    // A list repeating an identifier is indexed afresh, each identifier at its first row.
    if (rowByID_.size() != next.size())
        rebuildOwnIndex(next);
}

void ThreadTableModel::rebuildOwnIndex(const ThreadRows &rows) {
    rowByID_.clear();
    if (lookup_.rowOf)
        return;
    rowByID_.reserve(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        if (!rowByID_.contains(rows.at(row).id))
            rowByID_.insert(rows.at(row).id, row);
    }
}

} // namespace kestrevale
