/* Text as the tool shows it: any bytes made into valid UTF-8, and columns
 * padded by the width a terminal gives the characters, not their bytes. */
#ifndef QUORBELL_DISPLAY_TEXT_H
#define QUORBELL_DISPLAY_TEXT_H

#include <cstdint>
#include <string>

/* `bytes` with every byte that does not belong to a valid UTF-8 sequence
 * replaced by U+FFFD: safe for JSON and terminals whatever the input. */
std::string validUtf8(const std::string &bytes);

/* Columns a terminal uses for valid UTF-8 text: 2 for East Asian wide
 * characters, 0 for combining marks, 1 for the rest. */
size_t displayWidth(const std::string &utf8);

/* `utf8` followed by spaces up to `width` columns (nothing added when it is
 * already as wide). */
std::string padRight(const std::string &utf8, size_t width);
std::string padLeft(const std::string &utf8, size_t width);

/* "0x0000ABCD": a CRC-32 or other 32-bit value as the reports show it. */
std::string hex32(uint32_t value);

#endif
