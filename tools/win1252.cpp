/*
 * Converts between UTF-8 and Windows-1252 through the HIGH_CONTROL_RANGE table: codePointOf reads
 * it by index and byteOf searches it, while bytes outside 0x80..0x9F map to the code point of
 * equal value. The table's five zero entries stand for bytes with no character, which
 * isUndefinedInWin1252 reports and win1252ToUtf8 replaces.
 */
#include "win1252.h"

#include "byte_io.h"
#include "utf8_code.h"

#include <cstdint>
#include <cstdio>

namespace {

/* Bytes 0x80..0x9F; 0 marks the five the code page leaves undefined. Every
 * other byte is the Unicode code point of the same value. */
const uint16_t HIGH_CONTROL_RANGE[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

uint32_t codePointOf(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return HIGH_CONTROL_RANGE[byte - 0x80];
    return byte;
}

std::optional<unsigned char> byteOf(uint32_t codePoint)
{
    // Code points 0x80..0x9F are not in the table, so they have no byte; U+20AC is found at index
    // 0 and gives 0x80.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<unsigned char>(codePoint);
    for (unsigned i = 0; i < 32; ++i)
        if (HIGH_CONTROL_RANGE[i] != 0 && HIGH_CONTROL_RANGE[i] == codePoint)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

} // namespace

bool isUndefinedInWin1252(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F && HIGH_CONTROL_RANGE[byte - 0x80] == 0;
}

std::optional<std::string> utf8ToWin1252(const std::string &utf8, std::string *badCharacter)
{
    std::optional<std::u32string> codePoints = decodeUtf8Text(utf8, badCharacter);
    if (!codePoints)
        return std::nullopt;
    std::string out;
    for (char32_t codePoint : *codePoints) {
        std::optional<unsigned char> byte = byteOf(codePoint);
        if (!byte) {
            char name[16];
            // An unmappable character is named, as in "U+0100"; invalid UTF-8 leaves
            // decodeUtf8Text's position message in badCharacter instead.
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
            return refuse<std::optional<std::string>>(badCharacter, name);
        }
        out += static_cast<char>(*byte);
    }
    return out;
}

std::string win1252ToUtf8(const std::string &ansi)
{
    const uint32_t REPLACEMENT_CHARACTER = 0xFFFD;
    std::string out;
    for (char c : ansi) {
        uint32_t codePoint = codePointOf(static_cast<unsigned char>(c));
        // A zero code point from a nonzero byte is one of the undefined five and becomes U+FFFD; a
        // real 0x00 stays U+0000.
        appendUtf8(out, codePoint == 0 && c != '\0' ? REPLACEMENT_CHARACTER : codePoint);
    }
    return out;
}
