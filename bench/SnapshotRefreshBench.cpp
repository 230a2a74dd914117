// What a refresh's backend reads cost as the user's thread_state table grows: the snapshot of a
// busy mailbox (100 threads, 200 messages with HTML bodies, accounts and drafts) loaded through
// the real data layer from the loopback gateway fake, once with 100 state rows and once with
// 20,000 (one per thread ever touched). Only the states of the snapshot's own threads matter,
// so the two should cost nearly the same; the "ratio" counter is the 20,000-row load's time in
// 100-row loads, kept at or under 1.2. Both run in every iteration, alternating, so that clock
// changes and cache state affect them alike. Numbers are tracked, not asserted.
#include "BenchSupport.h"
#include "SignedInSession.h"

#include "platform/MemorySecretStore.h"
#include "services/auth/NativeWebAuthenticationSession.h"
#include "services/rest/SupabaseClient.h"
#include "support/AwaitTask.h"
#include "support/BackendRowFixtures.h"
#include "support/FakeRestGateway.h"

#include <QCoreApplication>
#include <QDateTime>

#include <memory>

using namespace kestrevale;

namespace {

// A signed-in data layer over a gateway whose thread_state holds `stateRows` rows.
class RefreshBackend {
public:
    explicit RefreshBackend(int stateRows) {
        if (!gateway_.listen())
            qFatal("the gateway fake could not listen");
        testing::fillBusyMailbox(gateway_);
        QList<QJsonObject> states;
        const QStringList triage{QStringLiteral("pending"), QStringLiteral("waiting"),
                                 QStringLiteral("done")};
        for (int thread = 0; thread < std::min(stateRows, 100); ++thread) {
            states.append(
                testing::stateRow(QStringLiteral("thread-%1").arg(thread, 3, 10, QLatin1Char('0')),
                                  triage[thread % 3], thread % 7 == 0));
        }
        // Threads touched long ago, none of them among the snapshot's.
        for (int old = 100; old < stateRows; ++old) {
            states.append(testing::stateRow(QStringLiteral("old-thread-%1").arg(old),
                                            QStringLiteral("done"), false));
        }
        gateway_.setRows(QStringLiteral("thread_state"), states);

        bench::storeSignedInSession(gateway_, store_);
        DesktopEnvironment environment;
        environment.supabaseURL = gateway_.url();
        environment.supabaseAnonKey = gateway_.publicKey();
        client_ = std::make_unique<SupabaseClient>(
            environment, webAuthentication_, store_,
            QString::fromLatin1(SupabaseClient::defaultStorageKey));
    }

    MailboxSnapshot load() { return awaitTask(client_->loadMailboxSnapshot()); }

private:
    FakeRestGateway gateway_;
    MemorySecretStore store_;
    NativeWebAuthenticationSession webAuthentication_;
    std::unique_ptr<SupabaseClient> client_;
};

void RefreshAgainstStateRows(benchmark::State &state) {
    RefreshBackend few(100);
    RefreshBackend many(20'000);
    // Connections opened and the session read once before timing.
    benchmark::DoNotOptimize(few.load());
    benchmark::DoNotOptimize(many.load());
    bench::timeSideBySide(
        state, "rows_100_us", [&] { benchmark::DoNotOptimize(few.load()); }, "rows_20000_us",
        [&] { benchmark::DoNotOptimize(many.load()); });
}
BENCHMARK(RefreshAgainstStateRows)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

int main(int argc, char **argv) {
    return bench::runBenchmarks<QCoreApplication>(argc, argv);
}
