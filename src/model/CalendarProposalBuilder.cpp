/*
 * Builds a default meeting proposal from a thread summary: the subject loses one leading "Re:",
 * the snippet becomes the description and every participant's address becomes an attendee. The
 * slot is half an hour long, with LocalCalendar doing the hour arithmetic in the given zone.
 */
#include "model/CalendarProposalBuilder.h"

#include "model/InternetDateTime.h"
#include "model/LocalCalendar.h"

#include <QRegularExpression>

namespace kestrevale {

namespace {

QString meetingTitle(const QString &subject) {
    // Only one leading reply marker, exactly as mail clients write it: "RE:" and "Fwd: Re:"
    // are left alone, and "Re: Re: Budget" keeps its second one.
    static const QRegularExpression replyMarker(QStringLiteral("^Re:\\s*"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    QString title = subject;
    // The pattern is anchored and case-sensitive, so only "Re:" at the very start, with any spaces
    // after it, is removed.
    return title.remove(replyMarker);
}

} // namespace

CalendarProposal makeCalendarProposal(const ThreadSummary &thread, const QDateTime &now,
                                      const QTimeZone &zone) {
    const LocalCalendar calendar(zone);
    const qint64 nowSeconds = wholeSecondsSinceEpoch(now);
    // Each step falls back to its input when the calendar gives nothing. Example: now at 09:40
    // gives 09:40 the next day, truncated to 09:00, so the meeting ends at 09:30.
    const qint64 dayLater = calendar.addingHours(nowSeconds, 24).value_or(nowSeconds);
    const qint64 start = calendar.truncatedToHour(dayLater).value_or(dayLater);
    const qint64 end = calendar.adding(start, 30 * 60).value_or(start);

    QStringList attendees;
    attendees.reserve(thread.participants.size());
    for (const MessageParticipant &participant : thread.participants)
        attendees.append(participant.email);

    // A zone with no name has an empty id, which the proposal replaces with "UTC".
    const QByteArray zoneID = calendar.zone().id();
    return CalendarProposal{
        .title = meetingTitle(thread.subject),
        .description = thread.snippet,
        .attendees = attendees,
        .startISO = formatInternetDateTime(start),
        .endISO = formatInternetDateTime(end),
        .timezone = zoneID.isEmpty() ? QStringLiteral("UTC") : QString::fromUtf8(zoneID),
        .location = std::nullopt,
    };
}

} // namespace kestrevale
