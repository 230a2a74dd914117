#pragma once

// What the benchmark programs share: a mailbox of sample threads and the main of a program
// whose benchmarks need a Qt application.

#include "model/ThreadSummary.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace kestrevale::bench {

// `count` inbox threads, newest first, a minute apart, spread over `accountIDs` in turn; every
// fourth unread, seven labels in rotation, a few pinned near the top.
inline QList<ThreadSummary> sampleThreads(int count, const QStringList &accountIDs) {
    const QDateTime newest(QDate(2026, 3, 23), QTime(12, 0), Qt::UTC);
    QList<ThreadSummary> list;
    list.reserve(count);
    for (int index = 0; index < count; ++index) {
        ThreadSummary thread;
        thread.id = QStringLiteral("thread-%1").arg(index);
        thread.linkedAccountID = accountIDs.at(index % accountIDs.size());
        thread.subject = QStringLiteral("Quarterly planning, round %1").arg(index);
        thread.snippet = QStringLiteral("Let us meet on Thursday to go through the numbers");
        thread.participants = {
            MessageParticipant{QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com")},
            MessageParticipant{std::nullopt, QStringLiteral("grace@example.com")}};
        thread.unreadCount = index % 4 == 0 ? 1 : 0;
        thread.messageCount = 3;
        thread.lastMessageAt = newest.addSecs(-60 * qint64(index)).toString(Qt::ISODate);
        thread.labels = {QStringLiteral("INBOX"), QStringLiteral("Label_%1").arg(index % 7)};
        thread.pinned = index % 97 == 0 && index < 1000;
        list.append(thread);
    }
    return list;
}

// Runs `base` and `other` one after the other in every iteration, so that clock changes and
// cache state affect them alike. Reports the mean time of each in microseconds under its name,
// and as "ratio" the time of `other` in times of `base`.
template <typename Base, typename Other>
void timeSideBySide(benchmark::State &state, const char *baseName, Base base, const char *otherName,
                    Other other) {
    qint64 baseNanoseconds = 0;
    qint64 otherNanoseconds = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        base();
        baseNanoseconds += timer.nsecsElapsed();
        timer.start();
        other();
        otherNanoseconds += timer.nsecsElapsed();
    }
    const double iterations = double(state.iterations());
    state.counters[baseName] = double(baseNanoseconds) / iterations / 1000.0;
    state.counters[otherName] = double(otherNanoseconds) / iterations / 1000.0;
    state.counters["ratio"] =
        baseNanoseconds > 0 ? double(otherNanoseconds) / double(baseNanoseconds) : 0.0;
}

// Runs the benchmarks the command line selects inside an `Application` (offscreen unless
// QT_QPA_PLATFORM says otherwise).
template <typename Application> int runBenchmarks(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kestrevale::bench
