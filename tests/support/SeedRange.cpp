/*
 * Reads KESTREVALE_SEEDS as "first:count", so "100:50" gives seeds 100 to 149.
 */
#include "SeedRange.h"

#include <QByteArray>
#include <QList>

namespace kestrevale {

SeedRange seedRange(quint32 defaultCount) {
    const SeedRange fallback{1, defaultCount};
    const QList<QByteArray> parts = qgetenv("KESTREVALE_SEEDS").split(':');
    if (parts.size() != 2)
        return fallback;
    bool firstOk = false;
    bool countOk = false;
    const SeedRange given{parts[0].toUInt(&firstOk), parts[1].toUInt(&countOk)};
    // Anything other than two unsigned numbers, or a count of zero, falls back to defaultCount
    // seeds starting from 1.
    return firstOk && countOk && given.count > 0 ? given : fallback;
}

} // namespace kestrevale
