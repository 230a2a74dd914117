#pragma once

#include "design/AppAppearanceMode.h"

#include <QWidget>

namespace kestrevale {

// The segmented choice System / Light / Dark. It shows the mode it is given and reports the
// segment the user picks; it stores nothing itself. Left and right arrow keys move the choice.
class AppThemePicker : public QWidget {
    Q_OBJECT
public:
    explicit AppThemePicker(AppAppearanceMode mode, QWidget *parent = nullptr);

    AppAppearanceMode mode() const { return mode_; }
    void setMode(AppAppearanceMode mode);
    QRect segmentRect(AppAppearanceMode mode) const;

    static constexpr int pickerWidth = 250;
    static constexpr int pickerHeight = 28;

signals:
    void modePicked(AppAppearanceMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pick(AppAppearanceMode mode);
    AppAppearanceMode mode_;
};

} // namespace kestrevale
