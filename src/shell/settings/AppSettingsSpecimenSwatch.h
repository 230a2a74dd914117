#pragma once

#include "design/DynamicColor.h"

#include <QWidget>

namespace kestrevale {

// What a swatch is painted with: a solid colour (both ends the same) or a linear gradient from
// the top-leading to the bottom-trailing corner.
struct SwatchFill {
    DynamicColor start;
    DynamicColor end;
    static SwatchFill solid(const DynamicColor &color) { return {color, color}; }
    bool operator==(const SwatchFill &) const = default;
};

// A colour sample with its name and use.
class AppSettingsSpecimenSwatch : public QWidget {
    Q_OBJECT
public:
    AppSettingsSpecimenSwatch(const QString &title, const QString &detail, const SwatchFill &fill,
                              QWidget *parent = nullptr);
    const SwatchFill &fill() const { return fill_; }
    QWidget *sample() const { return sample_; }

    static constexpr QSize sampleSize{38, 24};

private:
    SwatchFill fill_;
    QWidget *sample_;
};

} // namespace kestrevale
