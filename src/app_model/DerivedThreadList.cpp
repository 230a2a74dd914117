#include "app_model/DerivedThreadList.h"

#include "app_model/ThreadListOrder.h"

#include <algorithm>
#include <iterator>

namespace kestrevale {

namespace {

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

void DerivedThreadList::indexSource(const QList<ThreadSummary> &sourceList) {
    if (!reindexFew(sourceList)) {
        source_ = sourceList;
        const QList<ThreadSummary> &source = std::as_const(source_);
        const size_t count = size_t(source.size());
        sourceFacts_.clear();
        sourceFacts_.reserve(count);
        for (const ThreadSummary &thread : source)
            sourceFacts_.push_back(Facts::of(thread));

        // Walked backwards so that each identifier ends up at its first position, with the later
        // ones chained behind it.
        firstPosition_.clear();
        firstPosition_.reserve(qsizetype(count));
        nextSameID_.assign(count, -1);
        for (qsizetype index = qsizetype(count) - 1; index >= 0; --index) {
            const QString &id = source.at(index).id;
            const auto first = firstPosition_.find(id);
            if (first == firstPosition_.end()) {
                firstPosition_.insert(id, index);
            } else {
                nextSameID_[size_t(index)] = *first;
                *first = index;
            }
        }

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
}

bool DerivedThreadList::reindexFew(const QList<ThreadSummary> &next) {
    // A refresh mostly brings the same threads again: the same identifiers in the same places,
    // a few with a new time or labels. Their facts are worked out again and the few that moved
    // put back in order; the identifier index holds as it is.
    if (!sourceKey_ || next.size() != source_.size())
        return false;
    std::vector<qsizetype> relabelled;
    std::vector<qsizetype> moved;
    for (qsizetype index = 0; index < next.size(); ++index) {
        const ThreadSummary &before = source_.at(index);
        const ThreadSummary &now = next.at(index);
        if (before.id != now.id)
            return false;
        if (before.pinned != now.pinned || before.lastMessageAt != now.lastMessageAt) {
            moved.push_back(index);
            if (qsizetype(moved.size()) > maximumMovedThreads)
                return false;
        } else if (before.labels != now.labels) {
            relabelled.push_back(index);
        }
    }
    source_ = next;
    const QList<ThreadSummary> &source = std::as_const(source_);
    for (const qsizetype index : relabelled)
        sourceFacts_[size_t(index)] = Facts::of(source.at(index));
    if (moved.empty())
        return true;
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
    return true;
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
    firstPosition_.swap(other_.firstPosition);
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
        const auto first = firstPosition_.constFind(it.key());
        if (first == firstPosition_.cend())
            continue;
        const auto facts = qsizetype(overrideFacts_.size());
        overrideFacts_.push_back(Facts::of(it.value()));
        for (qsizetype position = *first; position >= 0; position = nextSameID_[size_t(position)]) {
            base_[size_t(position)] = &it.value();
            overrideAt_[size_t(position)] = facts;
            overriddenPositions_.push_back(position);
        }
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

std::optional<QSet<QString>> DerivedThreadList::fewThreadsChanged(const ThreadListSources &sources,
                                                                  bool sameSource,
                                                                  bool sameOverrides) const {
    if (!derived_ || !sameSource || sources.selectedAccountID != lastAccountID_ ||
        !(sources.selectedMailboxView == lastView_) ||
        sources.draftThreadIDs != lastDraftThreadIDs_)
        return std::nullopt;
    QSet<QString> ids;
    const auto add = [&ids](const QString &id) {
        ids.insert(id);
        return ids.size() <= maximumMovedThreads;
    };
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
    for (const QString &id : ids) {
        const auto first = firstPosition_.constFind(id);
        if (first == firstPosition_.cend())
            continue;
        for (qsizetype position = *first; position >= 0; position = nextSameID_[size_t(position)])
            positions.push_back(position);
    }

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
    if (!sameSource) {
        // The loaded threads and the search results are indexed apart: showing a search and
        // clearing it again indexes neither again unless it changed meanwhile.
        if (sourceKey_ && sourceKey_->first != fromSearch)
            swapSourceIndex();
        if (sourceKey_ == sourceKey) {
            pointBaseAtSource();
        } else {
            indexSource(fromSearch ? *sources.searchResults : sources.threads);
        }
        sourceKey_ = sourceKey;
    }
    const std::optional<QSet<QString>> moved =
        fewThreadsChanged(sources, sameSource, sameOverrides);
    if (!sameOverrides) {
        layOverrides(sources.threadOverrides);
        overridesRevision_ = sources.overridesRevision;
    }
    if (moved) {
        const bool changed = moveRowsOf(*moved, sources);
        remember(sources, !sameOverrides);
        return changed;
    }
    lastEdit_.reset();
    remember(sources, !sameOverrides);

    // Hidden identifiers become positions, so that the filter asks no hash per record.
    std::vector<bool> hidden(base_.size(), false);
    for (const QString &id : sources.hiddenThreadIDs) {
        const auto first = firstPosition_.constFind(id);
        if (first == firstPosition_.cend())
            continue;
        for (qsizetype position = *first; position >= 0; position = nextSameID_[size_t(position)])
            hidden[size_t(position)] = true;
    }
    const Filters filters(sources);
    const auto shown = [&](size_t position, const Facts &facts) {
        return !hidden[position] && filters.pass(*base_[position], facts);
    };
    // The records as they came are already in order; only the overridden ones are sorted here,
    // and the two runs merged (the order is total, so this is the order a full sort gives).
    std::vector<SortEntry> inOrder;
    inOrder.reserve(base_.size());
    for (const qsizetype ranked : sourceOrder_) {
        const auto position = size_t(ranked);
        if (overrideAt_[position] >= 0 || !shown(position, sourceFacts_[position]))
            continue;
        inOrder.push_back(sortEntry(*base_[position], sourceFacts_[position], ranked));
    }
    std::vector<SortEntry> overridden;
    for (const qsizetype overriddenPosition : overriddenPositions_) {
        const auto position = size_t(overriddenPosition);
        const Facts &facts = overrideFacts_[size_t(overrideAt_[position])];
        if (shown(position, facts))
            overridden.push_back(sortEntry(*base_[position], facts, overriddenPosition));
    }
    std::sort(overridden.begin(), overridden.end(), listedBefore);
    std::vector<SortEntry> kept;
    kept.reserve(inOrder.size() + overridden.size());
    std::merge(inOrder.begin(), inOrder.end(), overridden.begin(), overridden.end(),
               std::back_inserter(kept), listedBefore);

    // The records shown before stay held by the rows made then; a row is the same when it refers
    // to the same record, or to an equal one.
    const SharedThreadRows before = rows_;
    bool changed = qsizetype(kept.size()) != before->size();
    for (size_t row = 0; !changed && row < kept.size(); ++row) {
        const ThreadSummary *now = base_[size_t(kept[row].base)];
        const ThreadSummary &shown = before->at(qsizetype(row));
        changed = now != &shown && *now != shown;
    }

    visibleBase_.resize(kept.size());
    visibleRow_.assign(base_.size(), -1);
    for (size_t row = 0; row < kept.size(); ++row) {
        const auto position = size_t(kept[row].base);
        visibleBase_[row] = qsizetype(position);
        visibleRow_[position] = qsizetype(row);
    }
    publishRows();
    return changed;
}

std::optional<qsizetype> DerivedThreadList::visibleIndexOf(const QString &id) const {
    const auto first = firstPosition_.constFind(id);
    if (first == firstPosition_.cend())
        return std::nullopt;
    // Several threads may share the identifier (a search that returned one thread twice).
    qsizetype found = -1;
    for (qsizetype position = *first; position >= 0; position = nextSameID_[size_t(position)]) {
        const qsizetype row = visibleRow_[size_t(position)];
        if (row >= 0 && (found < 0 || row < found))
            found = row;
    }
    if (found < 0)
        return std::nullopt;
    return found;
}

const ThreadSummary *DerivedThreadList::baseThread(const QString &id) const {
    const auto first = firstPosition_.constFind(id);
    if (first == firstPosition_.cend())
        return nullptr;
    return base_[size_t(*first)];
}

QList<ThreadSummary> DerivedThreadList::baseThreads() const {
    QList<ThreadSummary> threads;
    threads.reserve(qsizetype(base_.size()));
    for (const ThreadSummary *thread : base_)
        threads.append(*thread);
    return threads;
}

} // namespace kestrevale
