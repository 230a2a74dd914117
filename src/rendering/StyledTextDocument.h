#pragma once

#include "rendering/StyledText.h"

#include <QColor>
#include <QFont>
#include <QTextCursor>
#include <QTextFormat>

#include <limits>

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
    // The block format property set on a block that goes on with the paragraph before it: the
    // break between them is no paragraph's end.
    static constexpr int continuesParagraphProperty = QTextFormat::UserProperty + 2;

    // Replaces the document's content.
    static void write(const StyledText &text, QTextDocument &document, const StyledTextLook &look);

    // Paints every written character in the colour of its role in `look`. Text, links, images and
    // layout stay; characters already in their colour are not touched, so recolouring in the
    // colours the document has changes nothing.
    static void recolour(QTextDocument &document, const StyledTextLook &look);
};

// Writes styled text into a document a piece at a time, so that a long text is written over
// several turns of the event loop. A document that has a width lays out each piece as it is
// written, so no turn lays out more than the piece it wrote. Pieces end where a block ends. A
// paragraph longer than `longestBlock` characters is written as consecutive blocks of at most
// that length, drawn without a gap between them: laying out one block takes time growing faster
// than its length, and some paragraphs (one unbroken run of a few megabytes, a paragraph of a
// million short lines) would never finish as one block. In a document with a text width a block
// is cut where one of its laid-out lines ends, so the paragraph breaks its lines where it would
// written whole; without one (or where a block lays out in one line) it is cut after a space
// near the limit. Each cut block carries `continuesParagraphProperty`. The writer must not
// outlive the document.
class StyledTextWriter {
public:
    // Clears the document; nothing of the text is written yet.
    StyledTextWriter(StyledText text, QTextDocument &document, StyledTextLook look,
                     qsizetype longestBlock = std::numeric_limits<qsizetype>::max());

    // Writes at least `characters` more characters (fewer at the end of the text), then on to
    // the end of the block reached. Returns whether the whole text is written.
    bool writeSome(qsizetype characters);
    bool isDone() const { return run_ >= text_.runs().size(); }
    // The characters of the text written so far.
    qsizetype written() const { return position_; }

private:
    void continueBlock();
    // With a text width: fills the block with the stretch that ends at `end` up to its room,
    // then hands the block's last laid-out line to the next block; false, with nothing written,
    // when the block lays out in one line.
    bool cutsWhereALineEnds(qsizetype end);
    // Goes back to an earlier character of the block being written.
    void rewindTo(qsizetype position);

    StyledText text_;
    QTextDocument &document_;
    StyledTextLook look_;
    qsizetype longestBlock_;
    QTextCursor cursor_;
    qsizetype run_ = 0;
    qsizetype position_ = 0;
    QTextCharFormat format_;
    // Characters written in the block the cursor is in.
    qsizetype blockLength_ = 0;
    int imageNumber_ = 0;
};

} // namespace kestrevale
