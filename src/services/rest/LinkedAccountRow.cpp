/*
 * Decodes a camel-case linked_accounts row and converts it into a LinkedAccount, turning absent
 * scope and alias lists into empty ones.
 */
#include "services/rest/LinkedAccountRow.h"

namespace kestrevale {

// displayName passes through as an optional. Only scopesGranted and sendAsAliases are given empty
// defaults, and every other field is copied unchanged.
LinkedAccount LinkedAccountRow::linkedAccount() const {
    return LinkedAccount{
        .id = id,
        .userID = userID,
        .provider = provider,
        .providerAccountID = providerAccountID,
        .emailAddress = emailAddress,
        .displayName = displayName,
        .status = status,
        .scopesGranted = scopesGranted.value_or(QStringList()),
        .accountOrder = accountOrder,
        .primaryCalendarEnabled = primaryCalendarEnabled,
        .sendAsAliases = sendAsAliases.value_or(QList<LinkedAccountAlias>()),
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

// Only displayName, scopesGranted and sendAsAliases are read through optional. provider and status
// go through required as their enum types, so how unrecognised text is treated rests on those
// types' codecs. The initializers keep the fields' alphabetical declaration order, as designated
// initializers require.
LinkedAccountRow JsonCodec<LinkedAccountRow>::decode(const QJsonValue &value,
                                                     const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    return LinkedAccountRow{
        .accountOrder = reader.required<qint64>("accountOrder"),
        .createdAt = reader.required<QString>("createdAt"),
        .displayName = reader.optional<QString>("displayName"),
        .emailAddress = reader.required<QString>("emailAddress"),
        .id = reader.required<QString>("id"),
        .primaryCalendarEnabled = reader.required<bool>("primaryCalendarEnabled"),
        .provider = reader.required<ProviderName>("provider"),
        .providerAccountID = reader.required<QString>("providerAccountId"),
        .scopesGranted = reader.optional<QStringList>("scopesGranted"),
        .sendAsAliases = reader.optional<QList<LinkedAccountAlias>>("sendAsAliases"),
        .status = reader.required<LinkedAccountStatus>("status"),
        .updatedAt = reader.required<QString>("updatedAt"),
        .userID = reader.required<QString>("userId"),
    };
}

} // namespace kestrevale
