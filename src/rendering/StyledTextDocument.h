#pragma once

#include "rendering/StyledText.h"

#include <QColor>
#include <QFont>
#include <QTextFormat>

class QTextDocument;

namespace kestrevale {

// The colours and the body font a styled text is drawn with, resolved for the current appearance.
struct StyledTextLook {
    QFont bodyFont;
    QColor bodyColour;
    QColor linkColour;

    QColor colour(StyledColourRole role) const {
        return role == StyledColourRole::link ? linkColour : bodyColour;
    }
};

// Turns styled text back into a text document for a view to show. Images are handed to the
// document as resources of its own, so a `LockedTextDocument` shows them without loading
// anything. Bold runs are drawn semibold; links carry their target as the anchor. Every character
// keeps its colour role beside the colour, so the shown text can follow a change of appearance
// without being written again.
class StyledTextDocument {
public:
    // The character format property that holds a run's `StyledColourRole`.
    static constexpr int colourRoleProperty = QTextFormat::UserProperty + 1;

    // Replaces the document's content.
    static void write(const StyledText &text, QTextDocument &document, const StyledTextLook &look);

    // Paints every written character in the colour of its role in `look`. Text, links, images and
    // layout stay; characters already in their colour are not touched, so recolouring in the
    // colours the document has changes nothing.
    static void recolour(QTextDocument &document, const StyledTextLook &look);
};

} // namespace kestrevale
