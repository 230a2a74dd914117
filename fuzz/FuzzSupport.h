/*
 * Gives fuzz targets two helpers: an invariant check that prints the failed condition with its
 * file and line and then aborts, and a conversion of libFuzzer's raw byte buffer into a
 * QByteArray.
 */
#pragma once

// Shared helpers of the fuzz targets: a failed invariant aborts, so libFuzzer keeps the input.

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

// The do/while wrapper makes the macro act as a single statement, even after an if without braces.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace kestrevale::fuzz {

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    // Copies exactly size bytes, so embedded NUL bytes are kept.
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace kestrevale::fuzz
