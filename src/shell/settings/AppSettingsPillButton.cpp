/*
 * Creates a pill-styled AppButton with the given text and tone, and applies the enabled state.
 */
#include "shell/settings/AppSettingsPillButton.h"

namespace kestrevale {

AppButton *settingsPillButton(const QString &text, AppButtonTone tone, bool enabled,
                              const QString &disabledReason) {
    auto *button = new AppButton(AppButtonLabel{text, {}}, AppPillButtonStyle{tone, false});
    button->setEnabled(enabled);
    // An enabled button never gets the reason, and an empty reason adds nothing to a disabled one.
    if (!enabled && !disabledReason.isEmpty()) {
        button->setToolTip(disabledReason);
        button->setAccessibleDescription(disabledReason);
    }
    return button;
}

} // namespace kestrevale
