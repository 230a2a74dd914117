#include "workspace/reader/MessageTextView.h"

#include "rendering/CleanMessageBodyRenderer.h"
#include "rendering/LockedTextDocument.h"

#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace kestrevale {

MessageTextView::MessageTextView(const StyledText &text,
                                 const std::optional<QString> &accessibilityIdentifier,
                                 MessageLinkOpener openLink, QWidget *parent)
    : StyledTextDocumentView(&CleanMessageBodyRenderer::houseLook, parent),
      openLink_(std::move(openLink)) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextBrowserInteraction);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setContentsMargins(0, 0, 0, 0);
    setViewportMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The reader keeps the keyboard; a click still selects text.
    setFocusPolicy(Qt::ClickFocus);
    lockedDocument().setDocumentMargin(0);
    if (accessibilityIdentifier) {
        setObjectName(*accessibilityIdentifier);
        setAccessibleName(QStringLiteral("Message body"));
    }
    connect(this, &QTextBrowser::anchorClicked, this, &MessageTextView::openLink);
    setText(text);
}

void MessageTextView::setText(const StyledText &text) {
    text_ = text;
    setStyledText(text_);
    lockedDocument().setDocumentMargin(0);
    measuredWidth_ = -1;
    remeasure();
}

QSize MessageTextView::measuredSize() const {
    return {std::max(1, width()), measuredHeight_};
}

QSize MessageTextView::sizeHint() const {
    return measuredSize();
}

QSize MessageTextView::minimumSizeHint() const {
    return {1, measuredHeight_};
}

void MessageTextView::resizeEvent(QResizeEvent *event) {
    StyledTextDocumentView::resizeEvent(event);
    // Moves and height changes leave the layout as it is: only a new width re-lays the text.
    if (event->size().width() != measuredWidth_)
        remeasure();
}

void MessageTextView::wheelEvent(QWheelEvent *event) {
    // The reader's column scrolls; the body never does.
    event->ignore();
}

void MessageTextView::remeasure() {
    const int width = std::max(1, this->width());
    measuredWidth_ = this->width();
    QTextDocument &document = lockedDocument();
    document.setTextWidth(width);
    const int height = static_cast<int>(std::ceil(document.size().height()));
    if (height == measuredHeight_ && minimumHeight() == height)
        return;
    measuredHeight_ = height;
    setFixedHeight(height);
    updateGeometry();
}

void MessageTextView::openLink(const QUrl &url) {
    if (isOpenableMessageLink(url) && openLink_)
        openLink_(url);
    else
        emit linkRefused(url);
}

} // namespace kestrevale
