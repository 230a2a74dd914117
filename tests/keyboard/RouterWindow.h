#pragma once

// A main window with the key router installed over a command list the test writes: each
// command's handler records its id, and a plain focusable widget records the presses that reach
// it, so a test sees both what the router ran and what it passed on. A one-line field and a
// multi-line body take typing. The window's focus coordinator knows the recorder as the list, the
// field as the search field and the body as a message's body, for handlers that ask for them.

#include "design/WindowFocusCoordinator.h"
#include "keyboard/EventMonitor.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStringList>

#include <memory>

namespace kestrevale::testing {

// A control that takes focus but not text, like the thread list.
class KeyRecorder final : public QWidget {
public:
    explicit KeyRecorder(QWidget *parent = nullptr) : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        // Its arrows move the selection through the catalog, as the list's do.
        setProperty(EventMonitor::arrowsAreCommandsProperty, true);
    }
    QList<int> keys;

protected:
    // Tab reaches the recorder like any other key instead of moving the focus.
    bool focusNextPrevChild(bool) override { return false; }
    void keyPressEvent(QKeyEvent *event) override {
        // QTest presses the modifiers of a chord as keys of their own first.
        if (event->key() < Qt::Key_Shift || event->key() > Qt::Key_ScrollLock)
            keys.append(event->key());
        event->accept();
    }
};

class RouterWindow {
public:
    RouterWindow();
    ~RouterWindow();

    // A command bound to each of `sequences` (each a list of stroke texts) whose handler records
    // `id`.
    ShortcutCommand &add(ShortcutCommandID id, const QList<QStringList> &sequences);
    // A command bound to `stroke` that sends the keyboard on, as the application's do: it records
    // `id`, sets the zone the keys after it are resolved for at once and asks for `target`,
    // which takes the keyboard on a later turn.
    ShortcutCommand &addOpener(ShortcutCommandID id, const QString &stroke, FocusedZone zone,
                               DesktopFocusTarget target);
    // The keyboard back on the recorder, as the list, by hand.
    void backToTheList();

    // Shows and activates the window with the recorder focused.
    void show();
    QWindow *handle() const { return window.windowHandle(); }
    void click(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // One auto-repeated press of a held key.
    void repeat(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    QMainWindow window;
    KeyRecorder *recorder = nullptr;
    QLineEdit *lineEdit = nullptr;
    QPlainTextEdit *body = nullptr;
    QList<ShortcutCommand> commands;
    ShortcutContext context;
    QStringList ran;
    QStringList observed;
    QStringList resolved;
    int commandReads = 0;
    // The keys the router told of as typed into a text input.
    int typed = 0;
    // The keys it told of as held for a text input that never took the keyboard.
    int notTaken = 0;
    WindowFocusCoordinator focus;
    std::unique_ptr<EventMonitor> monitor;
};

} // namespace kestrevale::testing
