#include "services/rest/SupabaseClient.h"

namespace kestrevale {

namespace {

QCoro::Task<QJsonValue> upsertThreadState(const PostgrestClient &rest,
                                          const ThreadStateWriteRow &row) {
    // The row is written as a whole: naming every column makes one the row leaves out (no
    // snooze time) take its default on the backend instead of keeping an earlier snooze, which
    // a merge of the sent columns alone would do, e.g. after undoing a snooze.
    return rest.upsert(QStringLiteral("thread_state"), encodeJson(row),
                       PostgrestUpsertOptions{
                           .onConflict = QStringLiteral("thread_id,user_id"),
                           .columns = ThreadStateWriteRow::columns(),
                           .sentOnce = true,
                       });
}

} // namespace

QCoro::Task<> SupabaseClient::writeThreadState(ThreadStateWriteRow row) const {
    const PostgrestClient &rest = requireClient().rest();
    co_await upsertThreadState(rest, row);
}

} // namespace kestrevale
