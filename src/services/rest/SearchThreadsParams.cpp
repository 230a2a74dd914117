/*
 * Turns the arguments of one search_threads call into a JSON object with the keys account_ids,
 * last_seen, page_limit and search_term.
 */
#include "services/rest/SearchThreadsParams.h"

namespace kestrevale {

QJsonValue JsonCodec<SearchThreadsParams>::encode(const SearchThreadsParams &value) {
    return JsonObjectWriter()
        .put("account_ids", value.accountIDs)
        .put("last_seen", value.lastSeen)
        .put("page_limit", value.pageLimit)
        .put("search_term", value.searchTerm)
        .object();
}

} // namespace kestrevale
