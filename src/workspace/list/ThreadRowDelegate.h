#pragma once

#include "workspace/list/ThreadRowLayout.h"

#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace kestrevale {

class ThreadTableModel;

// Paints a whole thread row from what the table model formatted: the rounded selected or hover
// background (ringed while the list has the keyboard), then the row's one line of content. The
// selected look follows the model's selected thread, never the view's own selection. Paints by
// reading only.
class ThreadRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ThreadRowDelegate(QObject *parent = nullptr);

    static constexpr qreal focusRingWidth = 1.5;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    const ThreadRowFonts &fonts() const { return fonts_; }

private:
    // One text of a row, as it is drawn in `width` pixels (elided where it does not fit).
    struct ShapedKey {
        QString text;
        const QFont *font = nullptr;
        int width = 0;
        friend bool operator==(const ShapedKey &, const ShapedKey &) = default;
        friend size_t qHash(const ShapedKey &key, size_t seed = 0) {
            return qHashMulti(seed, key.text, quintptr(key.font), key.width);
        }
    };
    struct ShapedText {
        QStaticText text;
        qreal width = 0;
    };

    void drawText(QPainter &painter, const QRect &rect, const QString &text, const QFont &font,
                  const QFontMetricsF &metrics, const QColor &color,
                  Qt::Alignment alignment = Qt::AlignLeft) const;

    ThreadRowFonts fonts_;
    // Shaping a text is most of what painting a row costs, and a list repaints the same rows
    // again and again (a key moves the selection, a row goes, a view comes back): each text is
    // shaped once and drawn from then on.
    mutable QHash<ShapedKey, ShapedText> shaped_;
    static constexpr qsizetype maximumShapedTexts = 4096;
};

} // namespace kestrevale
