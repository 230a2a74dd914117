#pragma once

#include "app_model/ThreadListEdit.h"
#include "app_model/ThreadRows.h"
#include "app_model/ThreadViewMembership.h"
#include "model/MailboxView.h"
#include "model/ThreadSummary.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace kestrevale {

// Everything the thread list is derived from, by reference, and the revisions that tell which
// of the three record containers were replaced since the last derivation: each must change
// whenever its container does (and may change more often).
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
    quint64 threadsRevision = 0;
    quint64 searchResultsRevision = 0;
    quint64 overridesRevision = 0;
};

// True when the text holds nothing but white space and line breaks.
bool isBlank(QStringView text);

// Whether the list is drawn from the search results rather than the loaded threads: only while
// the query is not blank and a result is held (until the first one arrives, the mailbox shows).
bool searchResultsShown(const QString &searchQuery,
                        const std::optional<QList<ThreadSummary>> &searchResults);

// The thread list as the workspace shows it, derived once per change of its sources and then
// read as often as needed: the visible threads in list order, and for any thread identifier its
// place in that list and its record in the base list (search results or loaded threads, with the
// overrides laid over them), each found without a scan.
//
// What depends on the records alone (system labels, sort keys and their order, the identifier
// index) is kept until their container is replaced, and overrides are laid over it thread by
// thread, so that hiding a thread, switching the view or the account, or changing one override
// re-derives only the filter, the place of the overridden rows and the changed rows. When nothing
// but the hidden state or the override of a few threads changed, only those threads' rows are
// taken out and put back where they now belong. No record is copied: the visible rows refer to
// the records of the sources, which they hold shared (see ThreadRows), and the copy that
// visible() gives is made only when asked for. The base list refers into the sources rather than
// copying them: after they change, rebuild() before asking anything about the base list.
class DerivedThreadList {
public:
    // Derives everything from `sources`; true when the visible list is not what it was.
    bool rebuild(const ThreadListSources &sources);

    // The visible rows, each referring to its record; cheap to hold on to.
    const SharedThreadRows &rows() const { return rows_; }
    qsizetype visibleCount() const { return rows_->size(); }
    const ThreadSummary &visibleAt(qsizetype row) const { return rows_->at(row); }
    // A copy of the visible records, made on the first call after a change.
    const QList<ThreadSummary> &visible() const;
    // The place of the first visible thread with that identifier.
    std::optional<qsizetype> visibleIndexOf(const QString &id) const;
    // The first thread of the base list with that identifier, or none.
    const ThreadSummary *baseThread(const QString &id) const;
    // The same thread as its source holds it, without the override laid over it.
    const ThreadSummary *loadedThread(const QString &id) const;
    qsizetype baseCount() const { return qsizetype(base_.size()); }
    QList<ThreadSummary> baseThreads() const;
    // How the last derivation that changed the visible list changed it, when it touched only a
    // few rows; none after a derivation that worked the list out whole.
    const std::optional<ThreadListEdit> &lastEdit() const { return lastEdit_; }
    // How many records the filter has looked at, over every derivation so far.
    qint64 recordsFiltered() const { return recordsFiltered_; }

private:
    // What the filter and the sort need of one record, worked out once per record.
    struct Facts {
        SystemLabels labels;
        bool ascii = true;
        // The first 24 characters of an ASCII time, packed so that comparing the words compares
        // the text; the full text decides ties and non-ASCII times.
        quint64 words[3] = {0, 0, 0};
        // The canonical composition of a non-ASCII time.
        QString composedTime;

        static Facts of(const ThreadSummary &thread);
    };

    // Indexes `source`; when it holds the identifiers of the container it replaces, few of them
    // moved, gives the positions whose records differ in what places or filters them, or moved.
    std::optional<std::vector<qsizetype>> indexSource(const QList<ThreadSummary> &source);
    // Indexes `next` from the index of the container it replaces, when it holds the same
    // identifiers and few records moved or changed their places, and gives the positions whose
    // records differ in what places or filters them, or that moved; none when it does not.
    std::optional<std::vector<qsizetype>> reindexFew(const QList<ThreadSummary> &next);
    // How the records of `next` came from those of the container it replaces.
    struct Matching {
        // Per position of `next`: the position its identifier had.
        std::vector<qsizetype> oldOf;
        // The positions of `next` whose records left the order of the others; every other
        // record keeps its order relative to the rest.
        std::vector<qsizetype> moved;
    };
    // Matches `next`, whose identifiers differ from the shown container's first at `from`, to
    // that container, when it holds the same identifiers, each once, and only a few of them
    // moved; none otherwise.
    std::optional<Matching> matchMoved(const QList<ThreadSummary> &next, qsizetype from) const;
    // Moves what is kept per source position to the positions `oldOf` gives the records; the
    // new place of each old position is kept in `renumbered_` for the rows of the last
    // derivation.
    void renumberSource(const std::vector<qsizetype> &oldOf);
    // Moves the visible rows of the last derivation to the renumbered positions.
    void renumberVisible();
    // Every base position shows its source record, none overridden.
    void pointBaseAtSource();
    // Trades the index of the container shown for the one kept of the other kind.
    void swapSourceIndex();
    void layOverrides(const QHash<QString, ThreadSummary> &overrides);
    // The identifiers whose hidden state or override differs from the last derivation's, or whose
    // record at one of the `replaced` positions does, when nothing else that decides the list
    // changed and they are few; none otherwise. `samePlaces` says the base positions are the last
    // derivation's.
    std::optional<QSet<QString>> fewThreadsChanged(const ThreadListSources &sources,
                                                   bool samePlaces, bool sameOverrides,
                                                   const std::vector<qsizetype> &replaced) const;
    // Takes the rows of those threads out and puts back the ones now shown; true when the
    // visible list is not what it was.
    bool moveRowsOf(const QSet<QString> &ids, const ThreadListSources &sources);
    // Makes the rows of the visible positions, over the records the base list points to.
    void publishRows();
    void remember(const ThreadListSources &sources, bool overridesReplaced);
    const Facts &factsAt(qsizetype position) const;
    // The first source position with that identifier, or -1.
    qsizetype firstPosition(const QString &id) const {
        const auto slot = slotOfID_.constFind(id);
        return slot == slotOfID_.cend() ? -1 : slotPosition_[size_t(*slot)];
    }
    // Calls `visit` with each source position from `first` on that shares its identifier.
    template <typename Visit> void forEachPositionFrom(qsizetype first, Visit visit) const {
        for (qsizetype position = first; position >= 0; position = nextSameID_[size_t(position)])
            visit(position);
    }
    // Calls `visit` with each source position with the identifier.
    template <typename Visit> void forEachPosition(const QString &id, Visit visit) const {
        forEachPositionFrom(firstPosition(id), visit);
    }

    // The container the base list is drawn from, and its revision; none before the first build.
    // The container the base list is drawn from, shared, so its records stay where they are.
    QList<ThreadSummary> source_;
    std::optional<std::pair<bool, quint64>> sourceKey_;
    std::optional<quint64> overridesRevision_;
    std::vector<Facts> sourceFacts_;
    // Every source position, in list order by the source records alone.
    std::vector<qsizetype> sourceOrder_;
    // Identifier to the slot of the first position with it. The keys share the identifiers'
    // text, so a refresh that brings the same identifiers keeps the index; a record keeps its
    // slot when records move, and the slot's position follows it.
    QHash<QString, qsizetype> slotOfID_;
    std::vector<qsizetype> slotPosition_;
    std::vector<qsizetype> positionSlot_;
    // The next position with the same identifier, or -1.
    std::vector<qsizetype> nextSameID_;
    // Per old position, its new one, after a refresh that moved records; empty otherwise.
    std::vector<qsizetype> renumbered_;

    std::vector<const ThreadSummary *> base_;
    // The overrides last laid over the base list, shared with their owner.
    QHash<QString, ThreadSummary> laidOverrides_;
    std::vector<Facts> overrideFacts_;
    // The index of the other kind of container (loaded threads or search results), kept for
    // when it is shown again.
    struct SourceIndex {
        std::optional<std::pair<bool, quint64>> key;
        QList<ThreadSummary> source;
        std::vector<Facts> facts;
        std::vector<qsizetype> order;
        QHash<QString, qsizetype> slotOfID;
        std::vector<qsizetype> slotPosition;
        std::vector<qsizetype> positionSlot;
        std::vector<qsizetype> nextSameID;
    };
    SourceIndex other_;

    // Per base position: the override's facts index, or -1 for the source record.
    std::vector<qsizetype> overrideAt_;
    std::vector<qsizetype> overriddenPositions_;

    SharedThreadRows rows_ = std::make_shared<const ThreadRows>();
    mutable std::optional<QList<ThreadSummary>> visibleCopy_;
    // Per visible row: its base position.
    std::vector<qsizetype> visibleBase_;
    // Per base position: its visible row, or -1.
    std::vector<qsizetype> visibleRow_;

    // The lists of the views (and accounts) shown since anything but the view or the account
    // last changed, most recent last: going back to one of them takes its list as it was
    // rather than filtering every record again.
    struct ScopeList {
        MailboxView view;
        QString accountID;
        SharedThreadRows rows;
        std::vector<qsizetype> visibleBase;
        std::vector<qsizetype> visibleRow;
    };
    static constexpr size_t keptScopeLists = 4;
    // Keeps the list now shown as the one of its view and account, and takes the one of
    // `sources`' view and account when it is kept; true when it was.
    bool swapScopeList(const ThreadListSources &sources);
    std::vector<ScopeList> scopeLists_;
    qint64 recordsFiltered_ = 0;

    // What the last derivation was made of (shared copies, which cost nothing to hold), so that
    // the next one can tell which threads changed.
    bool derived_ = false;
    QSet<QString> lastHidden_;
    QHash<QString, ThreadSummary> lastOverrides_;
    QString lastAccountID_;
    MailboxView lastView_;
    QSet<QString> lastDraftThreadIDs_;
    std::optional<ThreadListEdit> lastEdit_;
};

} // namespace kestrevale
