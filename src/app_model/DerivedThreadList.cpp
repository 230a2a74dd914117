#include "app_model/DerivedThreadList.h"

#include "app_model/ThreadListOrder.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>

namespace kestrevale {

namespace {

// Whether two texts are equal. A refresh compares every thread's identifier and sort keys with
// the last ones: equal units are found by comparing bytes, and text still shared with the last
// reply is equal at once, both far cheaper than the ordering comparison QString's == runs.
bool sameText(const QString &a, const QString &b) {
    return a.size() == b.size() &&
           (a.constData() == b.constData() ||
            std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
}

bool sameTexts(const QStringList &a, const QStringList &b) {
    return a.size() == b.size() && (a.constData() == b.constData() ||
                                    std::equal(a.cbegin(), a.cend(), b.cbegin(), sameText));
}

// Past this many threads changed at once, working the list out whole is as cheap and simpler.
constexpr qsizetype maximumMovedThreads = 16;

struct SortEntry {
    const quint64 *words;
    QStringView time;
    qsizetype base;
    bool pinned;
    bool ascii;
};

bool listedBefore(const SortEntry &a, const SortEntry &b) {
    if (a.pinned != b.pinned)
        return a.pinned;
    if (a.ascii && b.ascii) {
        for (int word = 0; word < 3; ++word) {
            if (a.words[word] != b.words[word])
                return a.words[word] > b.words[word];
        }
    }
    const int byTime = compareMessageTimes(a.time, b.time);
    if (byTime != 0)
        return byTime > 0;
    // Ties keep the base order, which makes the sort stable.
    return a.base < b.base;
}

// The sort key of a record at base position `base`, from its facts.
template <typename Facts>
SortEntry sortEntry(const ThreadSummary &thread, const Facts &facts, qsizetype base) {
    return {facts.words,
            facts.ascii ? QStringView(thread.lastMessageAt) : QStringView(facts.composedTime), base,
            thread.pinned, facts.ascii};
}

// The account, snooze and view filters (being hidden is asked apart), worked out once per
// derivation.
class Filters {
public:
    explicit Filters(const ThreadListSources &sources)
        : sources_(sources), everyAccount_(sources.selectedAccountID == allAccounts),
          reminders_(sources.selectedMailboxView == MailboxView::reminders()) {}

    template <typename Facts> bool pass(const ThreadSummary &thread, const Facts &facts) const {
        if (!everyAccount_ && thread.linkedAccountID != sources_.selectedAccountID)
            return false;
        if (thread.snoozedUntil && !reminders_)
            return false;
        return isThreadInView(thread, facts.labels, sources_.selectedMailboxView,
                              sources_.draftThreadIDs);
    }

private:
    const ThreadListSources &sources_;
    bool everyAccount_;
    bool reminders_;
};

// Whether two lists show anything different. The records shown before stay held by the rows
// made then; a row is the same when it refers to the same record, or to an equal one.
bool rowsDiffer(const ThreadRows &before, const ThreadRows &now) {
    if (now.size() != before.size())
        return true;
    for (qsizetype row = 0; row < now.size(); ++row) {
        const ThreadSummary &record = now.at(row);
        const ThreadSummary &shown = before.at(row);
        if (&record != &shown && record != shown)
            return true;
    }
    return false;
}

} // namespace

bool isBlank(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

bool searchResultsShown(const QString &searchQuery,
                        const std::optional<QList<ThreadSummary>> &searchResults) {
    return searchResults.has_value() && !isBlank(searchQuery);
}

DerivedThreadList::Facts DerivedThreadList::Facts::of(const ThreadSummary &thread) {
    Facts facts;
    facts.labels = SystemLabels::of(thread.labels);
    const QStringView time = thread.lastMessageAt;
    const qsizetype packed = std::min<qsizetype>(time.size(), 24);
    for (qsizetype index = 0; index < time.size(); ++index) {
        const char16_t unit = time.utf16()[index];
        if (unit >= 0x80) {
            facts.ascii = false;
            facts.composedTime = messageTimeSortKey(thread.lastMessageAt);
            break;
        }
        if (index < packed)
            facts.words[index / 8] |= quint64(unit) << (56 - 8 * (index % 8));
    }
    return facts;
}

std::optional<std::vector<qsizetype>>
DerivedThreadList::indexSource(const QList<ThreadSummary> &sourceList) {
    std::optional<std::vector<qsizetype>> replaced = reindexFew(sourceList);
    if (!replaced) {
        source_ = sourceList;
        const QList<ThreadSummary> &source = std::as_const(source_);
        const size_t count = size_t(source.size());
        sourceFacts_.clear();
        sourceFacts_.reserve(count);
        for (const ThreadSummary &thread : source)
            sourceFacts_.push_back(Facts::of(thread));

        // Walked backwards so that each identifier ends up at its first position, with the later
        // ones chained behind it.
        // Each record's slot is its position, until records move.
        slotOfID_.clear();
        slotOfID_.reserve(qsizetype(count));
        nextSameID_.assign(count, -1);
        for (qsizetype index = qsizetype(count) - 1; index >= 0; --index) {
            const QString &id = source.at(index).id;
            const auto first = slotOfID_.find(id);
            if (first == slotOfID_.end()) {
                slotOfID_.insert(id, index);
            } else {
                nextSameID_[size_t(index)] = *first;
                *first = index;
            }
        }
        slotPosition_.resize(count);
        std::iota(slotPosition_.begin(), slotPosition_.end(), 0);
        positionSlot_ = slotPosition_;

        // The order of the records as they came, sorted once per source: the list's order is
        // this one with the overridden records taken out and put back where they now belong.
        std::vector<SortEntry> entries;
        entries.reserve(count);
        for (size_t index = 0; index < count; ++index)
            entries.push_back(
                sortEntry(source.at(qsizetype(index)), sourceFacts_[index], qsizetype(index)));
        std::sort(entries.begin(), entries.end(), listedBefore);
        sourceOrder_.resize(count);
        for (size_t rank = 0; rank < count; ++rank)
            sourceOrder_[rank] = entries[rank].base;
    }
    pointBaseAtSource();
    return replaced;
}

std::optional<DerivedThreadList::Matching>
DerivedThreadList::matchMoved(const QList<ThreadSummary> &next, qsizetype from) const {
    // Identifiers repeated (a search's pages) cannot be told apart when they move.
    if (slotOfID_.size() != source_.size())
        return std::nullopt;
    const qsizetype count = next.size();
    Matching matching;
    std::vector<qsizetype> &oldOf = matching.oldOf;
    oldOf.resize(size_t(count));
    for (qsizetype position = 0; position < from; ++position)
        oldOf[size_t(position)] = position;
    std::vector<bool> taken(size_t(count), false);
    const auto untaken = [&taken, count](qsizetype position) {
        while (position < count && taken[size_t(position)])
            ++position;
        return position;
    };
    qsizetype old = from;
    for (qsizetype position = from; position < count; ++position) {
        const QString &id = next.at(position).id;
        old = untaken(old);
        // A record that moved down leaves a gap in the old order: when the next old record is
        // the one that comes here, this old one is passed over and found again where it went.
        if (old < count && !sameText(source_.at(old).id, id)) {
            const qsizetype after = untaken(old + 1);
            if (after < count && sameText(source_.at(after).id, id) &&
                (position + 1 >= count || !sameText(next.at(position + 1).id, source_.at(old).id)))
                old = after;
        }
        qsizetype match = old;
        if (old >= count || !sameText(source_.at(old).id, id)) {
            // A record that moved up (or down, passed over before) is found by its identifier.
            match = firstPosition(id);
            if (match < 0 || taken[size_t(match)] ||
                qsizetype(matching.moved.size()) >= maximumMovedThreads)
                return std::nullopt;
            matching.moved.push_back(position);
        }
        oldOf[size_t(position)] = match;
        taken[size_t(match)] = true;
    }
    return matching;
}

void DerivedThreadList::renumberSource(const std::vector<qsizetype> &oldOf) {
    const auto count = oldOf.size();
    std::vector<qsizetype> newOf(count);
    std::iota(newOf.begin(), newOf.end(), 0);
    // Only the positions from the first record that moved to the last one change; the identifier
    // index keeps each record's slot, so that only numbers follow the records, not hashes.
    size_t first = 0;
    while (first < count && oldOf[first] == qsizetype(first))
        ++first;
    size_t end = count;
    while (end > first && oldOf[end - 1] == qsizetype(end - 1))
        --end;
    std::vector<Facts> facts;
    facts.reserve(end - first);
    std::vector<qsizetype> slotsMoved(end - first);
    for (size_t position = first; position < end; ++position) {
        const auto old = size_t(oldOf[position]);
        facts.push_back(std::move(sourceFacts_[old]));
        slotsMoved[position - first] = positionSlot_[old];
        newOf[old] = qsizetype(position);
    }
    for (size_t position = first; position < end; ++position) {
        sourceFacts_[position] = std::move(facts[position - first]);
        positionSlot_[position] = slotsMoved[position - first];
        slotPosition_[size_t(slotsMoved[position - first])] = qsizetype(position);
    }
    for (qsizetype &ranked : sourceOrder_)
        ranked = newOf[size_t(ranked)];
    renumbered_ = std::move(newOf);
}

std::optional<std::vector<qsizetype>>
DerivedThreadList::reindexFew(const QList<ThreadSummary> &next) {
    // A refresh mostly brings the same threads again: the same identifiers, a few with a new time
    // or labels, a few of them moved (a new message brings its thread to the top). Their facts
    // are worked out again and the few that moved put back in order; the identifier index holds
    // as it is, and only the records between a moved one's old and new places are renumbered.
    renumbered_.clear();
    if (!sourceKey_ || next.size() != source_.size())
        return std::nullopt;
    std::optional<Matching> matching;
    for (qsizetype index = 0; index < next.size(); ++index) {
        if (!sameText(source_.at(index).id, next.at(index).id)) {
            matching = matchMoved(next, index);
            if (!matching)
                return std::nullopt;
            break;
        }
    }
    std::vector<bool> takenOut;
    if (matching) {
        takenOut.assign(size_t(next.size()), false);
        for (const qsizetype position : matching->moved)
            takenOut[size_t(position)] = true;
    }
    std::vector<qsizetype> relabelled;
    std::vector<qsizetype> moved;
    // Every position whose record differs in what places or filters it, or that took another
    // place among the records.
    std::vector<qsizetype> replaced;
    for (qsizetype index = 0; index < next.size(); ++index) {
        const ThreadSummary &before = source_.at(matching ? matching->oldOf[size_t(index)] : index);
        const ThreadSummary &now = next.at(index);
        // Only the records taken out of the old order need placing again: the others keep their
        // order among themselves, which their base positions decide on ties.
        if ((matching && takenOut[size_t(index)]) || before.pinned != now.pinned ||
            !sameText(before.lastMessageAt, now.lastMessageAt)) {
            moved.push_back(index);
            replaced.push_back(index);
            if (qsizetype(moved.size()) > maximumMovedThreads)
                return std::nullopt;
        } else if (!sameTexts(before.labels, now.labels)) {
            relabelled.push_back(index);
            replaced.push_back(index);
        } else if (!sameText(before.linkedAccountID, now.linkedAccountID) ||
                   before.snoozedUntil.has_value() != now.snoozedUntil.has_value() ||
                   (before.snoozedUntil && !sameText(*before.snoozedUntil, *now.snoozedUntil)) ||
                   before.triageStatus != now.triageStatus) {
            replaced.push_back(index);
        }
    }
    if (matching)
        renumberSource(matching->oldOf);
    source_ = next;
    const QList<ThreadSummary> &source = std::as_const(source_);
    for (const qsizetype index : relabelled)
        sourceFacts_[size_t(index)] = Facts::of(source.at(index));
    if (moved.empty())
        return replaced;
    std::vector<bool> isMoved(size_t(source.size()), false);
    for (const qsizetype index : moved) {
        sourceFacts_[size_t(index)] = Facts::of(source.at(index));
        isMoved[size_t(index)] = true;
    }
    std::erase_if(sourceOrder_, [&isMoved](qsizetype index) { return isMoved[size_t(index)]; });
    const auto entryAt = [&](qsizetype index) {
        return sortEntry(source.at(index), sourceFacts_[size_t(index)], index);
    };
    for (const qsizetype index : moved) {
        const SortEntry entry = entryAt(index);
        const auto place =
            std::partition_point(sourceOrder_.begin(), sourceOrder_.end(), [&](qsizetype ranked) {
                return listedBefore(entryAt(ranked), entry);
            });
        sourceOrder_.insert(place, index);
    }
    return replaced;
}

void DerivedThreadList::renumberVisible() {
    // The last derivation was of the container replaced, which had as many records.
    Q_ASSERT(visibleRow_.size() == renumbered_.size());
    std::vector<qsizetype> rows(visibleRow_.size(), -1);
    for (size_t old = 0; old < renumbered_.size(); ++old)
        rows[size_t(renumbered_[old])] = visibleRow_[old];
    visibleRow_ = std::move(rows);
    for (qsizetype &position : visibleBase_)
        position = renumbered_[size_t(position)];
}

void DerivedThreadList::pointBaseAtSource() {
    const QList<ThreadSummary> &source = std::as_const(source_);
    const auto count = size_t(source.size());
    base_.resize(count);
    for (size_t index = 0; index < count; ++index)
        base_[index] = &source.at(qsizetype(index));
    overrideAt_.assign(count, -1);
    overriddenPositions_.clear();
}

void DerivedThreadList::swapSourceIndex() {
    std::swap(sourceKey_, other_.key);
    source_.swap(other_.source);
    sourceFacts_.swap(other_.facts);
    sourceOrder_.swap(other_.order);
    slotOfID_.swap(other_.slotOfID);
    slotPosition_.swap(other_.slotPosition);
    positionSlot_.swap(other_.positionSlot);
    nextSameID_.swap(other_.nextSameID);
}

void DerivedThreadList::layOverrides(const QHash<QString, ThreadSummary> &overrides) {
    for (const qsizetype position : overriddenPositions_) {
        base_[size_t(position)] = &std::as_const(source_).at(position);
        overrideAt_[size_t(position)] = -1;
    }
    overriddenPositions_.clear();
    overrideFacts_.clear();
    // Held, so that the records the base list points to stay where they are whatever their owner
    // does to its own hash until the next derivation (even an edit that changes nothing moves
    // its copy away from a shared one).
    laidOverrides_ = overrides;
    for (auto it = laidOverrides_.cbegin(); it != laidOverrides_.cend(); ++it) {
        const qsizetype first = firstPosition(it.key());
        if (first < 0)
            continue;
        const auto facts = qsizetype(overrideFacts_.size());
        overrideFacts_.push_back(Facts::of(it.value()));
        forEachPositionFrom(first, [&](qsizetype position) {
            base_[size_t(position)] = &it.value();
            overrideAt_[size_t(position)] = facts;
            overriddenPositions_.push_back(position);
        });
    }
}

const DerivedThreadList::Facts &DerivedThreadList::factsAt(qsizetype position) const {
    const qsizetype override = overrideAt_[size_t(position)];
    return override >= 0 ? overrideFacts_[size_t(override)] : sourceFacts_[size_t(position)];
}

void DerivedThreadList::remember(const ThreadListSources &sources, bool overridesReplaced) {
    derived_ = true;
    lastHidden_ = sources.hiddenThreadIDs;
    if (overridesReplaced) {
        // A copy of its own: sharing the overrides would make their owner's next edit in place
        // move them elsewhere, from under the records the base list points to.
        lastOverrides_ = sources.threadOverrides;
        lastOverrides_.detach();
    }
    lastAccountID_ = sources.selectedAccountID;
    lastView_ = sources.selectedMailboxView;
    lastDraftThreadIDs_ = sources.draftThreadIDs;
}

std::optional<QSet<QString>>
DerivedThreadList::fewThreadsChanged(const ThreadListSources &sources, bool samePlaces,
                                     bool sameOverrides,
                                     const std::vector<qsizetype> &replaced) const {
    if (!derived_ || !samePlaces || sources.selectedAccountID != lastAccountID_ ||
        !(sources.selectedMailboxView == lastView_) ||
        sources.draftThreadIDs != lastDraftThreadIDs_)
        return std::nullopt;
    QSet<QString> ids;
    const auto add = [&ids](const QString &id) {
        ids.insert(id);
        return ids.size() <= maximumMovedThreads;
    };
    for (const qsizetype position : replaced) {
        if (!add(std::as_const(source_).at(position).id))
            return std::nullopt;
    }
    for (const QString &id : sources.hiddenThreadIDs) {
        if (!lastHidden_.contains(id) && !add(id))
            return std::nullopt;
    }
    for (const QString &id : lastHidden_) {
        if (!sources.hiddenThreadIDs.contains(id) && !add(id))
            return std::nullopt;
    }
    if (!sameOverrides) {
        const QHash<QString, ThreadSummary> &overrides = sources.threadOverrides;
        for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
            const auto last = lastOverrides_.constFind(it.key());
            if ((last == lastOverrides_.cend() || *last != it.value()) && !add(it.key()))
                return std::nullopt;
        }
        for (auto it = lastOverrides_.cbegin(); it != lastOverrides_.cend(); ++it) {
            if (!overrides.contains(it.key()) && !add(it.key()))
                return std::nullopt;
        }
    }
    return ids;
}

bool DerivedThreadList::moveRowsOf(const QSet<QString> &ids, const ThreadListSources &sources) {
    std::vector<qsizetype> positions;
    for (const QString &id : ids)
        forEachPosition(id, [&positions](qsizetype position) { positions.push_back(position); });

    // The records shown before stay held by the rows made then.
    const SharedThreadRows before = rows_;
    std::vector<qsizetype> removed;
    for (const qsizetype position : positions) {
        if (const qsizetype row = visibleRow_[size_t(position)]; row >= 0)
            removed.push_back(row);
        visibleRow_[size_t(position)] = -1;
    }
    std::sort(removed.begin(), removed.end());
    std::vector<const ThreadSummary *> removedRecords(removed.size());
    for (size_t index = removed.size(); index-- > 0;) {
        const qsizetype row = removed[index];
        removedRecords[index] = &before->at(row);
        visibleBase_.erase(visibleBase_.begin() + row);
    }

    const Filters filters(sources);
    std::vector<SortEntry> arriving;
    for (const qsizetype position : positions) {
        if (!sources.hiddenThreadIDs.contains(source_.at(position).id) &&
            filters.pass(*base_[size_t(position)], factsAt(position)))
            arriving.push_back(sortEntry(*base_[size_t(position)], factsAt(position), position));
    }
    std::sort(arriving.begin(), arriving.end(), listedBefore);
    // In order, each after the ones before it: the places found are the final ones.
    std::vector<qsizetype> inserted;
    for (const SortEntry &entry : arriving) {
        qsizetype low = 0;
        qsizetype high = qsizetype(visibleBase_.size());
        while (low < high) {
            const qsizetype middle = low + (high - low) / 2;
            const qsizetype position = visibleBase_[size_t(middle)];
            if (listedBefore(sortEntry(*base_[size_t(position)], factsAt(position), position),
                             entry))
                low = middle + 1;
            else
                high = middle;
        }
        visibleBase_.insert(visibleBase_.begin() + low, entry.base);
        inserted.push_back(low);
    }

    if (removed.empty() && inserted.empty())
        return false;
    const qsizetype firstMoved =
        std::min(removed.empty() ? qsizetype(visibleBase_.size()) : removed.front(),
                 inserted.empty() ? qsizetype(visibleBase_.size()) : inserted.front());
    for (size_t row = size_t(firstMoved); row < visibleBase_.size(); ++row)
        visibleRow_[size_t(visibleBase_[row])] = qsizetype(row);

    bool changed = removed != inserted;
    for (size_t index = 0; !changed && index < inserted.size(); ++index)
        changed = *removedRecords[index] != *base_[size_t(visibleBase_[size_t(inserted[index])])];
    publishRows();
    if (changed)
        lastEdit_ = ThreadListEdit{std::move(removed), std::move(inserted)};
    return changed;
}

void DerivedThreadList::publishRows() {
    std::vector<const ThreadSummary *> rows(visibleBase_.size());
    for (size_t row = 0; row < rows.size(); ++row)
        rows[row] = base_[size_t(visibleBase_[row])];
    rows_ = std::make_shared<const ThreadRows>(source_, laidOverrides_, std::move(rows));
    visibleCopy_.reset();
}

const QList<ThreadSummary> &DerivedThreadList::visible() const {
    if (!visibleCopy_)
        visibleCopy_ = rows_->toList();
    return *visibleCopy_;
}

bool DerivedThreadList::rebuild(const ThreadListSources &sources) {
    const bool fromSearch = searchResultsShown(sources.searchQuery, sources.searchResults);
    const std::pair<bool, quint64> sourceKey{fromSearch, fromSearch ? sources.searchResultsRevision
                                                                    : sources.threadsRevision};
    const bool sameSource = sourceKey_ == sourceKey;
    const bool sameOverrides = sameSource && overridesRevision_ == sources.overridesRevision;
    // Set when the container shown was replaced by one with the same identifiers in the same
    // places: the positions whose records differ in what places or filters them.
    std::optional<std::vector<qsizetype>> replaced;
    if (!sameSource) {
        // The loaded threads and the search results are indexed apart: showing a search and
        // clearing it again indexes neither again unless it changed meanwhile.
        const bool sameKind = sourceKey_ && sourceKey_->first == fromSearch;
        if (sourceKey_ && !sameKind)
            swapSourceIndex();
        if (sourceKey_ == sourceKey) {
            pointBaseAtSource();
        } else {
            replaced = indexSource(fromSearch ? *sources.searchResults : sources.threads);
            if (!sameKind)
                replaced.reset();
            else if (replaced && !renumbered_.empty())
                renumberVisible();
        }
        sourceKey_ = sourceKey;
    }
    const SharedThreadRows before = rows_;
    // While nothing but the view or the account changes, the lists kept of the others stay true;
    // any other change makes them stale.
    const bool sameThreads = derived_ && sameOverrides && sources.hiddenThreadIDs == lastHidden_ &&
                             sources.draftThreadIDs == lastDraftThreadIDs_;
    const bool sameScope =
        sources.selectedAccountID == lastAccountID_ && sources.selectedMailboxView == lastView_;
    if (!sameThreads || !sameScope) {
        if (!sameThreads) {
            scopeLists_.clear();
        } else if (swapScopeList(sources)) {
            lastEdit_.reset();
            remember(sources, false);
            visibleCopy_.reset();
            return rowsDiffer(*before, *rows_);
        }
    }
    const std::optional<QSet<QString>> moved =
        fewThreadsChanged(sources, sameSource || replaced.has_value(), sameOverrides,
                          replaced ? *replaced : std::vector<qsizetype>{});
    if (!sameOverrides) {
        layOverrides(sources.threadOverrides);
        overridesRevision_ = sources.overridesRevision;
    }
    if (moved) {
        bool changed = moveRowsOf(*moved, sources);
        remember(sources, !sameOverrides);
        if (!replaced)
            return changed;
        // Every other row now shows its thread's new record, in the same place: the list
        // changed when one of them differs from the one shown before.
        publishRows();
        if (changed) {
            lastEdit_->recordsReplaced = true;
            return true;
        }
        changed = rowsDiffer(*before, *rows_);
        if (changed)
            lastEdit_ = ThreadListEdit{{}, {}, true};
        return changed;
    }
    lastEdit_.reset();
    remember(sources, !sameOverrides);

    // Hidden identifiers become positions, so that the filter asks no hash per record.
    std::vector<bool> hidden(base_.size(), false);
    for (const QString &id : sources.hiddenThreadIDs)
        forEachPosition(id, [&hidden](qsizetype position) { hidden[size_t(position)] = true; });
    const Filters filters(sources);
    const auto shown = [&](size_t position, const Facts &facts) {
        return !hidden[position] && filters.pass(*base_[position], facts);
    };
    recordsFiltered_ += qint64(base_.size());
    std::vector<SortEntry> overridden;
    for (const qsizetype overriddenPosition : overriddenPositions_) {
        const auto position = size_t(overriddenPosition);
        const Facts &facts = overrideFacts_[size_t(overrideAt_[position])];
        if (shown(position, facts))
            overridden.push_back(sortEntry(*base_[position], facts, overriddenPosition));
    }
    std::sort(overridden.begin(), overridden.end(), listedBefore);
    // The records as they came are already in order; only the overridden ones are sorted, and
    // merged in as the others are walked (the order is total, so this is the order a full sort
    // gives). The rows go straight into the list kept: no list of the size of the mailbox is
    // made afresh, whose pages the first derivation of a view would fault in.
    visibleBase_.clear();
    auto next = overridden.cbegin();
    for (const qsizetype ranked : sourceOrder_) {
        const auto position = size_t(ranked);
        if (overrideAt_[position] >= 0 || !shown(position, sourceFacts_[position]))
            continue;
        if (next != overridden.cend()) {
            const SortEntry entry = sortEntry(*base_[position], sourceFacts_[position], ranked);
            for (; next != overridden.cend() && listedBefore(*next, entry); ++next)
                visibleBase_.push_back(next->base);
        }
        visibleBase_.push_back(ranked);
    }
    for (; next != overridden.cend(); ++next)
        visibleBase_.push_back(next->base);

    visibleRow_.assign(base_.size(), -1);
    for (size_t row = 0; row < visibleBase_.size(); ++row)
        visibleRow_[size_t(visibleBase_[row])] = qsizetype(row);
    publishRows();
    return rowsDiffer(*before, *rows_);
}

bool DerivedThreadList::swapScopeList(const ThreadListSources &sources) {
    const auto same = [](const ScopeList &list, const MailboxView &view, const QString &account) {
        return list.view == view && list.accountID == account;
    };
    std::erase_if(scopeLists_,
                  [&](const ScopeList &list) { return same(list, lastView_, lastAccountID_); });
    scopeLists_.push_back(ScopeList{lastView_, lastAccountID_, rows_, std::move(visibleBase_),
                                    std::move(visibleRow_)});
    visibleBase_.clear();
    visibleRow_.clear();
    const auto kept =
        std::find_if(scopeLists_.begin(), scopeLists_.end(), [&](const ScopeList &list) {
            return same(list, sources.selectedMailboxView, sources.selectedAccountID);
        });
    if (kept == scopeLists_.end()) {
        if (scopeLists_.size() > keptScopeLists)
            scopeLists_.erase(scopeLists_.begin());
        return false;
    }
    rows_ = std::move(kept->rows);
    visibleBase_ = std::move(kept->visibleBase);
    visibleRow_ = std::move(kept->visibleRow);
    scopeLists_.erase(kept);
    return true;
}

std::optional<qsizetype> DerivedThreadList::visibleIndexOf(const QString &id) const {
    // Several threads may share the identifier (a search that returned one thread twice).
    qsizetype found = -1;
    forEachPosition(id, [&](qsizetype position) {
        const qsizetype row = visibleRow_[size_t(position)];
        if (row >= 0 && (found < 0 || row < found))
            found = row;
    });
    if (found < 0)
        return std::nullopt;
    return found;
}

const ThreadSummary *DerivedThreadList::baseThread(const QString &id) const {
    const qsizetype first = firstPosition(id);
    if (first < 0)
        return nullptr;
    return base_[size_t(first)];
}

const ThreadSummary *DerivedThreadList::loadedThread(const QString &id) const {
    const qsizetype first = firstPosition(id);
    if (first < 0)
        return nullptr;
    return &std::as_const(source_).at(first);
}

QList<ThreadSummary> DerivedThreadList::baseThreads() const {
    QList<ThreadSummary> threads;
    threads.reserve(qsizetype(base_.size()));
    for (const ThreadSummary *thread : base_)
        threads.append(*thread);
    return threads;
}

} // namespace kestrevale
