#include "workspace/list/ThreadBadges.h"

namespace kestrevale {

QStringList badgeTexts(const ThreadSummary &thread) {
    QStringList texts;
    for (const QString &label : thread.labels) {
        if (texts.size() == 2)
            break;
        if (label != QLatin1String("INBOX") && label != QLatin1String("UNREAD"))
            texts.append(label);
    }
    if (thread.triageStatus == TriageStatus::waiting)
        texts.append(QStringLiteral("Waiting"));
    if (thread.pinned)
        texts.append(QStringLiteral("Pinned"));
    if (thread.snoozedUntil)
        texts.append(QStringLiteral("Snoozed"));
    // Exact duplicates only: a label spelled like a status badge counts once.
    texts.removeDuplicates();
    return texts;
}

} // namespace kestrevale
