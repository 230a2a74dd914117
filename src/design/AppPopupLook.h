#pragma once

#include <QObject>

class QStyle;
class QWidget;

namespace kestrevale {

// Draws every menu and tooltip of the application as the house's overlay card rather than the
// platform's plain boxes: the card's fill and border in the appearance the popup shows in, its
// rounded outline (the popup window is cut to it, so no compositor is needed), items highlighted
// as rounded selections, and thin scroll bars. It watches the whole application and takes each
// popup over as Qt prepares it for its first show, so menus Qt makes by itself (a text field's
// context menu) look the same as ours. A menu it takes over also tells screen readers when an
// item's text changes.
class AppPopupLook final : public QObject {
    Q_OBJECT
public:
    explicit AppPopupLook(QObject *parent = nullptr);
    ~AppPopupLook() override;

    // The style the popups are drawn with.
    QStyle *style() const { return style_; }

    // Whether `widget` is a popup this look draws (a menu or a tooltip).
    static bool isPopup(const QWidget *widget);
    // The radius of the popup's outline at `height`: the overlay card's, at most half the height.
    static qreal cornerRadius(int height);

    static constexpr int menuVerticalMargin = 8;
    static constexpr int menuHorizontalMargin = 6;
    static constexpr int tooltipHorizontalPadding = 10;
    static constexpr int tooltipVerticalPadding = 5;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void adopt(QWidget *popup);

    QStyle *style_;
};

} // namespace kestrevale
