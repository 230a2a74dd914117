#pragma once

#include "design/DynamicColor.h"
#include "shell/settings/AppSettingsPane.h"

#include <QWidget>

namespace kestrevale {

// One row of the settings pane list: the pane's symbol and title, on a capsule of the selection
// fill while it is the pane shown, ringed while the list has the keyboard on it.
class AppSettingsSidebarItem : public QWidget {
    Q_OBJECT
public:
    explicit AppSettingsSidebarItem(AppSettingsPane pane, bool isSelected = false,
                                    QWidget *parent = nullptr);

    AppSettingsPane pane() const { return pane_; }
    bool isSelected() const { return selected_; }
    void setIsSelected(bool selected);
    // The list's focus ring, drawn around the capsule.
    bool showsFocus() const { return showsFocus_; }
    void setShowsFocus(bool shows);

    DynamicColor symbolColor() const;
    DynamicColor titleColor() const;
    // Clear when not selected.
    DynamicColor capsuleFill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int horizontalInset = 12;
    static constexpr int verticalInset = 9;
    static constexpr int spacing = 12;
    static constexpr int symbolFrameWidth = 16;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppSettingsPane pane_;
    bool selected_;
    bool showsFocus_ = false;
};

} // namespace kestrevale
