#pragma once

#include <QString>
#include <cstdio>
#include <string>
#include <vector>

// Small helpers for the tests that run conversions over every character.
namespace character_tests {

inline std::string U8(const QString& text) {
    return text.toStdString();
}

inline QString Q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

inline QString Cp(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

inline std::string Hex(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    return buffer;
}

/// Every code point of the BMP except the surrogates, and, when asked, a few beyond it.
inline std::vector<char32_t> AllCharacters(bool withSomeBeyondTheBmp) {
    std::vector<char32_t> all;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c < 0xD800 || c > 0xDFFF) {
            all.push_back(c);
        }
    }
    if (withSomeBeyondTheBmp) {
        for (char32_t c : {U'\U0001D400', U'\U0001F600', U'\U00020000', U'\U0010FFFD'}) {
            all.push_back(c);
        }
    }
    return all;
}

}  // namespace character_tests
