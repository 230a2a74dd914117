#pragma once

#include "design/PortalSetting.h"

#include <QObject>

#include <optional>

namespace kestrevale {

// Whether views should hold their motion back. The desktop says so through its portal's
// org.gnome.desktop.interface enable-animations setting; where no portal answers, the style's
// animation hint (no animation time) says it. The answer is the application's: every view reads
// applicationReducesMotion() when it starts a movement.
bool applicationReducesMotion();

// Reads the desktop portal's animation setting, follows its changes and publishes what it hears
// for applicationReducesMotion(); until the portal answers (or when it never does) the style hint
// decides.
class MotionProbe : public QObject {
    Q_OBJECT
public:
    // Asks the session portal when there is one.
    explicit MotionProbe(QObject *parent = nullptr);
    // Asks `portal` when given; the style hint alone otherwise.
    MotionProbe(std::optional<DesktopPortal> portal, QObject *parent = nullptr);
    // The portal's word stops counting with the probe that heard it.
    ~MotionProbe() override;

    // What the portal said; none until it answers, or when it has no such setting.
    std::optional<bool> portalEnablesAnimations() const { return enablesAnimations_; }

    static constexpr const char *interfaceNamespace = "org.gnome.desktop.interface";
    static constexpr const char *animationsKey = "enable-animations";

signals:
    void reducesMotionChanged(bool reduces);

private:
    void apply(const QVariant &value);

    std::optional<bool> enablesAnimations_;
};

} // namespace kestrevale
