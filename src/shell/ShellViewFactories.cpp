/*
 * Fills each factory slot with a lambda that creates the application's real view as a new
 * unparented widget. Each call makes another one, and the caller takes ownership.
 */
#include "shell/ShellViewFactories.h"

#include "app_model/DesktopAppModel.h"
#include "keyboard/ActionPromptView.h"
#include "keyboard/CommandPaletteView.h"
#include "platform/BundleInfo.h"
#include "shell/AuthView.h"
#include "shell/settings/AppSettingsValues.h"
#include "shell/settings/AppSettingsView.h"
#include "workspace/shell/InboxShellView.h"

namespace kestrevale {

ShellViewFactories ShellViewFactories::standard() {
    ShellViewFactories views;
    views.workspace = [](DesktopAppModel &model, WindowChromeController &chrome) -> QWidget * {
        return new InboxShellView(model, chrome);
    };
    views.signIn = [](DesktopAppModel &model) -> QWidget * { return new AuthView(model); };
    views.commandPalette = [](DesktopAppModel &model) -> QWidget * {
        return new CommandPaletteView(model);
    };
    views.actionPrompt = [](DesktopAppModel &model) -> QWidget * {
        return new ActionPromptView(model);
    };
    views.settings = [](DesktopAppModel &model, AppearanceState &appearance) -> QWidget * {
        // The commands callback captures the model by reference, so it reads the commands when the
        // view calls it, and the model must outlive the settings view.
        return new AppSettingsView(
            model, appearance, [&model] { return model.commands(); },
            appVersion(BundleInfo::compiled()));
    };
    return views;
}

} // namespace kestrevale
