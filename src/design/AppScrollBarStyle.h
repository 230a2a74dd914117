#pragma once

#include "design/DynamicColor.h"

#include <QProxyStyle>

class QAbstractScrollArea;

namespace kestrevale {

// The house scroll bar: a thin, rounded thumb on a clear track, with no arrow buttons, in a
// light/dark colour resolved where it is drawn. Its ends can stay clear of a card's rounded
// corners, so the thumb never runs over the card's curve. Everything else is the base style's.
class AppScrollBarStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // `endInset`: kept free at both ends of the track.
    explicit AppScrollBarStyle(int endInset = 0, QObject *parent = nullptr);

    // Draws both scroll bars of `area` in the house style, their ends `endInset` clear. The style
    // belongs to the area.
    static void apply(QAbstractScrollArea *area, int endInset = 0);

    // Across the bar, and of the thumb inside it.
    static constexpr int extent = 10;
    static constexpr int thumbThickness = 6;
    static constexpr int minimumThumbLength = 28;

    static DynamicColor thumbColor();
    static DynamicColor activeThumbColor();

    int endInset() const { return endInset_; }

    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option,
                         SubControl subControl, const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;

private:
    int endInset_;
};

} // namespace kestrevale
