#pragma once

#include "app_model/BackendWorkNumbers.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QString>

#include <optional>

namespace kestrevale {

// The drafts of one user that were sent or discarded, from the moment the backend acknowledged
// it until it is known to hold their rows no more. The control plane removes a sent draft's row
// a while after it answers, and a read may still be on its way: whatever reads, restores or
// reopens a draft asks here first, so an ended draft never shows, saves, sends or schedules
// again, after a restart or another user's sign-in too (the record is kept in the user's local
// file).
class EndedDrafts {
public:
    using Number = BackendWorkNumbers::Number;

    // No record is kept longer than this: a row the backend never lets go of is not hidden for
    // ever, and the file stays small.
    static constexpr int keptDays = 14;

    // The draft ended at `at`; `work` is the number its acknowledgement took, so that a read
    // that began before it is not taken for a verdict.
    void end(const QString &id, const QDateTime &at, Number work);
    bool contains(const QString &id) const { return entries_.contains(id); }
    // The number the end of a draft ended in this run took; zero for one read from the file
    // (every read of this run began after it).
    std::optional<Number> endedAt(const QString &id) const;
    qsizetype size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }

    // A drafts read that began at `read` answered and holds exactly `held`: the drafts ended
    // before it began that it does not hold are gone from the backend. Each is let go once no
    // read begun before its end can still answer (prune). True when anything was let go.
    bool confirmGone(Number read, const QSet<QString> &held, const BackendWorkNumbers &work,
                     const QDateTime &now);
    // Lets go of the drafts confirmed gone that no running read can show any more, and of those
    // past the bound. True when anything was let go.
    bool prune(const BackendWorkNumbers &work, const QDateTime &now);

    // The on-disk form: the id and when it ended, nothing of its text.
    QJsonArray toJson() const;
    // Entries past the bound are left out; none when `array` is not in the form toJson() writes.
    static std::optional<EndedDrafts> fromJson(const QJsonArray &array, const QDateTime &now);

private:
    struct Entry {
        QDateTime at;
        Number work = 0;
        bool confirmedGone = false;
    };
    static bool expired(const Entry &entry, const QDateTime &now);

    QHash<QString, Entry> entries_;
};

} // namespace kestrevale
