/*
 * Builds the snake_case row that a draft save upserts and names its columns. The constructor
 * copies a Draft, encode() writes the object, and columns() lists the same fourteen keys that
 * encode() puts, so a save can name fields the object leaves out.
 */
#include "services/rest/DraftWriteRow.h"

namespace kestrevale {

// Every field comes from the draft except userID, which is taken from the argument. The draft's
// selectionStart and selectionEnd are not copied.
DraftWriteRow::DraftWriteRow(const Draft &draft, const QString &userID)
    : bcc(draft.bcc), cc(draft.cc), fromAlias(draft.fromAlias), htmlBody(draft.htmlBody),
      id(draft.id), linkedAccountID(draft.linkedAccountID), mode(draft.mode),
      plainTextBody(draft.plainTextBody), scheduledFor(draft.scheduledFor),
      signatureID(draft.signatureID), subject(draft.subject), threadID(draft.threadID),
      toRecipients(draft.to), userID(userID) {}

// Holds the same fourteen names as the keys encode() puts. A field added to the row needs its
// column both here and in encode(), or the save will not name it.
QStringList DraftWriteRow::columns() {
    return {QStringLiteral("bcc"),
            QStringLiteral("cc"),
            QStringLiteral("from_alias"),
            QStringLiteral("html_body"),
            QStringLiteral("id"),
            QStringLiteral("linked_account_id"),
            QStringLiteral("mode"),
            QStringLiteral("plain_text_body"),
            QStringLiteral("scheduled_for"),
            QStringLiteral("signature_id"),
            QStringLiteral("subject"),
            QStringLiteral("thread_id"),
            QStringLiteral("to_recipients"),
            QStringLiteral("user_id")};
}

// fromAlias, scheduledFor, signatureID and threadID are the only optional fields, so they are the
// ones the struct's rule leaves out when they hold no value. The row's toRecipients field is
// written under to_recipients.
QJsonValue JsonCodec<DraftWriteRow>::encode(const DraftWriteRow &value) {
    return JsonObjectWriter()
        .put("bcc", value.bcc)
        .put("cc", value.cc)
        .put("from_alias", value.fromAlias)
        .put("html_body", value.htmlBody)
        .put("id", value.id)
        .put("linked_account_id", value.linkedAccountID)
        .put("mode", value.mode)
        .put("plain_text_body", value.plainTextBody)
        .put("scheduled_for", value.scheduledFor)
        .put("signature_id", value.signatureID)
        .put("subject", value.subject)
        .put("thread_id", value.threadID)
        .put("to_recipients", value.toRecipients)
        .put("user_id", value.userID)
        .object();
}

} // namespace kestrevale
