#pragma once

#include <QWidget>

namespace kestrevale {

class DesktopAppModel;

// The runtime configuration and the maintenance operations: update check, refresh, sign-out.
class AppSettingsAdvancedPane : public QWidget {
    Q_OBJECT
public:
    explicit AppSettingsAdvancedPane(DesktopAppModel &model, QWidget *parent = nullptr);
};

} // namespace kestrevale
