#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrevale {

class AppOverlayContainer;
class WindowFocusCoordinator;

// What the palette and the prompts share as overlays of the main window: each covers its whole
// parent, shows while the model says it is open and hides after the model has closed it.
//
// The show waits until the model's open has returned, so the overlay comes up once, with the
// query and highlight the model has settled on rather than half-way through them (an overlay
// kept built between openings is then only brought up to date, never rebuilt). The hide waits
// until the model's close has returned, so the model's request for the return focus target is
// made first; and the overlay's own input lets go of the keyboard as it hides,
// so Qt never moves focus to some neighbouring input that the model would then hear of as the
// user's choice.
//
// Nothing beneath an overlay changes as it comes up but the look of what loses the keyboard to it:
// its first frame dims the window's last frame where it lies instead of painting every view
// beneath again, and the next composes the part that showed the keyboard. Later frames compose
// the window beneath as usual, so whatever changes there while the overlay is up still shows.
class OverlayPresenter : public QWidget {
    Q_OBJECT
public:
    // `model` is what the overlay shows; the overlay stops hearing from it as it goes.
    explicit OverlayPresenter(QObject &model, QWidget *parent = nullptr);
    ~OverlayPresenter() override;

    // Shows the overlay or hides it; `appeared` runs each time it comes on screen while open.
    // Made without a parent, the overlay waits for whoever takes it to show it; hidden by its
    // taker (a root view that retires it), it behaves as when it hides itself.
    void setOpen(bool open);
    bool isOpen() const { return open_; }

    // Brings a closed overlay's contents up to date and lays them out, so that an overlay built
    // ahead of its first opening only has to paint then.
    virtual void prepare();

    // Tells which input the model asks for as the overlay closes (see hideNow()).
    void setFocusCoordinator(WindowFocusCoordinator *coordinator);

protected:
    // The top of an overlay's card: its section title, the hero field and the line beneath,
    // padded as every overlay card is.
    static QWidget *cardHeader(QWidget *title, QWidget *hero, QWidget *caption);
    // Stacks `sections` top to bottom in a card `width` wide over the dimmed backdrop, whose
    // click runs `dismiss`; the card fills this overlay.
    AppOverlayContainer *placeCard(const QList<QWidget *> &sections, int width,
                                   std::function<void()> dismiss);

    virtual void appeared() {}
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    // Tab goes round the overlay's own inputs, never to the window beneath it.
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followParent();
    void showNow();
    void hideNow();
    bool windowImageIsCurrent() const;
    void composeBeneathAsUsual();

    QObject &model_;
    // What a click beside the card does.
    std::function<void()> dismiss_;
    bool open_ = false;
    QPointer<WindowFocusCoordinator> coordinator_;
    // The hide was put off once for an input still to be built.
    bool hideDeferred_ = false;
    // From coming up to the first frame: the window's last frame is what lies beneath.
    bool overWindowImage_ = false;
    // What held the keyboard as the overlay came up: its look changes as it loses it.
    QPointer<QWidget> focusBefore_;
};

} // namespace kestrevale
