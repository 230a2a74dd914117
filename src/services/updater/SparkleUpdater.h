#pragma once

#include "model/DesktopEnvironment.h"
#include "platform/BundleInfo.h"
#include "services/control_plane/ControlPlaneClient.h"
#include "services/updater/UpdaterController.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace kestrevale {

// The bridge to the updater. The updater exists only in builds that carry the update feed's
// public key; it asks this bridge for the feed's URL, which lives under the control plane.
class SparkleUpdater : public QObject {
    Q_OBJECT

public:
    static constexpr const char *feedPath = "api/desktop/native/appcast.xml";

    // Makes the updater at once when `bundle` holds the feed key as text of at least one
    // character (spaces count).
    explicit SparkleUpdater(DesktopEnvironment environment,
                            const BundleInfo &bundle = BundleInfo::compiled(),
                            QObject *parent = nullptr);

    const DesktopEnvironment &environment() const { return environment_; }
    // None in a build without the feed key.
    UpdaterController *controller() const { return controller_.get(); }

    // The feed under the control-plane base, resolved as the control plane's own relative paths
    // are; none when that gives no URL.
    std::optional<QString> feedURLString() const;

    // The running version: the bundle's short version string when it is text, else "0.0.0".
    static QString appVersion(const BundleInfo &bundle = BundleInfo::compiled());

private:
    DesktopEnvironment environment_;
    QNetworkAccessManager network_;
    // Resolves the feed's path; sends nothing.
    ControlPlaneClient controlPlane_;
    // Goes before the network manager its checks use.
    std::unique_ptr<UpdaterController> controller_;
};

} // namespace kestrevale
