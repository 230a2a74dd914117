// Key press (or reply) to repainted frame in the whole workspace, as the application builds it
// (the real application object, main window, root view and key router, in demo mode) with 50,000
// threads in the model. Offscreen, each press goes through Qt's real delivery to the main window;
// on an X display (QT_QPA_PLATFORM=xcb, e.g. under Xvfb) it is sent through the window system
// with the XTest extension when the program was built with it. The time runs until the view the
// key changes has painted and every view the press touched has finished painting (the event loop
// then turns without another paint). A run starts once the window has painted and the
// application has been idle for a moment, as a user's first key would.
//
// Counters: "first_ms" is the time until the first frame in which the view the key changes
// painted, "frames" counts the turns of the event loop that painted something, "paints" the paint
// events of one press; "median_ms" and "p99_ms" are the median and the 99th percentile of the
// presses of one run (the time column is their mean) and "first_press_ms" the first press of a
// run; "through_x" tells whether the keys went through the X server. Build in Release. Numbers
// are tracked, not asserted.
#include "BenchSupport.h"
#include "DemoApplication.h"
#include "StallSites.h"
#include "WindowSystemKeys.h"
#include "app_model/DesktopAppModel.h"
#include "shell/KestrevaleMacApp.h"
#include "shell/MainWindow.h"
#include "shell/RootView.h"
#include "workspace/list/ThreadTableView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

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

struct Workspace : bench::DemoApplication {
    // `threads` makes the mailbox from the account identifiers; the shared sample by default.
    using ThreadMaker = std::function<QList<ThreadSummary>(int count, const QStringList &)>;

    explicit Workspace(int count, const ThreadMaker &threads = bench::sampleThreads) {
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
        model.setThreads(threads(count, accountIDs));
        // The rows, not visibleThreads(): that copy of every visible record is made only for
        // whoever asks for it (the application never does), and the next change of the list
        // would free it inside a timed press.
        const SharedThreadRows &rows = model.visibleThreadRows();
        firstSelection = rows->size() > 20 ? rows->at(20).id : QString();
        model.setSelectedThreadID(firstSelection);
        settle();
        table = app->rootView().findChild<ThreadTableView *>();
        if (table)
            table->setFocus();
        settle();
        // A user's first key comes a moment after the window has painted: what the application
        // does while idle meanwhile is not part of that press.
        QTest::qWait(1500);
        settle();
        qApp->installEventFilter(&watch);
    }

    ~Workspace() { qApp->removeEventFilter(&watch); }

    // One press sent to the main window, timed until `changed` has painted and the event loop
    // has turned twice without painting anything more.
    Frame press(Qt::Key key, Qt::KeyboardModifiers modifiers,
                const std::function<const QObject *()> &changed) {
        return timed([&] { keys.click(window().windowHandle(), key, modifiers); }, changed);
    }

    // What `act` starts (a key sent, a reply applied), timed from its start until `changed` has
    // painted and the event loop has turned twice without painting anything more.
    Frame timed(const std::function<void()> &act, const std::function<const QObject *()> &changed) {
        watch.reset();
        Frame frame;
        QElapsedTimer timer;
        timer.start();
        // What paints within the delivery itself (a widget hidden or shown there) counts as the
        // first turn.
        act();
        int before = 0;
        int quiet = 0;
        // Through the window system the key arrives some turns later: the turns before the view
        // the key changes has painted are not quiet ones, up to a generous bound. Until then the
        // loop sleeps between turns, as the application does while it waits for a key: a loop
        // that spun would keep a core from the X server and from Qt's thread that reads it.
        QTimer bound;
        bound.setSingleShot(true);
        bound.start(2000);
        for (int turn = 0;
             quiet < 2 && (turn < 64 || (!frame.firstSeconds && timer.elapsed() < 2000)); ++turn) {
            if (turn > 0) {
                before = watch.paints;
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents(frame.firstSeconds == 0 && bound.isActive()
                                                    ? QEventLoop::WaitForMoreEvents
                                                    : QEventLoop::AllEvents);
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

    // Sends a key outside the timed part and lets everything it causes finish.
    void click(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        keys.click(window().windowHandle(), key, modifiers);
        if (keys.throughWindowSystem())
            QTest::qWait(30);
        settle();
    }

    ThreadTableView *table = nullptr;
    QString firstSelection;
    PaintWatch watch;
    bench::WindowSystemKeys keys;
};

// Per press: the turns that painted, the paint events, and the milliseconds until the view the
// key changes first painted (the press's time runs on until every view has finished); per run,
// the 99th percentile of its presses and its first press.
struct FrameTally {
    double frames = 0;
    double paints = 0;
    double firstSeconds = 0;
    std::vector<double> seconds;

    void add(benchmark::State &state, const Frame &frame) {
        state.SetIterationTime(frame.seconds);
        frames += frame.frames;
        paints += frame.paints;
        firstSeconds += frame.firstSeconds;
        seconds.push_back(frame.seconds);
    }

    void report(benchmark::State &state, const Workspace &workspace) const {
        const auto presses = double(seconds.size());
        state.counters["threads"] = double(workspace.model().threads().size());
        state.counters["visible"] = double(workspace.model().visibleThreadRows()->size());
        state.counters["frames"] = presses ? frames / presses : 0;
        state.counters["paints"] = presses ? paints / presses : 0;
        state.counters["first_ms"] = presses ? firstSeconds * 1000 / presses : 0;
        state.counters["first_press_ms"] = seconds.empty() ? 0 : seconds.front() * 1000;
        state.counters["median_ms"] = percentile(0.5) * 1000;
        state.counters["p99_ms"] = percentile(0.99) * 1000;
        // 1 when the keys went through the X server rather than Qt's own delivery.
        state.counters["through_x"] = workspace.keys.throughWindowSystem() ? 1 : 0;
    }

    // The nearest-rank percentile of the presses.
    double percentile(double fraction) const {
        if (seconds.empty())
            return 0;
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        const auto rank = size_t(std::ceil(fraction * double(sorted.size())));
        return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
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
    const qsizetype shown = model.visibleThreadRows()->size();
    FrameTally tally;
    for (auto _ : state) {
        const Frame frame = workspace.press(Qt::Key_E, Qt::NoModifier, viewport);
        if (!frame.complete || model.visibleThreadRows()->size() != shown - 1) {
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

        workspace.click(Qt::Key_Escape);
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
        workspace.click(Qt::Key_K, Qt::ControlModifier);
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

// The shared sample with every third thread archived (out of the inbox), so that the inbox, all
// mail and a label each show a different list.
QList<ThreadSummary> partlyArchivedThreads(int count, const QStringList &accountIDs) {
    QList<ThreadSummary> threads = bench::sampleThreads(count, accountIDs);
    for (qsizetype index = 0; index < threads.size(); index += 3)
        threads[index].labels.removeAll(QStringLiteral("INBOX"));
    return threads;
}

// A copy of every record, as a reply decodes them afresh; `changed` alters each one.
QList<ThreadSummary> freshRecords(const QList<ThreadSummary> &threads, bool changed) {
    QList<ThreadSummary> fresh;
    fresh.reserve(threads.size());
    for (const ThreadSummary &thread : threads) {
        ThreadSummary copy = thread;
        copy.subject = QString(thread.subject.constData(), thread.subject.size());
        copy.id = QString(thread.id.constData(), thread.id.size());
        if (changed)
            copy.messageCount = thread.messageCount + 1;
        fresh.append(std::move(copy));
    }
    return fresh;
}

// Times each change that `steps` makes in turn (`step(index)` returns the frame), skipping when
// one does not paint the list.
void alternate(benchmark::State &state, Workspace &workspace,
               const std::function<Frame(qint64 turn)> &step) {
    FrameTally tally;
    qint64 turn = 0;
    for (auto _ : state) {
        const Frame frame = step(turn++);
        if (!frame.complete) {
            state.SkipWithError("the change did not paint the thread list");
            break;
        }
        tally.add(state, frame);
    }
    tally.report(state, workspace);
}

std::function<const QObject *()> listViewport(const Workspace &workspace) {
    return [&workspace]() -> const QObject * {
        return workspace.table ? workspace.table->viewport() : nullptr;
    };
}

// "g a" and "g i" in turn: all mail, then the inbox again (the "g" is sent outside the timed
// part).
void viewSwitchKey(benchmark::State &state) {
    Workspace workspace(int(state.range(0)), partlyArchivedThreads);
    alternate(state, workspace, [&workspace](qint64 turn) {
        workspace.click(Qt::Key_G);
        const bool toAllMail = turn % 2 == 0;
        Frame frame = workspace.press(toAllMail ? Qt::Key_A : Qt::Key_I, Qt::NoModifier,
                                      listViewport(workspace));
        const MailboxView shown = workspace.model().selectedMailboxView();
        frame.complete &= shown == (toAllMail ? MailboxView::allMail() : MailboxView::inbox());
        return frame;
    });
}

// A label's view, then the inbox again, as picking them from the rail or a prompt selects them.
void labelViewSwitch(benchmark::State &state) {
    Workspace workspace(int(state.range(0)), partlyArchivedThreads);
    DesktopAppModel &model = workspace.model();
    const MailboxView label = MailboxView::label(
        MailboxLabel{QStringLiteral("Label_3"), model.visibleThreadRows()->at(0).linkedAccountID,
                     QStringLiteral("Label 3"), QStringLiteral("user")});
    alternate(state, workspace, [&](qint64 turn) {
        const MailboxView next = turn % 2 == 0 ? label : MailboxView::inbox();
        return workspace.timed([&] { model.selectMailboxView(next); }, listViewport(workspace));
    });
}

// A search's first page of 5,000 results arriving, then the search cleared, in turn.
void searchResultsAndClear(benchmark::State &state) {
    Workspace workspace(int(state.range(0)), partlyArchivedThreads);
    DesktopAppModel &model = workspace.model();
    QList<ThreadSummary> results;
    for (qsizetype index = 0; index < model.threads().size(); index += 10)
        results.append(model.threads().at(index));
    const bool clearing = state.range(1) != 0;
    const auto arrive = [&] {
        const DesktopAppModel::ThreadListBatch batch(model);
        model.setSearchQuery(QStringLiteral("planning"));
        model.setSearchResults(results);
        model.reconcileSelection();
    };
    const auto clear = [&] { model.updateSearchQuery(QString()); };
    alternate(state, workspace, [&](qint64) {
        if (clearing) {
            arrive();
            Workspace::settle();
        }
        const Frame frame =
            workspace.timed(clearing ? std::function<void()>(clear) : std::function<void()>(arrive),
                            listViewport(workspace));
        if (!clearing) {
            clear();
            Workspace::settle();
        }
        return frame;
    });
}

// A refresh whose reply replaces every thread with a record of its own (each one changed every
// other time), from the reply applied to the repainted list.
void refreshReplacingEveryThread(benchmark::State &state) {
    Workspace workspace(int(state.range(0)), partlyArchivedThreads);
    DesktopAppModel &model = workspace.model();
    const QList<ThreadSummary> loaded = model.threads();
    const QList<ThreadSummary> replies[2] = {freshRecords(loaded, true),
                                             freshRecords(loaded, false)};
    alternate(state, workspace, [&](qint64 turn) {
        // A copy of its own each time: the model holds the last one.
        QList<ThreadSummary> reply = freshRecords(replies[turn % 2], false);
        return workspace.timed([&] { model.setThreads(std::move(reply)); },
                               listViewport(workspace));
    });
}

// A refresh after a new message in one thread of the inbox: the reply brings every thread again,
// that one first with its new time (it was three fifths down the mailbox).
void refreshMovingOneThreadToTheTop(benchmark::State &state) {
    Workspace workspace(int(state.range(0)), partlyArchivedThreads);
    DesktopAppModel &model = workspace.model();
    QList<ThreadSummary> loaded = model.threads();
    const QDateTime newest(QDate(2026, 3, 24), QTime(8, 0), Qt::UTC);
    alternate(state, workspace, [&](qint64 turn) {
        qsizetype from = loaded.size() * 3 / 5;
        while (!loaded.at(from).labels.contains(QStringLiteral("INBOX")))
            ++from;
        ThreadSummary moved = loaded.takeAt(from);
        moved.lastMessageAt = newest.addSecs(60 * turn).toString(Qt::ISODate);
        moved.messageCount += 1;
        loaded.prepend(moved);
        QList<ThreadSummary> reply = freshRecords(loaded, false);
        return workspace.timed([&] { model.setThreads(std::move(reply)); },
                               listViewport(workspace));
    });
}

} // namespace

// Fixed counts of presses per run, so that each run's percentile and first press are alike.
BENCHMARK(moveSelectionKey)
    ->Arg(50000)
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(archiveKey)->Arg(50000)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(commandPaletteKey)
    ->Arg(50000)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(commandPaletteEscape)
    ->Arg(50000)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(viewSwitchKey)
    ->Arg(50000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(labelViewSwitch)
    ->Arg(50000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(searchResultsAndClear)
    ->Args({50000, 0})
    ->Args({50000, 1})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(refreshReplacingEveryThread)
    ->Arg(50000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(refreshMovingOneThreadToTheTop)
    ->Arg(50000)
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    return bench::runBenchmarks<bench::StallSiteApplication>(argc, argv);
}
