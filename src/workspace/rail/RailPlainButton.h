#pragma once

#include "design/DynamicColor.h"

#include <QAbstractButton>
#include <QMargins>

namespace kestrevale {

// A bezel-less rail button drawn as a leading symbol and a title: Compose and the "System"
// buttons. The whole row is clickable; a disabled one is dimmed.
class RailPlainButton final : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QFont font;
        qreal symbolSize = 12;
        DynamicColor color;
        QMargins padding;
        int spacing = 8;
    };

    RailPlainButton(const QString &systemImage, const QString &title, const Look &look,
                    QWidget *parent = nullptr);

    QString systemImage() const { return systemImage_; }
    void setTitle(const QString &title);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Compose: 12-point semibold in the muted colour, 2 points around.
    static Look composeLook();
    // The "System" buttons: 12-point medium in the secondary colour, 8 by 4 points around.
    static Look systemLook();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString systemImage_;
    Look look_;
};

} // namespace kestrevale
