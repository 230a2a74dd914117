#pragma once

#include <QHash>

#include <QtGlobal>

#include <map>
#include <optional>

namespace kestrevale {

// Numbers the model's backend work in the order it happens: each read takes a number as it
// begins, each acknowledged write one as its answer comes. A read whose number is below a write's
// may have been served before that write applied, so its copy of what the write changed can be
// older than what the model holds.
class BackendWorkNumbers {
public:
    using Number = quint64;

    // A read begins; endRead() with its number once its answer is applied or dropped.
    Number beginRead();
    void endRead(Number read);
    // A write was acknowledged just now.
    Number acknowledge() { return ++last_; }
    // Whether a read still running began before `write`.
    bool readRunningBefore(Number write) const;
    // Whether a read that began at `read` was sent after the write acknowledged at `write` (zero:
    // none acknowledged), and so reflects it.
    static bool readSees(Number read, Number write) { return write < read; }

private:
    Number last_ = 0;
    // Reads still running, by number (a count: a number is only taken once, but a map keeps the
    // oldest first).
    std::map<Number, int> running_;
};

// The model's acknowledged copy of each object written since the oldest read still running
// began: a read that began before the copy's acknowledgement shows the copy instead of its own.
template <typename Key, typename Value> class AcknowledgedCopies {
public:
    using Number = BackendWorkNumbers::Number;

    void record(const Key &key, Value copy, Number acknowledged) {
        copies_.insert(key, Entry{acknowledged, std::move(copy)});
    }
    void forget(const Key &key) { copies_.remove(key); }
    void clear() { copies_.clear(); }
    // The copy a read that began at `read` must show in place of its own, if any.
    const Value *newerThan(const Key &key, Number read) const {
        const auto found = copies_.constFind(key);
        return found != copies_.cend() && read < found->acknowledged ? &found->copy : nullptr;
    }
    // Every copy newer than the read, for objects the read may not have seen at all.
    template <typename Visit> void forEachNewerThan(Number read, Visit visit) const {
        for (auto it = copies_.cbegin(); it != copies_.cend(); ++it) {
            if (read < it->acknowledged)
                visit(it.key(), it->copy);
        }
    }
    // Drops what no running read can carry an older copy of any more.
    void prune(const BackendWorkNumbers &work) {
        copies_.removeIf(
            [&](const auto &entry) { return !work.readRunningBefore(entry.value().acknowledged); });
    }
    bool isEmpty() const { return copies_.isEmpty(); }

private:
    struct Entry {
        Number acknowledged = 0;
        Value copy;
    };
    QHash<Key, Entry> copies_;
};

} // namespace kestrevale
