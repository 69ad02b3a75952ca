/* One UTF-8 code point read or written: what win1252, display_text and
 * utf16_text share. */
#ifndef QUORBELL_UTF8_CODE_H
#define QUORBELL_UTF8_CODE_H

#include <cstdint>
#include <optional>
#include <string>

/* Decodes the UTF-8 sequence at `at` (which must lie inside `text`),
 * rejecting overlong forms, surrogates and values past U+10FFFF, and
 * advances `at` past it; nullopt, `at` unchanged, when none starts there. */
std::optional<uint32_t> decodeUtf8(const std::string &text, size_t &at);

/* Decodes all of `text` into code points; nullopt when it is not valid
 * UTF-8, with *problem (when given) naming the first bad sequence's
 * position counted from 1 ("invalid UTF-8 at byte 3"). */
std::optional<std::u32string> decodeUtf8Text(const std::string &text, std::string *problem);

/* Appends `codePoint` (at most U+10FFFF) as UTF-8. */
void appendUtf8(std::string &out, uint32_t codePoint);

#endif
