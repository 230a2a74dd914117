/*
 * Hashing and JSON conversion for a linked account and its send-as aliases. Each hash feeds every
 * member into one FieldHasher chain, in declaration order. The defaulted equality also compares
 * every member, so equal values hash alike. Decode and encode use the same key set for each type,
 * so a value written by encode reads back through decode with every field. A new member needs a
 * line in the hash, decode and encode alike. Otherwise equal-comparing values can hash apart, or
 * the field is dropped on the wire.
 */
#include "model/LinkedAccount.h"

namespace kestrevale {

size_t qHash(const LinkedAccountAlias &value, size_t seed) {
    return FieldHasher(seed)
        .add(value.displayName)
        .add(value.isDefault)
        .add(value.replyToAddress)
        .add(value.sendAsEmail)
        .result();
}

size_t qHash(const LinkedAccount &value, size_t seed) {
    return FieldHasher(seed)
        .add(value.id)
        .add(value.userID)
        .add(value.provider)
        .add(value.providerAccountID)
        .add(value.emailAddress)
        .add(value.displayName)
        .add(value.status)
        .add(value.scopesGranted)
        .add(value.accountOrder)
        .add(value.primaryCalendarEnabled)
        .add(value.sendAsAliases)
        .add(value.createdAt)
        .add(value.updatedAt)
        .result();
}

LinkedAccountAlias JsonCodec<LinkedAccountAlias>::decode(const QJsonValue &value,
                                                         const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    // Only sendAsEmail is read with required; the other three keys go through optional, matching
    // the std::optional members. So an alias object holding just sendAsEmail decodes with
    // displayName, isDefault and replyToAddress empty.
    return LinkedAccountAlias{
        .displayName = reader.optional<QString>("displayName"),
        .isDefault = reader.optional<bool>("isDefault"),
        .replyToAddress = reader.optional<QString>("replyToAddress"),
        .sendAsEmail = reader.required<QString>("sendAsEmail"),
    };
}

QJsonValue JsonCodec<LinkedAccountAlias>::encode(const LinkedAccountAlias &value) {
    return JsonObjectWriter()
        .put("displayName", value.displayName)
        .put("isDefault", value.isDefault)
        .put("replyToAddress", value.replyToAddress)
        .put("sendAsEmail", value.sendAsEmail)
        .object();
}

LinkedAccount JsonCodec<LinkedAccount>::decode(const QJsonValue &value, const JsonPath &path) {
    const JsonObjectReader reader(value, path);
    // Wire keys spell identifiers with "Id" where members use "ID": "userId" fills userID and
    // "providerAccountId" fills providerAccountID. displayName is the only key read with optional
    // here. provider and status go through their EnumCases tables, and sendAsAliases reads a list
    // of the alias type above.
    return LinkedAccount{
        .id = reader.required<QString>("id"),
        .userID = reader.required<QString>("userId"),
        .provider = reader.required<ProviderName>("provider"),
        .providerAccountID = reader.required<QString>("providerAccountId"),
        .emailAddress = reader.required<QString>("emailAddress"),
        .displayName = reader.optional<QString>("displayName"),
        .status = reader.required<LinkedAccountStatus>("status"),
        .scopesGranted = reader.required<QStringList>("scopesGranted"),
        .accountOrder = reader.required<qint64>("accountOrder"),
        .primaryCalendarEnabled = reader.required<bool>("primaryCalendarEnabled"),
        .sendAsAliases = reader.required<QList<LinkedAccountAlias>>("sendAsAliases"),
        .createdAt = reader.required<QString>("createdAt"),
        .updatedAt = reader.required<QString>("updatedAt"),
    };
}

QJsonValue JsonCodec<LinkedAccount>::encode(const LinkedAccount &value) {
    // Writes the same thirteen keys that decode reads, with the same "Id" spellings; a key renamed
    // on one side must be renamed on the other.
    return JsonObjectWriter()
        .put("id", value.id)
        .put("userId", value.userID)
        .put("provider", value.provider)
        .put("providerAccountId", value.providerAccountID)
        .put("emailAddress", value.emailAddress)
        .put("displayName", value.displayName)
        .put("status", value.status)
        .put("scopesGranted", value.scopesGranted)
        .put("accountOrder", value.accountOrder)
        .put("primaryCalendarEnabled", value.primaryCalendarEnabled)
        .put("sendAsAliases", value.sendAsAliases)
        .put("createdAt", value.createdAt)
        .put("updatedAt", value.updatedAt)
        .object();
}

} // namespace kestrevale
