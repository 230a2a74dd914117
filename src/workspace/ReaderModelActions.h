#pragma once

#include "model/ThreadMessage.h"
#include "rendering/RenderedMessageBody.h"

#include <QCoroTask>

namespace kestrevale {

class DesktopAppModel;

// The model operations the reader's controls and bodies call, in one place while some of them
// are still being added to the model.
namespace ReaderModelActions {

QCoro::Task<RenderedMessageBody> renderedBody(DesktopAppModel &model, ThreadMessage message);
void allowRemoteImages(DesktopAppModel &model, const QString &messageID);
void reply(DesktopAppModel &model);
void forward(DesktopAppModel &model);
void archive(DesktopAppModel &model);
void trash(DesktopAppModel &model);
void togglePin(DesktopAppModel &model);
void remindMe(DesktopAppModel &model);
void createCalendarEvent(DesktopAppModel &model);

} // namespace ReaderModelActions

} // namespace kestrevale
