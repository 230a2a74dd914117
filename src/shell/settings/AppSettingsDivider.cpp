#include "shell/settings/AppSettingsDivider.h"

#include "shell/settings/AppSettingsColors.h"

#include <QPainter>

namespace kestrevale {

// Paints a rule one pixel high and as wide as the layout gives it, in the hairline colour,
// resolved for this widget at each paint.
AppSettingsDivider::AppSettingsDivider(QWidget *parent) : QWidget(parent) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppSettingsDivider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), AppSettingsColors::hairline().resolve(this));
}

} // namespace kestrevale
