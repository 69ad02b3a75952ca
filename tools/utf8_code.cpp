/*
 * Reads and writes single UTF-8 code points: decodeUtf8Text walks a whole string with decodeUtf8,
 * stopping at the first bad sequence, and appendUtf8 writes one code point back, so other files
 * validate through the first and build text with the second.
 */
#include "utf8_code.h"

#include "byte_io.h"

std::optional<uint32_t> decodeUtf8(const std::string &text, size_t &at)
{
    unsigned char lead = static_cast<unsigned char>(text[at]);
    unsigned extra;
    uint32_t value, minimum;
    if (lead < 0x80) {
        ++at;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // Fewer than `extra` bytes remain after the lead; like every refusal, this leaves `at`
    // untouched.
    if (text.size() - at <= extra)
        return std::nullopt;
    for (unsigned i = 1; i <= extra; ++i) {
        unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    // C0 80 decodes to 0, below its 0x80 minimum, so the overlong form is refused; F5 to F7 leads
    // pass the first test but land past U+10FFFF.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    at += extra + 1;
    return value;
}

std::optional<std::u32string> decodeUtf8Text(const std::string &text, std::string *problem)
{
    std::u32string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t start = at;
        std::optional<uint32_t> codePoint = decodeUtf8(text, at);
        if (!codePoint)
            return refuse<std::optional<std::u32string>>(problem, "invalid UTF-8 at byte " + std::to_string(start + 1));
        out += char32_t(*codePoint);
    }
    return out;
}

void appendUtf8(std::string &out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xF0 | (codePoint >> 18));
        out += char(0x80 | ((codePoint >> 12) & 0x3F));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}
