#pragma once

#include <QAbstractButton>

namespace kestrevale {

class AppSymbolView;
class AppText;

// "Quoted history" behind a chevron that points down while the history shows. The whole label is
// the hit area. Tab reaches it (a click leaves the focus where it was); with the focus it draws
// a ring and Return or Space opens and closes the history. Its accessible name says what a press
// does and its expanded state whether the history shows; the dynamic property
// "accessibilityValue" says the same as "visible" or "hidden" for the UI tests.
class QuotedHistoryToggle final : public QAbstractButton {
    Q_OBJECT

public:
    QuotedHistoryToggle(const QString &label, QWidget *parent = nullptr);

    void setLabel(const QString &label);
    void setExpanded(bool expanded);
    bool isExpanded() const { return expanded_; }
    AppSymbolView *chevron() const { return chevron_; }
    AppText *labelText() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr qreal focusRingWidth = 2.0;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    AppSymbolView *chevron_;
    AppText *label_;
    bool expanded_ = false;
};

} // namespace kestrevale
