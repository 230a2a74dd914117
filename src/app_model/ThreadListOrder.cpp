#include "app_model/ThreadListOrder.h"

#include <algorithm>

namespace kestrevale {

namespace {

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// UTF-16 code units compared so that the result is code point order: surrogates (which encode
// code points above U+FFFF) must rank above the units U+E000..U+FFFF.
int codePointRank(char16_t unit) {
    if (unit >= 0xE000)
        return unit - 0x800;
    if (unit >= 0xD800)
        return unit + 0x2000;
    return unit;
}

} // namespace

QString messageTimeSortKey(const QString &time) {
    if (isAscii(time))
        return time;
    return time.normalized(QString::NormalizationForm_C);
}

int compareMessageTimes(QStringView a, QStringView b) {
    const auto *left = a.utf16();
    const auto *right = b.utf16();
    const qsizetype shared = std::min(a.size(), b.size());
    const auto [l, r] = std::mismatch(left, left + shared, right);
    if (l != left + shared)
        return codePointRank(*l) - codePointRank(*r);
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace kestrevale
