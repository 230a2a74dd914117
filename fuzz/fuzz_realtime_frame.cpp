// The realtime client's frame decoding on whatever the network sends. A frame it accepts,
// written back as a Phoenix message, decodes to the same frame; nothing else gets through.
#include "FuzzSupport.h"

#include "services/realtime/RealtimeFrame.h"

#include <QJsonDocument>

using namespace kestrevale;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const auto frame = RealtimeFrame::parse(text);
    if (!frame)
        return 0;
    FUZZ_CHECK(text.size() <= RealtimeFrame::maxLength);
    FUZZ_CHECK(!frame->topic.isEmpty() && !frame->event.isEmpty());

    QJsonObject message{{QStringLiteral("topic"), frame->topic},
                        {QStringLiteral("event"), frame->event},
                        {QStringLiteral("payload"), frame->payload}};
    if (!frame->ref.isEmpty())
        message.insert(QStringLiteral("ref"), frame->ref);
    const QString written =
        QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    if (written.size() <= RealtimeFrame::maxLength)
        FUZZ_CHECK(RealtimeFrame::parse(written) == frame);
    return 0;
}
