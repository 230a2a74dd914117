#include "shell/settings/AppSettingsPillButton.h"

namespace kestrevale {

AppButton *settingsPillButton(const QString &text, AppButtonTone tone, bool enabled) {
    auto *button = new AppButton(AppButtonLabel{text, {}}, AppPillButtonStyle{tone, false});
    button->setEnabled(enabled);
    // The settings window is walked with Tab.
    button->setKeyboardReachable(true);
    return button;
}

} // namespace kestrevale
