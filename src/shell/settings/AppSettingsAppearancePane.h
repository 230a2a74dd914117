#pragma once

#include "design/AppAppearanceMode.h"

#include <QWidget>

namespace kestrevale {

class AppThemePicker;
class AppText;

// The theme choice and a small specimen of what it does. It only reports the chosen mode; the
// application stores it and applies it to every window.
class AppSettingsAppearancePane : public QWidget {
    Q_OBJECT
public:
    explicit AppSettingsAppearancePane(AppAppearanceMode mode, QWidget *parent = nullptr);

    AppThemePicker *picker() const { return picker_; }
    // Shows another mode in place: the picker a screen reader is on stays the same object.
    void setMode(AppAppearanceMode mode);
    AppText *caption() const { return caption_; }

    static QString captionText(AppAppearanceMode mode);
    static constexpr const char *sampleSubject = "Lumen partnership kickoff";

signals:
    void modePicked(AppAppearanceMode mode);

private:
    AppThemePicker *picker_;
    AppText *caption_;
};

} // namespace kestrevale
