#pragma once

#include <QString>

namespace dictionary {

/// Orders two headwords as the bytes of their UTF-8 text compare (unsigned; a proper prefix first; letter
/// case counts), which is the order of their code points: digits < capitals < small letters < accented
/// letters < Greek. Returns -1, 0 or 1 as a sorts before, equals or sorts after b.
///
/// Compared on the UTF-16 text directly, without making UTF-8 copies: only code units from U+D800 up
/// need a correction, since surrogate pairs (code points above U+FFFF) come before U+E000..U+FFFF in
/// UTF-16 but after them in UTF-8.
int CompareHeadwords(const QString& a, const QString& b);

}  // namespace dictionary
