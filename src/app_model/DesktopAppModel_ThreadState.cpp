#include "app_model/DesktopAppModel.h"

#include "model/InternetDateTime.h"
#include "services/AsyncLatch.h"
#include "services/NetworkTransportError.h"
#include "services/rest/SupabaseClient.h"

#include <QScopeGuard>

namespace kestrevale {

QCoro::Task<> DesktopAppModel::writeThreadState(ThreadStateWriteRow row) {
    // Each write stands for the whole row: sent side by side, an older one could land last and
    // undo a newer one, so one thread's writes go out one after another, in the order made.
    const std::shared_ptr<AsyncLatch> previous = stateRowWrites_.value(row.threadID).lock();
    const auto written = std::make_shared<AsyncLatch>();
    stateRowWrites_.removeIf([](const auto &entry) { return entry.value().expired(); });
    stateRowWrites_.insert(row.threadID, written);
    const auto release = qScopeGuard([written] { written->open(); });
    if (previous) {
        const Alive self(this);
        co_await previous->wait();
        if (!self)
            throw NetworkTransportError(QNetworkReply::OperationCanceledError,
                                        QStringLiteral("Operation canceled"));
    }
    co_await supabaseClient_->writeThreadState(std::move(row));
}

namespace {

// Whether `fresh` names a later instant than `held`; text that is no time never counts as later.
bool isLater(const QString &fresh, const QString &held) {
    const std::optional<QDateTime> freshTime =
        parseInternetDateTime(fresh, FractionalSeconds::accepted);
    const std::optional<QDateTime> heldTime =
        parseInternetDateTime(held, FractionalSeconds::accepted);
    if (!freshTime)
        return false;
    return !heldTime || *freshTime > *heldTime;
}

} // namespace

void DesktopAppModel::dropSupersededOverrides() {
    if (threadOverrides_.isEmpty())
        return;
    QHash<QString, ThreadSummary> overrides = threadOverrides_;
    QSet<QString> hidden = hiddenThreadIDs_;
    for (const ThreadSummary &thread : threads_) {
        const auto found = overrides.constFind(thread.id);
        if (found == overrides.cend() || !isLater(thread.lastMessageAt, found->lastMessageAt))
            continue;
        overrides.erase(found);
        hidden.remove(thread.id);
    }
    if (overrides.size() == threadOverrides_.size())
        return;
    const ThreadListBatch batch(*this);
    setThreadOverrides(std::move(overrides));
    setHiddenThreadIDs(std::move(hidden));
}

} // namespace kestrevale
