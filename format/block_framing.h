/* A packed stream's framing walked on its own, independent of the decoder:
 * the length block, full blocks, and the first shorter block as the last.
 * It tells where the stream's blocks really end, and the first fault when
 * they do not, so that verify and the decoder's judges can compare what the
 * decoder measured with the framing. (The codec's decoder checks the same
 * rules its own way; it is the thing under test.) */
#ifndef QUORBELL_BLOCK_FRAMING_H
#define QUORBELL_BLOCK_FRAMING_H

#include "stream_format.h"

#include <cstddef>
#include <cstdint>

enum FramingFault {
    FRAMING_SOUND,
    FRAMING_NO_LAST_BLOCK,     /* the input ends where a block header should be */
    FRAMING_NO_MAGIC,
    FRAMING_IMPOSSIBLE_LENGTH, /* below the header or above BLOCK_BYTES */
    FRAMING_PAST_END,          /* the block's length runs past the input */
    FRAMING_UNREADABLE,        /* the source could not supply the bytes */
    FRAMING_CHECKSUM,
    FRAMING_FIRST_BLOCK_SIZE   /* the length block is not LENGTH_BLOCK_BYTES */
};

struct StreamFraming {
    FramingFault fault;
    uint64_t faultAt;        /* offset of the faulty block */
    uint32_t faultLength;    /* its length field, where the fault is about it */
    bool lengthBlockSound;   /* the first block checked out: declaredLength holds */
    uint32_t declaredLength;
    uint64_t length;         /* sound: bytes from the start to the end of the last block */
    uint32_t blocks;         /* blocks that checked out */
};

/* Supplies `count` bytes at `offset` of the source: a pointer to them (into
 * `scratch`, which holds BLOCK_BYTES, or anywhere else that stays valid
 * until the next call), or null when they cannot be read. */
typedef const unsigned char *(*FramingRead)(void *context, uint64_t offset, uint32_t count, unsigned char *scratch);

/* Walks the stream that starts at `start` in a source whose bytes end at
 * `end`. */
StreamFraming walkStreamFraming(FramingRead read, void *context, uint64_t start, uint64_t end);

/* The same over `size` bytes in memory, the stream at offset 0. */
StreamFraming walkStreamFramingInMemory(const unsigned char *bytes, size_t size);

/* CHECKSUM_SEED plus every byte, modulo 65536. */
uint16_t framingChecksum(const unsigned char *bytes, uint32_t count);

#endif
