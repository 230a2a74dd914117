#pragma once

#include "model/Json.h"

namespace kestrevale {

// The calendar event the control plane created (the "event" member of its reply).
struct ControlPlaneEventLink {
    std::optional<QString> htmlLink;
    QString id;

    bool operator==(const ControlPlaneEventLink &) const = default;
};

KESTREVALE_JSON_CODEC(ControlPlaneEventLink)

} // namespace kestrevale
