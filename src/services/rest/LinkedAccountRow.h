#pragma once

#include "model/LinkedAccount.h"

namespace kestrevale {

// One row of "linked_accounts" as the gateway sends it (keys already converted to camel case).
struct LinkedAccountRow {
    qint64 accountOrder = 0;
    QString createdAt;
    std::optional<QString> displayName;
    QString emailAddress;
    QString id;
    bool primaryCalendarEnabled = false;
    ProviderName provider = ProviderName::google;
    QString providerAccountID;
    std::optional<QStringList> scopesGranted;
    std::optional<QList<LinkedAccountAlias>> sendAsAliases;
    LinkedAccountStatus status = LinkedAccountStatus::active;
    QString updatedAt;
    QString userID;

    LinkedAccount linkedAccount() const;
};

template <> struct JsonCodec<LinkedAccountRow> {
    static LinkedAccountRow decode(const QJsonValue &value, const JsonPath &path);
};

} // namespace kestrevale
