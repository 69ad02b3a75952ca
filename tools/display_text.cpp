#include "display_text.h"

#include <cstdint>

namespace {

/* Length of the valid UTF-8 sequence at `at` and its code point, or 0 when
 * the byte there starts none (overlong forms, surrogates and values past
 * U+10FFFF count as invalid). */
size_t sequenceAt(const std::string &s, size_t at, uint32_t *codePoint)
{
    unsigned char lead = static_cast<unsigned char>(s[at]);
    size_t length;
    uint32_t value, minimum;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (s.size() - at < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        unsigned char next = static_cast<unsigned char>(s[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

size_t columnsOf(uint32_t c)
{
    bool combining = (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
                     (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200B;
    if (combining)
        return 0;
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
        width += length == 0 ? 1 : columnsOf(codePoint);
        at += length == 0 ? 1 : length;
    }
    return width;
}

std::string padRight(const std::string &utf8, size_t width)
{
    size_t used = displayWidth(utf8);
    return used >= width ? utf8 : utf8 + std::string(width - used, ' ');
}

std::string padLeft(const std::string &utf8, size_t width)
{
    size_t used = displayWidth(utf8);
    return used >= width ? utf8 : std::string(width - used, ' ') + utf8;
}
