#include "rendering/StyledTextDocumentView.h"

#include "rendering/LockedTextDocument.h"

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

void StyledTextDocumentView::paintEvent(QPaintEvent *event) {
    // Appearance changes reach widgets as repaints; the colours follow here, once per change.
    const ColorScheme scheme = effectiveColorScheme(this);
    if (shownScheme_ && *shownScheme_ != scheme)
        followScheme(scheme);
    QTextBrowser::paintEvent(event);
}

void StyledTextDocumentView::followScheme(ColorScheme scheme) {
    StyledTextDocument::recolour(*document_, look_(scheme));
    shownScheme_ = scheme;
}

} // namespace kestrevale
