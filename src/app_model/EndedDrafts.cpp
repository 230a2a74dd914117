/*
 * Keeps a per-draft record of when a sent or discarded draft ended and of the backend work number
 * its acknowledgement took. A drafts read that answers marks the records it proves gone, and
 * prune() lets a record go once it is confirmed gone and no read begun before its end is still
 * running, or once it is older than keptDays. Records are written to and read from JSON as id and
 * seconds, without their work numbers.
 */
#include "app_model/EndedDrafts.h"

#include <QJsonObject>

namespace kestrevale {

namespace {

const QString idKey = QStringLiteral("id");
const QString endedAtKey = QStringLiteral("endedAt");

} // namespace

void EndedDrafts::end(const QString &id, const QDateTime &at, Number work) {
    // QHash::insert replaces any earlier record of the same id, so ending a draft again renews its
    // time and number and clears a previous confirmation.
    entries_.insert(id, Entry{.at = at.toUTC(), .work = work, .confirmedGone = false});
}

std::optional<EndedDrafts::Number> EndedDrafts::endedAt(const QString &id) const {
    const auto found = entries_.constFind(id);
    if (found == entries_.cend())
        return std::nullopt;
    return found->work;
}

bool EndedDrafts::expired(const Entry &entry, const QDateTime &now) {
    // Strictly older than keptDays: a record exactly 14 days old is still kept.
    return entry.at.addDays(keptDays) < now;
}

bool EndedDrafts::confirmGone(Number read, const QSet<QString> &held,
                              const BackendWorkNumbers &work, const QDateTime &now) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        // A draft still held by the read is left unconfirmed even if the read saw its end.
        if (BackendWorkNumbers::readSees(read, it->work) && !held.contains(it.key()))
            it->confirmedGone = true;
    }
    return prune(work, now);
}

bool EndedDrafts::prune(const BackendWorkNumbers &work, const QDateTime &now) {
    return entries_.removeIf([&](const auto &entry) {
        const Entry &ended = entry.value();
        return (ended.confirmedGone && !work.readRunningBefore(ended.work)) || expired(ended, now);
    }) > 0;
}

QJsonArray EndedDrafts::toJson() const {
    QJsonArray array;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        array.append(
            QJsonObject{{idKey, it.key()}, {endedAtKey, it->at.toMSecsSinceEpoch() / 1000.0}});
    return array;
}

std::optional<EndedDrafts> EndedDrafts::fromJson(const QJsonArray &array, const QDateTime &now) {
    EndedDrafts ended;
    for (const QJsonValue &value : array) {
        // One malformed entry rejects the whole array.
        if (!value[idKey].isString() || value[idKey].toString().isEmpty() ||
            !value[endedAtKey].isDouble())
            return std::nullopt;
        const Entry entry{.at = QDateTime::fromMSecsSinceEpoch(
                              qint64(value[endedAtKey].toDouble() * 1000.0), Qt::UTC),
                          .work = 0,
                          .confirmedGone = false};
        if (!expired(entry, now))
            ended.entries_.insert(value[idKey].toString(), entry);
    }
    return ended;
}

} // namespace kestrevale
