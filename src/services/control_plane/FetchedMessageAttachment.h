#pragma once

#include <QByteArray>
#include <QString>

namespace kestrevale {

// The bytes of one attachment exactly as the control plane sent them. What may be shown is
// decided by whoever embeds them, not here.
struct FetchedMessageAttachment {
    QByteArray data;
    // The reply's media type without parameters, or "application/octet-stream".
    QString mimeType;

    bool operator==(const FetchedMessageAttachment &) const = default;
};

} // namespace kestrevale
