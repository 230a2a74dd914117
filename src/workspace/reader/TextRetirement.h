#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class QTextDocument;

namespace kestrevale {

// Where a window keeps what the reader's texts left behind (the views of a body that was left or
// whose text was replaced, and the documents they held) until it is freed, a piece of bounded cost
// per turn of the event loop. Freeing costs in proportion to what is freed: a text view is a
// frame's worth of widgets, and a document of a few thousand short lines takes a frame or more to
// free at once; a very long body is hundreds of both. Nothing is freed in the turn that hands it
// over: the keeper takes a view, or a whole column of views, as it stands, and hides it. Each
// later turn frees one piece: a document's last `blocksPerTurn` blocks (or fewer, at most about
// `charactersPerTurn` characters), an emptied document, or a view whose document was taken out
// first. The window owns the keeper: what still waits when the window goes is freed with it.
class TextRetirement final : public QWidget {
    Q_OBJECT

public:
    static constexpr int blocksPerTurn = 256;
    static constexpr int charactersPerTurn = 16 * 1024;

    // The keeper of the window that `widget` is in, made on first use.
    static TextRetirement &of(QWidget *widget);

    // Takes a widget holding text views (a view, a column of them) off the screen; its views and
    // their documents are freed in the turns that follow. Whoever hands it over has stopped
    // everything that would still write into it.
    void take(QWidget *retired);
    // Takes a document that no view shows any more, or one whose view goes in this turn.
    void take(QTextDocument *document);
    // Whether a document that holds this much is freed in pieces rather than at once.
    static bool isFreedInPieces(const QTextDocument &document);

    // Whether nothing waits to be freed.
    bool isEmpty() const { return documents_.isEmpty() && widgets_.isEmpty(); }

private:
    explicit TextRetirement(QWidget *window);

    void freePiece();
    // Removes the last blocks of the document, as many as one turn may free.
    static void removeLastPiece(QTextDocument &document);

    // In the order they came; each document is emptied before the next thing is touched.
    QList<QPointer<QTextDocument>> documents_;
    QList<QPointer<QWidget>> widgets_;
    QTimer turn_;
};

} // namespace kestrevale
