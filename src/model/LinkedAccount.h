#pragma once

#include "model/MailEnumerations.h"

namespace kestrevale {

// One send-as identity of a linked account.
struct LinkedAccountAlias {
    std::optional<QString> displayName;
    // Absent when Gmail does not say.
    std::optional<bool> isDefault;
    std::optional<QString> replyToAddress;
    QString sendAsEmail;

    bool operator==(const LinkedAccountAlias &) const = default;
};

// One Gmail mailbox the user linked.
struct LinkedAccount {
    QString id;
    QString userID;
    ProviderName provider = ProviderName::google;
    QString providerAccountID;
    QString emailAddress;
    std::optional<QString> displayName;
    LinkedAccountStatus status = LinkedAccountStatus::active;
    QStringList scopesGranted;
    qint64 accountOrder = 0;
    bool primaryCalendarEnabled = false;
    QList<LinkedAccountAlias> sendAsAliases;
    QString createdAt;
    QString updatedAt;

    bool operator==(const LinkedAccount &) const = default;
};

size_t qHash(const LinkedAccountAlias &value, size_t seed = 0);
size_t qHash(const LinkedAccount &value, size_t seed = 0);
KESTREVALE_JSON_CODEC(LinkedAccountAlias)
KESTREVALE_JSON_CODEC(LinkedAccount)

} // namespace kestrevale
