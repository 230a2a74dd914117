// How long the window stops turning while the application, once its workspace has painted,
// prepares what the first keys will open (the command palette, the undo toast, the action
// prompt): the longest gap between two ticks of a 2 ms timer from the end of the first paint of
// the workspace until the application has been idle for two seconds. "stalls" counts the gaps over
// 16 ms (a frame). The real application in demo mode, made anew for each run; offscreen unless
// QT_QPA_PLATFORM says otherwise; build in Release. Numbers are tracked, not asserted.
#include "BenchSupport.h"
#include "DemoApplication.h"
#include "EventLoopStalls.h"
#include "StallSites.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace kestrevale;

namespace {

// Restarts the watch once the first paint of any widget has run.
class FirstPaintWatch final : public QObject {
public:
    explicit FirstPaintWatch(bench::EventLoopStalls &stalls) : stalls_(stalls) {}
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!painted && event->type() == QEvent::Paint && watched->isWidgetType()) {
            painted = true;
            stalls_.restart(true);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bench::EventLoopStalls &stalls_;
};

void idleAfterFirstPaint(benchmark::State &state) {
    double longest = 0;
    double overFrame = 0;
    qint64 count = 0;
    for (auto _ : state) {
        bench::EventLoopStalls stalls;
        FirstPaintWatch watch(stalls);
        qApp->installEventFilter(&watch);
        {
            bench::DemoApplication demo;
            QElapsedTimer idle;
            idle.start();
            while (idle.elapsed() < 2000)
                stalls.turn();
            qApp->removeEventFilter(&watch);
            stalls.stop();
            if (!watch.painted) {
                state.SkipWithError("the workspace never painted");
                break;
            }
        }
        state.SetIterationTime(stalls.longestSeconds());
        longest = std::max(longest, stalls.longestSeconds());
        overFrame += stalls.overFrame();
        ++count;
    }
    state.counters["max_stall_ms"] = longest * 1000;
    state.counters["stalls"] = count ? overFrame / double(count) : 0;
}

} // namespace

BENCHMARK(idleAfterFirstPaint)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    return bench::runBenchmarks<bench::StallSiteApplication>(argc, argv);
}
