#pragma once

#include <QWidget>

namespace kestrevale {

// A card padded 16 around its content, which takes the whole width when it expands and otherwise
// keeps to the leading edge. Selected, it fills with a cool tint and shows the strong hairline
// border; otherwise the subtle fill without a visible border.
// It reacts to nothing by itself: its user makes it clickable and passes the selection in.
class AppSelectionCard : public QWidget {
    Q_OBJECT
public:
    explicit AppSelectionCard(QWidget *content, bool isSelected = false, QWidget *parent = nullptr);

    bool isSelected() const { return selected_; }
    void setIsSelected(bool selected);

    static constexpr qreal cornerRadius = 20.0;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool selected_;
};

} // namespace kestrevale
