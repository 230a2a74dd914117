// The thread list with 50,000 threads, measured from the input to the painted frame (offscreen):
// one step of the selection by the down and up keys through Qt's real delivery, scrolling a
// page, and applying a list change (one thread archived, one new thread on top). "rows/step"
// is the height of what a step repainted, in rows: a move repaints only the rows it touches.
// Numbers are tracked, not asserted.
#include "BenchSupport.h"
#include "app_model/DesktopAppModel.h"
#include "workspace/list/ThreadListPane.h"
#include "workspace/list/ThreadTableModel.h"
#include "workspace/list/ThreadTableView.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

using namespace kestrevale;

namespace {

QList<ThreadSummary> threads(int count) {
    return bench::sampleThreads(count, {QStringLiteral("account-0"), QStringLiteral("account-1"),
                                        QStringLiteral("account-2")});
}

// Accumulates what the list's viewport repaints.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            region += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
    void reset() {
        paints = 0;
        region = QRegion();
    }
    int paints = 0;
    QRegion region;
};

struct Fixture {
    explicit Fixture(int count) {
        DesktopAppModel::Services services;
        settings = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        services.userDefaults = settings.get();
        services.processEnvironment = QProcessEnvironment();
        model = std::make_unique<DesktopAppModel>(DesktopEnvironment{}, std::move(services));
        list = threads(count);
        model->setThreads(list);
        model->setSelectedThreadID(list.at(20).id);
        pane = new ThreadListPane(*model, &window);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane);
        window.resize(1100, 900);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the list window never became active");
        pane->table()->setFocus();
        settle();
        pane->table()->viewport()->installEventFilter(&watch);
    }

    ThreadTableView &table() const { return *pane->table(); }

    // Runs the event loop until the list has painted (or nothing more is pending).
    void paintedFrame() {
        for (int turn = 0; turn < 8 && watch.paints == 0; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    static void settle() {
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<DesktopAppModel> model;
    QList<ThreadSummary> list;
    QWidget window;
    ThreadListPane *pane = nullptr;
    PaintWatch watch;
};

void selectionStep(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    bool down = true;
    double rows = 0;
    qint64 steps = 0;
    for (auto _ : state) {
        fixture.watch.reset();
        QTest::keyClick(fixture.window.windowHandle(), down ? Qt::Key_Down : Qt::Key_Up);
        fixture.paintedFrame();
        rows += fixture.watch.region.boundingRect().height() / 60.0;
        ++steps;
        down = !down;
    }
    state.counters["rows/step"] = steps ? rows / double(steps) : 0;
}

void scrollPage(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    QScrollBar *bar = fixture.table().verticalScrollBar();
    for (auto _ : state) {
        fixture.watch.reset();
        const int next = bar->value() + bar->pageStep();
        bar->setValue(next > bar->maximum() ? 0 : next);
        fixture.paintedFrame();
    }
}

// Scrolls the whole list from top to bottom, one page at a time, painting each page.
void scrollThrough(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    QScrollBar *bar = fixture.table().verticalScrollBar();
    qint64 pages = 0;
    for (auto _ : state) {
        for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
            fixture.watch.reset();
            bar->setValue(value);
            fixture.paintedFrame();
            ++pages;
        }
    }
    state.counters["pages"] = benchmark::Counter(double(pages), benchmark::Counter::kAvgIterations);
}

void listChange(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    QList<ThreadSummary> changed = fixture.list;
    ThreadSummary fresh = changed.takeAt(500);
    fresh.id = QStringLiteral("fresh");
    fresh.lastMessageAt = QStringLiteral("2026-03-24T08:00:00Z");
    changed.prepend(fresh);
    bool flip = false;
    for (auto _ : state) {
        fixture.watch.reset();
        fixture.model->setThreads(flip ? fixture.list : changed);
        fixture.paintedFrame();
        flip = !flip;
    }
}

// The table model's share of a list change: the diff and the rows it touches.
void tableModelChange(benchmark::State &state) {
    const QList<ThreadSummary> list = threads(int(state.range(0)));
    QList<ThreadSummary> changed = list;
    ThreadSummary fresh = changed.takeAt(500);
    fresh.id = QStringLiteral("fresh");
    changed.prepend(fresh);
    ThreadTableModel model;
    model.setThreads(list);
    bool flip = false;
    for (auto _ : state) {
        model.setThreads(flip ? list : changed);
        flip = !flip;
    }
}

// A list shown for the first time: every row formatted once.
void tableModelFill(benchmark::State &state) {
    const QList<ThreadSummary> list = threads(int(state.range(0)));
    for (auto _ : state) {
        ThreadTableModel model;
        model.setThreads(list);
        benchmark::DoNotOptimize(model.rowCount());
    }
}

} // namespace

BENCHMARK(tableModelFill)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(tableModelChange)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(selectionStep)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(scrollPage)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(scrollThrough)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(listChange)->Arg(50000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    return bench::runBenchmarks<QApplication>(argc, argv);
}
