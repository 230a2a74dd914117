#pragma once

#include <QWidget>

#include <functional>

namespace kestrevale {

class AppearanceState;
class DesktopAppModel;
class WindowChromeController;

// Where the shell gets the views it hosts. Each slot makes one view for the model; the root view
// and the settings window call it whenever they need a fresh one, and take ownership. A view
// that replaces a stand-in is plugged in here, in standard(), and nowhere else.
struct ShellViewFactories {
    // The signed-in (or demo) workspace; it takes the initial focus as the thread list.
    std::function<QWidget *(DesktopAppModel &, WindowChromeController &)> workspace;
    // The screen shown while someone has to sign in.
    std::function<QWidget *(DesktopAppModel &)> signIn;
    // The overlays: each covers the whole window with its own backdrop, whose click closes it.
    std::function<QWidget *(DesktopAppModel &)> commandPalette;
    std::function<QWidget *(DesktopAppModel &)> actionPrompt;
    // The content of the settings window.
    std::function<QWidget *(DesktopAppModel &, AppearanceState &)> settings;

    // The application's own views.
    static ShellViewFactories standard();
};

} // namespace kestrevale
