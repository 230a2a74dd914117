/*
 * Paints each thread row from the ThreadRowDisplay that the ThreadTableModel holds for it. Paint
 * lays the row out afresh from that display, the item rectangle and the delegate's fonts. It fills
 * the selected or hovered background, marks an unread row with a dot, then draws every text
 * through drawText. drawText keeps each shaped, elided text in a cache keyed by text, font and
 * width, so a repaint of an unchanged row shapes nothing.
 */
#include "workspace/list/ThreadRowDelegate.h"

#include "design/AppFocusRing.h"
#include "design/AppPalette.h"
#include "workspace/list/ThreadRowColors.h"
#include "workspace/list/ThreadTableModel.h"

#include <QPainter>

namespace kestrevale {

ThreadRowDelegate::ThreadRowDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void ThreadRowDelegate::drawText(QPainter &painter, const QRect &rect, const QString &text,
                                 const QFont &font, const QFontMetricsF &metrics,
                                 const QColor &color, Qt::Alignment alignment) const {
    // A zero-width part (a snippet with no room) or an empty text draws nothing and takes no cache
    // slot.
    if (rect.width() <= 0 || text.isEmpty())
        return;
    // The font is keyed by address, which holds because every call passes a member of fonts_; the
    // width is part of the key, so a resized column shapes its texts again.
    const ShapedKey key{text, &font, rect.width()};
    auto shaped = shaped_.constFind(key);
    if (shaped == shaped_.cend()) {
        // A full cache is dropped whole rather than trimmed; the next paints shape again only what
        // they show.
        if (shaped_.size() >= maximumShapedTexts)
            shaped_.clear();
        // The half pixel of slack keeps a text that the layout sized to the ceiling of its own
        // advance from being elided by rounding.
        const QString elided = metrics.elidedText(text, Qt::ElideRight, rect.width() + 0.5);
        QStaticText staticText(elided);
        staticText.setTextFormat(Qt::PlainText);
        staticText.prepare(QTransform(), font);
        // The stored width is that of the elided text, so right and centre alignment place what is
        // actually drawn.
        shaped = shaped_.insert(key, ShapedText{staticText, metrics.horizontalAdvance(elided)});
    }
    // Placed as a single line drawn into `rect` is: centred vertically, aligned horizontally.
    qreal x = rect.x();
    // E.g. a 40-pixel time rectangle holding text 36.2 wide starts 3.8 pixels in from its left
    // edge.
    if (alignment & Qt::AlignRight)
        x += rect.width() - shaped->width;
    else if (alignment & Qt::AlignHCenter)
        x += (rect.width() - shaped->width) / 2;
    // drawStaticText places the text's top-left corner, so the ascent-plus-descent box is centred:
    // a 16-pixel rect with ascent 12 and descent 3 puts y half a pixel below its top.
    const qreal y = rect.y() + (rect.height() - (metrics.ascent() + metrics.descent())) / 2;
    painter.setFont(font);
    painter.setPen(color);
    painter.drawStaticText(QPointF(x, y), shaped->text);
}

QSize ThreadRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const {
    // Every row has the same fixed height at the view's width, whatever the index.
    return QSize(option.rect.width(), ThreadRowLayout::rowHeight);
}

void ThreadRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
    const auto *model = qobject_cast<const ThreadTableModel *>(index.model());
    // An index from any other model paints nothing.
    if (!model)
        return;
    const int row = index.row();
    const ThreadRowDisplay &display = model->display(row);
    const ColorScheme scheme = effectiveColorScheme(option.widget);
    const ThreadRowLayout layout = ThreadRowLayout::make(display, option.rect, fonts_);

    // Saved and restored so the pen, brush and font set here do not carry into the view's own
    // painting.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    if (model->isSelectedRow(row)) {
        painter->setBrush(ThreadRowColors::selectionFill().resolve(scheme));
        painter->drawRoundedRect(QRectF(layout.background), 6, 6);
        // A 2-pixel accent bar 4 pixels in, inset 10 at top and bottom but never under 10 tall: a
        // 60-pixel row gives a 56-pixel background and a 36-pixel bar.
        const QRectF bar(layout.background.left() + 4, layout.background.top() + 10, 2,
                         std::max(10, layout.background.height() - 20));
        painter->setBrush(AppPalette::link().resolve(scheme));
        painter->drawRoundedRect(bar, 1, 1);
        if (option.widget && option.widget->hasFocus()) {
            // The list holds the keyboard: its selected row wears the focus ring, so a Tab back
            // to the list shows where it landed.
            AppFocusRing::paint(*painter, QRectF(layout.background), focusRingWidth, 6,
                                AppPalette::accent());
        }
    } else if (option.state & QStyle::State_MouseOver) {
        painter->setBrush(ThreadRowColors::hoverFill().resolve(scheme));
        painter->drawRoundedRect(QRectF(layout.background), 6, 6);
    }

    if (display.unread) {
        QColor dot = AppPalette::success();
        dot.setAlphaF(0.75f);
        painter->setBrush(dot);
        painter->drawEllipse(QRectF(layout.dot));
    }

    const QColor body = AppPalette::primaryText().resolve(scheme);
    const QColor muted = AppPalette::tertiaryText().resolve(scheme);
    const QColor secondary = AppPalette::secondaryText().resolve(scheme);
    const QFont &lead = fonts_.lead(display.unread);
    const QFontMetricsF &leadMetrics = fonts_.leadMetrics(display.unread);

    drawText(*painter, layout.participants, display.participants, lead, leadMetrics, body);
    if (!layout.badges.isEmpty()) {
        const QColor fill = ThreadRowColors::badgeFill().resolve(scheme);
        for (qsizetype badge = 0; badge < layout.badges.size(); ++badge) {
            const QRect &rect = layout.badges[badge];
            // Reset each time because drawText left the pen set to the text colour on the previous
            // badge.
            painter->setPen(Qt::NoPen);
            painter->setBrush(fill);
            painter->drawRoundedRect(QRectF(rect), 4, 4);
            // layout.badges was built from this same display.badges, so both lists share indexes.
            drawText(*painter,
                     rect.adjusted(ThreadRowLayout::badgeHorizontalPadding, 0,
                                   -ThreadRowLayout::badgeHorizontalPadding, 0),
                     display.badges[badge], fonts_.badge, fonts_.badgeMetrics, muted);
        }
    }
    drawText(*painter, layout.subject, display.subject, lead, leadMetrics, body);
    if (display.separatorShown) {
        drawText(*painter, layout.separator, QStringLiteral("—"), fonts_.separator,
                 fonts_.separatorMetrics, secondary, Qt::AlignHCenter);
    }
    drawText(*painter, layout.snippet, display.snippet, fonts_.snippet, fonts_.snippetMetrics,
             muted);
    drawText(*painter, layout.time, display.time, fonts_.time, fonts_.timeMetrics, secondary,
             Qt::AlignRight);
    painter->restore();
}

} // namespace kestrevale
