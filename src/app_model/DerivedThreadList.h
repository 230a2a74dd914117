#pragma once

#include "model/MailboxView.h"
#include "model/ThreadSummary.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace kestrevale {

// Everything the thread list is derived from, by reference.
struct ThreadListSources {
    const QList<ThreadSummary> &threads;
    const QString &searchQuery;
    const std::optional<QList<ThreadSummary>> &searchResults;
    const QHash<QString, ThreadSummary> &threadOverrides;
    const QSet<QString> &hiddenThreadIDs;
    const QString &selectedAccountID;
    const MailboxView &selectedMailboxView;
    // The threads some draft answers (see draftThreadIDs()).
    const QSet<QString> &draftThreadIDs;
};

// True when the text holds nothing but white space and line breaks.
bool isBlank(QStringView text);

// Whether the list is drawn from the search results rather than the loaded threads: only while
// the query is not blank and a result is held (until the first one arrives, the mailbox shows).
bool searchResultsShown(const QString &searchQuery,
                        const std::optional<QList<ThreadSummary>> &searchResults);

// The thread list as the workspace shows it, derived once per change of its sources and then
// read as often as needed: the visible threads in list order, and for any thread identifier its
// place in that list and its record in the base list (search results or loaded threads, with
// the overrides laid over them), each found without a scan.
//
// The base list refers into the sources instead of copying them: after the sources change, call
// rebuild() again before asking anything about the base list.
class DerivedThreadList {
public:
    // Derives everything from `sources`; true when the visible list is not what it was.
    bool rebuild(const ThreadListSources &sources);

    const QList<ThreadSummary> &visible() const { return visible_; }
    // The place of the first visible thread with that identifier.
    std::optional<qsizetype> visibleIndexOf(const QString &id) const;
    // The first thread of the base list with that identifier, or none.
    const ThreadSummary *baseThread(const QString &id) const;
    qsizetype baseCount() const { return qsizetype(base_.size()); }
    QList<ThreadSummary> baseThreads() const;

private:
    struct Position {
        qsizetype base = -1;
        qsizetype visible = -1;
    };

    std::vector<const ThreadSummary *> base_;
    QList<ThreadSummary> visible_;
    QHash<QString, Position> positions_;
};

} // namespace kestrevale
