// The thread list of a large mailbox: deriving the visible list again after one change, and
// moving the selection one step. A move must cost the same whatever the mailbox's size; the
// derivation is linear in it. Run at two sizes to show both. Numbers are tracked, not asserted.
#include "BenchSupport.h"
#include "app_model/DesktopAppModel.h"

#include <QApplication>
#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kestrevale;

namespace {

constexpr int accountCount = 5;

struct Mailbox {
    QList<ThreadSummary> threads;
    QList<Draft> drafts;
};

// `count` threads over five accounts, in no particular order of time; 1% pinned, 4% snoozed,
// 0.6% with a draft (500, 2,000 and 300 of 50,000), most in the inbox, some sent, starred,
// archived, binned or labelled.
Mailbox makeMailbox(int count) {
    Mailbox mailbox;
    mailbox.threads.reserve(count);
    const QDateTime base(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    quint32 seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int index = 0; index < count; ++index) {
        ThreadSummary thread;
        thread.id = QStringLiteral("5d0c7a3e-0000-4000-8000-%1").arg(index, 12, 10, QChar(u'0'));
        thread.linkedAccountID = QStringLiteral("acc-%1").arg(index % accountCount);
        thread.providerThreadID = QStringLiteral("18c%1").arg(index);
        thread.subject = QStringLiteral("Quarterly planning, part %1").arg(index);
        thread.snippet = QStringLiteral("Here are the notes from today's review");
        thread.participants = {
            {QStringLiteral("Grace Hopper"), QStringLiteral("grace@example.com")},
            {std::nullopt, QStringLiteral("ada@example.com")}};
        thread.unreadCount = index % 3;
        thread.messageCount = 1 + index % 7;
        thread.lastMessageAt = base.addSecs(-qint64(next() % (365u * 24 * 3600)))
                                   .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
        switch (index % 10) {
        case 0:
            thread.labels = {QStringLiteral("SENT")};
            break;
        case 1:
            thread.labels = {QStringLiteral("INBOX"), QStringLiteral("STARRED")};
            break;
        case 2:
            thread.labels = {QStringLiteral("Label_%1").arg(index % 40)};
            break;
        case 3:
            thread.labels = {QStringLiteral("TRASH")};
            break;
        default:
            thread.labels = {QStringLiteral("INBOX"), QStringLiteral("UNREAD"),
                             QStringLiteral("CATEGORY_UPDATES")};
        }
        thread.triageStatus = index % 5 == 0 ? TriageStatus::done : TriageStatus::pending;
        thread.pinned = index % 100 == 7;
        if (index % 25 == 11)
            thread.snoozedUntil = QStringLiteral("2026-03-02T09:00:00Z");
        if (index % 500 == 13 || index % 500 == 17 || index % 500 == 19) {
            mailbox.drafts.append(Draft{.id = QStringLiteral("draft-%1").arg(index),
                                        .linkedAccountID = thread.linkedAccountID,
                                        .threadID = thread.id,
                                        .mode = DraftMode::reply});
        }
        mailbox.threads.append(std::move(thread));
    }
    return mailbox;
}

// A demo-mode model (no backend) holding the mailbox, with settings of its own.
struct Fixture {
    explicit Fixture(int count) {
        settings = std::make_unique<QSettings>(directory.filePath(QStringLiteral("bench.ini")),
                                               QSettings::IniFormat);
        DesktopAppModel::Services services;
        services.userDefaults = settings.get();
        model = std::make_unique<DesktopAppModel>(DesktopEnvironment{}, std::move(services));
        Mailbox mailbox = makeMailbox(count);
        model->applyMailboxData({}, std::move(mailbox.drafts), {}, std::move(mailbox.threads));
    }

    QTemporaryDir directory;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<DesktopAppModel> model;
};

// Hiding one thread (as archiving does) and showing it again: each is one full derivation of
// the inbox of every account.
void rederiveAfterHiding(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    DesktopAppModel &model = *fixture.model;
    const QString id = model.visibleThreads().at(10).id;
    bool hidden = false;
    for (auto _ : state) {
        hidden = !hidden;
        model.setHiddenThreadIDs(hidden ? QSet<QString>{id} : QSet<QString>{});
        benchmark::DoNotOptimize(model.visibleThreadRows()->size());
    }
    state.counters["visible"] = double(model.visibleThreads().size());
}

// Archiving a thread as the thread mutations do: an override and the hidden mark together,
// then reconciling; and undoing it.
void rederiveAfterArchive(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    DesktopAppModel &model = *fixture.model;
    ThreadSummary archived = model.visibleThreads().at(10);
    archived.labels.removeAll(QStringLiteral("INBOX"));
    archived.triageStatus = TriageStatus::done;
    bool hidden = false;
    for (auto _ : state) {
        hidden = !hidden;
        {
            const DesktopAppModel::ThreadListBatch batch(model);
            model.setThreadOverrides(hidden ? QHash<QString, ThreadSummary>{{archived.id, archived}}
                                            : QHash<QString, ThreadSummary>{});
            model.setHiddenThreadIDs(hidden ? QSet<QString>{archived.id} : QSet<QString>{});
            model.reconcileSelection();
        }
        benchmark::DoNotOptimize(model.visibleThreadRows()->size());
    }
}

// A refresh that replaces the loaded threads (one of them changed): everything is derived
// anew, the identifier index and the sort keys included. Includes the model's own comparison of
// the old and new lists when it stores them.
void rederiveAfterRefresh(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    DesktopAppModel &model = *fixture.model;
    QList<ThreadSummary> first = model.threads();
    QList<ThreadSummary> second = first;
    second[42].unreadCount += 1;
    first.detach();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        model.setThreads(flip ? second : first);
        model.reconcileSelection();
        benchmark::DoNotOptimize(model.visibleThreadRows()->size());
    }
}

// Switching between the inbox and all mail, the largest view, with its status and reconciling.
void rederiveAfterViewSwitch(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    DesktopAppModel &model = *fixture.model;
    bool allMail = false;
    for (auto _ : state) {
        allMail = !allMail;
        model.selectMailboxView(allMail ? MailboxView::allMail() : MailboxView::inbox());
        benchmark::DoNotOptimize(model.visibleThreadRows()->size());
    }
}

// One step down and one up in the middle of the inbox, each a full selection move.
void moveSelectionOneStep(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    DesktopAppModel &model = *fixture.model;
    model.setSelectedThread(model.visibleThreads().at(model.visibleThreads().size() / 2).id);
    int step = 1;
    for (auto _ : state) {
        model.moveSelection(step);
        step = -step;
        benchmark::DoNotOptimize(model.selectedThreadID());
    }
}

// With the reader open: the reader follows the selection and the messages are looked up.
void moveSelectionWithReaderOpen(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    DesktopAppModel &model = *fixture.model;
    model.setSelectedThread(model.visibleThreads().at(model.visibleThreads().size() / 2).id);
    model.openSelectedThread();
    int step = 1;
    for (auto _ : state) {
        model.moveSelection(step);
        step = -step;
        benchmark::DoNotOptimize(model.openThreadMessages().size());
    }
}

// The selection step after a hide near the end of the inbox, where a walk from the top of the
// list would cost the most: with the hidden thread alone (as every action hides one), and with
// another thread hidden above it since the list was taken (a wide hide), which counts what
// remains above the place.
void selectionAfterAHide(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    DesktopAppModel &model = *fixture.model;
    const QList<ThreadSummary> &visible = model.visibleThreads();
    const QString hidden = visible.at(visible.size() - 10).id;
    model.setSelectedThread(hidden);
    const DesktopAppModel::ListNeighbours before = model.listNeighbours(hidden);
    QSet<QString> ids{hidden};
    if (state.range(1) != 0)
        ids.insert(visible.at(3).id);
    model.setHiddenThreadIDs(ids);
    for (auto _ : state) {
        model.advanceSelection(before);
        benchmark::DoNotOptimize(model.selectedThreadID());
    }
}

} // namespace

BENCHMARK(rederiveAfterHiding)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(rederiveAfterArchive)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(rederiveAfterRefresh)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(rederiveAfterViewSwitch)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(selectionAfterAHide)
    ->Args({5000, 0})
    ->Args({50000, 0})
    ->Args({5000, 1})
    ->Args({50000, 1})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(moveSelectionOneStep)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(moveSelectionWithReaderOpen)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    return bench::runBenchmarks<QApplication>(argc, argv);
}
