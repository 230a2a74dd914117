/*
 * Lays text out with QTextLayout at a given width, keeps at most maximumLines_ lines and elides
 * the last one when text remains. shownLines feeds both heightForWidth and paintEvent, so the
 * reported height and the drawn lines always agree.
 */
#include "workspace/reader/LineLimitedText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace kestrevale {

LineLimitedText::LineLimitedText(const QString &text, const QFont &font, const DynamicColor &color,
                                 int maximumLines, QWidget *parent)
    : AppText(text, font, color, parent), maximumLines_(std::max(1, maximumLines)) {
    setWordWrap(true);
}

QStringList LineLimitedText::shownLines(int width) const {
    QString text = displayText();
    // Newlines become line separators, so the layout breaks lines there within its single
    // paragraph.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    // A zero or negative width is treated as 1, so the layout still produces lines rather than
    // failing.
    const qreal lineWidth = std::max(1, width);
    while (lines.size() < maximumLines_) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        const bool last = lines.size() == maximumLines_ - 1;
        if (last && line.textStart() + line.textLength() < text.size()) {
            lines.append(QFontMetricsF(font()).elidedText(text.mid(line.textStart()),
                                                          Qt::ElideRight, lineWidth));
            break;
        }
        // Trimming drops the space left at the end of a line broken at a word boundary.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

int LineLimitedText::heightForWidth(int width) const {
    // At least one line's height is reported even for empty text. For example, 3 lines at a line
    // spacing of 17.5 give ceil(52.5) = 53.
    const qsizetype lines = std::max<qsizetype>(1, shownLines(width).size());
    return static_cast<int>(std::ceil(lines * QFontMetricsF(font()).lineSpacing()));
}

QSize LineLimitedText::sizeHint() const {
    const QSize hint = AppText::sizeHint();
    // Before the widget has a width, the natural width from AppText's hint stands in, so the
    // height matches that width.
    return {hint.width(), heightForWidth(width() > 0 ? width() : hint.width())};
}

void LineLimitedText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color().resolve(this));
    const QFontMetricsF metrics(font());
    qreal y = 0;
    for (const QString &line : shownLines(width())) {
        painter.drawText(QRectF(0, y, width(), metrics.lineSpacing()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
}

} // namespace kestrevale
