/*
 * Converts between the To field's text and the draft's list of recipients.
 */
#include "workspace/composer/ComposerRecipients.h"

namespace kestrevale {

QStringList composerRecipients(const QString &text) {
    QStringList recipients;
    for (const QStringView piece : QStringView(text).split(u',', Qt::SkipEmptyParts)) {
        const QStringView trimmed = piece.trimmed();
        // A piece made only of spaces survives SkipEmptyParts and turns empty only once trimmed,
        // hence the second check.
        if (!trimmed.isEmpty())
            recipients.append(trimmed.toString());
    }
    return recipients;
}

QString composerRecipientsText(const QStringList &recipients) {
    return recipients.join(QStringLiteral(", "));
}

} // namespace kestrevale
