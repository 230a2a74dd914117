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
    QSet<QString> listed;
    for (const ThreadSummary &thread : threads_) {
        if (!shownThreads_.holds(thread.id))
            continue;
        listed.insert(thread.id);
        shownThreads_.readBack(thread, readBegan);
    }
    // Search results are read on their own: what they hold of a conversation may predate its
    // answer, so it keeps showing what was confirmed.
    if (searchResults_) {
        for (const ThreadSummary &thread : *searchResults_) {
            if (shownThreads_.holds(thread.id))
                listed.insert(thread.id);
        }
    }
    // The conversation a reply keeps in the reader shows what was confirmed of it there, until
    // the reply lets it go.
    if (const std::optional<QString> held = heldOpenThreadID(); held && shownThreads_.holds(*held))
        listed.insert(*held);
    // Only now may the conversations this read was the last to predate be let go: had it been
    // earlier, its own older rows would have shown in their place.
    const QList<QString> unlisted = shownThreads_.prune(listed);
    const ThreadListBatch batch(*this);
    // Laid over the rows anew, each: a sign-out since the answers came took what was laid.
    for (const QString &id : std::as_const(listed))
        publishShownThread(id);
    for (const QString &id : unlisted)
        publishShownThread(id);
}

} // namespace kestrevale
