/* The block framing of a packed stream, as every reader and writer of it
 * must agree:
 *
 *     0  magic     BLOCK_MAGIC, little-endian ("RC")
 *     2  checksum  CHECKSUM_SEED plus every data byte, modulo 65536
 *     4  length    header plus data bytes
 *     6  data
 *
 * A stream is one LENGTH_BLOCK_BYTES block whose 4 data bytes hold the
 * declared plain length, then blocks of exactly BLOCK_BYTES, then one
 * shorter last block (possibly a bare header). The first block shorter than
 * BLOCK_BYTES ends the stream. */
#ifndef QUORBELL_STREAM_FORMAT_H
#define QUORBELL_STREAM_FORMAT_H

#include <cstdint>

constexpr uint16_t BLOCK_MAGIC = 0x4352;
constexpr uint32_t BLOCK_BYTES = 10240;
constexpr uint32_t BLOCK_HEADER_BYTES = 6;
constexpr uint16_t CHECKSUM_SEED = 0x68A5;
constexpr uint32_t LENGTH_BLOCK_BYTES = BLOCK_HEADER_BYTES + 4;

/* Offsets within a block's header. */
constexpr uint32_t BLOCK_CHECKSUM_AT = 2;
constexpr uint32_t BLOCK_LENGTH_AT = 4;

#endif
