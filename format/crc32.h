/* CRC-32 of the ISO-HDLC kind (reflected polynomial 0xEDB88320, initial and
 * final XOR 0xFFFFFFFF), the one zip and PNG use. Plain C-style so that the
 * installer can link it: a 1 KB table in zero-initialized data, built on
 * first use. Not safe to call from two threads at once before the first
 * call has returned. */
#ifndef QUORBELL_CRC32_H
#define QUORBELL_CRC32_H

#include <cstddef>
#include <cstdint>

/* The CRC of the bytes seen so far followed by `bytes[0, count)`. Start
 * with 0; crc32Update(crc32Update(0, a, n), b, m) is the CRC of a then b. */
uint32_t crc32Update(uint32_t crc, const unsigned char *bytes, size_t count);

#endif
