#pragma once

#include <QWidget>

namespace kestrevale {

class AppPanel;

// A `panel`-level card (padding 22) at most `maxWidth` wide, centred in all the room it is given,
// with at least 32 points of free space above and below it and 32 points of padding around all.
class CenterStage : public QWidget {
    Q_OBJECT
public:
    CenterStage(int maxWidth, QWidget *content, QWidget *parent = nullptr);

    int maxWidth() const { return maxWidth_; }
    AppPanel *panel() const { return panel_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int padding = 32;
    static constexpr int minimumSpacer = 32;
    static constexpr int panelPadding = 22;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePanel();

    int maxWidth_;
    AppPanel *panel_;
};

} // namespace kestrevale
