/*
 * Turns one ThreadSummary into the strings its row shows and speaks, once per change. Text is
 * flattened to one line, badges are lower-cased, and the spoken text joins the parts with commas.
 */
#include "workspace/list/ThreadRowDisplay.h"

#include "model/AutomationIdentifiers.h"
#include "model/DisplayFormatting.h"
#include "workspace/list/ThreadBadges.h"

namespace kestrevale {

namespace {

QString oneLine(QString text) {
    // Each break or tab becomes exactly one space, so the text keeps its length.
    for (QChar &character : text) {
        if (character == u'\n' || character == u'\r' || character == u'\t' ||
            character == QChar::LineSeparator || character == QChar::ParagraphSeparator)
            character = u' ';
    }
    return text;
}

} // namespace

ThreadRowDisplay ThreadRowDisplay::make(const ThreadSummary &thread) {
    ThreadRowDisplay display;
    display.threadID = thread.id;
    display.automationID = threadRowAutomationID(thread.id);
    display.participants = isolatedParticipantList(thread.participants);
    display.subject = plainName(thread.subject);
    display.snippet = oneLine(thread.snippet);
    display.time = formatTimeOfDay(thread.lastMessageAt);
    const QStringList badges = badgeTexts(thread);
    for (const QString &badge : badges)
        display.badges.append(badge.toLower());
    display.unread = thread.unreadCount > 0;
    // A snippet of only whitespace counts as empty and shows no separator.
    display.separatorShown = !thread.snippet.trimmed().isEmpty();
    QStringList spoken{display.participants, display.subject, display.time};
    if (display.unread)
        spoken.append(QStringLiteral("unread"));
    // Spoken badges keep their original case; only the shown ones are lower-cased.
    spoken.append(badges);
    // Parts with nothing in them, such as an empty time, are dropped so the joined text has no
    // empty slots.
    spoken.removeAll(QString());
    display.spokenText = spoken.join(QStringLiteral(", "));
    // The marks that keep a name's direction apart on screen are nothing to a voice.
    display.spokenText.removeIf([](QChar character) {
        return character.unicode() >= 0x2066 && character.unicode() <= 0x2069;
    });
    return display;
}

} // namespace kestrevale
