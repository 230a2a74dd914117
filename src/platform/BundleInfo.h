#pragma once

#include "model/DesktopEnvironment.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kestrevale {

// The build's information list: version, build number, the configuration settings baked in at
// configure time and the update feed's signing key. Values keep their JSON types; a setting
// left empty at configure time is not in the list at all.
class BundleInfo {
public:
    static constexpr const char *shortVersionKey = "CFBundleShortVersionString";
    static constexpr const char *buildVersionKey = "CFBundleVersion";
    static constexpr const char *updatePublicKeyKey = "SUPublicEDKey";
    static constexpr const char *compiledResourcePath = ":/kestrevale/BundleInfo.json";

    BundleInfo() = default;
    explicit BundleInfo(QJsonObject values) : values_(std::move(values)) {}

    // The list compiled into this binary.
    static BundleInfo compiled();
    // A missing, unreadable or non-object resource gives an empty list: a broken build then
    // runs with defaults instead of refusing to start.
    static BundleInfo fromResource(const QString &path);

    const QJsonObject &values() const { return values_; }
    // The entry when it is text (possibly empty); other types count as missing.
    std::optional<QString> text(const QString &key) const;

    bool operator==(const BundleInfo &) const = default;

private:
    QJsonObject values_;
};

// The configuration of this process: its environment first, then the compiled bundle
// information; unusable URL settings are reported on standard error.
DesktopEnvironment processDesktopEnvironment();

} // namespace kestrevale
