#pragma once

#include "design/AppChromeButtonStyle.h"
#include "design/AppPillButtonStyle.h"

#include <QAbstractButton>

#include <variant>

class QVariantAnimation;

namespace kestrevale {

// A push button drawn by one of the design's button styles. The style draws from the label and
// the button's own pressed flag; the press and release animate with the quick animation. There is
// no hover look. A disabled button draws at rest, faded, and ignores presses: an accent pill
// that cannot be pressed must not look like one that can.
//
// Whatever a pointer can press, Tab can reach: every button is a Tab stop (a click still leaves
// the keyboard where it was). A button with focus shows a ring and runs on Space, Return or
// Enter.
class AppButton : public QAbstractButton {
    Q_OBJECT
public:
    using Style = std::variant<AppPillButtonStyle, AppChromeButtonStyle>;

    AppButton(const AppButtonLabel &label, const Style &style, QWidget *parent = nullptr);

    const Style &buttonStyle() const { return style_; }
    void setButtonStyle(const Style &style);

    const AppButtonLabel &label() const { return label_; }
    // Sets the shown label; its text is also the button's accessible name.
    void setLabel(const AppButtonLabel &label);

    // 0 at rest, 1 fully pressed.
    double pressProgress() const { return pressProgress_; }

    static constexpr qreal focusRingWidth = 2.0;
    // How much of a disabled button shows over what lies behind it.
    static constexpr qreal disabledOpacity = 0.4;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    // Runs the press progress towards `target` (1 pressed, 0 at rest) with the quick animation.
    void animatePress(double target);

private:
    AppButtonLabel label_;
    Style style_;
    double pressProgress_ = 0.0;
    QVariantAnimation *pressAnimation_;
};

} // namespace kestrevale
