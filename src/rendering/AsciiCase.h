#pragma once

namespace kestrevale {

// An ASCII capital letter lowered; every other unit as it is. For scans that compare most of a
// text's characters: ASCII is answered without a look into the Unicode tables.
constexpr char16_t asciiLower(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
}

} // namespace kestrevale
