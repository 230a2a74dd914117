#include "services/ServerErrorText.h"

namespace kestrevale {

namespace {

// Longer than this is a page or a dump rather than a message.
constexpr qsizetype longestMessage = 200;

bool isHtml(const QString &text, const QString &contentType) {
    const QString mediaType = contentType.section(QLatin1Char(';'), 0, 0).trimmed();
    if (mediaType.compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0 ||
        mediaType.compare(QLatin1String("application/xhtml+xml"), Qt::CaseInsensitive) == 0)
        return true;
    // Error pages often come without a type, or as text/plain.
    return text.trimmed().startsWith(QLatin1Char('<'));
}

bool isPlainLine(const QString &text) {
    for (const QChar character : text) {
        // Line and paragraph separators count as line breaks; every other control character
        // (escape sequences, NUL, bell) is no part of a plain message.
        if (character.category() == QChar::Other_Control || character == QChar::LineSeparator ||
            character == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

qsizetype characterCount(const QString &text) {
    if (text.size() <= longestMessage)
        return text.size();
    qsizetype count = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (!(text.at(index).isLowSurrogate() && index > 0 && text.at(index - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

} // namespace

QString plainServerErrorText(int status, const QString &text, const QString &contentType) {
    QString line = text;
    if (line.endsWith(QLatin1String("\r\n")))
        line.chop(2);
    else if (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    if (isHtml(line, contentType) || !isPlainLine(line) || characterCount(line) > longestMessage)
        return QStringLiteral("The server answered %1.").arg(status);
    return line;
}

} // namespace kestrevale
