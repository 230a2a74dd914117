/*
 * Declares the reply carrying the server's ok flag, with equality and a JSON codec.
 */
#pragma once

#include "model/Json.h"

namespace kestrevale {

// Reply of "/api/actions/schedule/cancel".
struct CancelScheduledActionResponse {
    bool ok = false;

    bool operator==(const CancelScheduledActionResponse &) const = default;
};

KESTREVALE_JSON_CODEC(CancelScheduledActionResponse)

} // namespace kestrevale
