/*
 * Converts between UTF-8 text and Windows-1252 bytes character by character, using the platform's
 * Windows-1252 mapping in both directions; characters without a byte become '?'.
 */
#include "control/AnsiCodePage.h"

#include "foundation/StrUtil.h"
#include "platform/system/Windows1252.h"

namespace tiraleaf {

std::optional<unsigned char> AnsiCodePage::toByte(char32_t character) { return sys::windows1252Byte(character); }

char32_t AnsiCodePage::fromByte(unsigned char byte) { return sys::windows1252Char(byte); }

std::string AnsiCodePage::fromUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        size_t length = 0;
        char32_t c = foundation::StrUtil::charAt(text, pos, length);
        // A zero length would leave pos unchanged and loop forever, so the rest of the text is
        // dropped instead.
        if (length == 0) break;
        pos += length;
        std::optional<unsigned char> byte = toByte(c);
        out += static_cast<char>(byte ? *byte : '?');
    }
    return out;
}

std::string AnsiCodePage::toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // Each byte maps to one character, so output grows by one to three bytes per input byte.
    for (char b : bytes) foundation::StrUtil::appendUtf8(out, fromByte(static_cast<unsigned char>(b)));
    return out;
}

}  // namespace tiraleaf
