#include "app_model/DesktopAppModel.h"

namespace kestrevale {

void DesktopAppModel::reconcileSelection() {
    // The thread list's derivation fills this in; until then an open thread or a selection that
    // names no loaded thread is dropped, so the reader never shows a thread that is gone.
    const auto isLoaded = [this](const QString &id) {
        return std::any_of(threads_.cbegin(), threads_.cend(),
                           [&id](const ThreadSummary &thread) { return thread.id == id; });
    };
    if (selectedThreadID_ && !isLoaded(*selectedThreadID_))
        setSelectedThreadID(std::nullopt);
    if (openThreadID_ && !isLoaded(*openThreadID_)) {
        setOpenThreadID(std::nullopt);
        updateDerivedModeState();
    }
}

QCoro::Task<> DesktopAppModel::performSearch(QString query, std::optional<QString> cursor,
                                             bool append) {
    // The search itself comes with the thread list's derivation; nothing to run yet.
    Q_UNUSED(query);
    Q_UNUSED(cursor);
    Q_UNUSED(append);
    co_return;
}

} // namespace kestrevale
