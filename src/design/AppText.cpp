#include "design/AppText.h"

#include <QFontMetricsF>
#include <QPainter>

namespace kestrevale {

AppText::AppText(const QString &text, const QFont &font, const DynamicColor &color, QWidget *parent)
    : QWidget(parent), text_(text), color_(color) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    refreshText();
}

void AppText::setText(const QString &text) {
    if (text == text_)
        return;
    text_ = text;
    refreshText();
}

void AppText::refreshText() {
    setAccessibleName(displayText());
    updateGeometry();
    update();
}

void AppText::setColor(const DynamicColor &color) {
    color_ = color;
    update();
}

void AppText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

void AppText::setWordWrap(bool wrap) {
    wordWrap_ = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

int AppText::textFlags() const {
    return static_cast<int>(alignment_) | (wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
}

QSize AppText::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QString shown = displayText();
    const int natural = qCeil(metrics.horizontalAdvance(shown));
    if (!wordWrap_)
        return {natural, qCeil(metrics.height())};
    const int width = std::min(natural, maximumWidth());
    return {width, heightForWidth(width)};
}

QSize AppText::minimumSizeHint() const {
    if (!wordWrap_)
        return sizeHint();
    return {0, qCeil(QFontMetricsF(font()).height())};
}

int AppText::heightForWidth(int width) const {
    const QFontMetricsF metrics(font());
    if (!wordWrap_)
        return qCeil(metrics.height());
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, std::max(1, width), 1e6), textFlags(), displayText());
    return std::max(qCeil(bounds.height()), qCeil(metrics.height()));
}

void AppText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_.resolve(this));
    painter.drawText(QRectF(rect()), textFlags(), displayText());
}

} // namespace kestrevale
