/*
 * Compares two headwords in the byte order of their UTF-8 text while reading only their UTF-16
 * units.
 */
#include "dictionary/HeadwordOrder.h"

#include <algorithm>

namespace dictionary {

namespace {
// Moves surrogates above U+E000..U+FFFF, which puts UTF-16 units in code-point order.
inline char16_t InCodePointOrder(char16_t unit) {
    if (unit >= 0xE000) {
        return static_cast<char16_t>(unit - 0x800);
    }
    return static_cast<char16_t>(unit + 0x2000);
}
}  // namespace

int CompareHeadwords(const QString& a, const QString& b) {
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t* pa = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* pb = reinterpret_cast<const char16_t*>(b.constData());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t ua = pa[i];
        char16_t ub = pb[i];
        if (ua == ub) {
            continue;
        }
        // The two orders can differ only when both units are from U+D800 up. For example, U+FFFD
        // against the high surrogate D83D compares FFFD > D83D raw, but remapped it is F7FD <
        // F83D, so the character above U+FFFF sorts after, as in UTF-8.
        if (ua >= 0xD800 && ub >= 0xD800) {
            ua = InCodePointOrder(ua);
            ub = InCodePointOrder(ub);
        }
        return ua < ub ? -1 : 1;
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace dictionary
