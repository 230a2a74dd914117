/*
 * Turns stored values into screen text: ISO timestamps through a per-thread cache of ICU
 * formatters, with QLocale as the fallback when ICU cannot build one, and names through plainName,
 * which the blank check, label names and participant lists build on. Participant lists take each
 * participant's label and join the labels with a comma and a space, either plainly or with every
 * entry isolated.
 */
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
    // The map owns every formatter and nothing is ever erased, so the raw pointers handed out stay
    // valid for the lifetime of the thread.
    thread_local std::map<QString, std::unique_ptr<icu::DateFormat>> cache;

    // An invalid zone is keyed and formatted as UTC, the same zone the QLocale fallback uses; a
    // key looks like "en-US|Europe/Berlin|0" for the abbreviated style.
    const QByteArray zoneID = zone.isValid() ? zone.id() : QByteArrayLiteral("UTC");
    const QString key = locale.bcp47Name() + u'|' + QString::fromUtf8(zoneID) + u'|' +
                        QString::number(int(dateStyle));
    if (const auto found = cache.find(key); found != cache.end())
        return found->second.get();

    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale =
        icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    // On failure nothing is cached, so the next call tries again, and the caller falls back to
    // QLocale.
    if (U_FAILURE(status))
        return nullptr;
    std::unique_ptr<icu::DateFormat> formatter(
        dateStyle == DisplayDateStyle::abbreviated
            ? icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium,
                                                      icu::DateFormat::kShort, icuLocale)
            : icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icuLocale));
    if (!formatter)
        return nullptr;
    // adoptTimeZone takes ownership of the zone that ICU creates from the same id used in the key.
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
    // ICU and QString both hold UTF-16 code units, so the buffer is copied across without
    // conversion.
    return QString(reinterpret_cast<const QChar *>(formatted.getBuffer()), formatted.length());
}

namespace {

QString participantLabel(const MessageParticipant &participant) {
    const QString name = participant.name.value_or(QString()).trimmed();
    if (!name.isEmpty())
        return name;
    const QStringList pieces = participant.email.split(u'@', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? participant.email : pieces.first();
}

// The embeddings and overrides (U+202A to U+202E) and the isolates (U+2066 to U+2069): any of
// them left in a name could close the run it is drawn in or turn the text after it around.
bool isDirectionControl(char32_t character) {
    return (character >= 0x202A && character <= 0x202E) ||
           (character >= 0x2066 && character <= 0x2069);
}

bool isLineOrTab(char32_t character) {
    return character == u'\t' || character == u'\n' || character == u'\v' || character == u'\f' ||
           character == u'\r' || character == 0x85 || character == 0x2028 || character == 0x2029;
}

// QString::fromUcs4 would take a leading U+FEFF for a byte order mark and drop it.
void appendCharacter(QString &text, char32_t character) {
    if (QChar::requiresSurrogates(character)) {
        text.append(QChar(QChar::highSurrogate(character)));
        text.append(QChar(QChar::lowSurrogate(character)));
    } else {
        text.append(QChar(char16_t(character)));
    }
}

} // namespace

QString participantDisplayList(const QList<MessageParticipant> &participants) {
    QStringList labels;
    labels.reserve(participants.size());
    for (const MessageParticipant &participant : participants)
        labels.append(participantLabel(participant));
    return labels.join(QStringLiteral(", "));
}

QString plainName(const QString &name) {
    QString plain;
    plain.reserve(name.size());
    // Walking code points keeps a surrogate pair together, so a character above U+FFFF is judged
    // by its own category.
    for (const char32_t character : QStringView(name).toUcs4()) {
        // This check comes before the control category because tab, line feed and carriage return
        // are Other_Control and would otherwise vanish instead of becoming a space.
        if (isLineOrTab(character))
            plain.append(u' ');
        else if (QChar::category(character) != QChar::Other_Control &&
                 !isDirectionControl(character))
            appendCharacter(plain, character);
    }
    return plain;
}

QString isolatedName(const QString &name) {
    // plainName has already removed every isolate and pop, so no character in the name can end
    // this run early.
    return QChar(0x2068) + plainName(name) + QChar(0x2069);
}

bool isBlankName(const QString &name) {
    for (const char32_t character : QStringView(name).toUcs4()) {
        // Format characters (zero-width spaces and joiners, direction marks) draw nothing.
        const QChar::Category category = QChar::category(character);
        // Returns at the first visible character; an empty name never enters the loop and counts
        // as blank.
        if (!QChar::isSpace(character) && category != QChar::Other_Control &&
            category != QChar::Other_Format)
            return false;
    }
    return true;
}

QString labelDisplayName(const QString &name) {
    return isBlankName(name) ? QStringLiteral("(no name)") : plainName(name);
}

QString isolatedParticipantList(const QList<MessageParticipant> &participants) {
    QStringList labels;
    labels.reserve(participants.size());
    for (const MessageParticipant &participant : participants)
        labels.append(isolatedName(participantLabel(participant)));
    return labels.join(QStringLiteral(", "));
}

} // namespace kestrevale
