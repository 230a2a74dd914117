#pragma once

#include "model/MailboxLabel.h"

namespace kestrevale {

// Body of "/api/actions/mailbox-labels". Without an account it is the empty object, which asks
// for the labels of every linked mailbox.
struct ListMailboxLabelsRequest {
    std::optional<QString> linkedAccountID;

    bool operator==(const ListMailboxLabelsRequest &) const = default;
};

// Reply of "/api/actions/mailbox-labels"; labels keep the control plane's order.
struct ListMailboxLabelsResponse {
    QList<MailboxLabel> labels;
    bool ok = false;

    bool operator==(const ListMailboxLabelsResponse &) const = default;
};

KESTREVALE_JSON_CODEC(ListMailboxLabelsRequest)
KESTREVALE_JSON_CODEC(ListMailboxLabelsResponse)

} // namespace kestrevale
