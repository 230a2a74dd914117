#pragma once

// The strict JSON layer every record, body and row goes through.
//
// Decoding rules:
// - a required key that is missing or null fails the whole object;
// - an optional key that is missing or null reads as absent;
// - a present value of the wrong type fails, optional key or not;
// - keys nobody asks for are ignored;
// - a failure anywhere inside a container fails the container.
// Encoding writes exactly the keys a record declares and leaves absent optionals out (never null).

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVarLengthArray>

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kestrevale {

// One error type for every decoding failure; the message names the key and the reason.
class JsonDecodingError : public std::runtime_error {
public:
    JsonDecodingError(QString path, QString reason);

    const QString &path() const { return path_; }
    const QString &reason() const { return reason_; }
    // User-facing text, e.g. `The data couldn't be read: "participants[0].email" is missing.`
    QString message() const;

private:
    QString path_;
    QString reason_;
};

// How a decoder treats the keys of the data before matching them.
enum class JsonKeyDecoding {
    asDeclared,          // keys matched exactly as written
    convertFromSnakeCase // keys at every depth read as if converted first (the services)
};

// Where a value sits in the data being decoded, and how its keys are read. A path is a chain of
// links on the decoder's stack, each naming its parent, so reading a field costs no text; the
// text is only built for an error. A child path is only valid while its parent lives, so pass
// paths down, never keep them.
class JsonPath {
public:
    JsonPath() = default;
    // A path given as text, such as "user" for a nested object read on its own; keys as declared.
    JsonPath(QString text) : text_(std::move(text)) {} // implicit: a text names a path
    explicit JsonPath(JsonKeyDecoding keys) : keys_(keys) {}

    JsonPath child(const char *key) const { return JsonPath(this, key, 0); }
    JsonPath child(qsizetype index) const { return JsonPath(this, nullptr, index); }

    JsonKeyDecoding keyDecoding() const { return keys_; }
    // "participants" + 0 -> "participants[0]"; "" + "id" -> "id"; "from" + "email" -> "from.email"
    QString toString() const;

private:
    JsonPath(const JsonPath *parent, const char *key, qsizetype index)
        : parent_(parent), key_(key), index_(index), keys_(parent->keys_) {}

    const JsonPath *parent_ = nullptr;
    const char *key_ = nullptr; // with a parent: a key, or else the index
    qsizetype index_ = 0;
    QString text_;
    JsonKeyDecoding keys_ = JsonKeyDecoding::asDeclared;
};

namespace json {
// "participants" + 0 -> "participants[0]"; "" + "id" -> "id"; "from" + "email" -> "from.email"
QString childPath(const QString &parent, QLatin1StringView key);
QString childPath(const QString &parent, qsizetype index);
QString describeType(const QJsonValue &value);
[[noreturn]] void fail(const QString &path, const QString &reason);
[[noreturn]] void fail(const JsonPath &path, const QString &reason);
[[noreturn]] void failType(const JsonPath &path, const char *expected, const QJsonValue &found);
} // namespace json

// Specialise for every decodable/encodable type:
//   static T decode(const QJsonValue &value, const JsonPath &path);
//   static QJsonValue encode(const T &value);
template <typename T> struct JsonCodec;

template <> struct JsonCodec<QString> {
    static QString decode(const QJsonValue &value, const JsonPath &path);
    static QJsonValue encode(const QString &value) { return value; }
};

// A JSON number with a whole value that fits in 64 bits; "3" (text) and 3.5 are not integers.
template <> struct JsonCodec<qint64> {
    static qint64 decode(const QJsonValue &value, const JsonPath &path);
    static QJsonValue encode(qint64 value) { return value; }
};

template <> struct JsonCodec<bool> {
    static bool decode(const QJsonValue &value, const JsonPath &path);
    static QJsonValue encode(bool value) { return value; }
};

template <> struct JsonCodec<double> {
    static double decode(const QJsonValue &value, const JsonPath &path);
    static QJsonValue encode(double value) { return value; }
};

// An arbitrary JSON value passed through unchanged (only null counts as missing); read from a
// snake_case source, its keys come converted at every depth.
template <> struct JsonCodec<QJsonValue> {
    static QJsonValue decode(const QJsonValue &value, const JsonPath &path);
    static QJsonValue encode(const QJsonValue &value) { return value; }
};

template <> struct JsonCodec<QJsonObject> {
    static QJsonObject decode(const QJsonValue &value, const JsonPath &path);
    static QJsonValue encode(const QJsonObject &value) { return value; }
};

template <typename T> struct JsonCodec<QList<T>> {
    static QList<T> decode(const QJsonValue &value, const JsonPath &path) {
        if (!value.isArray())
            json::failType(path, "a list", value);
        const QJsonArray array = value.toArray();
        QList<T> result;
        result.reserve(array.size());
        for (qsizetype index = 0; index < array.size(); ++index) {
            const QJsonValue element = array.at(index);
            const JsonPath elementPath = path.child(index);
            if (element.isNull() || element.isUndefined())
                json::fail(elementPath, QStringLiteral("is null"));
            result.append(JsonCodec<T>::decode(element, elementPath));
        }
        return result;
    }
    static QJsonValue encode(const QList<T> &value) {
        QJsonArray array;
        for (const T &element : value)
            array.append(JsonCodec<T>::encode(element));
        return array;
    }
};

// ---------------------------------------------------------------------------------------------
// Text-backed enumerations.
//
// Specialise EnumCases<E> with
//   static constexpr std::array<std::pair<E, const char *>, N> values = {...};  // table order
//   static constexpr bool caseIterable = ...;   // allCases()
//   static constexpr bool json = ...;           // travels as its raw value
// ---------------------------------------------------------------------------------------------
template <typename E> struct EnumCases;

template <typename E>
concept RawValueEnum = requires {
    EnumCases<E>::values;
};

template <RawValueEnum E> QString rawValue(E value) {
    for (const auto &[candidate, text] : EnumCases<E>::values) {
        if (candidate == value)
            return QString::fromLatin1(text);
    }
    return {};
}

// Exact, case-sensitive match of a raw value; anything else is no value.
template <RawValueEnum E> std::optional<E> fromRawValue(QStringView text) {
    for (const auto &[candidate, raw] : EnumCases<E>::values) {
        if (text == QLatin1StringView(raw))
            return candidate;
    }
    return std::nullopt;
}

template <RawValueEnum E>
requires(EnumCases<E>::caseIterable) QList<E> allCases() {
    QList<E> result;
    for (const auto &entry : EnumCases<E>::values)
        result.append(entry.first);
    return result;
}

// An enumeration hashes as its raw-value text. (Qt's own qHash for enums hashes the integer.)
template <RawValueEnum E> size_t rawValueHash(E value, size_t seed = 0) {
    return ::qHash(rawValue(value), seed);
}

template <RawValueEnum E>
requires(EnumCases<E>::json) struct JsonCodec<E> {
    static E decode(const QJsonValue &value, const JsonPath &path) {
        if (!value.isString())
            json::failType(path, "text", value);
        const auto parsed = fromRawValue<E>(value.toString());
        if (!parsed)
            json::fail(
                path,
                QStringLiteral("\"%1\" is not one of the allowed values").arg(value.toString()));
        return *parsed;
    }
    static QJsonValue encode(E value) { return rawValue(value); }
};

// ---------------------------------------------------------------------------------------------
// Objects.
// ---------------------------------------------------------------------------------------------
class JsonObjectReader {
public:
    // Fails unless `value` is an object.
    JsonObjectReader(const QJsonValue &value, JsonPath path);

    // Missing or null fails the object.
    template <typename T> T required(const char *key) const {
        const QJsonValue value = lookup(key);
        if (value.isUndefined())
            json::fail(path_.child(key), QStringLiteral("is missing"));
        if (value.isNull())
            json::fail(path_.child(key), QStringLiteral("is null"));
        return JsonCodec<T>::decode(value, path_.child(key));
    }

    // Missing or null is absent; a present value must still have the right type.
    template <typename T> std::optional<T> optional(const char *key) const {
        const QJsonValue value = lookup(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        return JsonCodec<T>::decode(value, path_.child(key));
    }

    // Missing or null gives `fallback`; only for keys whose record names a default.
    template <typename T> T defaulted(const char *key, T fallback) const {
        auto value = optional<T>(key);
        return value ? std::move(*value) : std::move(fallback);
    }

    const JsonPath &path() const { return path_; }

private:
    QJsonValue lookup(const char *key) const;

    QJsonObject object_;
    JsonPath path_;
    // Set for snake_case data whose every key shows by its spelling alone what it converts to;
    // a declared key is then found under its snake_case spelling or as written. Otherwise the
    // keys of this one object were converted into object_ up front.
    bool findsSnakeCaseSpelling_ = false;
    QVarLengthArray<QString, 24> keys_; // when findsSnakeCaseSpelling_, in the object's order
};

class JsonObjectWriter {
public:
    template <typename T> JsonObjectWriter &put(const char *key, const T &value) {
        object_.insert(QLatin1StringView(key), JsonCodec<T>::encode(value));
        return *this;
    }
    // Absent optionals are left out, never written as null.
    template <typename T> JsonObjectWriter &put(const char *key, const std::optional<T> &value) {
        if (value)
            put(key, *value);
        return *this;
    }
    JsonObjectWriter &put(const char *key, const char *value) {
        return put(key, QString::fromUtf8(value));
    }

    const QJsonObject &object() const { return object_; }

private:
    QJsonObject object_;
};

// Declares the codec of a record type; define decode and encode in the record's .cpp.
#define KESTREVALE_JSON_CODEC(Type)                                                                \
    template <> struct JsonCodec<Type> {                                                           \
        static Type decode(const QJsonValue &value, const JsonPath &path);                         \
        static QJsonValue encode(const Type &value);                                               \
    };

// ---------------------------------------------------------------------------------------------
// Entry points.
// ---------------------------------------------------------------------------------------------

// linked_account_id -> linkedAccountId; thread_ID -> threadId; _a_b_ -> _aB_; "threadId" unchanged.
QString convertFromSnakeCase(const QString &key);
// Applies convertFromSnakeCase to every key of every object at every depth.
QJsonValue convertKeysFromSnakeCase(const QJsonValue &value);

// Parses bytes into a JSON value (objects, arrays and scalars alike); malformed text fails with
// a JsonDecodingError.
QJsonValue parseJson(const QByteArray &bytes);

template <typename T>
T decodeJson(const QJsonValue &value, JsonKeyDecoding keys = JsonKeyDecoding::asDeclared) {
    if (value.isNull() || value.isUndefined())
        json::fail(QString(), QStringLiteral("is null"));
    return JsonCodec<T>::decode(value, JsonPath(keys));
}

template <typename T>
T decodeJson(const QByteArray &bytes, JsonKeyDecoding keys = JsonKeyDecoding::asDeclared) {
    return decodeJson<T>(parseJson(bytes), keys);
}

template <typename T> QJsonValue encodeJson(const T &value) {
    return JsonCodec<T>::encode(value);
}

// Compact JSON text of any encodable value.
QByteArray serializeJson(const QJsonValue &value);

template <typename T> QByteArray encodeJsonBytes(const T &value) {
    return serializeJson(JsonCodec<T>::encode(value));
}

// ---------------------------------------------------------------------------------------------
// Hashing of records: feed every field in order.
// ---------------------------------------------------------------------------------------------
class FieldHasher {
public:
    explicit FieldHasher(size_t seed) : seed_(seed) {}

    template <typename T> FieldHasher &add(const T &value) {
        if constexpr (RawValueEnum<T>) {
            combine(rawValueHash(value));
        } else {
            using ::qHash;
            combine(qHash(value, 0));
        }
        return *this;
    }
    template <typename T> FieldHasher &add(const std::optional<T> &value) {
        combine(value ? 1u : 0u);
        if (value)
            add(*value);
        return *this;
    }
    template <typename T> FieldHasher &add(const QList<T> &value) {
        combine(size_t(value.size()));
        for (const T &element : value)
            add(element);
        return *this;
    }

    size_t result() const { return seed_; }

private:
    void combine(size_t hash) {
        seed_ ^= hash + 0x9e3779b97f4a7c15ULL + (seed_ << 6) + (seed_ >> 2);
    }

    size_t seed_;
};

} // namespace kestrevale
