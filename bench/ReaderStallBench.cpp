// How long the window stops turning while the reader opens a message with a hostile 4 MiB body,
// as the application builds it (the real application object, main window and reader, in demo
// mode). A timer ticks every 2 ms from the selection of the thread until the message's full
// rendering is shown and 200 ms more have passed; the longest gap between two ticks is the
// longest stall of the event loop. "max_stall_ms" is that gap, "stalls" the gaps over 16 ms (a
// frame), "wall_ms" the time until the full rendering was shown. The iteration time is the
// longest stall. The rendering counts as shown once its text is written into the reader's
// views. "leave_max_stall_ms" is the longest stall from the key that goes back to the list until
// the window is idle again with the body freed. Offscreen unless QT_QPA_PLATFORM says otherwise;
// build in Release. Numbers are tracked, not asserted.
#include "BenchSupport.h"
#include "DemoApplication.h"
#include "EventLoopStalls.h"
#include "HostileBodies.h"
#include "StallSites.h"
#include "app_model/DesktopAppModel.h"
#include "shell/KestrevaleMacApp.h"
#include "shell/MainWindow.h"
#include "workspace/reader/MessageBodySection.h"
#include "workspace/reader/TextRetirement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kestrevale;

namespace {

constexpr qsizetype hostileBodySize = 4 * 1024 * 1024;

// The application in demo mode, made anew for each benchmark.
struct ReaderStallApp : bench::DemoApplication {
    MessageBodySection *section(const QString &messageID) const {
        for (MessageBodySection *section : app->mainWindow().findChildren<MessageBodySection *>()) {
            if (section->message().id == messageID && section->isVisible())
                return section;
        }
        return nullptr;
    }
};

struct Stalls {
    double longestSeconds = 0;
    int overFrame = 0;
    double wallSeconds = 0;
    bool complete = false;
    // From the key that leaves the message (back to the list) until the window is idle again
    // and every part of the body is freed.
    double leavingLongestSeconds = 0;
};

// Selects and opens a thread whose one message has the body, and watches the event loop until
// the message's full rendering is shown.
Stalls openHostileMessage(ReaderStallApp &reader, int run, const QString &html,
                          const QString &plain) {
    DesktopAppModel &model = reader.model();
    const QString threadID = QStringLiteral("hostile-thread-%1").arg(run);
    const QString accountID =
        model.accounts().isEmpty() ? QStringLiteral("account-1") : model.accounts().first().id;

    ThreadSummary thread;
    thread.id = threadID;
    thread.linkedAccountID = accountID;
    thread.subject = QStringLiteral("A hostile body");
    thread.snippet = QStringLiteral("Hostile");
    thread.participants = {
        MessageParticipant{QStringLiteral("Mallory"), QStringLiteral("mallory@example.com")}};
    thread.messageCount = 1;
    thread.lastMessageAt = QStringLiteral("2026-03-23T12:00:00Z");
    thread.labels = {QStringLiteral("INBOX")};

    ThreadMessage message;
    message.id = QStringLiteral("hostile-message-%1").arg(run);
    message.linkedAccountID = accountID;
    message.threadID = threadID;
    message.subject = thread.subject;
    message.snippet = thread.snippet;
    message.from = thread.participants.first();
    message.sentAt = thread.lastMessageAt;
    message.htmlBody = html;
    message.plainTextBody = plain;

    model.applyMailboxData(model.accounts(), model.drafts(), {{threadID, {message}}}, {thread});
    ReaderStallApp::settle();

    Stalls stalls;
    bench::markStallSites("the watch starts");
    bench::EventLoopStalls watch;
    QTimer::singleShot(0, &model, [&model, threadID] {
        model.setSelectedThreadID(threadID);
        model.openSelectedThread();
    });

    QElapsedTimer bound;
    bound.start();
    qint64 shownAt = -1;
    // Found once: looking through every widget of the window at each turn would load the very
    // thread whose stalls are measured.
    QPointer<MessageBodySection> section;
    while (bound.elapsed() < 60'000) {
        watch.turn();
        if (shownAt < 0) {
            if (!section)
                section = reader.section(message.id);
            if (section && section->hasFullRendering() && !section->isWritingText()) {
                shownAt = watch.elapsed();
                stalls.wallSeconds = double(shownAt) / 1e9;
            }
        } else if (watch.elapsed() - shownAt > 200'000'000) {
            stalls.complete = true;
            break;
        }
    }
    watch.stop();
    bench::markStallSites("the watch stops");
    stalls.longestSeconds = watch.longestSeconds();
    stalls.overFrame = watch.overFrame();

    bench::markStallSites("leaving starts");
    QWidget &window = reader.app->mainWindow();
    bench::EventLoopStalls leaving;
    QTimer::singleShot(0, &model, [&model] { model.returnToInbox(); });
    // What a body left behind holds waits here to be freed, a piece per turn.
    const auto waiting = [&window] { return !TextRetirement::of(&window).isEmpty(); };
    qint64 idleAt = -1;
    bound.restart();
    while (bound.elapsed() < 60'000) {
        leaving.turn();
        if (idleAt < 0 && section.isNull() && !waiting())
            idleAt = leaving.elapsed();
        else if (idleAt >= 0 && leaving.elapsed() - idleAt > 200'000'000)
            break;
    }
    leaving.stop();
    bench::markStallSites("leaving stops");
    stalls.leavingLongestSeconds = leaving.longestSeconds();
    ReaderStallApp::settle();
    return stalls;
}

void hostileBodyInReader(benchmark::State &state, int index) {
    ReaderStallApp reader;
    const auto [html, plain] = bench::hostileBodies().at(index).make(hostileBodySize);
    static int run = 0;
    double longest = 0;
    double overFrame = 0;
    double wall = 0;
    double leaving = 0;
    qint64 count = 0;
    for (auto _ : state) {
        const Stalls stalls = openHostileMessage(reader, ++run, html, plain);
        if (!stalls.complete) {
            state.SkipWithError("the reader never showed the full rendering");
            break;
        }
        state.SetIterationTime(stalls.longestSeconds);
        longest = std::max(longest, stalls.longestSeconds);
        overFrame += stalls.overFrame;
        wall += stalls.wallSeconds;
        leaving = std::max(leaving, stalls.leavingLongestSeconds);
        ++count;
    }
    state.counters["max_stall_ms"] = longest * 1000;
    state.counters["stalls"] = count ? overFrame / double(count) : 0;
    state.counters["wall_ms"] = count ? wall * 1000 / double(count) : 0;
    state.counters["leave_max_stall_ms"] = leaving * 1000;
}

} // namespace

int main(int argc, char **argv) {
    for (int index = 0; index < bench::hostileBodies().size(); ++index) {
        benchmark::RegisterBenchmark(
            (std::string("hostileBodyInReader/") + bench::hostileBodies().at(index).name).c_str(),
            hostileBodyInReader, index)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    return bench::runBenchmarks<bench::StallSiteApplication>(argc, argv);
}
