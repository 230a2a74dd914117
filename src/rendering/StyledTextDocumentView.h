#pragma once

#include "design/ColorScheme.h"
#include "rendering/StyledTextDocument.h"

#include <QTextBrowser>

#include <functional>
#include <memory>
#include <optional>

class QTextBlock;

namespace kestrevale {

class LockedTextDocument;

// Shows styled text (a message body) read-only in a locked document, in the look of the
// appearance it is drawn in. A change of appearance recolours the shown text by its colour roles
// before the next paint; the body is neither read nor written again. Links are only reported
// (`anchorClicked`): which of them may open is for the view's user to decide.
class StyledTextDocumentView : public QTextBrowser {
    Q_OBJECT
public:
    using LookProvider = std::function<StyledTextLook(ColorScheme)>;

    explicit StyledTextDocumentView(LookProvider look, QWidget *parent = nullptr);

    void setStyledText(const StyledText &text);
    LockedTextDocument &lockedDocument() const { return *document_; }
    // Shows a new, empty document, set up as the one shown so far, and gives that one up to the
    // caller, who frees it: freeing a long document at once would hold the window.
    std::unique_ptr<LockedTextDocument> takeDocument();
    // The scheme whose colours the document holds; none before anything was written.
    std::optional<ColorScheme> shownScheme() const { return shownScheme_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // What a copy of the selection gives: the text as written, without a break where a long
    // paragraph was cut into blocks.
    QMimeData *createMimeDataFromSelection() const override;
    // The appearance the view is painted in changed from the one its text was written in: the
    // text is recoloured, at once.
    virtual void followScheme(ColorScheme scheme);
    // Whether the selection is drawn as selected text; a view that shows it otherwise (a link
    // the keyboard is on) says no while it does.
    virtual bool drawsSelection() const { return true; }
    StyledTextLook look(ColorScheme scheme) const { return look_(scheme); }
    void setShownScheme(ColorScheme scheme) { shownScheme_ = scheme; }

private:
    static bool isContinuation(const QTextBlock &block);

    LookProvider look_;
    LockedTextDocument *document_;
    std::optional<ColorScheme> shownScheme_;
};

} // namespace kestrevale
