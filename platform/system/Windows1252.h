#pragma once
// Windows-1252, the code page of the sites' forms and of the control's
// preference file: the byte of a character and the character of a byte.
// The five bytes the code page leaves unused stand for the control
// characters of the same value, as browsers read them.

#include <optional>

namespace sys {

namespace detail {
// 0x80 to 0x9F; 0 where the code page defines no character.
inline constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
}  // namespace detail

// The character a byte stands for.
constexpr char32_t windows1252Char(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0) return byte;
    const char32_t mapped = detail::kWindows1252High[byte - 0x80];
    return mapped != 0 ? mapped : byte;
}

// The byte of a character; nothing when the code page has none.
constexpr std::optional<unsigned char> windows1252Byte(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<unsigned char>(character);
    for (unsigned i = 0; i < 32; ++i) {
        if (windows1252Char(static_cast<unsigned char>(0x80 + i)) == character) {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return std::nullopt;
}

}  // namespace sys
