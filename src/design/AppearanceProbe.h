#pragma once

#include "design/PortalSetting.h"

#include <QObject>

#include <optional>

class QPalette;

namespace kestrevale {

// Tells whether the desktop prefers dark. It asks the desktop portal's
// org.freedesktop.appearance color-scheme setting when a portal answers, and otherwise infers the
// answer from the desktop's palette (a window darker than its text), re-checked whenever the
// application palette changes. A palette the app forces on itself is not the desktop's and is
// never read. Nothing here blocks: the portal is asked asynchronously with a time limit, and
// until it answers (or when it never does) the palette decides.
class AppearanceProbe : public QObject {
    Q_OBJECT
public:
    using Portal = DesktopPortal;

    // The portal on the session bus, when a session bus is configured and reachable.
    static std::optional<Portal> sessionPortal() { return DesktopPortal::session(); }

    // Asks the session portal when there is one.
    explicit AppearanceProbe(QObject *parent = nullptr);
    // Asks `portal` when given; palette inference alone otherwise.
    AppearanceProbe(std::optional<Portal> portal, QObject *parent = nullptr);

    bool systemIsDark() const { return dark_; }
    // Whether the portal has given an explicit preference (dark or light).
    bool portalDecides() const { return portalPrefersDark_.has_value(); }

    static bool paletteLooksDark(const QPalette &palette);

    static constexpr const char *appearanceNamespace = "org.freedesktop.appearance";
    static constexpr const char *colorSchemeKey = "color-scheme";

signals:
    void systemIsDarkChanged(bool dark);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyPortalValue(const QVariant &value);
    void reevaluate();

    std::optional<bool> portalPrefersDark_;
    bool dark_ = false;
};

} // namespace kestrevale
