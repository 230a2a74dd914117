// A conversation of 10, 1,000 or 5,000 messages in the reader of the real application (demo mode,
// offscreen unless QT_QPA_PLATFORM says otherwise), measured on the window's thread:
// - open/<n>: from opening the thread until the reader has painted its first message; "rss_mb"
//   is the process's resident memory once the open conversation has settled (run one size per
//   process for a clean figure: --benchmark_filter=open/5000);
// - end/<n>: from the End key (sent through the window) until the last message is on screen and
//   painted; skipped with an error when the key never gets there;
// - scroll/<n>: 100 screens down, a page at a time through the scroll bar, each step run until
//   painted (or until the end); the iteration time is the longest stall of the event loop
//   meanwhile;
// - pagesIn/<n>: the open conversation grows by pages of 100 messages, one per turn, through
//   the model's merge of pages as the paged read brings them; the iteration time is the
//   longest stall meanwhile.
// "max_stall_ms" is the longest gap of a 2 ms ticker (EventLoopStalls), "stalls" the gaps over a
// frame (16 ms). Build in Release. Numbers are tracked, not asserted. With
// KESTREVALE_BENCH_STALL_SITES=<ms> the slow event deliveries of the watched part are printed.
#include "BenchSupport.h"
#include "DemoApplication.h"
#include "EventLoopStalls.h"
#include "StallSites.h"
#include "app_model/DesktopAppModel.h"
#include "workspace/reader/MessageBodySection.h"
#include "workspace/reader/ReaderScroll.h"
#include "workspace/reader/ThreadDetailView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <optional>

using namespace kestrevale;

namespace {

constexpr qint64 bound = 120'000;

// The resident memory of this process, in MB.
double residentMegabytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Paragraphs of a few lengths, every fifth message with a quoted reply under it.
ThreadMessage sampleMessage(const QString &threadID, const QString &accountID, int index) {
    static const QString sentences[] = {
        QStringLiteral("Thanks, that works for me."),
        QStringLiteral("Let us meet on Thursday to go through the numbers and the plan for the "
                       "next quarter; I will bring the draft of the budget."),
        QStringLiteral("The build is green again. The flaky test was waiting for a fixed time "
                       "instead of the signal it checks, and on a loaded machine that was not "
                       "enough. I changed it to wait for the signal and ran it a thousand "
                       "times without a failure. Could you look at the review when you have a "
                       "moment?"),
    };
    ThreadMessage message;
    message.id = QStringLiteral("%1-m%2").arg(threadID).arg(index);
    message.linkedAccountID = accountID;
    message.threadID = threadID;
    message.subject = QStringLiteral("A long conversation");
    message.from = MessageParticipant{
        index % 2 ? QStringLiteral("Ada Lovelace") : QStringLiteral("Grace Hopper"),
        index % 2 ? QStringLiteral("ada@example.com") : QStringLiteral("grace@example.com")};
    const QDateTime sent =
        QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC).addSecs(600 * qint64(index));
    message.sentAt = sent.toString(Qt::ISODate);
    QString html;
    for (int paragraph = 0; paragraph <= index % 3; ++paragraph)
        html += QStringLiteral("<p>%1 (%2)</p>").arg(sentences[(index + paragraph) % 3]).arg(index);
    if (index % 5 == 4)
        html += QStringLiteral("<div class=\"gmail_quote\">On Monday, Ada wrote:<blockquote>%1"
                               "</blockquote></div>")
                    .arg(sentences[1]);
    message.htmlBody = html;
    message.snippet = sentences[index % 3].left(60);
    return message;
}

// The conversation the model was given; the benchmark keeps only what it looks for, so that
// the resident memory is what the application holds.
struct Conversation {
    ThreadSummary thread;
    QString firstID;
    QString lastID;
};

QList<ThreadMessage> conversationMessages(const ThreadSummary &thread, qsizetype from,
                                          qsizetype to) {
    QList<ThreadMessage> messages;
    messages.reserve(to - from);
    for (qsizetype index = from; index < to; ++index)
        messages.append(sampleMessage(thread.id, thread.linkedAccountID, int(index)));
    return messages;
}

Conversation conversation(DesktopAppModel &model, int count, int run) {
    Conversation made;
    const QString accountID =
        model.accounts().isEmpty() ? QStringLiteral("account-1") : model.accounts().first().id;
    ThreadSummary &thread = made.thread;
    thread.id = QStringLiteral("long-thread-%1-%2").arg(count).arg(run);
    thread.linkedAccountID = accountID;
    thread.subject = QStringLiteral("A long conversation");
    thread.snippet = QStringLiteral("Thanks, that works for me.");
    thread.participants = {
        MessageParticipant{QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com")},
        MessageParticipant{QStringLiteral("Grace Hopper"), QStringLiteral("grace@example.com")}};
    thread.messageCount = count;
    thread.labels = {QStringLiteral("INBOX")};
    const ThreadMessage first = sampleMessage(thread.id, accountID, 0);
    const ThreadMessage last = sampleMessage(thread.id, accountID, count - 1);
    made.firstID = first.id;
    made.lastID = last.id;
    thread.lastMessageAt = *last.sentAt;
    return made;
}

// Remembers when a widget of the reader last painted, while it lives.
class PaintClock final : public QObject {
public:
    explicit PaintClock(const bench::EventLoopStalls &clock) : clock_(clock) {
        qApp->installEventFilter(this);
    }
    ~PaintClock() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            for (auto *widget = static_cast<QWidget *>(watched); widget;
                 widget = widget->parentWidget()) {
                if (qobject_cast<ReaderScroll *>(widget)) {
                    lastPaint = clock_.elapsed();
                    ++paints;
                    break;
                }
            }
        }
        return false;
    }
    qint64 lastPaint = -1;
    int paints = 0;

private:
    const bench::EventLoopStalls &clock_;
};

struct LongConversationApp : bench::DemoApplication {
    ReaderScroll *scroll() const { return window().findChild<ReaderScroll *>(); }

    // The message's body when it is shown inside the reader's visible area.
    MessageBodySection *onScreen(const QString &messageID) const {
        ReaderScroll *area = scroll();
        if (!area)
            return nullptr;
        const QRect visible = area->viewport()->rect();
        for (MessageBodySection *section : window().findChildren<MessageBodySection *>()) {
            if (section->message().id != messageID || !section->isVisible())
                continue;
            const QRect place(section->mapTo(area->viewport(), QPoint(0, 0)), section->size());
            if (place.intersects(visible))
                return section;
        }
        return nullptr;
    }

    // Gives the model a conversation of `count` messages, the first `given` of them (all by
    // default) as its messages.
    Conversation load(int count, qsizetype given = -1) {
        static int run = 0;
        Conversation made = conversation(model(), count, ++run);
        model().applyMailboxData(
            model().accounts(), model().drafts(),
            {{made.thread.id,
              conversationMessages(made.thread, 0,
                                   given < 0 ? count : std::min<qsizetype>(given, count))}},
            {made.thread});
        settle();
        return made;
    }

    // Opens the thread and runs the loop until its first message is painted; the time it took,
    // in seconds, or a negative value when it never was.
    double open(const Conversation &made, bench::EventLoopStalls &stalls) {
        PaintClock paints(stalls);
        const qint64 start = stalls.elapsed();
        DesktopAppModel &model = this->model();
        const QString id = made.thread.id;
        model.setSelectedThreadID(id);
        model.openSelectedThread();
        QElapsedTimer limit;
        limit.start();
        while (limit.elapsed() < bound) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (onScreen(made.firstID) && paints.lastPaint > start)
                return double(paints.lastPaint - start) / 1e9;
        }
        return -1;
    }

    void close() {
        model().returnToInbox();
        settle();
    }
};

void openConversation(benchmark::State &state) {
    LongConversationApp app;
    double longest = 0;
    double overFrame = 0;
    double rss = 0;
    qint64 count = 0;
    for (auto _ : state) {
        const Conversation made = app.load(int(state.range(0)));
        bench::EventLoopStalls stalls;
        const double seconds = app.open(made, stalls);
        if (seconds < 0) {
            state.SkipWithError("the reader never painted the first message");
            break;
        }
        state.SetIterationTime(seconds);
        // What follows the first screen (bodies rendered, rows measured) counts as stalls too.
        QElapsedTimer after;
        after.start();
        while (after.elapsed() < 300)
            stalls.turn();
        stalls.stop();
        longest = std::max(longest, stalls.longestSeconds());
        overFrame += stalls.overFrame();
        if (count == 0)
            rss = residentMegabytes();
        ++count;
        app.close();
    }
    state.counters["max_stall_ms"] = longest * 1000;
    state.counters["stalls"] = count ? overFrame / double(count) : 0;
    state.counters["rss_mb"] = rss;
}

// What the cases after the first screen share. Each iteration loads a conversation of
// range(0) messages (the first `given` of them, all by default), opens it, lets it settle and
// hands it to `measure`, which restarts the stall watch where its part begins and returns the
// iteration's time in seconds, or nothing once it skipped the benchmark with its error.
template <typename Measure>
void afterOpening(benchmark::State &state, qsizetype given, Measure measure) {
    LongConversationApp app;
    double overFrame = 0;
    double longest = 0;
    qint64 count = 0;
    for (auto _ : state) {
        const Conversation made = app.load(int(state.range(0)), given);
        bench::EventLoopStalls stalls;
        if (app.open(made, stalls) < 0) {
            state.SkipWithError("the reader never painted the first message");
            break;
        }
        LongConversationApp::settle();
        bench::markStallSites("the watch starts");
        const std::optional<double> seconds = measure(app, made, stalls);
        bench::markStallSites("the watch stops");
        stalls.stop();
        if (!seconds)
            break;
        state.SetIterationTime(*seconds);
        longest = std::max(longest, stalls.longestSeconds());
        overFrame += stalls.overFrame();
        ++count;
        app.close();
    }
    state.counters["max_stall_ms"] = longest * 1000;
    state.counters["stalls"] = count ? overFrame / double(count) : 0;
}

void endOfConversation(benchmark::State &state) {
    afterOpening(state, -1,
                 [&](LongConversationApp &app, const Conversation &made,
                     bench::EventLoopStalls &stalls) -> std::optional<double> {
                     PaintClock paints(stalls);
                     stalls.restart();
                     const qint64 start = stalls.elapsed();
                     QTest::keyClick(app.window().windowHandle(), Qt::Key_End);
                     QElapsedTimer limit;
                     limit.start();
                     while (limit.elapsed() < 10'000) {
                         QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                         if (app.onScreen(made.lastID) && paints.lastPaint > start)
                             return double(paints.lastPaint - start) / 1e9;
                     }
                     state.SkipWithError("End did not bring the last message on screen");
                     return std::nullopt;
                 });
}

void scrollThroughConversation(benchmark::State &state) {
    afterOpening(state, -1,
                 [](LongConversationApp &app, const Conversation &,
                    bench::EventLoopStalls &stalls) -> std::optional<double> {
                     PaintClock paints(stalls);
                     stalls.restart();
                     QScrollBar *bar = app.scroll()->verticalScrollBar();
                     for (int screen = 0; screen < 100 && bar->value() < bar->maximum(); ++screen) {
                         const int painted = paints.paints;
                         bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                         QElapsedTimer limit;
                         limit.start();
                         while (paints.paints == painted && limit.elapsed() < 2'000)
                             QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                     }
                     return stalls.longestSeconds();
                 });
}

// The conversation arrives as the paged read brings it, 100 messages at a time, one page per
// turn of the event loop, through the model's merge of pages, while the reader shows its start.
void pagesArriving(benchmark::State &state) {
    constexpr qsizetype page = 100;
    afterOpening(state, page,
                 [&](LongConversationApp &app, const Conversation &made,
                     bench::EventLoopStalls &stalls) -> std::optional<double> {
                     // Made before they arrive, as the network's replies are read before they
                     // are shown.
                     QList<QList<ThreadMessage>> pages;
                     for (qsizetype from = 0; from < state.range(0); from += page)
                         pages.append(conversationMessages(
                             made.thread, from, std::min<qsizetype>(from + page, state.range(0))));
                     stalls.restart();
                     for (QList<ThreadMessage> &next : pages) {
                         app.model().showMessagesPage(made.thread.id, std::move(next));
                         QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                     }
                     pages.clear();
                     LongConversationApp::settle();
                     return stalls.longestSeconds();
                 });
}

} // namespace

BENCHMARK(pagesArriving)
    ->Name("pagesIn")
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(openConversation)
    ->Name("open")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(endOfConversation)
    ->Name("end")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(scrollThroughConversation)
    ->Name("scroll")
    ->Arg(10)
    ->Arg(1000)
    ->Arg(5000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    return bench::runBenchmarks<bench::StallSiteApplication>(argc, argv);
}
