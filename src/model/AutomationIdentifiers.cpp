/*
 * Builds accessibility identifiers by lower-casing an item's identifier, cutting it into runs of
 * letters and numbers, and joining the runs with hyphens. A fixed dotted prefix then goes before
 * the result. Every per-item helper goes through prefixed, so the helpers differ only in their
 * prefix.
 */
#include "model/AutomationIdentifiers.h"

#include <QStringList>

namespace kestrevale {

QString automationSlug(const QString &identifier) {
    // Composed form first, so "Cafe" with a combining accent and "Café" give one slug; marks
    // left over stay with the letter they follow instead of splitting the run.
    const QString text = identifier.toLower().normalized(QString::NormalizationForm_C);
    QStringList runs;
    QString run;
    // Works on code points, not UTF-16 units, so a letter outside the Basic Multilingual Plane is
    // tested and kept as one character.
    for (const char32_t codePoint : text.toUcs4()) {
        // A mark with no run before it counts as a separator. Example: "msg_42.A" lowers to
        // "msg_42.a" and yields the runs msg, 42 and a, giving "msg-42-a"; "a__b" gives "a-b"
        // because an empty run is never appended.
        const bool continues =
            QChar::isLetterOrNumber(codePoint) || (!run.isEmpty() && QChar::isMark(codePoint));
        if (continues) {
            run.append(QString::fromUcs4(&codePoint, 1));
        } else if (!run.isEmpty()) {
            runs.append(run);
            run.clear();
        }
    }
    // The loop only closes a run when a separator follows it, so the last run is flushed here.
    if (!run.isEmpty())
        runs.append(run);
    // An identifier with no letters or numbers gives an empty slug, so the helpers then return the
    // bare prefix.
    return runs.join(u'-');
}

namespace {

QString prefixed(QStringView prefix, const QString &identifier) {
    return prefix.toString() + automationSlug(identifier);
}

} // namespace

QString commandPaletteOptionAutomationID(const QString &commandID) {
    return prefixed(u"overlay.commandPalette.option.", commandID);
}

QString actionPromptOptionAutomationID(const QString &optionID) {
    return prefixed(u"overlay.actionPrompt.option.", optionID);
}

QString mailboxDestinationAutomationID(const QString &destinationID) {
    return prefixed(u"inbox.mailboxDestination.", destinationID);
}

QString readerSubjectAutomationID(const QString &threadID) {
    return prefixed(u"inbox.reader.subject.", threadID);
}

QString readerMessageAutomationID(const QString &messageID) {
    return prefixed(u"inbox.reader.message.", messageID);
}

QString readerQuotedHistoryToggleAutomationID(const QString &messageID) {
    return prefixed(u"inbox.reader.quotedHistory.toggle.", messageID);
}

QString readerQuotedHistoryAutomationID(const QString &messageID) {
    return prefixed(u"inbox.reader.quotedHistory.", messageID);
}

QString contextLinkAutomationID(const QString &linkID) {
    return prefixed(u"inbox.context.link.", linkID);
}

QString threadRowAutomationID(const QString &threadID) {
    return prefixed(u"inbox.thread.", threadID);
}

} // namespace kestrevale
