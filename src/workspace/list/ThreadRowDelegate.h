#pragma once

#include "workspace/list/ThreadRowLayout.h"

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
    ThreadRowFonts fonts_;
};

} // namespace kestrevale
