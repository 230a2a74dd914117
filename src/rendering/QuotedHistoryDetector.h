#pragma once

#include "rendering/StyledText.h"

#include <optional>

namespace kestrevale {

// Splits a message body into what its sender wrote, the quoted history of earlier messages below
// it and the sender's signature, so the reader can fold away all but the first. HTML markers of
// the common mail programs are tried first, then textual reply markers in the plain text; when
// neither gives a usable split the whole body is authored text.
class QuotedHistoryDetector {
public:
    // One part of a body, styled and as normalised plain text.
    struct Section {
        StyledText attributedText;
        QString plainText;

        bool operator==(const Section &) const = default;
    };

    enum class Confidence {
        none,      // no split was made
        heuristic, // split at a plain blockquote or a trailing block of ">" lines
        strong,    // split at an explicit marker
    };

    struct Detection {
        Section authored;
        std::optional<Section> quotedHistory;
        std::optional<Section> signature;
        Confidence confidence = Confidence::none;
        QString quotedHistoryLabel;

        bool operator==(const Detection &) const = default;
    };

    // Never fails; an empty body gives an empty authored section.
    static Detection detect(const QString &html, const QString &plainText);
};

} // namespace kestrevale
