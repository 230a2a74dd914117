#pragma once

#include "rendering/QuotedHistoryDetector.h"

namespace kestrevale {

// What the reader shows for one message: the parts of its body and how many remote images were
// left out because the user has not allowed them.
struct RenderedMessageBody {
    QuotedHistoryDetector::Section authored;
    std::optional<QuotedHistoryDetector::Section> quotedHistory;
    std::optional<QuotedHistoryDetector::Section> signature;
    QString quotedHistoryLabel;
    int blockedRemoteImageCount = 0;

    // The detection of the HTML that an image pass produced, with that pass's blocked count.
    static RenderedMessageBody make(const QuotedHistoryDetector::Detection &detection,
                                    int blockedRemoteImageCount);
};

} // namespace kestrevale
