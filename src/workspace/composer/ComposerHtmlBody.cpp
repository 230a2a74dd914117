#include "workspace/composer/ComposerHtmlBody.h"

namespace kestrevale {

namespace {

QString escaped(const QString &text) {
    QString result = text;
    // "&" first, so the ampersands of the entities made next are not escaped again.
    result.replace(u'&', QStringLiteral("&amp;"));
    result.replace(u'<', QStringLiteral("&lt;"));
    result.replace(u'>', QStringLiteral("&gt;"));
    return result;
}

bool endsLine(const QString &text, qsizetype index) {
    return text.at(index) == u'\n' && (index == 0 || text.at(index - 1) != u'\r');
}

} // namespace

QString composerHtmlBody(const QString &plainText) {
    const QString text = escaped(plainText);
    if (text.isEmpty())
        return QStringLiteral("<p></p>");

    qsizetype lines = 1;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (endsLine(text, index))
            ++lines;
    }

    QString html;
    // Every line adds at most its tags ("<p></p>" or "<p><br></p>") beyond its own text.
    html.reserve(text.size() + 11 * lines);
    qsizetype start = 0;
    auto appendLine = [&](qsizetype end) {
        if (end == start) {
            html.append(QLatin1String("<p><br></p>"));
        } else {
            html.append(QLatin1String("<p>"));
            html.append(QStringView(text).sliced(start, end - start));
            html.append(QLatin1String("</p>"));
        }
    };
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (endsLine(text, index)) {
            appendLine(index);
            start = index + 1;
        }
    }
    appendLine(text.size());
    return html;
}

} // namespace kestrevale
