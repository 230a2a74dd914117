#pragma once

#include <QFont>
#include <QString>

class QPainter;

namespace kestrevale {

// What a button shows: a leading symbol, a text, or both. The symbol takes the label's font size.
struct AppButtonLabel {
    QString text;
    QString symbol;

    static constexpr qreal symbolSpacing = 6.0;

    QSizeF size(const QFont &font) const;
    // Draws the label centred in `rect`.
    void paint(QPainter &painter, const QRectF &rect, const QFont &font, const QColor &color) const;

    bool operator==(const AppButtonLabel &) const = default;
};

// The state a button style draws from.
struct AppButtonConfiguration {
    AppButtonLabel label;
    bool isPressed = false;
    // 0 at rest, 1 fully pressed; runs between the two with the press animation.
    double pressProgress = 0.0;
};

} // namespace kestrevale
