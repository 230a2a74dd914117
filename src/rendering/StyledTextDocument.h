#pragma once

#include "rendering/StyledText.h"

#include <QColor>
#include <QFont>

class QTextDocument;

namespace kestrevale {

// The colours and the body font a styled text is drawn with, resolved for the current appearance.
struct StyledTextLook {
    QFont bodyFont;
    QColor bodyColour;
    QColor linkColour;
};

// Turns styled text back into a text document for a view to show. Images are handed to the
// document as resources of its own, so a `LockedTextDocument` shows them without loading
// anything. Bold runs are drawn semibold; links carry their target as the anchor.
class StyledTextDocument {
public:
    // Replaces the document's content.
    static void write(const StyledText &text, QTextDocument &document, const StyledTextLook &look);
};

} // namespace kestrevale
