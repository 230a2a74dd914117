#pragma once

#include "design/AppButton.h"

#include <QString>

namespace kestrevale {

// The settings panes' action button: a pill of `tone`, enabled or not.
AppButton *settingsPillButton(const QString &text, AppButtonTone tone, bool enabled);

} // namespace kestrevale
