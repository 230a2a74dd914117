#include "shell/settings/AppSettingsPillButton.h"

namespace kestrevale {

AppButton *settingsPillButton(const QString &text, AppButtonTone tone, bool enabled) {
    auto *button = new AppButton(AppButtonLabel{text, {}}, AppPillButtonStyle{tone, false});
    button->setEnabled(enabled);
    return button;
}

} // namespace kestrevale
