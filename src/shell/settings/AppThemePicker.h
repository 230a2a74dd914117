#pragma once

#include "design/AppAppearanceMode.h"

#include <QWidget>

namespace kestrevale {

// The segmented choice System / Light / Dark. It shows the mode it is given and reports the
// segment the user picks; it stores nothing itself. Left and right arrow keys move the choice.
// Screen readers see a list of three tabs whose selected tab, and the picker's value, is the
// theme shown.
class AppThemePicker : public QWidget {
    Q_OBJECT
public:
    explicit AppThemePicker(AppAppearanceMode mode, QWidget *parent = nullptr);

    AppAppearanceMode mode() const { return mode_; }
    void setMode(AppAppearanceMode mode);
    QRect segmentRect(AppAppearanceMode mode) const;
    // The position of the mode shown among System, Light and Dark.
    int currentIndex() const;
    // Chooses a theme as a click on its segment does (a screen reader's press).
    void choose(AppAppearanceMode mode);

    static constexpr int pickerWidth = 250;
    static constexpr int pickerHeight = 28;

signals:
    void modePicked(AppAppearanceMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void announceCurrentSegment();
    void pick(AppAppearanceMode mode);
    AppAppearanceMode mode_;
};

} // namespace kestrevale
