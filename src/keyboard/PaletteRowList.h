#pragma once

#include "keyboard/PaletteRowItem.h"

#include <QAbstractButton>
#include <QList>
#include <QScrollArea>

#include <functional>

class QVBoxLayout;

namespace kestrevale {

class AppKeyboardHint;
class AppSelectionCard;
class AppText;

// One clickable row: a selection card with the title and detail and, for a command with keys,
// its key hint. Screen readers hear it as an item of a list, selected while it is highlighted.
class PaletteRow final : public QAbstractButton {
    Q_OBJECT
public:
    explicit PaletteRow(QWidget *parent = nullptr);

    void setItem(const PaletteRowItem &item);
    const PaletteRowItem &item() const { return item_; }
    AppSelectionCard *card() const { return card_; }
    AppText *titleText() const { return title_; }
    AppText *detailText() const { return detail_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    PaletteRowItem item_;
    AppSelectionCard *card_;
    AppText *title_;
    AppText *detail_;
    AppKeyboardHint *hint_;
};

// The rows of the palette or of a prompt in a scroll view as tall as they are, up to 360 points,
// then scrolling, with the highlighted row always in view (from the list's start while the two
// fit together). Rows are kept by position and updated in place, so a list whose ids repeat still
// shows one row per item; rows beyond the current items stay built, hidden, for the next longer
// list. When the highlight moves to another row, screen readers are pointed at it, since the
// field above keeps the keyboard focus.
class PaletteRowList final : public QScrollArea {
    Q_OBJECT
public:
    using OnSelect = std::function<void(qsizetype position, const PaletteRowItem &item)>;

    explicit PaletteRowList(OnSelect onSelect, QWidget *parent = nullptr);

    void setRows(const QList<PaletteRowItem> &rows);
    // What screen readers call the list ("Commands").
    void setListName(const QString &name);
    qsizetype count() const { return shown_; }
    PaletteRow *row(qsizetype position) const { return rows_.at(position); }

    static constexpr int maximumHeight = 360;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int contentHeight() const;
    void revealSelection();

    OnSelect onSelect_;
    QWidget *content_;
    QVBoxLayout *layout_;
    // Every row built so far; the first `shown_` show the current items, the rest are hidden.
    QList<PaletteRow *> rows_;
    qsizetype shown_ = 0;
    // Whether the user scrolled the list since the highlight last moved.
    bool userScrolled_ = false;
};

} // namespace kestrevale
