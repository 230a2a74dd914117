#pragma once

// The seeds a seeded interleaving test runs: a few from 1 with the suite, or the range
// KESTREVALE_SEEDS gives as "first:count" (scripts/interleavings runs thousands that way, split
// over several processes).

#include <QtGlobal>

#include <vector>

namespace kestrevale {

struct SeedRange {
    quint32 first = 1;
    quint32 count = 0;

    std::vector<quint32> seeds() const {
        std::vector<quint32> all;
        all.reserve(count);
        for (quint32 seed = first; seed < first + count; ++seed)
            all.push_back(seed);
        return all;
    }
};

// `defaultCount` seeds from 1 unless KESTREVALE_SEEDS names a valid range.
SeedRange seedRange(quint32 defaultCount);

} // namespace kestrevale
