#pragma once

#include "model/Json.h"

namespace kestrevale {

// The named parameters of one "search_threads" call. An absent account list means every linked
// account of the user; an absent `lastSeen` asks for the first page.
struct SearchThreadsParams {
    std::optional<QStringList> accountIDs;
    std::optional<QString> lastSeen;
    qint64 pageLimit = 0;
    QString searchTerm;
};

template <> struct JsonCodec<SearchThreadsParams> {
    static QJsonValue encode(const SearchThreadsParams &value);
};

} // namespace kestrevale
