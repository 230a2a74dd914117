#pragma once

// How stored values read on screen: ISO-8601 times in the user's locale and time zone, the
// participant line of a thread, and names that come from mail or from the backend.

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

// Names from mail and from the backend (labels, participants, subjects, accounts) are anybody's
// text. On screen each is one plain run: control characters and the characters that embed,
// override or isolate a direction show as nothing (line breaks and tabs as a space), so a name
// cannot reverse or hide the text around it. A name drawn alone (its own label or row field) is
// a paragraph of its own; one drawn inside a longer text is wrapped as an isolated run as well.
QString plainName(const QString &name);
// plainName wrapped in a first-strong isolate, for a name placed inside a longer text: a
// right-to-left name cannot reorder what follows it.
QString isolatedName(const QString &name);
// Nothing to read: empty, or white space and invisible characters only.
bool isBlankName(const QString &name);
// A label's name, or "(no name)" when it has nothing to read.
QString labelDisplayName(const QString &name);
// participantDisplayList with each entry an isolated name: the participant line of the views.
QString isolatedParticipantList(const QList<MessageParticipant> &participants);

} // namespace kestrevale
