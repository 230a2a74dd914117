#include "shell/ShellViewFactories.h"

#include "app_model/DesktopAppModel.h"
#include "keyboard/ActionPromptView.h"
#include "keyboard/CommandPaletteView.h"
#include "shell/SettingsPlaceholderView.h"
#include "shell/SignInPlaceholderView.h"
#include "workspace/InboxShellView.h"

namespace kestrevale {

ShellViewFactories ShellViewFactories::standard() {
    ShellViewFactories views;
    views.workspace = [](DesktopAppModel &model, WindowChromeController &chrome) -> QWidget * {
        return new InboxShellView(model, chrome);
    };
    views.signIn = [](DesktopAppModel &model) -> QWidget * {
        return new SignInPlaceholderView(model);
    };
    views.commandPalette = [](DesktopAppModel &model) -> QWidget * {
        return new CommandPaletteView(model);
    };
    views.actionPrompt = [](DesktopAppModel &model) -> QWidget * {
        return new ActionPromptView(model);
    };
    views.settings = [](DesktopAppModel &model, AppearanceState &appearance) -> QWidget * {
        return new SettingsPlaceholderView(model, appearance);
    };
    return views;
}

} // namespace kestrevale
