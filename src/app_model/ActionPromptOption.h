#pragma once

#include <QString>

namespace kestrevale {

// One row of an action prompt; identified by `id`.
struct ActionPromptOption {
    QString id;
    // What a submit uses while this row is highlighted.
    QString inputValue;
    QString title;
    QString detail;

    bool operator==(const ActionPromptOption &) const = default;
};

} // namespace kestrevale
