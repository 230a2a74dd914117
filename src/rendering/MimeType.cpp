/*
 * Checks MIME types before they go into a "data:" URL and takes the type out of a Content-Type
 * header value.
 */
#include "rendering/MimeType.h"

namespace kestrevale {

namespace {
bool isTokenCharacter(QChar c) {
    const char16_t unit = c.unicode();
    return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') ||
           (unit >= '0' && unit <= '9') || unit == '.' || unit == '+' || unit == '-';
}
} // namespace

bool MimeType::isWellFormed(const QString &type) {
    const qsizetype slash = type.indexOf(QLatin1Char('/'));
    // No slash (-1) fails here, and so does a slash at either end, as in "image/" or "/png".
    if (slash <= 0 || slash == type.size() - 1)
        return false;
    // A second slash fails here, since "/" is not a token character.
    for (qsizetype index = 0; index < type.size(); ++index) {
        if (index != slash && !isTokenCharacter(type.at(index)))
            return false;
    }
    return true;
}

bool MimeType::isImage(const QString &type) {
    return isWellFormed(type) && type.startsWith(QLatin1String("image/"), Qt::CaseInsensitive);
}

QString MimeType::fromContentType(const QString &headerValue) {
    // For "Image/PNG; name=x" this gives "image/png".
    return headerValue.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
}

} // namespace kestrevale
