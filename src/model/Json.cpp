#include "model/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>

namespace kestrevale {

JsonDecodingError::JsonDecodingError(QString path, QString reason)
    : std::runtime_error(QStringLiteral("%1 %2").arg(path.isEmpty() ? QStringLiteral("The value") : path, reason)
                             .toStdString()),
      path_(std::move(path)), reason_(std::move(reason))
{
}

QString JsonDecodingError::message() const
{
    if (path_.isEmpty())
        return QStringLiteral("The data couldn't be read: the value %1.").arg(reason_);
    return QStringLiteral("The data couldn't be read: \"%1\" %2.").arg(path_, reason_);
}

namespace json {

QString childPath(const QString &parent, QLatin1StringView key)
{
    if (parent.isEmpty())
        return QString(key);
    return parent + QLatin1Char('.') + key;
}

QString childPath(const QString &parent, qsizetype index)
{
    return parent + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}

QString describeType(const QJsonValue &value)
{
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

void fail(const QString &path, const QString &reason)
{
    throw JsonDecodingError(path, reason);
}

void failType(const QString &path, const char *expected, const QJsonValue &found)
{
    fail(path, QStringLiteral("should be %1 but is %2")
                   .arg(QLatin1StringView(expected), describeType(found)));
}

} // namespace json

QString JsonCodec<QString>::decode(const QJsonValue &value, const QString &path)
{
    if (!value.isString())
        json::failType(path, "text", value);
    return value.toString();
}

qint64 JsonCodec<qint64>::decode(const QJsonValue &value, const QString &path)
{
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

bool JsonCodec<bool>::decode(const QJsonValue &value, const QString &path)
{
    if (!value.isBool())
        json::failType(path, "a flag", value);
    return value.toBool();
}

double JsonCodec<double>::decode(const QJsonValue &value, const QString &path)
{
    if (!value.isDouble())
        json::failType(path, "a number", value);
    return value.toDouble();
}

QJsonObject JsonCodec<QJsonObject>::decode(const QJsonValue &value, const QString &path)
{
    if (!value.isObject())
        json::failType(path, "an object", value);
    return value.toObject();
}

JsonObjectReader::JsonObjectReader(const QJsonValue &value, QString path) : path_(std::move(path))
{
    if (!value.isObject())
        json::failType(path_, "an object", value);
    object_ = value.toObject();
}

QString convertFromSnakeCase(const QString &key)
{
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

QJsonValue convertKeysFromSnakeCase(const QJsonValue &value)
{
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject converted;
        for (auto it = object.begin(); it != object.end(); ++it)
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

QJsonValue parseJson(const QByteArray &bytes)
{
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

QByteArray serializeJson(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

} // namespace kestrevale
