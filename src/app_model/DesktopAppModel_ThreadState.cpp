#include "app_model/DesktopAppModel.h"

#include "model/InternetDateTime.h"
#include "services/rest/SupabaseClient.h"

namespace kestrevale {

QCoro::Task<> DesktopAppModel::writeThreadState(ThreadStateWriteRow row) {
    // Each write stands for the whole row, so an older one landing last would undo a newer one:
    // the caller's place in the thread's line keeps them one after another, in the order made.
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
