// Cost of one key press for the key router: from the shortcut override and the key press at the
// main window to the handler it selects (whose own work is left out: handlers only count), with
// the full catalog of 49 commands and a model holding 50,000 threads. "allocs/press" counts heap
// allocations per press; it must not grow with the mailbox. Numbers are tracked, not asserted.
#include "BenchSupport.h"
#include "app_model/DesktopAppModel.h"
#include "keyboard/EventMonitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

// Counts every heap allocation of the process, Qt's containers (which call malloc directly)
// included.
namespace {
// Read only before and after a benchmark loop, so relaxed increments are enough; it is atomic
// because any thread may allocate.
std::atomic<long long> allocations{0};
} // namespace

extern "C" {
// glibc's own entry points for its allocator. Defining `malloc`, `calloc` and `realloc` below
// replaces the library's versions for the whole process, and each one forwards here after
// counting. `operator new` in libstdc++ goes through `malloc`, so C++ allocations are counted too.
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *memory, std::size_t size);

void *malloc(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
// Every call counts as one allocation, whether it grows, shrinks or frees the block.
void *realloc(void *memory, std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(memory, size);
}
}

using namespace kestrevale;

namespace {

// One command of the table below. Each inner list of `sequences` is one binding, given step by
// step: {"g", "i"} is two presses in a row.
struct Row {
    ShortcutCommandID id;
    QList<QStringList> sequences;
    bool editable;
    bool listOnly; // inbox and thread modes, thread list and reader zones
    bool target;   // needs a selected conversation
};

// The catalog's bindings and where they fire, as the model builds them.
QList<ShortcutCommand> fullCatalog(const DesktopAppModel &model, int &handled) {
    using ID = ShortcutCommandID;
    // Forty rows, plus the nine account switches added below, make the 49 commands that `reserve`
    // expects. Some keys (arrowdown, arrowup, enter) are bound in several rows; the router is left
    // to choose among them.
    static const QList<Row> rows{
        {ID::openCommandPalette, {{"mod+k"}}, true, false, false},
        {ID::focusSearch, {{"/"}}, false, false, false},
        {ID::moveSelectionDown, {{"j"}, {"arrowdown"}}, false, true, true},
        {ID::moveSelectionUp, {{"k"}, {"arrowup"}}, false, true, true},
        {ID::openConversation, {{"enter"}}, true, true, true},
        {ID::replyAll, {{"a"}}, false, true, true},
        {ID::reply, {{"r"}}, false, true, true},
        {ID::forward, {{"f"}}, false, true, true},
        {ID::compose, {{"c"}}, false, false, false},
        {ID::sendDraft, {{"mod+enter"}}, true, false, false},
        {ID::promptSendLater, {{"mod+shift+l"}}, true, false, false},
        {ID::archive, {{"e"}}, false, true, true},
        {ID::unarchive, {{"shift+e"}}, false, true, true},
        {ID::toggleRead, {{"u"}}, false, true, true},
        {ID::toggleStar, {{"s"}}, false, true, true},
        {ID::promptSnooze, {{"h"}}, false, true, true},
        {ID::trash, {{"#"}}, false, true, true},
        {ID::markSpam, {{"!"}}, false, true, true},
        {ID::promptLabel, {{"l"}}, false, true, true},
        {ID::moveConversation, {{"v"}}, false, true, true},
        {ID::undo, {{"mod+z"}}, true, false, false},
        {ID::closeContext, {{"escape"}}, false, false, false},
        {ID::openMailboxRail, {{"arrowright"}}, false, true, false},
        {ID::returnToThreadList, {{"arrowleft"}}, false, true, false},
        {ID::goToInbox, {{"g", "i"}}, false, false, false},
        {ID::goToDone, {{"g", "e"}}, false, false, false},
        {ID::goToDrafts, {{"g", "d"}}, false, false, false},
        {ID::goToSent, {{"g", "t"}}, false, false, false},
        {ID::goToReminders, {{"g", "h"}}, false, false, false},
        {ID::goToStarred, {{"g", "s"}}, false, false, false},
        {ID::goToAllMail, {{"g", "a"}}, false, false, false},
        {ID::goToSpam, {{"g", "!"}}, false, false, false},
        {ID::goToTrash, {{"g", "#"}}, false, false, false},
        {ID::goToLabel, {{"g", "l"}}, false, false, false},
        {ID::commandPaletteNext, {{"arrowdown"}}, true, false, false},
        {ID::commandPalettePrevious, {{"arrowup"}}, true, false, false},
        {ID::commandPaletteConfirm, {{"enter"}}, true, false, false},
        {ID::actionPromptNext, {{"arrowdown"}}, true, false, false},
        {ID::actionPromptPrevious, {{"arrowup"}}, true, false, false},
        {ID::actionPromptConfirm, {{"enter"}}, true, false, false},
    };
    // These sets are copied into each command, so they need not outlive this call.
    const QSet<DesktopMode> allModes{DesktopMode::inbox, DesktopMode::thread, DesktopMode::composer,
                                     DesktopMode::command, DesktopMode::actionPrompt};
    const QSet<DesktopMode> listModes{DesktopMode::inbox, DesktopMode::thread};
    const QSet<FocusedZone> listZones{FocusedZone::threadList, FocusedZone::reader};

    QList<ShortcutCommand> commands;
    commands.reserve(49);
    for (const Row &row : rows) {
        ShortcutCommand command;
        command.id = row.id;
        command.title = rawValue(row.id);
        for (const QStringList &sequence : row.sequences)
            command.shortcuts.append(KeySequence::fromTexts(sequence));
        command.allowInEditable = row.editable;
        // Rows that are not list-only leave `focusedZones` at its default.
        command.modes = row.listOnly ? listModes : allModes;
        if (row.listOnly)
            command.focusedZones = listZones;
        if (row.target) {
            // The closure holds the model by reference, so the catalog must not outlive the model.
            // It is evaluated when the router asks, so it sees whatever is open or selected at
            // that moment.
            command.availability = [&model] {
                return model.openThreadID() || model.selectedThreadID()
                           ? ShortcutAvailability::available()
                           : ShortcutAvailability::disabled("Select a conversation first.");
            };
        }
        // Only counts, so the measured time leaves out any real handler work; `run` reports an
        // error if this count stays at zero.
        command.handler = [&handled] { ++handled; };
        commands.append(command);
    }
    for (int account = 1; account <= 9; ++account) {
        ShortcutCommand command;
        // Assumes the nine switch-account IDs follow `switchAccount1` in order: account 9 gives
        // `switchAccount1` + 8.
        command.id = ShortcutCommandID(int(ShortcutCommandID::switchAccount1) + account - 1);
        command.shortcuts = {KeySequence{QStringLiteral("mod+%1").arg(account)}};
        command.modes = allModes;
        command.handler = [&handled] { ++handled; };
        commands.append(command);
    }
    return commands;
}

// Every thread goes to one account and the inbox. A count of 0 gives an empty list.
QList<ThreadSummary> threads(int count) {
    QList<ThreadSummary> list;
    list.reserve(count);
    for (int index = 0; index < count; ++index) {
        ThreadSummary thread;
        thread.id = QStringLiteral("thread-%1").arg(index);
        thread.linkedAccountID = QStringLiteral("acc-1");
        thread.subject = QStringLiteral("Subject %1").arg(index);
        thread.labels = {QStringLiteral("INBOX")};
        list.append(thread);
    }
    return list;
}

struct Fixture {
    // With `rebuildCatalog`, every read of the commands builds the table anew; otherwise each read
    // returns the list built once here.
    explicit Fixture(int threadCount, bool rebuildCatalog) {
        DesktopAppModel::Services services;
        settings = std::make_unique<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        services.userDefaults = settings.get();
        services.processEnvironment = QProcessEnvironment();
        model = std::make_unique<DesktopAppModel>(DesktopEnvironment{}, std::move(services));
        model->setThreads(threads(threadCount));
        model->setSelectedThreadID(QStringLiteral("thread-0"));
        // Built after the model exists, because its closures reference `*model` and `handled`.
        // `monitor` is declared last, so it is destroyed first, before the window, catalog and
        // model it reads.
        catalog = fullCatalog(*model, handled);

        EventMonitor::Inputs inputs;
        if (rebuildCatalog)
            inputs.commands = [this] { return fullCatalog(*model, handled); };
        else
            inputs.commands = [this] { return catalog; };
        // Read at every call, so the router always gets the model's current zone and mode.
        inputs.context = [this] { return ShortcutContext{model->focusedZone(), model->mode()}; };
        // As the shell's callbacks do outside UI-test mode: nothing.
        inputs.onObservedEvent = [](const QString &) {};
        inputs.onResolvedEvent = [](const QString &) {};
        monitor = std::make_unique<EventMonitor>(window, std::move(inputs));
        window.resize(400, 300);
        // The window must be shown before `windowHandle()` returns a QWindow, and `press` sends
        // every event to that handle.
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }

    // The deliveries of one press that the router sees, straight to the main window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Qt sends a ShortcutOverride before the matching KeyPress; the same order is kept here.
        // `sendEvent` is synchronous, so the whole dispatch falls inside the timed iteration.
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers);
        QCoreApplication::sendEvent(window.windowHandle(), &override);
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(window.windowHandle(), &event);
        // Let go again: the next press of a key still down would be a repeat of it.
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(window.windowHandle(), &release);
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<DesktopAppModel> model;
    QMainWindow window;
    QList<ShortcutCommand> catalog;
    int handled = 0;
    std::unique_ptr<EventMonitor> monitor;
};

// `Press` is any callable taking the fixture. `presses` is the number of key presses one call
// makes, so the count comes out per press: 6 allocations in an iteration of 2 presses gives 3.
template <typename Press>
void run(benchmark::State &state, int threadCount, bool rebuildCatalog, Press press,
         int presses = 1) {
    Fixture fixture(threadCount, rebuildCatalog);
    // Taken after the fixture is built, so setting it up is not counted.
    const long long before = allocations.load();
    long long iterations = 0;
    for (auto _ : state) {
        press(fixture);
        ++iterations;
    }
    state.counters["allocs/press"] =
        double(allocations.load() - before) / double(iterations) / double(presses);
    state.counters["threads"] = threadCount;
    // A zero count means no press reached a handler, for example because the key was not bound or
    // the command was unavailable.
    if (fixture.handled == 0)
        state.SkipWithError("no command ran");
}

void archiveKey(benchmark::State &state) {
    run(state, int(state.range(0)), false, [](Fixture &f) { f.press(Qt::Key_E); });
}
void nextConversationKey(benchmark::State &state) {
    // Its handler only counts, so the selection stays on thread-0 and every iteration presses from
    // the same state.
    run(state, int(state.range(0)), false, [](Fixture &f) { f.press(Qt::Key_J); });
}
void switchAccountKey(benchmark::State &state) {
    // The last command of the catalog: every entry is looked at first.
    run(state, int(state.range(0)), false,
        [](Fixture &f) { f.press(Qt::Key_9, Qt::ControlModifier); });
}
// "g" then "i" make one binding, so one iteration is two presses, and the count is divided by 2.
void goToInboxSequence(benchmark::State &state) {
    run(
        state, int(state.range(0)), false,
        [](Fixture &f) {
            f.press(Qt::Key_G);
            f.press(Qt::Key_I);
        },
        2);
}
void archiveKeyWithCatalogRebuiltPerRead(benchmark::State &state) {
    // As the model's catalog reads are specified: a fresh list at every read (twice a press).
    run(state, int(state.range(0)), true, [](Fixture &f) { f.press(Qt::Key_E); });
}
void archiveKeyThroughQtDelivery(benchmark::State &state) {
    // The whole path of a real press, Qt's own delivery and the key release included.
    run(state, int(state.range(0)), false,
        [](Fixture &f) { QTest::keyClick(f.window.windowHandle(), Qt::Key_E); });
}

} // namespace

// Running with 0 threads and with 50,000 threads shows whether the cost of a press grows with the
// mailbox.
BENCHMARK(archiveKey)->Arg(0)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(nextConversationKey)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(switchAccountKey)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(goToInboxSequence)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(archiveKeyWithCatalogRebuiltPerRead)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(archiveKeyThroughQtDelivery)->Arg(50000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    return bench::runBenchmarks<QApplication>(argc, argv);
}
