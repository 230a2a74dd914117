#pragma once

#include "rendering/StyledTextDocumentView.h"
#include "workspace/reader/MessageLinks.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace kestrevale {

class StyledTextWriter;

// One part of a message body in the reader: selectable, never editable, exactly as tall as its
// text laid out at the width it is given, so the reader's column scrolls as a whole and the body
// never scrolls by itself (wheel turns pass on to the enclosing scroll area). It loads nothing:
// images come embedded in the styled text. A clicked link opens only when it is a web page or a
// mail address. A long text is written, and laid out, a piece per turn of the event loop, and
// only while the view is shown: the view grows as the pieces arrive. A text with links is a stop
// of the reader's Tab walk: Tab goes from link to link and Return follows the one it is on;
// screen readers see the links as links (see MessageTextAccessible).
class MessageTextView final : public StyledTextDocumentView {
    Q_OBJECT

public:
    // With an identifier the view also carries the accessible name "Message body".
    MessageTextView(const StyledText &text, const std::optional<QString> &accessibilityIdentifier,
                    MessageLinkOpener openLink, QWidget *parent = nullptr);
    ~MessageTextView() override;

    // Texts of more characters or paragraphs than these are written in pieces: laid out at once
    // they would hold the window for longer than a frame.
    static constexpr qsizetype longTextLength = 16 * 1024;
    static constexpr qsizetype longTextParagraphs = 256;
    // The longest block such a text is written in.
    static constexpr qsizetype longestBlock = 2 * 1024;

    // Replaces the text and measures it again at the current width.
    void setText(const StyledText &text);
    // Has every text written in pieces through the line, however short (a view made in a turn
    // that must not write).
    void setWrittenInPieces(bool inPieces) { inPieces_ = inPieces; }
    const StyledText &text() const { return text_; }

    // The text's laid-out size at the current width: the width, and the height rounded up.
    QSize measuredSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether part of a long text is still to be written.
    bool isWriting() const { return writer_ != nullptr; }
    // Stops writing the rest of a long text: the view leaves the screen for good.
    void stopWriting();

    // Long texts are written through one line for the window, a budget per turn of the event
    // loop. A view made for such a text (the next part of a long body) is made through it too,
    // in a turn that makes it and writes nothing: `make` runs once the texts that asked before
    // it had their turns, unless `owner` forgets it first (as it must before it goes).
    static void makeInATurnOfItsOwn(QObject *owner, std::function<void()> make);
    static void forgetMaking(QObject *owner);

    // Opens the link if mail may open it, else reports it refused; as a click on it does.
    void followLink(const QUrl &url);
    // The link the keyboard is on (Tab walks a body's links), if any.
    std::optional<QUrl> keyboardLink() const;

    // Where the links of the shown text are, in document positions, in reading order.
    struct LinkSpan {
        int start = 0;
        int end = 0;
        QUrl target;
    };
    QList<LinkSpan> linkSpans() const;

    // Set while the keyboard is on a link, so the app's key router leaves Return to the body,
    // which follows the link.
    static constexpr const char *holdsActivationKeysProperty = "holdsActivationKeys";

signals:
    // A link was clicked that is not allowed to open.
    void linkRefused(const QUrl &url);
    // The last piece of a long text was written.
    void written();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void followScheme(ColorScheme scheme) override;
    bool drawsSelection() const override { return !keyboardLinkSpan().has_value(); }

private:
    bool isLong() const { return long_; }
    void remeasure();
    // The height of what the document holds, laid out at its width.
    int laidOutHeight() const;
    void setMeasuredHeight(int height);
    // Starts writing the long text again, at the current width and in the current appearance;
    // with `keepHeight` the view keeps its height until the new writing outgrows or ends it.
    void startWriting(bool keepHeight);
    // Writes pieces for about `nanoseconds`, or until the text laid out is `enoughHeight` tall;
    // returns whether the text is written.
    bool writeFor(qint64 nanoseconds, int enoughHeight = QWIDGETSIZE_MAX);
    // Hands a document holding a long text to the window's keeper, to be freed in later turns, and
    // goes on with an empty one; a short one is cleared when it is written again.
    void dropWrittenText();
    void openLink(const QUrl &url);
    // Puts the keyboard on the first or the last link of the text.
    void selectLink(bool first);
    // Keeps the key router and screen readers told which link the keyboard is on.
    void followKeyboardLink();
    // The link the selection covers exactly, as Tab leaves it on one; found from the selection's
    // own paragraph, so a paint never walks the whole text.
    std::optional<LinkSpan> keyboardLinkSpan() const;
    // Where the link's text lies, a rectangle per line it takes, in the view's coordinates.
    QList<QRectF> linkRects(const LinkSpan &link) const;

    StyledText text_;
    bool long_ = false;
    bool inPieces_ = false;
    MessageLinkOpener openLink_;
    int measuredWidth_ = -1;
    int measuredHeight_ = 0;
    class WritingLine;
    std::unique_ptr<StyledTextWriter> writer_;
    int heightFloor_ = 0;
    // A long text waits to be written until the view is shown.
    bool writesWhenShown_ = false;
};

} // namespace kestrevale
