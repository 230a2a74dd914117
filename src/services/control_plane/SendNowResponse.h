#pragma once

#include "model/Json.h"

namespace kestrevale {

// What the control plane sent when it sent a draft at once.
struct SendNowResult {
    QString id;
    QString threadID;

    bool operator==(const SendNowResult &) const = default;
};

// Reply of "/api/actions/send-now". `ok` is the server's own flag; only the status code and the
// decoding decide success.
struct SendNowResponse {
    bool ok = false;
    SendNowResult result;

    bool operator==(const SendNowResponse &) const = default;
};

KESTREVALE_JSON_CODEC(SendNowResult)
KESTREVALE_JSON_CODEC(SendNowResponse)

} // namespace kestrevale
