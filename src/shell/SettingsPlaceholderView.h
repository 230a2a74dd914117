#pragma once

#include <QWidget>

namespace kestrevale {

class AppearanceState;
class DesktopAppModel;

// Stands in for the settings panes until they exist: the backdrop, the build's version and the
// status line.
class SettingsPlaceholderView final : public QWidget {
    Q_OBJECT
public:
    SettingsPlaceholderView(DesktopAppModel &model, AppearanceState &appearance,
                            QWidget *parent = nullptr);
};

} // namespace kestrevale
