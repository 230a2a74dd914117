// Key press to repainted frame in the whole workspace, as the application builds it (the real
// application object, main window, root view and key router, in demo mode) with 50,000 threads
// in the model. Each press goes through Qt's real delivery to the main window; the time runs
// until the view the key changes has painted and every view the press touched has finished
// painting (the event loop then turns without another paint). "first_ms" is the time until the
// first frame in which the view the key changes painted, "frames" counts the turns of the event
// loop that painted something, "paints" the paint events of one press. Offscreen unless
// QT_QPA_PLATFORM says otherwise; build in Release. Numbers are tracked, not asserted.
#include "BenchSupport.h"
#include "app_model/DesktopAppModel.h"
#include "shell/KestrevaleMacApp.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"
#include "workspace/ThreadTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

using namespace kestrevale;

namespace {

// Counts the paint events of the whole application and remembers which widgets painted.
class PaintWatch final : public QObject {
public:
    bool eventFilter(QObject *receiver, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted.insert(receiver);
        }
        return false;
    }
    void reset() {
        paints = 0;
        painted.clear();
    }
    bool hasPainted(const QObject *object) const { return painted.contains(object); }

    int paints = 0;
    QSet<const QObject *> painted;
};

struct Frame {
    double seconds = 0;
    // Until the first frame in which the view the key changes painted.
    double firstSeconds = 0;
    int frames = 0;
    int paints = 0;
    bool complete = false;
};

struct Workspace {
    explicit Workspace(int count) {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")),
                                               QSettings::IniFormat);
        KestrevaleMacApp::Options options;
        options.userDefaults = settings.get();
        // Demo mode: no backend, so triage applies locally and nothing leaves the machine.
        DesktopEnvironment environment;
        environment.controlPlaneURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
        options.environment = environment;
        options.processEnvironment = QProcessEnvironment();
        app = std::make_unique<KestrevaleMacApp>(std::move(options));
        app->start();
        window().activateWindow();
        if (!QTest::qWaitForWindowActive(&window()))
            qWarning("the main window never became active");
        settle();

        DesktopAppModel &model = app->model();
        QStringList accountIDs;
        if (!model.selectedAccountID().isEmpty())
            accountIDs.append(model.selectedAccountID());
        for (const LinkedAccount &account : model.accounts()) {
            if (accountIDs.isEmpty())
                accountIDs.append(account.id);
        }
        if (accountIDs.isEmpty())
            accountIDs.append(QStringLiteral("account-1"));
        model.setThreads(bench::sampleThreads(count, accountIDs));
        firstSelection = model.visibleThreads().value(20).id;
        model.setSelectedThreadID(firstSelection);
        settle();
        table = app->rootView().findChild<ThreadTableView *>();
        if (table)
            table->setFocus();
        settle();
        qApp->installEventFilter(&watch);
    }

    ~Workspace() { qApp->removeEventFilter(&watch); }

    MainWindow &window() const { return app->mainWindow(); }
    DesktopAppModel &model() const { return app->model(); }

    // Runs the event loop until nothing more is pending or painted.
    static void settle() {
        for (int turn = 0; turn < 16; ++turn) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    // One press through Qt's delivery to the main window, timed until `changed` has painted
    // and the event loop has turned twice without painting anything more.
    Frame press(Qt::Key key, Qt::KeyboardModifiers modifiers,
                const std::function<const QObject *()> &changed) {
        watch.reset();
        Frame frame;
        QElapsedTimer timer;
        timer.start();
        // What paints within the delivery itself (a widget hidden or shown there) counts as the
        // first turn.
        QTest::keyClick(window().windowHandle(), key, modifiers);
        int before = 0;
        int quiet = 0;
        for (int turn = 0; turn < 64 && quiet < 2; ++turn) {
            if (turn > 0) {
                before = watch.paints;
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            if (watch.paints != before) {
                frame.seconds = double(timer.nsecsElapsed()) / 1e9;
                if (frame.firstSeconds == 0) {
                    if (const QObject *target = changed(); target && watch.hasPainted(target))
                        frame.firstSeconds = frame.seconds;
                }
                ++frame.frames;
                quiet = 0;
            } else if (const QObject *target = changed(); target && watch.hasPainted(target)) {
                ++quiet;
            }
        }
        frame.paints = watch.paints;
        const QObject *target = changed();
        frame.complete = target && watch.hasPainted(target);
        return frame;
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<KestrevaleMacApp> app;
    ThreadTableView *table = nullptr;
    QString firstSelection;
    PaintWatch watch;
};

// Per press: the turns that painted, the paint events, and the milliseconds until the view the
// key changes first painted (the press's time runs on until every view has finished).
struct FrameTally {
    double frames = 0;
    double paints = 0;
    double firstSeconds = 0;
    qint64 presses = 0;

    void add(benchmark::State &state, const Frame &frame) {
        state.SetIterationTime(frame.seconds);
        frames += frame.frames;
        paints += frame.paints;
        firstSeconds += frame.firstSeconds;
        ++presses;
    }

    void report(benchmark::State &state, const Workspace &workspace) const {
        state.counters["threads"] = double(workspace.model().threads().size());
        state.counters["visible"] = double(workspace.model().visibleThreads().size());
        state.counters["frames"] = presses ? frames / double(presses) : 0;
        state.counters["paints"] = presses ? paints / double(presses) : 0;
        state.counters["first_ms"] = presses ? firstSeconds * 1000 / double(presses) : 0;
    }
};

// One step down (j), then one back up (k), alternately.
void moveSelectionKey(benchmark::State &state) {
    Workspace workspace(int(state.range(0)));
    if (!workspace.table) {
        state.SkipWithError("the workspace shows no thread list");
        return;
    }
    const auto viewport = [&workspace]() -> const QObject * { return workspace.table->viewport(); };
    bool down = true;
    FrameTally tally;
    for (auto _ : state) {
        const QString before = workspace.model().selectedThreadID().value_or(QString());
        const Frame frame = workspace.press(down ? Qt::Key_J : Qt::Key_K, Qt::NoModifier, viewport);
        if (!frame.complete || workspace.model().selectedThreadID() == before) {
            state.SkipWithError("the press did not move the painted selection");
            break;
        }
        tally.add(state, frame);
        down = !down;
    }
    tally.report(state, workspace);
}

// Archives the selected thread (applied at once, locally in demo mode); the thread comes back
// and the selection returns outside the timed part.
void archiveKey(benchmark::State &state) {
    Workspace workspace(int(state.range(0)));
    if (!workspace.table) {
        state.SkipWithError("the workspace shows no thread list");
        return;
    }
    DesktopAppModel &model = workspace.model();
    const auto viewport = [&workspace]() -> const QObject * { return workspace.table->viewport(); };
    const qsizetype shown = model.visibleThreads().size();
    FrameTally tally;
    for (auto _ : state) {
        const Frame frame = workspace.press(Qt::Key_E, Qt::NoModifier, viewport);
        if (!frame.complete || model.visibleThreads().size() != shown - 1) {
            state.SkipWithError("the press did not archive the selected thread");
            break;
        }
        tally.add(state, frame);

        {
            const DesktopAppModel::ThreadListBatch batch(model);
            model.setThreadOverrides({});
            model.setHiddenThreadIDs({});
        }
        model.setUndoState(std::nullopt);
        model.setSelectedThreadID(workspace.firstSelection);
        Workspace::settle();
    }
    tally.report(state, workspace);
}

// Opens the command palette; it closes with Escape outside the timed part.
void commandPaletteKey(benchmark::State &state) {
    Workspace workspace(int(state.range(0)));
    RootView &root = workspace.app->rootView();
    const auto palette = [&root]() -> const QObject * { return root.overlayWidget(); };
    FrameTally tally;
    for (auto _ : state) {
        const Frame frame = workspace.press(Qt::Key_K, Qt::ControlModifier, palette);
        if (!frame.complete || root.overlay() != RootOverlay::commandPalette) {
            state.SkipWithError("the press did not paint the command palette");
            break;
        }
        tally.add(state, frame);

        QTest::keyClick(workspace.window().windowHandle(), Qt::Key_Escape);
        Workspace::settle();
        if (root.overlay() != RootOverlay::none) {
            state.SkipWithError("Escape did not close the command palette");
            break;
        }
    }
    tally.report(state, workspace);
}

// Closes the open command palette with Escape; it opens again outside the timed part.
void commandPaletteEscape(benchmark::State &state) {
    Workspace workspace(int(state.range(0)));
    RootView &root = workspace.app->rootView();
    const auto list = [&workspace]() -> const QObject * {
        return workspace.table ? workspace.table->viewport() : nullptr;
    };
    FrameTally tally;
    for (auto _ : state) {
        QTest::keyClick(workspace.window().windowHandle(), Qt::Key_K, Qt::ControlModifier);
        Workspace::settle();
        if (root.overlay() != RootOverlay::commandPalette) {
            state.SkipWithError("the command palette did not open");
            break;
        }
        const Frame frame = workspace.press(Qt::Key_Escape, Qt::NoModifier, list);
        if (!frame.complete || root.overlay() != RootOverlay::none) {
            state.SkipWithError("Escape did not close the command palette");
            break;
        }
        tally.add(state, frame);
    }
    tally.report(state, workspace);
}

} // namespace

BENCHMARK(moveSelectionKey)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(archiveKey)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(commandPaletteKey)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(commandPaletteEscape)->Arg(50000)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    return bench::runBenchmarks<QApplication>(argc, argv);
}
