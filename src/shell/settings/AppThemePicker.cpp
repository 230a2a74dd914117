#include "shell/settings/AppThemePicker.h"

#include "design/AppFonts.h"
#include "design/AppPalette.h"
#include "shell/settings/AppSettingsColors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace kestrevale {

namespace {

const QList<AppAppearanceMode> &modes() {
    static const QList<AppAppearanceMode> all = allCases<AppAppearanceMode>();
    return all;
}

DynamicColor trackFill() {
    return {AppPalette::srgb(0.118, 0.157, 0.247, 0.07), AppPalette::srgb(1, 1, 1, 0.06)};
}

DynamicColor selectedFill() {
    return {AppPalette::srgb(1, 1, 1), AppPalette::srgb(0.36, 0.38, 0.43)};
}

} // namespace

AppThemePicker::AppThemePicker(AppAppearanceMode mode, QWidget *parent)
    : QWidget(parent), mode_(mode) {
    setFixedSize(pickerWidth, pickerHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("App theme"));
}

void AppThemePicker::setMode(AppAppearanceMode mode) {
    if (mode_ == mode)
        return;
    mode_ = mode;
    update();
}

QRect AppThemePicker::segmentRect(AppAppearanceMode mode) const {
    const int index = int(modes().indexOf(mode));
    const int count = int(modes().size());
    const int left = index * width() / count;
    const int right = (index + 1) * width() / count;
    return QRect(left, 0, right - left, height());
}

void AppThemePicker::pick(AppAppearanceMode mode) {
    setMode(mode);
    emit modePicked(mode);
}

void AppThemePicker::mousePressEvent(QMouseEvent *event) {
    for (AppAppearanceMode mode : modes()) {
        if (segmentRect(mode).contains(event->position().toPoint())) {
            pick(mode);
            return;
        }
    }
}

void AppThemePicker::keyPressEvent(QKeyEvent *event) {
    const qsizetype index = modes().indexOf(mode_);
    if (event->key() == Qt::Key_Left && index > 0)
        pick(modes()[index - 1]);
    else if (event->key() == Qt::Key_Right && index + 1 < modes().size())
        pick(modes()[index + 1]);
    else
        QWidget::keyPressEvent(event);
}

void AppThemePicker::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorScheme scheme = effectiveColorScheme(this);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 7, 7);
    painter.fillPath(track, trackFill().resolve(scheme));
    painter.setFont(systemFont(12, QFont::Medium));
    for (AppAppearanceMode mode : modes()) {
        const QRectF segment = QRectF(segmentRect(mode));
        if (mode == mode_) {
            QPainterPath thumb;
            thumb.addRoundedRect(segment.adjusted(2, 2, -2, -2), 5, 5);
            painter.fillPath(thumb, selectedFill().resolve(scheme));
            painter.setPen(AppSettingsColors::bodyText().resolve(scheme));
        } else {
            painter.setPen(AppSettingsColors::mutedText().resolve(scheme));
        }
        painter.drawText(segment, Qt::AlignCenter, title(mode));
    }
    if (hasFocus()) {
        painter.setPen(QPen(AppSettingsColors::accent().resolve(scheme), 1.5));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 7, 7);
    }
}

} // namespace kestrevale
