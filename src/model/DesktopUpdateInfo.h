#pragma once

#include "model/Json.h"

namespace kestrevale {

// The latest release as the release check reports it.
struct DesktopUpdateInfo {
    // Filled only by a reply key written exactly "appcastURL".
    std::optional<QString> appcastURL;
    std::optional<QString> body;
    QString currentVersion;
    std::optional<QString> date;
    QString version;

    bool operator==(const DesktopUpdateInfo &) const = default;
};

KESTREVALE_JSON_CODEC(DesktopUpdateInfo)

} // namespace kestrevale
