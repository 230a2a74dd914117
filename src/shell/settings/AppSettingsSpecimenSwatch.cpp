/*
 * Shows a colour sample next to a bold title and a detail line in the secondary colour. The sample
 * is a private, fixed-size widget that paints its own copy of the fill as a diagonal gradient on a
 * rounded square with a hairline border. It resolves both fill colours and the border against its
 * effective scheme at each paint.
 */
#include "shell/settings/AppSettingsSpecimenSwatch.h"

#include "shell/settings/AppSettingsColors.h"
#include "shell/settings/AppSettingsText.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestrevale {

namespace {

class SwatchSample : public QWidget {
public:
    explicit SwatchSample(SwatchFill fill) : fill_(std::move(fill)) {
        setFixedSize(AppSettingsSpecimenSwatch::sampleSize);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ColorScheme scheme = effectiveColorScheme(this);
        const QRectF bounds = QRectF(rect());
        QPainterPath shape;
        shape.addRoundedRect(bounds, 8, 8);
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomRight());
        gradient.setColorAt(0, fill_.start.resolve(scheme));
        gradient.setColorAt(1, fill_.end.resolve(scheme));
        painter.fillPath(shape, gradient);
        QPainterPath border;
        // The border path sits half a pixel inside, with the radius reduced by the same 0.5, so
        // the one-pixel stroke stays within the filled shape and follows its curve.
        border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
        painter.strokePath(border, QPen(AppSettingsColors::hairline().resolve(scheme), 1));
    }

private:
    SwatchFill fill_;
};

} // namespace

AppSettingsSpecimenSwatch::AppSettingsSpecimenSwatch(const QString &title, const QString &detail,
                                                     const SwatchFill &fill, QWidget *parent)
    : QWidget(parent), fill_(fill), sample_(new SwatchSample(fill)) {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(sample_, 0, Qt::AlignVCenter);
    auto *caption = new QVBoxLayout;
    caption->setSpacing(2);
    caption->addWidget(settingsText(title, 12, QFont::DemiBold, AppSettingsColors::bodyText()));
    caption->addWidget(settingsText(detail, 11, QFont::Medium, AppSettingsColors::secondaryText()));
    // Stretch 1 gives the caption all spare width, while the sample keeps its fixed size.
    row->addLayout(caption, 1);
}

} // namespace kestrevale
