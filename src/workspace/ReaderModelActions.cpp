/*
 * Routes the reader's requests to the model: a body is rendered through MessageBodyWorker with the
 * current session and that message's remote-image choice, and archive, trash and pin become the
 * model's own thread calls.
 */
#include "workspace/ReaderModelActions.h"

#include "app_model/DesktopAppModel.h"
#include "rendering/MessageBodyWorker.h"

namespace kestrevale::ReaderModelActions {

// The remote-image choice and the session are read once, before the render starts, so allowing
// images later takes a new call to show them.
QCoro::Task<RenderedMessageBody> renderedBody(DesktopAppModel &model, ThreadMessage message) {
    const bool allowRemote = model.remoteImagesEnabledMessageIDs().contains(message.id);
    std::optional<SupabaseSession> session = model.session();
    co_return co_await MessageBodyWorker::render(model.messageBodyRenderService(), message, session,
                                                 allowRemote);
}

// Returns early when the identifier is already allowed, so the model's set is replaced only when
// it gains a member.
void allowRemoteImages(DesktopAppModel &model, const QString &messageID) {
    if (model.remoteImagesEnabledMessageIDs().contains(messageID))
        return;
    // The set is copied, extended and handed back whole, since the model changes only through its
    // setter.
    QSet<QString> allowed = model.remoteImagesEnabledMessageIDs();
    allowed.insert(messageID);
    model.setRemoteImagesEnabledMessageIDs(std::move(allowed));
}

void reply(DesktopAppModel &) {}
void forward(DesktopAppModel &) {}
void archive(DesktopAppModel &model) {
    model.mutateThread(ThreadMutationOperation::archive);
}
void trash(DesktopAppModel &model) {
    model.mutateThread(ThreadMutationOperation::trash);
}
void togglePin(DesktopAppModel &model) {
    model.togglePin();
}
void remindMe(DesktopAppModel &) {}
void createCalendarEvent(DesktopAppModel &) {}

} // namespace kestrevale::ReaderModelActions
