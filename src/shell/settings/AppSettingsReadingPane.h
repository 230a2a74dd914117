#pragma once

#include <QWidget>

namespace kestrevale {

// How the workspace presents mail: four fixed rows.
class AppSettingsReadingPane : public QWidget {
    Q_OBJECT
public:
    explicit AppSettingsReadingPane(QWidget *parent = nullptr);
};

} // namespace kestrevale
