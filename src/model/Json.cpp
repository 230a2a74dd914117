#include "model/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <cstring>

namespace kestrevale {

JsonDecodingError::JsonDecodingError(QString path, QString reason)
    : std::runtime_error(QStringLiteral("%1 %2")
                             .arg(path.isEmpty() ? QStringLiteral("The value") : path, reason)
                             .toStdString()),
      path_(std::move(path)), reason_(std::move(reason)) {}

QString JsonDecodingError::message() const {
    if (path_.isEmpty())
        return QStringLiteral("The data couldn't be read: the value %1.").arg(reason_);
    return QStringLiteral("The data couldn't be read: \"%1\" %2.").arg(path_, reason_);
}

QString JsonPath::toString() const {
    if (!parent_)
        return text_;
    const QString parent = parent_->toString();
    if (key_)
        return json::childPath(parent, QLatin1StringView(key_));
    return json::childPath(parent, index_);
}

namespace json {

QString childPath(const QString &parent, QLatin1StringView key) {
    if (parent.isEmpty())
        return QString(key);
    return parent + QLatin1Char('.') + key;
}

QString childPath(const QString &parent, qsizetype index) {
    return parent + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

QString describeType(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a flag");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

void fail(const QString &path, const QString &reason) {
    throw JsonDecodingError(path, reason);
}

void fail(const JsonPath &path, const QString &reason) {
    throw JsonDecodingError(path.toString(), reason);
}

void failType(const JsonPath &path, const char *expected, const QJsonValue &found) {
    fail(path, QStringLiteral("should be %1 but is %2")
                   .arg(QLatin1StringView(expected), describeType(found)));
}

} // namespace json

QString JsonCodec<QString>::decode(const QJsonValue &value, const JsonPath &path) {
    if (!value.isString())
        json::failType(path, "text", value);
    return value.toString();
}

qint64 JsonCodec<qint64>::decode(const QJsonValue &value, const JsonPath &path) {
    if (!value.isDouble())
        json::failType(path, "an integer", value);
    // toInteger() answers only for whole numbers that fit in 64 bits; two different fallbacks
    // tell "not an integer" apart from a value equal to the fallback.
    const qint64 first = value.toInteger(0);
    const qint64 second = value.toInteger(1);
    if (first != second)
        json::fail(path, QStringLiteral("should be an integer but is %1").arg(value.toDouble()));
    return first;
}

bool JsonCodec<bool>::decode(const QJsonValue &value, const JsonPath &path) {
    if (!value.isBool())
        json::failType(path, "a flag", value);
    return value.toBool();
}

double JsonCodec<double>::decode(const QJsonValue &value, const JsonPath &path) {
    if (!value.isDouble())
        json::failType(path, "a number", value);
    return value.toDouble();
}

QJsonValue JsonCodec<QJsonValue>::decode(const QJsonValue &value, const JsonPath &path) {
    if (path.keyDecoding() == JsonKeyDecoding::convertFromSnakeCase)
        return convertKeysFromSnakeCase(value);
    return value;
}

QJsonObject JsonCodec<QJsonObject>::decode(const QJsonValue &value, const JsonPath &path) {
    if (!value.isObject())
        json::failType(path, "an object", value);
    if (path.keyDecoding() == JsonKeyDecoding::convertFromSnakeCase)
        return convertKeysFromSnakeCase(value).toObject();
    return value.toObject();
}

namespace {

bool isLowerAscii(QChar c) {
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A key whose conversion its spelling alone tells: one without underscores stays as it is, and
// lower-case words of letters and digits, each starting with a letter, joined by single
// underscores (linked_account_id) become camel case. Among such keys only a snake_case key and
// its camel-case twin ("thread_id", "threadId") convert alike, and the snake_case one sorts after
// its twin ('_' > 'A'..'Z'), so it is the one the conversion keeps.
bool spellsItsConversion(const QString &key) {
    bool underscore = false;
    bool snakeCase = true;
    bool wordStart = true;
    for (const QChar c : key) {
        if (c == QLatin1Char('_')) {
            underscore = true;
            snakeCase = snakeCase && !wordStart; // no leading or doubled underscore
            wordStart = true;
        } else {
            snakeCase = snakeCase && (isLowerAscii(c) || (!wordStart && isDigit(c)));
            wordStart = false;
        }
        if (underscore && !snakeCase)
            return false;
    }
    return !underscore || !wordStart; // no trailing underscore
}

// A declared key as the snake_case reader looks for it: under its snake_case spelling
// (linkedAccountId -> linked_account_id, appcastURL -> appcast_u_r_l) if it has one, that is if
// it is camel case of ASCII letters and digits with an upper-case letter; and as written unless
// it holds an underscore.
struct DeclaredKey {
    explicit DeclaredKey(const char *key) : written(key) {
        bool camelCase = key[0] >= 'a' && key[0] <= 'z';
        bool upper = false;
        bool underscore = false;
        qsizetype length = 0;
        qsizetype index = 0;
        for (; key[index]; ++index) {
            const char c = key[index];
            underscore = underscore || c == '_';
            const bool isUpper = c >= 'A' && c <= 'Z';
            camelCase = camelCase &&
                        (isUpper || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) &&
                        std::size_t(length) + 2 <= spelling.size();
            if (!camelCase)
                continue;
            if (isUpper) {
                upper = true;
                spelling[length++] = '_';
                spelling[length++] = char(c - 'A' + 'a');
            } else {
                spelling[length++] = c;
            }
        }
        if (camelCase && upper)
            spellingLength = length;
        if (!underscore)
            writtenLength = index;
    }

    const char *written;
    std::array<char, 96> spelling;
    qsizetype spellingLength = -1; // none
    qsizetype writtenLength = -1;  // never found as written
};

QJsonObject withKeysConverted(const QJsonObject &object) {
    // Later keys win, as the data's own order has them.
    QJsonObject converted;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        converted.insert(convertFromSnakeCase(it.key()), it.value());
    return converted;
}

} // namespace

JsonObjectReader::JsonObjectReader(const QJsonValue &value, JsonPath path)
    : path_(std::move(path)) {
    if (!value.isObject())
        json::failType(path_, "an object", value);
    object_ = value.toObject();
    if (path_.keyDecoding() != JsonKeyDecoding::convertFromSnakeCase)
        return;
    keys_.reserve(object_.size());
    for (auto it = object_.constBegin(); it != object_.constEnd(); ++it) {
        QString key = it.key();
        if (!spellsItsConversion(key)) {
            keys_.clear();
            object_ = withKeysConverted(object_);
            return;
        }
        keys_.append(std::move(key));
    }
    findsSnakeCaseSpelling_ = true;
}

namespace {

bool sameKey(const QString &key, const char *spelling, qsizetype length) {
    const QChar *data = key.constData();
    for (qsizetype index = 0; index < length; ++index) {
        if (data[index].unicode() != uchar(spelling[index]))
            return false;
    }
    return true;
}

} // namespace

QJsonValue JsonObjectReader::lookup(const char *key) const {
    if (!findsSnakeCaseSpelling_)
        return object_.value(QLatin1StringView(key));
    // The keys were read once already; matching them here is cheaper than asking the object,
    // which compares against its stored form on every step of its search.
    const DeclaredKey declared(key);
    qsizetype asWritten = -1;
    for (qsizetype index = 0; index < keys_.size(); ++index) {
        const QString &candidate = keys_[index];
        if (candidate.size() == declared.spellingLength &&
            sameKey(candidate, declared.spelling.data(), declared.spellingLength)) {
            return (object_.constBegin() + index).value(); // the snake_case spelling wins
        }
        if (candidate.size() == declared.writtenLength &&
            sameKey(candidate, declared.written, declared.writtenLength)) {
            asWritten = index;
        }
    }
    if (asWritten < 0)
        return QJsonValue(QJsonValue::Undefined);
    return (object_.constBegin() + asWritten).value();
}

QString convertFromSnakeCase(const QString &key) {
    if (key.isEmpty())
        return key;
    qsizetype first = 0;
    while (first < key.size() && key.at(first) == QLatin1Char('_'))
        ++first;
    if (first == key.size())
        return key; // underscores only
    qsizetype last = key.size() - 1;
    while (last > first && key.at(last) == QLatin1Char('_'))
        --last;

    const QString core = key.mid(first, last - first + 1);
    const QStringList pieces = core.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (pieces.size() <= 1)
        return key;

    QString result = key.left(first);
    result += pieces.first().toLower();
    for (qsizetype index = 1; index < pieces.size(); ++index) {
        const QString &piece = pieces.at(index);
        result += piece.left(1).toUpper();
        result += piece.mid(1).toLower();
    }
    result += key.mid(last + 1);
    return result;
}

QJsonValue convertKeysFromSnakeCase(const QJsonValue &value) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject converted;
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            converted.insert(convertFromSnakeCase(it.key()), convertKeysFromSnakeCase(it.value()));
        return converted;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        QJsonArray converted;
        for (const QJsonValue &element : array)
            converted.append(convertKeysFromSnakeCase(element));
        return converted;
    }
    return value;
}

QJsonValue parseJson(const QByteArray &bytes) {
    // QJsonDocument only takes objects and arrays at the top; wrapping the text in a list lets a
    // bare scalar through too, and a second value after the first still fails.
    QByteArray wrapped;
    wrapped.reserve(bytes.size() + 2);
    wrapped.append('[').append(bytes).append(']');
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() ||
        document.array().size() != 1) {
        throw JsonDecodingError(QString(), QStringLiteral("is not valid JSON"));
    }
    return document.array().first();
}

QByteArray serializeJson(const QJsonValue &value) {
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace kestrevale
