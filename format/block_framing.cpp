#include "block_framing.h"

#include "little_endian.h"

namespace {

/* Where a reader that does not map the stream puts a block it reads: one
 * walk at a time, like the codec's one block stream. */
unsigned char blockScratch[BLOCK_BYTES];

struct Walk {
    FramingRead read;
    void *context;
    uint64_t end;
    const unsigned char *block; /* the block last checked */
};

/* Checks the block at `at`; FRAMING_SOUND with *length set when it holds. */
FramingFault checkBlock(Walk &w, uint64_t at, uint32_t *length)
{
    if (at > w.end || w.end - at < BLOCK_HEADER_BYTES)
        return FRAMING_NO_LAST_BLOCK;
    const unsigned char *header = w.read(w.context, at, BLOCK_HEADER_BYTES, blockScratch);
    if (!header)
        return FRAMING_UNREADABLE;
    if (readLe16(header) != BLOCK_MAGIC)
        return FRAMING_NO_MAGIC;
    *length = readLe16(header + BLOCK_LENGTH_AT);
    if (*length < BLOCK_HEADER_BYTES || *length > BLOCK_BYTES)
        return FRAMING_IMPOSSIBLE_LENGTH;
    if (w.end - at < *length)
        return FRAMING_PAST_END;
    w.block = w.read(w.context, at, *length, blockScratch);
    if (!w.block)
        return FRAMING_UNREADABLE;
    if (framingChecksum(w.block + BLOCK_HEADER_BYTES, *length - BLOCK_HEADER_BYTES) !=
        readLe16(w.block + BLOCK_CHECKSUM_AT))
        return FRAMING_CHECKSUM;
    return FRAMING_SOUND;
}

const unsigned char *readMemory(void *context, uint64_t offset, uint32_t, unsigned char *)
{
    return static_cast<const unsigned char *>(context) + offset;
}

} // namespace

uint16_t framingChecksum(const unsigned char *bytes, uint32_t count)
{
    uint16_t sum = CHECKSUM_SEED;
    for (uint32_t i = 0; i < count; ++i)
        sum = uint16_t(sum + bytes[i]);
    return sum;
}

StreamFraming walkStreamFraming(FramingRead read, void *context, uint64_t start, uint64_t end)
{
    StreamFraming f = {FRAMING_SOUND, start, 0, false, 0, 0, 0};
    Walk w;
    w.read = read;
    w.context = context;
    w.end = end;
    uint32_t length = 0;
    f.fault = checkBlock(w, start, &length);
    if (f.fault == FRAMING_SOUND && length != LENGTH_BLOCK_BYTES)
        f.fault = FRAMING_FIRST_BLOCK_SIZE;
    if (f.fault != FRAMING_SOUND) {
        f.faultLength = length;
        return f;
    }
    const unsigned char *data = w.block + BLOCK_HEADER_BYTES;
    f.lengthBlockSound = true;
    f.declaredLength = readLe32(data);
    f.blocks = 1;
    uint64_t at = start + length;
    /* Full blocks continue the stream; the first shorter one ends it. */
    do {
        length = 0;
        f.fault = checkBlock(w, at, &length);
        if (f.fault != FRAMING_SOUND) {
            f.faultAt = at;
            f.faultLength = length;
            return f;
        }
        at += length;
        ++f.blocks;
    } while (length == BLOCK_BYTES);
    f.length = at - start;
    return f;
}

StreamFraming walkStreamFramingInMemory(const unsigned char *bytes, size_t size)
{
    return walkStreamFraming(readMemory, const_cast<unsigned char *>(bytes), 0, size);
}
