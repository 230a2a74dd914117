#pragma once

// Watches how long the event loop of the calling thread stops turning: a timer ticks every 2 ms
// and the longest gap between two ticks is the longest stall; gaps over 16 ms (a frame) are
// counted.

#include "StallSites.h"
#include "ThreadClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace kestrevale::bench {

class EventLoopStalls {
public:
    EventLoopStalls() {
        ticker_.setTimerType(Qt::PreciseTimer);
        ticker_.setInterval(2);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
        ticker_.start();
    }

    // Forgets the stalls seen so far; with `atNextTick` from the next tick on, so that the turn
    // now running is not counted.
    void restart(bool atNextTick = false) {
        longestSeconds_ = 0;
        overFrame_ = 0;
        restartAtNextTick_ = atNextTick;
        lastTick_ = clock_.nsecsElapsed();
        lastProcessor_ = threadProcessorNanoseconds();
    }
    void stop() { ticker_.stop(); }

    // One turn of the event loop: handles what is due, or sleeps until something is; the ticker
    // wakes it within 2 ms. A loop of processEvents with a time limit never sleeps (that form
    // returns at once when nothing is due): it would keep a core busy and take it from the
    // workers whose effect on the window is measured.
    void turn() const { QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); }

    double longestSeconds() const { return longestSeconds_; }
    int overFrame() const { return overFrame_; }
    // Time since the watch started, in nanoseconds.
    qint64 elapsed() const { return clock_.nsecsElapsed(); }

private:
    void tick() {
        const qint64 now = clock_.nsecsElapsed();
        const double gap = double(now - lastTick_) / 1e9;
        lastTick_ = now;
        const qint64 processorNow = threadProcessorNanoseconds();
        const double processor = double(processorNow - lastProcessor_) / 1e9;
        lastProcessor_ = processorNow;
        if (restartAtNextTick_) {
            restart();
            return;
        }
        longestSeconds_ = std::max(longestSeconds_, gap);
        // Among the stall sites (see StallSites.h), a gap closes the deliveries printed before
        // it: they are what the event loop did in that gap, however many turns it took. The
        // processor time the thread had in the gap tells its own work from waiting for a core.
        // The gap's end is on the monotonic clock, the one `perf record -k CLOCK_MONOTONIC`
        // stamps its samples with, so that a recording can be cut to the gap.
        // A gap near the ticker's own 2 ms is no stall and is not printed.
        const double sitesOver = stallSitesThreshold();
        if (sitesOver > 0 && gap * 1000 > std::max(sitesOver, 2.5))
            std::fprintf(stderr, "[stall-site] === a gap of %.1f ms (cpu %.1f) ending at %.6f s\n",
                         gap * 1000, processor * 1000, monotonicSeconds());
        if (gap > 0.016)
            ++overFrame_;
    }

    static double monotonicSeconds() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    }

    QElapsedTimer clock_;
    QTimer ticker_;
    qint64 lastProcessor_ = threadProcessorNanoseconds();
    qint64 lastTick_ = 0;
    double longestSeconds_ = 0;
    int overFrame_ = 0;
    bool restartAtNextTick_ = false;
};

} // namespace kestrevale::bench
