#include "app_model/DesktopAppModel.h"

#include "rendering/MessageBodyRenderService.h"
#include "rendering/QuotedHistoryDetector.h"

namespace kestrevale {

QCoro::Task<RenderedMessageBody> DesktopAppModel::renderedBody(ThreadMessage message) {
    const Alive self(this);
    const std::optional<SupabaseSession> session = co_await currentSession();
    if (!self)
        co_return RenderedMessageBody{};
    const bool allowRemote = remoteImagesEnabledMessageIDs_.contains(message.id);

    // The service's shared state keeps a render going when the model goes away meanwhile.
    const MessageBodyRenderService::RewrittenHtml rewritten =
        co_await messageBodyRenderService_->render(message, session, allowRemote);
    co_return RenderedMessageBody::make(
        QuotedHistoryDetector::detect(rewritten.html, message.plainTextBody),
        rewritten.blockedRemoteImageCount);
}

void DesktopAppModel::allowRemoteImages(const QString &messageID) {
    if (remoteImagesEnabledMessageIDs_.contains(messageID))
        return;
    QSet<QString> allowed = remoteImagesEnabledMessageIDs_;
    allowed.insert(messageID);
    setRemoteImagesEnabledMessageIDs(std::move(allowed));
}

} // namespace kestrevale
