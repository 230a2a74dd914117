/*
 * Builds what the reader shows from a detection: its sections and history label as they are, plus
 * the blocked remote image count.
 */
#include "rendering/RenderedMessageBody.h"

namespace kestrevale {

RenderedMessageBody RenderedMessageBody::make(const QuotedHistoryDetector::Detection &detection,
                                              int blockedRemoteImageCount) {
    return RenderedMessageBody{detection.authored, detection.quotedHistory, detection.signature,
                               detection.quotedHistoryLabel, blockedRemoteImageCount};
}

} // namespace kestrevale
