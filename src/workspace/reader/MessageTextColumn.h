#pragma once

#include "rendering/StyledText.h"
#include "workspace/reader/MessageLinks.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevale {

class MessageTextView;
class TextRetirement;

// One part of a message body (the authored text, the signature, the quoted history) as the
// reader shows it: text views stacked without a gap, each holding at most `partLength`
// characters and `partParagraphs` paragraphs, so that no document the window's thread writes, lays
// out, grows or drops is longer than that, however long the body. A text document's cost is not
// only its layout: its buffers grow by doubling and are copied whole, and it is freed and re-laid
// whole; a body of megabytes in one document would hold the window for tens of milliseconds at each
// such step. Parts end at a paragraph's end where one lies near the limit, else after a space. The
// parts are made one after another, top first, each once the one above is written, in a turn of
// the event loop that writes nothing (see MessageTextView::makeInATurnOfItsOwn). The column places
// its parts itself: a part that grows moves only the parts below it, so writing the last part
// costs the same however many parts stand above it. Parts of a text that is replaced, and a
// column that goes with its body, are handed whole to the window's keeper (TextRetirement), which
// frees them a piece per turn: a very long body is hundreds of views and documents. Every part is
// a MessageTextView: links, Tab between links, selection and screen readers work within a part.
class MessageTextColumn final : public QWidget {
    Q_OBJECT

public:
    // With an identifier the first part carries it, and the accessible name "Message body".
    MessageTextColumn(const std::optional<QString> &accessibilityIdentifier,
                      MessageLinkOpener openLink, QWidget *parent = nullptr);
    ~MessageTextColumn() override;

    static constexpr qsizetype partLength = 64 * 1024;
    static constexpr qsizetype partParagraphs = 2048;

    void setText(const StyledText &text);
    const StyledText &text() const { return text_; }

    // The part views made so far, top first; never empty.
    QList<MessageTextView *> parts() const;
    MessageTextView *firstPart() const;
    // Whether a part is still being written or made.
    bool isWriting() const;

    // The parts stacked, at the column's width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where the part starting at `start` ends: at its `partParagraphs`th line break, else all of
    // the rest when it fits, else at the last line break in the part's second half, else after
    // its last space, else at the limit (never inside a surrogate pair).
    static qsizetype partEnd(const QString &text, qsizetype start);

    // Hands every column in `leaving`, a tree of widgets destroyed in this turn, to the window's
    // keeper, parts and all, so that the tree's destruction frees nothing of them. Done before
    // any destructor runs: a widget moved out of a tree being destroyed would leave it half
    // torn down while its move is still being told about.
    static void retireEachIn(QWidget *leaving);

signals:
    // The last part of the text was written.
    void written();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Asks for the next part to be made, in a turn of its own.
    void askForPart();
    void addPart();
    void partWritten();
    // Stacks the parts from the one at `index` down, each below the one above and the spacing
    // kept between them, and takes the new height.
    void placeFrom(qsizetype index);
    // Stops the part and hands it to the window's keeper.
    void retire(MessageTextView *part);

    std::optional<QString> accessibilityIdentifier_;
    MessageLinkOpener openLink_;
    StyledText text_;
    QList<MessageTextView *> parts_;
    // The space kept above each part: where a part ends a paragraph, the spacing below it.
    QList<int> spacingAbove_;
    int height_ = 0;
    // Where the next part starts; the text's length once every part is made.
    qsizetype nextStart_ = 0;
    bool partAsked_ = false;
    // Where the window keeps what waits to be freed; known once the column is shown.
    QPointer<TextRetirement> retirement_;
    // Handed to the keeper with its parts, which the keeper frees.
    bool retired_ = false;
};

} // namespace kestrevale
