#include "rendering/StyledTextDocumentView.h"

#include "rendering/LockedTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace kestrevale {

StyledTextDocumentView::StyledTextDocumentView(LookProvider look, QWidget *parent)
    : QTextBrowser(parent), look_(std::move(look)), document_(new LockedTextDocument(this)) {
    setDocument(document_);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    // The surface behind the text shows through, as behind every text of the design.
    viewport()->setAutoFillBackground(false);
}

void StyledTextDocumentView::setStyledText(const StyledText &text) {
    const ColorScheme scheme = effectiveColorScheme(this);
    StyledTextDocument::write(text, *document_, look_(scheme));
    shownScheme_ = scheme;
}

std::unique_ptr<LockedTextDocument> StyledTextDocumentView::takeDocument() {
    std::unique_ptr<LockedTextDocument> taken(document_);
    document_ = new LockedTextDocument(this);
    setDocument(document_);
    document_->setDefaultFont(taken->defaultFont());
    document_->setDefaultTextOption(taken->defaultTextOption());
    document_->setDefaultStyleSheet(taken->defaultStyleSheet());
    document_->setUseDesignMetrics(taken->useDesignMetrics());
    document_->setDocumentMargin(taken->documentMargin());
    document_->setUndoRedoEnabled(taken->isUndoRedoEnabled());
    taken->setParent(nullptr);
    return taken;
}

void StyledTextDocumentView::paintEvent(QPaintEvent *event) {
    // Appearance changes reach widgets as repaints; the colours follow here, once per change.
    const ColorScheme scheme = effectiveColorScheme(this);
    if (shownScheme_ && *shownScheme_ != scheme)
        followScheme(scheme);
    if (drawsSelection()) {
        QTextBrowser::paintEvent(event);
        return;
    }
    // The document as the text browser draws it, less the selection (and the caret, which a
    // read-only text never shows).
    QPainter painter(viewport());
    const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.translate(-offset);
    const QRect clip = event->rect().translated(offset);
    painter.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.clip = clip;
    context.cursorPosition = -1;
    document_->documentLayout()->draw(&painter, context);
}

QMimeData *StyledTextDocumentView::createMimeDataFromSelection() const {
    const QTextCursor selection = textCursor();
    const QTextBlock last = document_->findBlock(selection.selectionEnd());
    bool continued = false;
    for (QTextBlock block = document_->findBlock(selection.selectionStart()).next();
         !continued && block.isValid() && block.blockNumber() <= last.blockNumber();
         block = block.next()) {
        continued = isContinuation(block);
    }
    if (!continued)
        return QTextBrowser::createMimeDataFromSelection();
    // A long paragraph written in several blocks is copied as the one paragraph it is: the
    // breaks between its blocks are taken out, from the last, so the earlier ones keep their
    // places.
    QTextDocument copy;
    QTextCursor(&copy).insertFragment(selection.selection());
    for (QTextBlock block = copy.lastBlock(); block.isValid() && block.previous().isValid();) {
        const QTextBlock previous = block.previous();
        if (isContinuation(block)) {
            QTextCursor join(block);
            join.deletePreviousChar();
        }
        block = previous;
    }
    auto *data = new QMimeData;
    data->setText(copy.toPlainText());
    data->setHtml(copy.toHtml());
    return data;
}

bool StyledTextDocumentView::isContinuation(const QTextBlock &block) {
    return block.blockFormat().boolProperty(StyledTextDocument::continuesParagraphProperty);
}

void StyledTextDocumentView::followScheme(ColorScheme scheme) {
    StyledTextDocument::recolour(*document_, look_(scheme));
    shownScheme_ = scheme;
}

} // namespace kestrevale
