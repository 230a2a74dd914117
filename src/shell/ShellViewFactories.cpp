#include "shell/ShellViewFactories.h"

#include "app_model/DesktopAppModel.h"
#include "shell/OverlayPlaceholderView.h"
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
        return new OverlayPlaceholderView(QStringLiteral("Command palette"),
                                          QStringLiteral("shell.commandPalettePlaceholder"),
                                          [&model] { model.closeCommandPalette(true); });
    };
    views.actionPrompt = [](DesktopAppModel &model) -> QWidget * {
        return new OverlayPlaceholderView(QStringLiteral("Action prompt"),
                                          QStringLiteral("shell.actionPromptPlaceholder"),
                                          [&model] { model.closeActionPrompt(true); });
    };
    views.settings = [](DesktopAppModel &model, AppearanceState &appearance) -> QWidget * {
        return new SettingsPlaceholderView(model, appearance);
    };
    return views;
}

} // namespace kestrevale
