/*
 * Makes arbitrary bytes presentable and measures how wide they print. Both public walks step
 * through the string with sequenceAt, which uses decodeUtf8 to find each valid sequence. An
 * invalid byte is treated as one unit: validUtf8 replaces it with U+FFFD and displayWidth counts
 * it as one column, so the two agree. The padding functions build on displayWidth and never
 * truncate.
 */
#include "display_text.h"

#include "utf8_code.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>

namespace {

/* Length of the valid UTF-8 sequence at `at` and its code point, or 0 when
 * the byte there starts none. */
size_t sequenceAt(const std::string &s, size_t at, uint32_t *codePoint)
{
    size_t end = at;
    // decodeUtf8 moves end past the sequence, so the length is how far it moved.
    std::optional<uint32_t> value = decodeUtf8(s, end);
    if (!value)
        return 0;
    *codePoint = *value;
    return end - at;
}

size_t columnsOf(uint32_t c)
{
    // Combining-mark blocks and the zero-width space, U+200B, take no column. For example, U+0301
    // adds 0.
    bool combining = (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
                     (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200B;
    if (combining)
        return 0;
    // Hangul, CJK, full-width forms and some emoji blocks take two columns, with U+303F excepted.
    // For example, U+4E2D gives 2.
    bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

} // namespace

std::string validUtf8(const std::string &bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        uint32_t codePoint;
        size_t length = sequenceAt(bytes, at, &codePoint);
        if (length == 0) {
            // Each offending byte gets its own UTF-8-encoded U+FFFD, so a lone 0xFF becomes three
            // bytes and one column.
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(bytes, at, length);
            at += length;
        }
    }
    return out;
}

size_t displayWidth(const std::string &utf8)
{
    size_t width = 0;
    for (size_t at = 0; at < utf8.size();) {
        uint32_t codePoint;
        size_t length = sequenceAt(utf8, at, &codePoint);
        // An invalid byte counts one column, the width of the U+FFFD that validUtf8 would put
        // there.
        width += length == 0 ? 1 : columnsOf(codePoint);
        at += length == 0 ? 1 : length;
    }
    return width;
}

std::string padRight(const std::string &utf8, size_t width)
{
    size_t used = displayWidth(utf8);
    // Text already as wide as, or wider than, width comes back unchanged. For example, "ab" padded
    // to 5 gains 3 spaces.
    return used >= width ? utf8 : utf8 + std::string(width - used, ' ');
}

std::string padLeft(const std::string &utf8, size_t width)
{
    size_t used = displayWidth(utf8);
    return used >= width ? utf8 : std::string(width - used, ' ') + utf8;
}

std::string hex32(uint32_t value)
{
    char text[11];
    // Uppercase and zero-padded, so 10 characters plus the terminator fill the 11-byte buffer.
    std::snprintf(text, sizeof text, "0x%08" PRIX32, value);
    return text;
}
