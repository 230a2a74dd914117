#pragma once

#include <QWidget>

#include <functional>

namespace kestrevale {

// What the palette and the prompts share as overlays of the main window: each covers its whole
// parent, shows while the model says it is open and hides after the model has closed it.
//
// The hide waits until the model's close has returned, so the model's request for the return
// focus target is made first; and the overlay's own input lets go of the keyboard before it
// hides, so Qt never moves focus to some neighbouring input that the model would then hear of as
// the user's choice.
class OverlayPresenter : public QWidget {
    Q_OBJECT
public:
    explicit OverlayPresenter(QWidget *parent = nullptr);

    // Shows the overlay (calling `onAppear` when it comes on screen) or hides it.
    void setOpen(bool open);
    bool isOpen() const { return open_; }

protected:
    virtual void appeared() {}
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void followParent();
    void hideNow();

    bool open_ = false;
};

} // namespace kestrevale
