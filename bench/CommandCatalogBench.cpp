// The command catalog as the key router and the palette use it: the router reads it at every
// press, the palette filters it at every typed character, and a selection move renames two of
// its commands. None of them may depend on the mailbox's size. Numbers are tracked, not asserted.
#include "BenchSupport.h"
#include "app_model/DesktopAppModel.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace kestrevale;

namespace {

// A demo-mode model with nine accounts, `count` inbox threads and a label per account.
struct Fixture {
    explicit Fixture(int count) {
        settings = std::make_unique<QSettings>(directory.filePath(QStringLiteral("bench.ini")),
                                               QSettings::IniFormat);
        DesktopAppModel::Services services;
        services.userDefaults = settings.get();
        model = std::make_unique<DesktopAppModel>(DesktopEnvironment{}, std::move(services));
        QList<LinkedAccount> accounts;
        QList<MailboxLabel> labels;
        for (int index = 0; index < 9; ++index) {
            LinkedAccount account;
            account.id = QStringLiteral("acc-%1").arg(index);
            account.emailAddress = QStringLiteral("user%1@example.com").arg(index);
            account.accountOrder = index;
            accounts.append(account);
            labels.append({QStringLiteral("Label_1"), account.id, QStringLiteral("Receipts"),
                           QStringLiteral("user")});
        }
        QList<ThreadSummary> threads;
        for (int index = 0; index < count; ++index) {
            ThreadSummary thread;
            thread.id = QStringLiteral("thread-%1").arg(index);
            thread.linkedAccountID = accounts.at(index % 9).id;
            thread.subject = QStringLiteral("Subject %1").arg(index);
            thread.unreadCount = index % 2;
            thread.lastMessageAt =
                QStringLiteral("2026-03-01T12:00:%1Z").arg(index % 60, 2, 10, QLatin1Char('0'));
            thread.labels = {QStringLiteral("INBOX")};
            threads.append(thread);
        }
        model->applyMailboxData(accounts, {}, {}, threads);
        model->setMailboxLabels(labels);
    }

    QTemporaryDir directory;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<DesktopAppModel> model;
};

// What the router does at a press: take the list and ask one command whether it can run.
void readCatalogAtAPress(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    DesktopAppModel &model = *fixture.model;
    for (auto _ : state) {
        const QList<ShortcutCommand> &commands = model.eventMonitorCommands();
        benchmark::DoNotOptimize(commands.at(11).availability().isAvailable());
    }
}

// A selection move and the catalog read after it: the titles follow the new target.
void moveSelectionThenReadCatalog(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    DesktopAppModel &model = *fixture.model;
    int step = 1;
    for (auto _ : state) {
        model.moveSelection(step);
        step = -step;
        benchmark::DoNotOptimize(model.eventMonitorCommands().size());
    }
}

// One typed character in the palette: every palette command's availability and the filter.
void filterPaletteForATypedCharacter(benchmark::State &state) {
    Fixture fixture(int(state.range(0)));
    DesktopAppModel &model = *fixture.model;
    model.openCommandPalette();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        model.setCommandQuery(longer ? QStringLiteral("go t") : QStringLiteral("go"));
        model.syncActiveCommandToQuery();
        benchmark::DoNotOptimize(model.filteredCommands().size());
    }
}

} // namespace

BENCHMARK(readCatalogAtAPress)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(moveSelectionThenReadCatalog)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(filterPaletteForATypedCharacter)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    return bench::runBenchmarks<QApplication>(argc, argv);
}
