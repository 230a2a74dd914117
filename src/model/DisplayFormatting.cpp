#include "model/DisplayFormatting.h"

#include "model/InternetDateTime.h"

#include <QStringList>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>

namespace kestrevale {

namespace {

// Qt 6.4's QLocale has no medium date style, so the locale's own patterns come from ICU.
// Building a formatter loads locale data, so each (locale, zone, style) is built once per
// thread; ICU formatters must not be shared between threads.
const icu::DateFormat *dateFormatter(const QLocale &locale, const QTimeZone &zone,
                                     DisplayDateStyle dateStyle) {
    thread_local std::map<QString, std::unique_ptr<icu::DateFormat>> cache;

    const QByteArray zoneID = zone.isValid() ? zone.id() : QByteArrayLiteral("UTC");
    const QString key = locale.bcp47Name() + u'|' + QString::fromUtf8(zoneID) + u'|' +
                        QString::number(int(dateStyle));
    if (const auto found = cache.find(key); found != cache.end())
        return found->second.get();

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale =
        icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_FAILURE(status))
        return nullptr;
    std::unique_ptr<icu::DateFormat> formatter(
        dateStyle == DisplayDateStyle::abbreviated
            ? icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium,
                                                      icu::DateFormat::kShort, icuLocale)
            : icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icuLocale));
    if (!formatter)
        return nullptr;
    formatter->adoptTimeZone(icu::TimeZone::createTimeZone(
        icu::UnicodeString::fromUTF8(icu::StringPiece(zoneID.constData(), zoneID.size()))));
    return cache.emplace(key, std::move(formatter)).first->second.get();
}

} // namespace

QString formatISOTimestamp(const QString &text, DisplayDateStyle dateStyle, const QLocale &locale,
                           const QTimeZone &zone) {
    const auto instant = parseInternetDateTime(text, FractionalSeconds::accepted);
    if (!instant)
        return text;
    const icu::DateFormat *formatter = dateFormatter(locale, zone, dateStyle);
    if (!formatter) {
        const QDateTime local = instant->toTimeZone(zone.isValid() ? zone : QTimeZone::utc());
        return dateStyle == DisplayDateStyle::abbreviated
                   ? locale.toString(local, QLocale::ShortFormat)
                   : locale.toString(local.time(), QLocale::ShortFormat);
    }
    icu::UnicodeString formatted;
    formatter->format(static_cast<UDate>(instant->toMSecsSinceEpoch()), formatted);
    return QString(reinterpret_cast<const QChar *>(formatted.getBuffer()), formatted.length());
}

QString participantDisplayList(const QList<MessageParticipant> &participants) {
    QStringList labels;
    labels.reserve(participants.size());
    for (const MessageParticipant &participant : participants) {
        const QString name = participant.name.value_or(QString()).trimmed();
        if (!name.isEmpty()) {
            labels.append(name);
            continue;
        }
        const QStringList pieces = participant.email.split(u'@', Qt::SkipEmptyParts);
        labels.append(pieces.isEmpty() ? participant.email : pieces.first());
    }
    return labels.join(QStringLiteral(", "));
}

} // namespace kestrevale
