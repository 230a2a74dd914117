/*
 * Decides whether views should reduce motion and keeps that answer on the application object.
 * MotionProbe passes each value its PortalSetting reports to apply(), which stores it as a dynamic
 * property. applicationReducesMotion() prefers that property and otherwise falls back to the
 * style's animation duration hint. A change signal goes out only when the combined answer flips.
 */
#include "design/MotionProbe.h"

#include <QApplication>
#include <QStyle>

namespace kestrevale {

namespace {

// Dynamic properties keep the answer with the application object: no registry outlives it.
constexpr const char *animationsProperty = "kestrevaleDesktopAnimations";

} // namespace

bool applicationReducesMotion() {
    // Without an application object there is nothing to read, so motion is not reduced.
    if (!qApp)
        return false;
    const QVariant portal = qApp->property(animationsProperty);
    // A portal value of true means animations are on, so motion is not reduced.
    if (portal.isValid())
        return !portal.toBool();
    const QStyle *style = QApplication::style();
    return style && style->styleHint(QStyle::SH_Widget_Animation_Duration) <= 0;
}

MotionProbe::MotionProbe(QObject *parent) : MotionProbe(DesktopPortal::session(), parent) {}

MotionProbe::MotionProbe(std::optional<DesktopPortal> portal, QObject *parent) : QObject(parent) {
    if (portal) {
        auto *setting =
            new PortalSetting(std::move(*portal), QString::fromLatin1(interfaceNamespace),
                              QString::fromLatin1(animationsKey), this);
        connect(setting, &PortalSetting::valueChanged, this, &MotionProbe::apply);
    }
}

MotionProbe::~MotionProbe() {
    if (qApp && enablesAnimations_)
        qApp->setProperty(animationsProperty, QVariant());
}

void MotionProbe::apply(const QVariant &value) {
    const bool before = applicationReducesMotion();
    enablesAnimations_ = value.metaType() == QMetaType::fromType<bool>()
                             ? std::optional<bool>(value.toBool())
                             : std::nullopt;
    if (qApp)
        qApp->setProperty(animationsProperty,
                          enablesAnimations_ ? QVariant(*enablesAnimations_) : QVariant());
    const bool after = applicationReducesMotion();
    if (after != before)
        emit reducesMotionChanged(after);
}

} // namespace kestrevale
