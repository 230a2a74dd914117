#include "services/rest/SupabaseClient.h"

#include "services/rest/DraftWriteRow.h"

#include <QJsonArray>

namespace kestrevale {

namespace {

// Neither write looks at what the gateway sends back.
QCoro::Task<> ignoreReply(QCoro::Task<QJsonValue> reply) {
    co_await reply;
}

DraftWriteQueue::Write upsertDraft(const PostgrestClient &rest, const SupabaseSession &session,
                                   const Draft &draft) {
    const QJsonValue row = encodeJson(DraftWriteRow(draft, session.user.id));
    // Every column is named, so one the draft left out takes its default instead of keeping
    // what an earlier save put there.
    return [&rest, row] {
        return ignoreReply(rest.upsert(QStringLiteral("drafts"), row,
                                       PostgrestUpsertOptions{
                                           .onConflict = QStringLiteral("id"),
                                           .columns = DraftWriteRow::columns(),
                                       }));
    };
}

DraftWriteQueue::Write deleteDraftRow(const PostgrestClient &rest, const QString &id) {
    return [&rest, id] {
        return ignoreReply(
            rest.remove(PostgrestQuery(QStringLiteral("drafts")).eq(QStringLiteral("id"), id),
                        PostgrestReturning::representation));
    };
}

} // namespace

QCoro::Task<> SupabaseClient::saveDraft(SupabaseSession session, Draft draft) const {
    const PostgrestClient &rest = requireClient().rest();
    co_await draftWrites_->enqueue(draft.id, upsertDraft(rest, session, draft));
}

QCoro::Task<> SupabaseClient::deleteDraft(QString id) const {
    const PostgrestClient &rest = requireClient().rest();
    co_await draftWrites_->enqueue(id, deleteDraftRow(rest, id));
}

QCoro::Task<> SupabaseClient::waitForDraftWrites(QString draftID) const {
    co_await draftWrites_->settled(draftID);
}

QCoro::Task<bool> SupabaseClient::holdsDraft(QString id) const {
    const PostgrestClient &rest = requireClient().rest();
    const QJsonValue rows = co_await rest.select(PostgrestQuery(QStringLiteral("drafts"))
                                                     .select(QStringLiteral("id"))
                                                     .eq(QStringLiteral("id"), id));
    co_return rows.isArray() && !rows.toArray().isEmpty();
}

} // namespace kestrevale
