#pragma once

// How stored values read on screen: ISO-8601 times in the user's locale and time zone, and the
// participant line of a thread.

#include "model/MessageParticipant.h"

#include <QLocale>
#include <QTimeZone>

namespace kestrevale {

enum class DisplayDateStyle {
    abbreviated, // short month name, day and year ("Mar 23, 2026")
    omitted,     // the time of day alone
};

// The instant in `text` (an internet date-time, with or without a fraction of a second) in the
// locale's medium date style (or none) and short time style. Text that is no such time comes
// back unchanged, so a screen shows it raw rather than nothing.
QString formatISOTimestamp(const QString &text, DisplayDateStyle dateStyle,
                           const QLocale &locale = QLocale(),
                           const QTimeZone &zone = QTimeZone::systemTimeZone());

inline QString formatTimestamp(const QString &text, const QLocale &locale = QLocale(),
                               const QTimeZone &zone = QTimeZone::systemTimeZone()) {
    return formatISOTimestamp(text, DisplayDateStyle::abbreviated, locale, zone);
}

inline QString formatTimeOfDay(const QString &text, const QLocale &locale = QLocale(),
                               const QTimeZone &zone = QTimeZone::systemTimeZone()) {
    return formatISOTimestamp(text, DisplayDateStyle::omitted, locale, zone);
}

// "Ada Lovelace, bob": each participant's trimmed name, or the local part of the address when
// there is no name; in order, duplicates kept.
QString participantDisplayList(const QList<MessageParticipant> &participants);

} // namespace kestrevale
