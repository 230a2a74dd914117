#include "app_model/DesktopAppModel.h"

#include "services/rest/SupabaseClient.h"

namespace kestrevale {

QCoro::Task<> DesktopAppModel::writeThreadState(ThreadStateWriteRow row) {
    // Each write stands for the whole row, so an older one landing last would undo a newer one:
    // the caller's place in the thread's line keeps them one after another, in the order made.
    co_await supabaseClient_->writeThreadState(std::move(row));
}

void DesktopAppModel::readBackShownThreads(quint64 readBegan) {
    if (shownThreads_.isEmpty())
        return;
    // Only the conversations acted on are looked at again; the others show as loaded anyway.
    QList<QString> replaced;
    for (const ThreadSummary &thread : threads_) {
        if (shownThreads_.holds(thread.id) && shownThreads_.readBack(thread, readBegan))
            replaced.append(thread.id);
    }
    // Only now may the conversations this read was the last to predate be let go: had it been
    // earlier, its own older rows would have shown in their place.
    shownThreads_.prune();
    const ThreadListBatch batch(*this);
    for (const QString &id : std::as_const(replaced))
        publishShownThread(id);
}

} // namespace kestrevale
