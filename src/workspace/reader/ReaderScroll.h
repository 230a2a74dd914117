#pragma once

#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <optional>

class QKeyEvent;
class QVBoxLayout;
class QVariantAnimation;

namespace kestrevale {

class DesktopAppModel;

// The scroll view of the reader layout: the reader and, while a draft exists, the reply
// composer under it. A click on its blank space gives the reader the keyboard attention. When
// the composer comes it scrolls it into view and, a quarter of a second later, puts the caret in
// its body unless the draft went away or was replaced, an overlay opened, or the keyboard has
// already reached one of the composer's inputs, meanwhile.
// While it is shown it reads the conversation by keys: Page Down and Space a page down, Page Up
// and Shift+Space a page up, Home and End to the top and the end. A focused text field or
// control that takes these keys keeps them; any other press of them, inside the reader or with
// nothing focused, scrolls. A control of the reader that Tab reaches is scrolled into view.
// The caret of the composer's input that holds the keyboard stays in view, below whatever covers
// the top of the view: a caret the user moves (typing, moving it, pasting) or whose text is edited
// where it stands (Delete, a cut, an undo, an input method's commit) is scrolled to, and one the
// layout moves (mail laid in above the reply, the body growing as it is typed in) is held where
// it stood on screen. The keyboard coming back to the caret it left (the window activated again)
// changes neither the text nor the caret, and moves nothing: the place the user scrolled to stays.
class ReaderScroll final : public QScrollArea {
    Q_OBJECT
public:
    ReaderScroll(DesktopAppModel &model, QWidget *reader,
                 std::function<QWidget *(DesktopAppModel &)> makeComposer,
                 QWidget *parent = nullptr);
    ~ReaderScroll() override;

    static constexpr int maxContentWidth = 920;
    static constexpr int spacing = 24;
    static constexpr std::chrono::milliseconds composerFocusDelay{250};

    QWidget *reader() const { return reader_; }
    // The reply composer; none while there is no draft.
    QWidget *composer() const { return composer_; }

    // Adds or removes the reply composer to match the model.
    void syncComposer();
    // Where the scroll ends so that the composer's bottom edge meets the visible area's.
    int composerScrollTarget() const;
    QVariantAnimation *scrollAnimation() const { return scrollAnimation_; }

    // Scrolls for a reading key; false when the key is not one.
    bool readByKey(const QKeyEvent &event);

    // A widget laid over the top of the view (the window's title band): the caret is kept below
    // the part of the view it covers, whatever its height.
    void setTopCover(QWidget *cover);
    // How much of the visible area's top the cover hides now.
    int coveredTop() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void composerAppeared();
    struct Caret {
        QWidget *input;
        QRect inInput;
        QRect inContent;
    };
    // The caret of the composer's input that has the keyboard, in that input and in the scrolled
    // content; none while the keyboard is elsewhere.
    std::optional<Caret> composerCaret() const;
    enum class CaretChange {
        // The content around the caret moved.
        layout,
        // The input method heard of the caret, or the keyboard reached an input: a move of the
        // user's unless the caret is where it was last followed.
        notice,
        // The text of the input with the caret changed: shown even when the caret stands where
        // it stood (text deleted after it).
        edited,
        // The reader was scrolled to the composer: the caret is brought in view from where it
        // stands now.
        scrolledTo,
    };
    // Follows the caret once the layout passes the change brought have run.
    void followCaret(CaretChange change);
    void bringCaretInStep();
    // Notes where on screen the caret stands with the reader scrolled to `scrollValue`.
    void holdCaret(const std::optional<QRect> &caret, int scrollValue);
    // Where the reader scrolled to `from` scrolls to, as little as brings `caret` with `margin`
    // above and below it into the part of the visible area the cover leaves.
    int scrollShowing(int from, const QRect &caret, int margin) const;

    DesktopAppModel &model_;
    std::function<QWidget *(DesktopAppModel &)> makeComposer_;
    QWidget *column_;
    QVBoxLayout *stack_;
    QWidget *reader_;
    QWidget *composer_ = nullptr;
    QVariantAnimation *scrollAnimation_;
    // The window whose presses that no widget took reach the reader.
    QPointer<QWidget> keyWindow_;
    QMetaObject::Connection focusFollow_;
    QMetaObject::Connection caretFollow_;
    // The composer's input that has the keyboard, and what tells of edits of its text.
    QPointer<QWidget> caretInput_;
    QMetaObject::Connection caretEdits_;
    QPointer<QWidget> topCover_;
    // The caret's top in the visible area as last seen there; none once it left the screen.
    std::optional<int> caretOnScreen_;
    // The caret as last followed, in its input: a notice that finds it there again is no move.
    QPointer<QWidget> followedInput_;
    QRect followedCaret_;
    bool caretFollowQueued_ = false;
    bool caretScrolledTo_ = false;
    bool caretNoticed_ = false;
    bool caretEdited_ = false;
    // The user moved the caret further than the reader reached then.
    bool caretOwed_ = false;
};

} // namespace kestrevale
