/*
 * Connects the updater to the control plane. The constructor makes an UpdaterController only when
 * the bundle's update key is non-empty text, and gives it two callbacks: one resolves the feed URL
 * through controlPlane_ at every check, and one reads the bundle's version.
 */
#include "services/updater/SparkleUpdater.h"

namespace kestrevale {

SparkleUpdater::SparkleUpdater(DesktopEnvironment environment, const BundleInfo &bundle,
                               QObject *parent)
    : QObject(parent), environment_(std::move(environment)), controlPlane_(environment_, network_) {
    const std::optional<QString> feedKey =
        bundle.text(QString::fromLatin1(BundleInfo::updatePublicKeyKey));
    if (feedKey && !feedKey->isEmpty()) {
        // The version callback captures its own copy of `bundle`, so it does not depend on the
        // constructor's reference argument.
        controller_ = std::make_unique<UpdaterController>(
            [this] { return feedURLString(); }, [bundle] { return appVersion(bundle); }, network_);
    }
}

std::optional<QString> SparkleUpdater::feedURLString() const {
    const std::optional<QUrl> url = controlPlane_.requestURL(QString::fromLatin1(feedPath));
    if (!url)
        return std::nullopt;
    return url->toString(QUrl::FullyEncoded);
}

QString SparkleUpdater::appVersion(const BundleInfo &bundle) {
    return bundle.text(QString::fromLatin1(BundleInfo::shortVersionKey))
        .value_or(QStringLiteral("0.0.0"));
}

} // namespace kestrevale
