/*
 * Lists the questions an action prompt can ask and pairs each with its case name, with the table's
 * flags for iteration and JSON, plus a qHash so the kinds can key QHash and QSet.
 */
#pragma once

#include "model/Json.h"

#include <array>
#include <utility>

namespace kestrevale {

// The question an open action prompt asks.
enum class ActionPromptKind { goToLabel, label, move, sendLater, snooze };

template <> struct EnumCases<ActionPromptKind> {
    // The array holds five entries; a kind left out would be value-initialized rather than
    // rejected.
    static constexpr std::array<std::pair<ActionPromptKind, const char *>, 5> values{{
        {ActionPromptKind::goToLabel, "goToLabel"},
        {ActionPromptKind::label, "label"},
        {ActionPromptKind::move, "move"},
        {ActionPromptKind::sendLater, "sendLater"},
        {ActionPromptKind::snooze, "snooze"},
    }};
    static constexpr bool caseIterable = true;
    static constexpr bool json = false;
};

inline size_t qHash(ActionPromptKind value, size_t seed = 0) {
    return rawValueHash(value, seed);
}

} // namespace kestrevale
