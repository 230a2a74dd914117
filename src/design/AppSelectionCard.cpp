#include "design/AppSelectionCard.h"

#include "design/AppPalette.h"
#include "design/ContinuousShape.h"
#include "design/SurfaceColors.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kestrevale {

namespace {

bool expandsHorizontally(const QWidget &content) {
    const QSizePolicy policy = content.sizePolicy();
    if (policy.expandingDirections() & Qt::Horizontal)
        return true;
    const QLayout *layout = content.layout();
    return layout && (policy.horizontalPolicy() & QSizePolicy::GrowFlag) &&
           (layout->expandingDirections() & Qt::Horizontal);
}

} // namespace

AppSelectionCard::AppSelectionCard(QWidget *content, bool isSelected, QWidget *parent)
    : QWidget(parent), selected_(isSelected) {
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    if (content) {
        // An alignment holds a widget to its size hint: a content that expands (by its policy,
        // or by a stretch in its layout: a title, a stretch and a key hint) takes the whole
        // width; any other keeps to the leading edge.
        layout->addWidget(content, 1,
                          expandsHorizontally(*content) ? Qt::AlignVCenter
                                                        : Qt::AlignLeft | Qt::AlignVCenter);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void AppSelectionCard::setIsSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

void AppSelectionCard::paintEvent(QPaintEvent *) {
    static const DynamicColor selectedFill = AppPalette::dynamic(
        AppPalette::srgb(0.883, 0.912, 0.988, 0.94), AppPalette::srgb(0.168, 0.198, 0.26));
    QPainter painter(this);
    const ColorScheme scheme = effectiveColorScheme(this);
    if (selected_)
        paintRoundedSurface(painter, QRectF(rect()), cornerRadius, selectedFill.resolve(scheme),
                            SurfaceColors::strongHairline().resolve(scheme));
    else
        paintRoundedSurface(painter, QRectF(rect()), cornerRadius,
                            SurfaceColors::subtleFill().resolve(scheme), Qt::transparent);
}

} // namespace kestrevale
