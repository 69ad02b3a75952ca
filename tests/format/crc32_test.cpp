/*
 * Checks crc32Update, started from 0, against known CRC-32/ISO-HDLC check values, and that feeding
 * the text in two pieces, the second call continuing from the first result, gives the single-call
 * CRC.
 */
#include "crc32.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

const unsigned char *bytes(const char *text) { return reinterpret_cast<const unsigned char *>(text); }

TEST(Crc32, MatchesTheIsoHdlcCheckValues)
{
    struct Case {
        const char *text;
        uint32_t crc;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const Case &c : cases)
        EXPECT_EQ(crc32Update(0, bytes(c.text), std::strlen(c.text)), c.crc) << c.text;
}

TEST(Crc32, UpdatesInPiecesAsInOne)
{
    const char *text = "The quick brown fox jumps over the lazy dog";
    size_t n = std::strlen(text);
    // Splits at 0 and n give an empty first or second piece.
    for (size_t split : {size_t(0), size_t(1), size_t(20), n}) {
        uint32_t crc = crc32Update(crc32Update(0, bytes(text), split), bytes(text) + split, n - split);
        EXPECT_EQ(crc, 0x414FA339u) << split;
    }
}

} // namespace
