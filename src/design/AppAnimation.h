#pragma once

#include <QEasingCurve>

#include <chrono>

class QVariantAnimation;

namespace kestrevale {

// The two shared ease-out animations.
struct AppAnimation {
    QEasingCurve curve;
    std::chrono::milliseconds duration;

    static const AppAnimation &quick();    // 0.14 s: button presses, small toggles
    static const AppAnimation &standard(); // 0.2 s: larger workspace transitions

    void configure(QVariantAnimation &animation) const;
};

} // namespace kestrevale
