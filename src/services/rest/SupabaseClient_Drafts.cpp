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

// The columns of a draft's row that tell what became of its send.
struct HeldDraftRow {
    QString id;
    std::optional<QString> scheduledFor;
};

} // namespace

template <> struct JsonCodec<HeldDraftRow> {
    static HeldDraftRow decode(const QJsonValue &value, const JsonPath &path) {
        const JsonObjectReader reader(value, path);
        return HeldDraftRow{.id = reader.required<QString>("id"),
                            .scheduledFor = reader.optional<QString>("scheduledFor")};
    }
};

// Neither write looks at what the gateway sends back.
QCoro::Task<> SupabaseClient::saveDraft(SupabaseSession session, Draft draft) const {
    const PostgrestClient &rest = requireClient().rest();
    co_await upsertDraft(rest, session, draft);
}

QCoro::Task<> SupabaseClient::deleteDraft(QString id) const {
    const PostgrestClient &rest = requireClient().rest();
    co_await deleteDraftRow(rest, id);
}

// Its answer settles whether a send acted: a reply that is not a list of such rows is a failed
// read, never "no such draft".
QCoro::Task<std::optional<HeldDraft>> SupabaseClient::heldDraft(QString id) const {
    const PostgrestClient &rest = requireClient().rest();
    const QJsonValue reply = co_await rest.select(PostgrestQuery(QStringLiteral("drafts"))
                                                      .select(QStringLiteral("id,scheduled_for"))
                                                      .eq(QStringLiteral("id"), id));
    for (const HeldDraftRow &row : decodeRows<HeldDraftRow>(reply)) {
        if (row.id != id)
            continue;
        HeldDraft held;
        if (row.scheduledFor && !row.scheduledFor->isEmpty())
            held.scheduledFor = row.scheduledFor;
        co_return held;
    }
    co_return std::nullopt;
}

} // namespace kestrevale
