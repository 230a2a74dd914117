#pragma once

#include "rendering/StyledTextDocumentView.h"
#include "workspace/reader/MessageLinks.h"

#include <optional>

namespace kestrevale {

// One part of a message body in the reader: selectable, never editable, exactly as tall as its
// text laid out at the width it is given, so the reader's column scrolls as a whole and the body
// never scrolls by itself (wheel turns pass on to the enclosing scroll area). It loads nothing:
// images come embedded in the styled text. A clicked link opens only when it is a web page or a
// mail address.
class MessageTextView final : public StyledTextDocumentView {
    Q_OBJECT

public:
    // With an identifier the view also carries the accessible name "Message body".
    MessageTextView(const StyledText &text, const std::optional<QString> &accessibilityIdentifier,
                    MessageLinkOpener openLink, QWidget *parent = nullptr);

    // Replaces the text and measures it again at the current width.
    void setText(const StyledText &text);
    const StyledText &text() const { return text_; }

    // The text's laid-out size at the current width: the width, and the height rounded up.
    QSize measuredSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A link was clicked that is not allowed to open.
    void linkRefused(const QUrl &url);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void remeasure();
    void openLink(const QUrl &url);

    StyledText text_;
    MessageLinkOpener openLink_;
    int measuredWidth_ = -1;
    int measuredHeight_ = 0;
};

} // namespace kestrevale
