/* The framing reader over hand-made streams: the reader checks framing
 * only, so the data bytes can be anything. */
#include "block_framing.h"

#include <gtest/gtest.h>
#include <vector>

#include "little_endian.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The checksum is the seed plus every byte, kept to 16 bits: 0x68A5 + 1 + 2 + 3 = 0x68AB.
TEST(BlockChecksum, StartsAtSeedAndWrapsModulo65536)
{
    const Bytes three = {1, 2, 3};
    const Bytes ffs(300, 0xFF);
    EXPECT_EQ(framingChecksum(nullptr, 0), 0x68A5);
    EXPECT_EQ(framingChecksum(three.data(), 3), 0x68AB);
    EXPECT_EQ(framingChecksum(ffs.data(), 300), 0x9379);  /* 0x68A5 + 300 * 255 - 65536 */
}

// Room for the header is made first and the data appended; the header fields are written only
// afterwards because insert may reallocate the vector. The checksum covers the data alone, while
// the length counts header and data.
void appendBlock(Bytes &stream, const Bytes &data)
{
    size_t at = stream.size();
    stream.resize(at + BLOCK_HEADER_BYTES);
    stream.insert(stream.end(), data.begin(), data.end());
    writeLe16(&stream[at], BLOCK_MAGIC);
    writeLe16(&stream[at + BLOCK_CHECKSUM_AT], framingChecksum(data.data(), uint32_t(data.size())));
    writeLe16(&stream[at + BLOCK_LENGTH_AT], uint16_t(BLOCK_HEADER_BYTES + data.size()));
}

/* A length block declaring `declared`, `full` full blocks and a last block
 * of `lastData` data bytes. */
Bytes makeStream(uint32_t declared, unsigned full, size_t lastData)
{
    // The length block carries the declared length as four data bytes; each full block gets its
    // own fill byte, and the last block is shorter than a full one, which is what ends the walk.
    Bytes stream, length(4);
    writeLe32(length.data(), declared);
    appendBlock(stream, length);
    for (unsigned i = 0; i < full; ++i)
        appendBlock(stream, Bytes(BLOCK_BYTES - BLOCK_HEADER_BYTES, (unsigned char)(0x31 + i)));
    appendBlock(stream, Bytes(lastData, 0x5A));
    return stream;
}

TEST(BlockFraming, MeasuresSoundStreamsToTheirLastBlock)
{
    struct Case {
        unsigned full;
        size_t lastData;
    };
    // Cases with no full block, an empty last block and several full blocks; length must leave out
    // the 3000 trailing bytes, and blocks counts the length block and the last block too.
    for (const Case &c : {Case{0, 0}, Case{0, 100}, Case{2, 0}, Case{3, 777}}) {
        Bytes stream = makeStream(424242, c.full, c.lastData);
        size_t size = stream.size();
        /* What follows the stream is never part of it. */
        stream.insert(stream.end(), 3000, 0xEE);
        StreamFraming f = walkStreamFramingInMemory(stream.data(), stream.size());
        EXPECT_EQ(f.fault, FRAMING_SOUND) << c.full << "/" << c.lastData;
        EXPECT_EQ(f.length, size);
        EXPECT_EQ(f.blocks, c.full + 2);
        EXPECT_TRUE(f.lengthBlockSound);
        EXPECT_EQ(f.declaredLength, 424242u);
    }
}

TEST(BlockFraming, NamesTheFirstFaultAndWhere)
{
    const size_t second = LENGTH_BLOCK_BYTES;       /* the first full block */
    const size_t third = second + BLOCK_BYTES;      /* the last block */
    struct Case {
        const char *label;
        void (*damage)(Bytes &);
        size_t keep;  /* bytes of the stream kept; 0: all */
        FramingFault fault;
        size_t at;
    };
    const Case cases[] = {
        {"empty", [](Bytes &) {}, 1, FRAMING_NO_LAST_BLOCK, 0},
        {"magic", [](Bytes &s) { s[0] ^= 1; }, 0, FRAMING_NO_MAGIC, 0},
        {"first block size", [](Bytes &s) { writeLe16(&s[BLOCK_LENGTH_AT], 9); }, 0, FRAMING_FIRST_BLOCK_SIZE, 0},
        {"checksum", [](Bytes &s) { s[LENGTH_BLOCK_BYTES + 100] ^= 1; }, 0, FRAMING_CHECKSUM, second},
        {"last block's data", [](Bytes &s) { s[third + BLOCK_HEADER_BYTES] ^= 1; }, 0, FRAMING_CHECKSUM, third},
        {"length too small", [](Bytes &s) { writeLe16(&s[third + BLOCK_LENGTH_AT], 5); }, 0, FRAMING_IMPOSSIBLE_LENGTH,
         third},
        {"length too large", [](Bytes &s) { writeLe16(&s[second + BLOCK_LENGTH_AT], BLOCK_BYTES + 1); }, 0,
         FRAMING_IMPOSSIBLE_LENGTH, second},
        {"truncated last block", [](Bytes &) {}, third + 20, FRAMING_PAST_END, third},
        {"no last block", [](Bytes &) {}, third, FRAMING_NO_LAST_BLOCK, third},
    };
    for (const Case &c : cases) {
        Bytes stream = makeStream(5, 1, 50);
        c.damage(stream);
        // keep = 1 stands for an empty stream, since 0 already means keep everything; "truncated
        // last block" keeps only 20 bytes of a block whose header promises 50 data bytes.
        if (c.keep != 0)
            stream.resize(c.keep == 1 ? 0 : c.keep);
        StreamFraming f = walkStreamFramingInMemory(stream.data(), stream.size());
        EXPECT_EQ(f.fault, c.fault) << c.label;
        EXPECT_EQ(f.faultAt, c.at) << c.label;
        // A fault at offset 0 lies in the length block itself, so its soundness is expected
        // exactly when the fault is elsewhere.
        EXPECT_EQ(f.lengthBlockSound, c.at != 0) << c.label;
    }
}

/* The walk over a source that reads, not memory: offsets are the source's. */
TEST(BlockFraming, WalksAStreamInsideALargerSource)
{
    Bytes source(1000, 0x77);
    Bytes stream = makeStream(9, 1, 10);
    source.insert(source.end(), stream.begin(), stream.end());
    // Copies the requested range into scratch and returns it; the walk starts at offset 1000 with
    // the whole source as limit, so reported offsets count from the source's start.
    FramingRead read = [](void *context, uint64_t offset, uint32_t count, unsigned char *scratch) {
        const Bytes &bytes = *static_cast<const Bytes *>(context);
        std::copy(bytes.begin() + long(offset), bytes.begin() + long(offset + count), scratch);
        return static_cast<const unsigned char *>(scratch);
    };
    StreamFraming f = walkStreamFraming(read, &source, 1000, source.size());
    EXPECT_EQ(f.fault, FRAMING_SOUND);
    EXPECT_EQ(f.length, stream.size());

    // Flips a data byte of the first full block, whose header sits at 1000 + LENGTH_BLOCK_BYTES.
    source[1000 + LENGTH_BLOCK_BYTES + 50] ^= 1;
    f = walkStreamFraming(read, &source, 1000, source.size());
    EXPECT_EQ(f.fault, FRAMING_CHECKSUM);
    EXPECT_EQ(f.faultAt, 1000 + LENGTH_BLOCK_BYTES);
}

} // namespace
