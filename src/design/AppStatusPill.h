#pragma once

#include "design/DynamicColor.h"

#include <QWidget>

#include <optional>

namespace kestrevale {

// A status capsule: a dot in `tint`, an optional symbol and the title, the symbol and title in the
// tertiary text colour on the subtle fill with a hairline border. Only the dot takes the tint.
class AppStatusPill : public QWidget {
    Q_OBJECT
public:
    AppStatusPill(const QString &title, const DynamicColor &tint,
                  const std::optional<QString> &systemImage = std::nullopt,
                  QWidget *parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString &title);
    DynamicColor tint() const { return tint_; }
    void setTint(const DynamicColor &tint);
    std::optional<QString> systemImage() const { return systemImage_; }
    void setSystemImage(const std::optional<QString> &systemImage);

    // Where the parts sit, for callers that align to them.
    QRectF dotRect() const;
    QRectF symbolRect() const;
    QRectF titleRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr qreal spacing = 8.0;
    static constexpr qreal dotSide = 7.0;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();
    qreal rowHeight() const;

    QString title_;
    DynamicColor tint_;
    std::optional<QString> systemImage_;
};

} // namespace kestrevale
