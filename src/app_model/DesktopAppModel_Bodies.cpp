#include "app_model/DesktopAppModel.h"

#include "rendering/MessageBodyWorker.h"

namespace kestrevale {

QCoro::Task<RenderedMessageBody> DesktopAppModel::renderedBody(ThreadMessage message) {
    const Alive self(this);
    const std::optional<SupabaseSession> session = co_await currentSession();
    if (!self)
        co_return RenderedMessageBody{};
    const bool allowRemote = remoteImagesEnabledMessageIDs_.contains(message.id);

    // Images are resolved here, on the thread that owns the service's network; the body is read
    // and split on the worker pool, so a long or hostile one never stalls the window. A render
    // in flight keeps what it needs of the service when the model goes away meanwhile.
    co_return co_await MessageBodyWorker::render(*messageBodyRenderService_, message, session,
                                                 allowRemote);
}

void DesktopAppModel::allowRemoteImages(const QString &messageID) {
    if (remoteImagesEnabledMessageIDs_.contains(messageID))
        return;
    QSet<QString> allowed = remoteImagesEnabledMessageIDs_;
    allowed.insert(messageID);
    setRemoteImagesEnabledMessageIDs(std::move(allowed));
}

} // namespace kestrevale
