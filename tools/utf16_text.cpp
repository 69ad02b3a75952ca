/*
 * Converts between the tool's UTF-8 text and UTF-16: utf8ToUtf16 validates through decodeUtf8Text,
 * then splits each code point above U+FFFF into a surrogate pair; utf16ToUtf8 rejoins pairs and
 * re-encodes with appendUtf8.
 */
#include "utf16_text.h"

#include "utf8_code.h"

namespace {

const char32_t REPLACEMENT = 0xFFFD;

} // namespace

std::optional<std::u16string> utf8ToUtf16(const std::string &utf8, std::string *problem)
{
    std::optional<std::u32string> codePoints = decodeUtf8Text(utf8, problem);
    if (!codePoints)
        return std::nullopt;
    std::u16string out;
    for (char32_t c : *codePoints) {
        if (c >= 0x10000) {
            // U+1F600 leaves 0xF600, giving the pair 0xD83D, 0xDE00.
            out += char16_t(0xD800 + ((c - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

std::string utf16ToUtf8(const std::u16string &utf16)
{
    std::string out;
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = REPLACEMENT;
        }
        appendUtf8(out, c);
    }
    return out;
}
