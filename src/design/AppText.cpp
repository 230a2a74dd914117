#include "design/AppText.h"

#include <QEvent>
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
    forgetMeasures();
    setAccessibleName(displayText());
    keepWrappedHeight();
    updateGeometry();
    update();
}

void AppText::keepWrappedHeight() {
    // Not every container asks its children for their height at the width it gives them (a
    // scroll area's content is sized from its hint at another width), and wrapped text given
    // too little is cut above and below. Its height at its width is its floor, so whatever
    // holds it makes room on the next layout pass.
    if (!wordWrap_ || width() <= 0 || !isVisible())
        return;
    const int needed = heightForWidth(width());
    if (minimumHeight() != needed)
        setMinimumHeight(needed);
}

void AppText::forgetMeasures() {
    naturalWidth_ = -1;
    heightAtWidth_ = {};
    elided_ = {};
}

void AppText::changeEvent(QEvent *event) {
    if (event->type() == QEvent::FontChange)
        forgetMeasures();
    QWidget::changeEvent(event);
}

void AppText::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    keepWrappedHeight();
}

void AppText::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    keepWrappedHeight();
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
    forgetMeasures();
    if (!wrap)
        setMinimumHeight(0);
    if (wrap)
        elidesAtTail_ = false;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    // A wrapped text's height follows the width it is laid out at. A fixed policy would cap it
    // at the one-line height of its unwrapped width and cut every further line.
    policy.setVerticalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void AppText::setElidesAtTail(bool elides) {
    if (elides == elidesAtTail_)
        return;
    elidesAtTail_ = elides;
    forgetMeasures();
    if (elides && wordWrap_)
        setWordWrap(false);
    updateGeometry();
    update();
}

QString AppText::oneLineText() const {
    QString text = displayText();
    if (!elidesAtTail_)
        return text;
    for (QChar &c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

QString AppText::shownText() const {
    if (!elidesAtTail_)
        return displayText();
    if (elided_.width != width()) {
        elided_.text = QFontMetricsF(font()).elidedText(oneLineText(), Qt::ElideRight, width());
        elided_.width = width();
    }
    return elided_.text;
}

int AppText::textFlags() const {
    return static_cast<int>(alignment_) | (wordWrap_ ? Qt::TextWordWrap : Qt::TextSingleLine);
}

int AppText::lineHeight(const QFontMetricsF &metrics) {
    // The baseline lands on a whole pixel when drawn, so the ascent and the descent each take
    // whole pixels: rounding their sum instead leaves the descenders of g and y one row short.
    return qCeil(metrics.ascent()) + qCeil(metrics.descent());
}

QSize AppText::sizeHint() const {
    const QFontMetricsF metrics(font());
    if (naturalWidth_ < 0)
        naturalWidth_ = qCeil(metrics.horizontalAdvance(oneLineText()));
    const int natural = naturalWidth_;
    if (!wordWrap_)
        return {natural, lineHeight(metrics)};
    const int width = std::min(natural, maximumWidth());
    return {width, heightForWidth(width)};
}

QSize AppText::minimumSizeHint() const {
    if (elidesAtTail_) {
        const QSize natural = sizeHint();
        const int ellipsis = qCeil(QFontMetricsF(font()).horizontalAdvance(QChar(0x2026)));
        return {std::min(natural.width(), ellipsis), natural.height()};
    }
    if (!wordWrap_)
        return sizeHint();
    return {0, lineHeight(QFontMetricsF(font()))};
}

int AppText::heightForWidth(int width) const {
    const QFontMetricsF metrics(font());
    if (!wordWrap_)
        return lineHeight(metrics);
    width = std::max(1, width);
    for (const Measure &measure : heightAtWidth_) {
        if (measure.width == width)
            return measure.height;
    }
    const QRectF bounds =
        metrics.boundingRect(QRectF(0, 0, width, 1e6), textFlags(), displayText());
    // The last line's descenders need the same whole pixel as a single line's.
    const int height = std::max(qCeil(bounds.height() - metrics.height()) + lineHeight(metrics),
                                lineHeight(metrics));
    heightAtWidth_[1] = heightAtWidth_[0];
    heightAtWidth_[0] = {width, height};
    return height;
}

void AppText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_.resolve(this));
    painter.drawText(QRectF(rect()), textFlags(), shownText());
}

} // namespace kestrevale
