#pragma once

#include "design/AppButton.h"

#include <QString>

namespace kestrevale {

// The settings panes' action button: a pill of `tone`, enabled or not. A disabled button says
// why (`disabledReason`, when there is one) in its tooltip and to screen readers, since Tab
// passes it by and a click does nothing.
AppButton *settingsPillButton(const QString &text, AppButtonTone tone, bool enabled,
                              const QString &disabledReason = {});

} // namespace kestrevale
