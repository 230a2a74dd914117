#pragma once

// Where the keyboard of a window goes when what holds it goes away, and what a focused button
// does with Return, Enter and the arrows.
//
// Every surface that comes up over the window for a while (the undo toast, an overlay, a prompt,
// the composer, a dialog) is marked transient where it is built; the owner hears each one show
// and hide, records what had the keyboard as it came up and, when it hides with the keyboard
// inside, hands the keyboard on in one step: to the input the model asked for since the surface
// came up, else to what had it before, else to the window's home (the thread list, or the reader
// while a conversation is open). Any other part that goes with the keyboard (a layout swapped
// for another, a line of a surface that stays) hands it on the same way. A new surface gets this
// by being marked, not by code of its own.
//
// The hand-over happens as the part hides, before Qt would pass the keyboard to whatever comes
// next in the Tab chain (the search field, for the toast at the window's foot), so a screen
// reader hears one focus change, onto the control that ends up with the keyboard, and none on
// the control that is going away.

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace kestrevale {

class WindowFocusCoordinator;

class KeyboardOwner final : public QObject {
    Q_OBJECT

public:
    // The control that takes the keyboard when nothing that had it is left; none leaves it to
    // the window.
    using Home = std::function<QWidget *()>;

    // Keeps the keyboard for the transient surfaces shown inside `scope`. `coordinator` (may be
    // none) tells which input the model asked for.
    KeyboardOwner(QWidget &scope, WindowFocusCoordinator *coordinator, Home home,
                  QObject *parent = nullptr);
    ~KeyboardOwner() override;

    // Marks a surface that comes and goes over its window.
    static void markTransient(QWidget &surface);
    static bool isTransient(const QWidget &surface);

    // Whether `widget` can take the keyboard now: it exists, shows, is enabled and lies in
    // `window` outside `leaving` (which may be none).
    static bool canTake(const QWidget *widget, const QWidget *window,
                        const QWidget *leaving = nullptr);

    // Tab and Shift+Tab inside a surface that covers the window (an overlay, a dialog): they go
    // round its own stops and never to the controls beneath it. For `focusNextPrevChild`.
    static bool tabWithin(QWidget &surface, bool next);
    // Arrows on a button inside `region` move among the region's buttons and never out of it
    // (a settings pane beside the list of panes, whose next arrow would show another pane). For
    // a window without an owner of its own; the rule lives as long as `region`.
    static void keepArrowsWithin(QWidget &region);
    // The Tab stop an arrow moves to from `control` (after it or before it), inside `within`
    // when given; none when that would leave it or enter a text field.
    static QWidget *arrowStop(QWidget &control, bool forward, const QWidget *within);

    // A part of a view is built again: the control of `root` that stands where `control` stood
    // in its own view `from` (same kind, name and place among its like), so that the keyboard
    // can move from one to the other.
    static QWidget *twinOf(const QWidget &control, const QWidget &from, const QWidget &root);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Opening {
        QPointer<QWidget> surface;
        QPointer<QWidget> returnTo;
        quint64 requestsBefore = 0;
    };

    // The keys of a focused button: Return and Enter (keypad or not) run it as Space does, Down
    // opens its menu, the arrows move to the next or previous button.
    bool handlesButtonKey(QObject *watched, const QKeyEvent &event);
    void opened(QWidget &surface);
    void closing(QWidget &surface);
    Opening *openingOf(const QWidget &surface);
    QWidget *nextHolder(const Opening &opening, const QWidget &leaving);
    // The Tab stop after `leaving` in the open surface that holds it, if any.
    QWidget *nextStopInOpenSurface(const QWidget &leaving) const;
    // The surface shown now that holds `widget`, if any.
    const QWidget *openSurfaceHolding(const QWidget &widget) const;

    QPointer<QWidget> scope_;
    QPointer<WindowFocusCoordinator> coordinator_;
    Home home_;
    std::vector<Opening> openings_;
};

} // namespace kestrevale
