/* Eight bytes as one big-endian word: such words compare as unsigned
 * integers in the order of the bytes they hold, and their top bit is the
 * first bit of the first byte. */
#ifndef QUORBELL_BYTE_ORDER_H
#define QUORBELL_BYTE_ORDER_H

#include <cstdint>
#include <cstring>

inline uint64_t loadBigEndian(const unsigned char *bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return word;
#else
    return __builtin_bswap64(word);
#endif
}

#endif
