#pragma once

#include <QAbstractButton>

#include <optional>

namespace kestrevale {

// A destination or label row of the rail: a symbol, a title and an optional second line, with a
// soft fill and an accent bar at its leading edge while it is the view being shown. Titles too
// long for the rail are cut at the tail. Screen readers hear it as a list item, selected while its
// view is shown.
class RailRowButton final : public QAbstractButton {
    Q_OBJECT
public:
    RailRowButton(const QString &systemImage, const QString &title,
                  const std::optional<QString> &subtitle, QWidget *parent = nullptr);

    QString systemImage() const { return systemImage_; }
    QString title() const { return text(); }
    const std::optional<QString> &subtitle() const { return subtitle_; }
    void setSubtitle(const std::optional<QString> &subtitle);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    // The title as painted at the current width.
    QString shownTitle() const;

    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 4;
    static constexpr int iconSpacing = 8;
    static constexpr int cornerRadius = 6;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;
    QRectF textRect() const;

    QString systemImage_;
    std::optional<QString> subtitle_;
    bool selected_ = false;
};

} // namespace kestrevale
