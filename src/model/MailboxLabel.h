#pragma once

#include "model/Json.h"

namespace kestrevale {

// One Gmail label of one linked account.
struct MailboxLabel {
    QString id;
    QString linkedAccountID;
    QString name;
    // As Gmail gives it, e.g. "user" for labels the user made.
    QString type;

    bool operator==(const MailboxLabel &) const = default;
};

size_t qHash(const MailboxLabel &value, size_t seed = 0);
KESTREVALE_JSON_CODEC(MailboxLabel)

} // namespace kestrevale
