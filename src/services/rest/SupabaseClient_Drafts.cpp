#include "services/rest/SupabaseClient.h"

#include "services/rest/DraftWriteRow.h"

#include <QJsonArray>

namespace kestrevale {

namespace {

QCoro::Task<QJsonValue> upsertDraft(const PostgrestClient &rest, const SupabaseSession &session,
                                    const Draft &draft) {
    // Every column is named, so one the draft left out takes its default instead of keeping
    // what an earlier save put there.
    return rest.upsert(QStringLiteral("drafts"), encodeJson(DraftWriteRow(draft, session.user.id)),
                       PostgrestUpsertOptions{
                           .onConflict = QStringLiteral("id"),
                           .columns = DraftWriteRow::columns(),
                       });
}

QCoro::Task<QJsonValue> deleteDraftRow(const PostgrestClient &rest, const QString &id) {
    return rest.remove(PostgrestQuery(QStringLiteral("drafts")).eq(QStringLiteral("id"), id),
                       PostgrestReturning::representation);
}

} // namespace

// Neither write looks at what the gateway sends back.
QCoro::Task<> SupabaseClient::saveDraft(SupabaseSession session, Draft draft) const {
    const PostgrestClient &rest = requireClient().rest();
    co_await upsertDraft(rest, session, draft);
}

QCoro::Task<> SupabaseClient::deleteDraft(QString id) const {
    const PostgrestClient &rest = requireClient().rest();
    co_await deleteDraftRow(rest, id);
}

QCoro::Task<std::optional<HeldDraft>> SupabaseClient::heldDraft(QString id) const {
    const PostgrestClient &rest = requireClient().rest();
    const QJsonValue rows = co_await rest.select(PostgrestQuery(QStringLiteral("drafts"))
                                                     .select(QStringLiteral("id,scheduled_for"))
                                                     .eq(QStringLiteral("id"), id));
    if (!rows.isArray() || rows.toArray().isEmpty())
        co_return std::nullopt;
    const QJsonValue scheduledFor = rows.toArray().first()[QStringLiteral("scheduled_for")];
    HeldDraft held;
    if (scheduledFor.isString() && !scheduledFor.toString().isEmpty())
        held.scheduledFor = scheduledFor.toString();
    co_return held;
}

} // namespace kestrevale
