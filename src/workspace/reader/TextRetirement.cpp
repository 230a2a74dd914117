#include "workspace/reader/TextRetirement.h"

#include "rendering/LockedTextDocument.h"
#include "rendering/StyledTextDocumentView.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kestrevale {

namespace {

// The layout of a document being emptied: it lays out nothing. A real layout would place the
// blocks that stay again after every removal, and lay out any it had not reached yet.
class InertLayout final : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;

    void draw(QPainter *, const PaintContext &) override {}
    int hitTest(const QPointF &, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 0; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame *) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock &) const override { return {}; }
    void documentChanged(int, int, int) override {}
};

} // namespace

TextRetirement &TextRetirement::of(QWidget *widget) {
    QWidget *window = widget->window();
    if (auto *found = window->findChild<TextRetirement *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new TextRetirement(window);
}

TextRetirement::TextRetirement(QWidget *window) : QWidget(window) {
    setObjectName(QStringLiteral("retiredText"));
    // Never shown: what it holds is off the screen for good.
    hide();
    turn_.setObjectName(QStringLiteral("nextRetired"));
    turn_.setSingleShot(true);
    turn_.setInterval(0);
    connect(&turn_, &QTimer::timeout, this, &TextRetirement::freePiece);
}

bool TextRetirement::isFreedInPieces(const QTextDocument &document) {
    return document.blockCount() > blocksPerTurn || document.characterCount() > charactersPerTurn;
}

void TextRetirement::take(QWidget *retired) {
    retired->hide();
    retired->setParent(this);
    widgets_.append(retired);
    turn_.start();
}

void TextRetirement::take(QTextDocument *document) {
    document->setParent(this);
    documents_.append(document);
    turn_.start();
}

void TextRetirement::freePiece() {
    if (!documents_.isEmpty()) {
        QTextDocument *document = documents_.first();
        const int length = document ? document->characterCount() : 0;
        if (length > 1 && !dynamic_cast<InertLayout *>(document->documentLayout())) {
            // A piece of its own: the blocks' layouts go with the layout.
            document->setDocumentLayout(new InertLayout(document));
        } else {
            if (length > 1)
                removeLastPiece(*document);
            // A document that cannot be emptied (a piece that would not go) is freed as it is.
            if (length <= 1 || document->characterCount() >= length) {
                delete document;
                documents_.removeFirst();
            }
        }
    } else if (!widgets_.isEmpty()) {
        QWidget *retired = widgets_.first();
        auto *view = qobject_cast<StyledTextDocumentView *>(retired);
        if (!view && retired)
            view = retired->findChild<StyledTextDocumentView *>();
        if (view) {
            // The document is emptied in turns of its own; the view without it costs little.
            take(&view->lockedDocument());
            if (view == retired)
                widgets_.removeFirst();
            delete view;
        } else {
            delete retired;
            widgets_.removeFirst();
        }
    }
    if (!isEmpty())
        turn_.start();
}

void TextRetirement::removeLastPiece(QTextDocument &document) {
    // From the end, so that the layout moves nothing that stays; whole blocks, so that it lays
    // nothing out again.
    QTextBlock first = document.lastBlock();
    const int end = first.position() + first.length() - 1;
    int blocks = 1;
    for (QTextBlock above = first.previous();
         above.isValid() && blocks < blocksPerTurn && end - above.position() <= charactersPerTurn;
         above = above.previous()) {
        first = above;
        ++blocks;
    }
    QTextCursor piece(&document);
    piece.setPosition(std::max(0, first.position() - 1));
    piece.setPosition(end, QTextCursor::KeepAnchor);
    piece.removeSelectedText();
}

} // namespace kestrevale
