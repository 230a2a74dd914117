#pragma once

// Accessibility identifiers of repeated items: a fixed dotted prefix and a slug of the item's
// own identifier, so UI tests can address every palette row, rail destination and reader part.

#include <QString>

namespace kestrevale {

// Lower-cased runs of letters and numbers joined by "-": "msg_42.A" gives "msg-42-a".
QString automationSlug(const QString &identifier);

QString commandPaletteOptionAutomationID(const QString &commandID);
QString actionPromptOptionAutomationID(const QString &optionID);
QString mailboxDestinationAutomationID(const QString &destinationID);
QString readerSubjectAutomationID(const QString &threadID);
QString readerMessageAutomationID(const QString &messageID);
QString readerQuotedHistoryToggleAutomationID(const QString &messageID);
QString readerQuotedHistoryAutomationID(const QString &messageID);
QString contextLinkAutomationID(const QString &linkID);
QString threadRowAutomationID(const QString &threadID);

} // namespace kestrevale
