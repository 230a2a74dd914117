#include "shell/ShellViewFactories.h"

#include "app_model/DesktopAppModel.h"
#include "platform/BundleInfo.h"
#include "shell/AppSettingsValues.h"
#include "shell/AppSettingsView.h"
#include "shell/AuthView.h"
#include "shell/OverlayPlaceholderView.h"
#include "shell/WorkspacePlaceholderView.h"

namespace kestrevale {

ShellViewFactories ShellViewFactories::standard() {
    ShellViewFactories views;
    views.workspace = [](DesktopAppModel &model, WindowChromeController &chrome) -> QWidget * {
        return new WorkspacePlaceholderView(model, chrome);
    };
    views.signIn = [](DesktopAppModel &model) -> QWidget * { return new AuthView(model); };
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
        return new AppSettingsView(
            model, appearance, [&model] { return model.commands(); },
            appVersion(BundleInfo::compiled()));
    };
    return views;
}

} // namespace kestrevale
