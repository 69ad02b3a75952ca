/* Block framing as written, and the reader's checks and end-of-stream rule. */
#include <gtest/gtest.h>

#include "block_stream.h"
#include "codec_test_support.h"
#include "reference_coder.h"
#include "stream_decoder.h"
#include "stream_encoder.h"

namespace {

// Each stream must start with this first block: the two magic bytes, a checksum equal to 0x68A5
// plus the sum of the four data bytes, a length field of 10 (six header bytes plus four data
// bytes), then the size in little-endian order. For 70000 the data bytes are 0x70, 0x11, 0x01,
// 0x00, so the checksum is 0x68A5 + 0x82 = 0x6927.
TEST(BlockFraming, FirstBlockHoldsTheDeclaredLength)
{
    for (size_t size : {size_t(0), size_t(1), size_t(300), size_t(70000)}) {
        Bytes stream = encodeBytes(randomBytes(size, 3));
        const Bytes lengthBytes = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
        uint16_t checksum = uint16_t(0x68A5 + lengthBytes[0] + lengthBytes[1] + lengthBytes[2] + lengthBytes[3]);
        const Bytes expected = {0x52, 0x43, uint8_t(checksum), uint8_t(checksum >> 8), 0x0A, 0x00,
                                lengthBytes[0], lengthBytes[1], lengthBytes[2], lengthBytes[3]};
        EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 10), expected) << size;
    }
}

// The length field sits four bytes into each header and counts the header as well, so the lengths
// of all blocks add up to the stream size.
std::vector<uint16_t> blockLengths(const Bytes &stream)
{
    std::vector<uint16_t> lengths;
    for (size_t at : blockOffsets(stream))
        lengths.push_back(le16(stream, at + 4));
    return lengths;
}

// 10234 coded bytes exactly fill one 10240-byte block after its six-byte header. The reader goes
// on after every full block, so the stream has to end with a bare six-byte header.
TEST(BlockFraming, CodedDataFillingWholeBlocksEndsWithABareHeader)
{
    Bytes one = encodeBytes(inputWithCodedSize(10234, 1));
    Bytes two = encodeBytes(inputWithCodedSize(2 * 10234, 2));
    EXPECT_EQ(blockLengths(one), (std::vector<uint16_t>{10, 10240, 6}));
    EXPECT_EQ(one.size(), 10u + 10240 + 6);
    EXPECT_EQ(blockLengths(two), (std::vector<uint16_t>{10, 10240, 10240, 6}));
    EXPECT_EQ(two.size(), 10u + 2 * 10240 + 6);
    // The bare header carries no data bytes, so its checksum is the 0x68A5 base alone; it sits at
    // 10 + 10240, and its checksum two bytes further on.
    EXPECT_EQ(le16(one, 10240 + 10 + 2), 0x68A5);
}

TEST(BlockFraming, EveryBlockButTheLastIsFull)
{
    Bytes stream = encodeBytes(randomBytes(40000, 4));
    std::vector<uint16_t> lengths = blockLengths(stream);
    ASSERT_GE(lengths.size(), 5u);
    // Index 0 is the length block, so fullness is checked from the first data block up to the one
    // before the last.
    for (size_t i = 1; i + 1 < lengths.size(); ++i)
        EXPECT_EQ(lengths[i], 10240);
    EXPECT_LT(lengths.back(), 10240);
    size_t total = 0;
    for (uint16_t length : lengths)
        total += length;
    EXPECT_EQ(total, stream.size());
}

TEST(BlockReader, CorruptedChecksumInTheThirdBlockStopsTheStreamThere)
{
    Bytes plain = randomBytes(25000, 5);
    Bytes stream = encodeBytes(plain);
    std::vector<size_t> blocks = blockOffsets(stream);
    ASSERT_GE(blocks.size(), 4u);
    // blocks[2] is the second data block; flipping one bit of its checksum leaves the length block
    // and the first data block intact, and whatever is written must be a prefix of the input.
    stream[blocks[2] + 2] ^= 0x01;
    Decoded d = decodeBytes(stream);
    EXPECT_FALSE(d.ok);
    /* Nothing is made up after the damage: what was written is what the
     * intact blocks carried. */
    ASSERT_LT(d.output.size(), 20000u);
    EXPECT_TRUE(std::equal(d.output.begin(), d.output.end(), plain.begin()));
}

TEST(BlockReader, BlockLongerThanTheBytesReadFailsThoughItsChecksumFits)
{
    Bytes stream = encodeBytes(textBytes(3000));
    size_t last = blockOffsets(stream).back();
    // Raising the last block's length by one asks for a byte past the end of the stream. The
    // checksum still matches the bytes that are there, so only the short read can make this fail.
    putLe16(stream, last + 4, uint16_t(le16(stream, last + 4) + 1));
    EXPECT_FALSE(decodeBytes(stream).ok);
}

TEST(BlockReader, WrongMagicFails)
{
    Bytes stream = encodeBytes(textBytes(3000));
    // Overwrites the first magic byte of the first data block.
    stream[blockOffsets(stream)[1]] = 0x53;
    EXPECT_FALSE(decodeBytes(stream).ok);
}

TEST(BlockReader, LengthBlockMustHoldExactlyFourBytes)
{
    Bytes stream = encodeBytes(textBytes(100));
    // A length of 9 gives the length block three data bytes instead of four; resealing makes its
    // checksum right, so only the size rule can reject it.
    putLe16(stream, 4, 9);
    resealBlock(stream, 0);
    EXPECT_FALSE(decodeBytes(stream).ok);
}

TEST(BlockReader, TruncatedStreamsFail)
{
    Bytes stream = encodeBytes(randomBytes(25000, 6));
    std::vector<size_t> blocks = blockOffsets(stream);
    ASSERT_EQ(blocks.size(), 4u);
    // 25000 random bytes give four blocks: the length block, two full data blocks and a short last
    // one. The cuts fall at the start, inside the length block's header, just after the length
    // block, just after the first data header, inside the first data block, at the start of each
    // later block, three bytes into the last header and one byte short of the end.
    const size_t cuts[] = {0, 5, 10, 16, 10 + 5000, blocks[2], blocks[3], blocks[3] + 3, stream.size() - 1};
    for (size_t cut : cuts) {
        Decoded d = decodeBytes(Bytes(stream.begin(), stream.begin() + long(cut)));
        EXPECT_FALSE(d.ok) << "cut at " << cut;
        // However the stream is cut, consumed never counts bytes past the cut.
        EXPECT_LE(d.consumed, cut) << "cut at " << cut;
    }
}

TEST(BlockReader, DeclaredLengthZeroReadsTheBareHeaderToo)
{
    Bytes stream = encodeBytes({});
    // This is the ten-byte length block plus the bare six-byte header that ends a stream with no
    // coded data; the stream appended after it is left unread.
    ASSERT_EQ(stream.size(), 16u);
    for (const Bytes &after : {Bytes{}, encodeBytes(textBytes(50))}) {
        Decoded d = decodeBytes(stream + after);
        EXPECT_TRUE(d.ok);
        EXPECT_TRUE(d.output.empty());
        EXPECT_EQ(d.consumed, 16u);
    }
}

TEST(BlockReader, DataAfterTheLastBlockIsNotTakenAsCodedData)
{
    /* A stream's bits end inside its last block; with the stream cut short
     * by one coded byte, the bytes that follow in the file must not stand
     * in for it. */
    Bytes plain = textBytes(2000);
    Bytes stream = encodeBytes(plain);
    size_t last = blockOffsets(stream).back();
    Bytes cut(stream.begin(), stream.end() - 1);
    // Dropping the last byte, shortening the last block's length by one and resealing leaves a
    // valid stream whose coded data is one byte short. The removed byte is then put back right
    // after it.
    putLe16(cut, last + 4, uint16_t(le16(cut, last + 4) - 1));
    resealBlock(cut, last);
    Bytes file = cut + Bytes{stream.back()} + encodeBytes(textBytes(500));
    Decoded d = decodeBytes(file);
    EXPECT_FALSE(d.ok);
    EXPECT_LT(d.output.size(), plain.size());
    // Consumed stops at the end of the shortened stream, before the byte that was put back.
    EXPECT_EQ(d.consumed, cut.size());
}

TEST(BlockReader, DamagedHugeDeclaredLengthFailsWithoutMakingUpBytes)
{
    Bytes plain = textBytes(1000);
    for (uint32_t declared : {0x80000000u, 0xFFFFFFFFu}) {
        Bytes stream = encodeBytes(plain);
        // setDeclaredLength reseals the length block, so the huge value passes its checksum. The
        // failure then comes from running out of coded data, by which point the whole stream has
        // been read.
        setDeclaredLength(stream, declared);
        Decoded d = decodeBytes(stream);
        EXPECT_FALSE(d.ok);
        EXPECT_EQ(d.consumed, stream.size());
        ASSERT_LE(d.output.size(), plain.size());
        EXPECT_TRUE(std::equal(d.output.begin(), d.output.end(), plain.begin()));
    }
}

TEST(BlockReader, DeclaredLengthBeyondTheCodedDataFails)
{
    Bytes plain = randomBytes(5000, 7);
    Bytes stream = encodeBytes(plain);
    setDeclaredLength(stream, 5100);
    // A second copy of the stream follows, so bytes past the first stream's last block are there
    // to be misread as coded data.
    Decoded d = decodeBytes(stream + encodeBytes(plain));
    EXPECT_FALSE(d.ok);
    EXPECT_LT(d.output.size(), 5100u);
}

TEST(BlockReader, LastMatchRunningPastTheDeclaredLengthFails)
{
    Bytes stream = encodeBytes(repeatedByte(10, 'a'));  /* a literal, then a match of 9 */
    // With five bytes declared, the match of nine after the literal would end at byte 10, past the
    // declared length.
    setDeclaredLength(stream, 5);
    Decoded d = decodeBytes(stream);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.output.empty());
}

/* Coded data the declared length does not use up means a damaged length:
 * a smaller declared length, or a last block whose length field grew over
 * zeros that follow it (zeros leave its checksum as it was). */
TEST(BlockReader, CodedDataLeftOverFails)
{
    Bytes plain = randomBytes(30000, 8);
    Bytes shorter = encodeBytes(plain);
    // 100 declared bytes use only a small part of the coded data made for 30000 random bytes, and
    // another stream follows.
    setDeclaredLength(shorter, 100);
    Bytes longerLastBlock = encodeBytes(textBytes(3000));
    size_t last = blockOffsets(longerLastBlock).back();
    // Growing the last block's length by 64 makes it reach 64 bytes into the zeros appended below.
    putLe16(longerLastBlock, last + 4, uint16_t(le16(longerLastBlock, last + 4) + 64));
    for (const Bytes &file : {shorter + encodeBytes(plain), longerLastBlock + Bytes(4096, 0)}) {
        Decoded d = decodeBytes(file);
        EXPECT_FALSE(d.ok);
        // In both cases nothing reaches the sink.
        EXPECT_TRUE(d.output.empty());
    }
}

TEST(BlockWriter, ASinkThatRunsOutOfRoomFailsTheTransfer)
{
    /* A full disk: the memory sink stores what fits and comes up short. */
    const Bytes plain = textBytes(30000);
    const Bytes stream = encodeBytes(plain);
    struct Case {
        const char *name;
        size_t room;
        bool decoding;
    } cases[] = {{"decode, room for two buffers", 2 * 10240 + 100, true},
                 {"decode, no room", 0, true},
                 {"encode, room for the length block", 10, false},
                 {"encode, one byte short", stream.size() - 1, false}};
    for (const Case &c : cases) {
        // The spare byte keeps room.data() usable when the room is zero; the sink is only told
        // about c.room bytes.
        Bytes room(c.room + 1);
        MemoryOutput out{room.data(), c.room, 0};
        MemoryInput in = memoryInput(c.decoding ? stream : plain);
        bool ok = c.decoding ? decodeStream(memorySource(in), memorySink(out))
                             : encodeStream(memorySource(in), memorySink(out), uint32_t(plain.size()));
        EXPECT_FALSE(ok) << c.name;
        EXPECT_TRUE(blockStream.writeFailed) << c.name;
        // The memory sink keeps exactly what fits: its size equals the room, and those bytes match
        // the start of the expected output. For example, 100 bytes of the third 10240-byte buffer
        // when decoding.
        EXPECT_EQ(out.size, c.room) << c.name;
        const Bytes &expected = c.decoding ? plain : stream;
        EXPECT_TRUE(std::equal(room.begin(), room.begin() + long(c.room), expected.begin())) << c.name;
    }
    /* With exactly enough room both directions succeed. */
    Bytes exact(stream.size());
    MemoryOutput out{exact.data(), exact.size(), 0};
    MemoryInput in = memoryInput(plain);
    EXPECT_TRUE(encodeStream(memorySource(in), memorySink(out), uint32_t(plain.size())));
    EXPECT_EQ(exact, stream);
}

uint64_t progressTotal;
unsigned tickCount;

TEST(BlockStreamHooks, ReportFlushesAndTicks)
{
    Bytes plain = randomBytes(50000, 9);
    Bytes stream = encodeBytes(plain);
    progressTotal = 0;
    tickCount = 0;
    // The hooks only count: bytes reported by flushes go into progressTotal, and calls go into
    // tickCount.
    onProgress = [](uint32_t n) { progressTotal += n; };
    onTick = [] { ++tickCount; };
    Decoded d = decodeBytes(stream);
    // The hooks are cleared before the ASSERT, so a failed decode, which returns from the test
    // early, does not leave them set for later tests.
    onProgress = nullptr;
    onTick = nullptr;
    ASSERT_TRUE(d.ok);
    /* Full output buffers are reported; the final partial one is not. */
    EXPECT_EQ(progressTotal, 4u * 10240);
    /* One per 1024 bytes moved in or out, plus one per block either way. */
    size_t moved = stream.size() + plain.size();
    // For 50000 bytes the output side adds 50000 / 10240 + 1 = 5 buffers to the stream's own block
    // count.
    size_t blocks = blockOffsets(stream).size() + plain.size() / 10240 + 1;
    EXPECT_GE(tickCount, moved / 1024);
    EXPECT_LE(tickCount, moved / 1024 + blocks + 2);
}

} // namespace
