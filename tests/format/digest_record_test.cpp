/* The digest record in the block's producer range: both versions read back,
 * damage and absence told apart, and version 2 covering the block. */
#include "crc32.h"
#include "digest_record.h"

#include <cstring>
#include <gtest/gtest.h>

#include "little_endian.h"

namespace {

// One configuration block of CONFIG_BYTES bytes, held by value so each check can copy and damage
// its own.
struct Block {
    unsigned char bytes[CONFIG_BYTES];
};

Block sampleBlock()
{
    Block block;
    for (size_t i = 0; i < CONFIG_BYTES; ++i)
        block.bytes[i] = (unsigned char)(i * 7 + 3);
    return block;
}

DigestRecord sampleRecord(uint16_t version)
{
    DigestRecord record{};
    record.version = version;
    record.payloadLength = 123456;
    record.payloadCrc = 0xDEADBEEF;
    for (int role = 0; role < ROLE_COUNT; ++role)
        record.memberCrc[role] = 0x11111111u * uint32_t(role + 1);
    return record;
}

class DigestRecordVersions : public ::testing::TestWithParam<uint16_t> {};

TEST_P(DigestRecordVersions, RoundTripsAndTellsAbsentFromDamaged)
{
    Block block = sampleBlock();
    DigestRecord record = sampleRecord(GetParam());
    writeDigestRecord(&record, block.bytes);
    const unsigned char *field = block.bytes + DIGEST_RECORD_OFFSET;
    // The record starts with the four-byte tag, followed by the version byte.
    EXPECT_EQ(std::memcmp(field, "QBDR", 4), 0);
    EXPECT_EQ(field[4], GetParam());

    DigestRecord back{};
    ASSERT_EQ(readDigestRecord(block.bytes, &back), RecordState::PRESENT);
    EXPECT_EQ(back.version, GetParam());
    EXPECT_EQ(back.payloadLength, record.payloadLength);
    EXPECT_EQ(back.payloadCrc, record.payloadCrc);
    for (int role = 0; role < ROLE_COUNT; ++role)
        EXPECT_EQ(back.memberCrc[role], record.memberCrc[role]);
    // Only version 2 stores the block's CRC; a version 1 record reads back with blockCrc 0.
    EXPECT_EQ(back.blockCrc, GetParam() == 2 ? configBlockCrc(block.bytes) : 0u);
    EXPECT_TRUE(blockMatchesRecord(block.bytes, &back));

    /* Every byte recordCrc covers, and the CRC itself. */
    size_t covered = GetParam() == 1 ? 36 : 40;
    // Version 2 covers four more bytes than version 1, its block CRC; flipping any of the first
    // four bytes, the tag, reads as no record, while any later flip up to and including the
    // record's own CRC reads as damage.
    for (size_t at = 0; at < covered + 4; ++at) {
        Block damaged = block;
        damaged.bytes[DIGEST_RECORD_OFFSET + at] ^= 0x40;
        EXPECT_EQ(readDigestRecord(damaged.bytes, &back), at < 4 ? RecordState::ABSENT : RecordState::DAMAGED) << at;
    }
    Block empty = block;
    // An all-zero record area carries no tag, so it too reads as absent.
    std::memset(empty.bytes + DIGEST_RECORD_OFFSET, 0, DIGEST_RECORD_BYTES);
    EXPECT_EQ(readDigestRecord(empty.bytes, &back), RecordState::ABSENT);
}

INSTANTIATE_TEST_SUITE_P(Versions, DigestRecordVersions, ::testing::Values(uint16_t(1), uint16_t(2)));

TEST(DigestRecord, AnUnknownVersionIsDamaged)
{
    Block block = sampleBlock();
    DigestRecord record = sampleRecord(2);
    writeDigestRecord(&record, block.bytes);
    unsigned char *field = block.bytes + DIGEST_RECORD_OFFSET;
    field[4] = 3;
    /* Even with its own CRC right, a version we do not know is not trusted. */
    writeLe32(field + 40, crc32Update(0, field, 40));
    DigestRecord back{};
    EXPECT_EQ(readDigestRecord(block.bytes, &back), RecordState::DAMAGED);
}

TEST(DigestRecord, VersionTwoCoversEveryByteBeforeTheRecord)
{
    Block block = sampleBlock();
    DigestRecord record = sampleRecord(2);
    writeDigestRecord(&record, block.bytes);
    DigestRecord back{};
    ASSERT_EQ(readDigestRecord(block.bytes, &back), RecordState::PRESENT);
    // Each byte before the record is flipped in turn and must break the match with the version 2
    // record.
    for (size_t at = 0; at < DIGEST_RECORD_OFFSET; ++at) {
        Block changed = block;
        changed.bytes[at] ^= 0x01;
        EXPECT_FALSE(blockMatchesRecord(changed.bytes, &back)) << at;
    }

    /* A version 1 record says nothing about the block. */
    DigestRecord old = sampleRecord(1);
    writeDigestRecord(&old, block.bytes);
    ASSERT_EQ(readDigestRecord(block.bytes, &back), RecordState::PRESENT);
    // With blockCrc 0 there is nothing to compare, so changing byte 8 keeps the match.
    block.bytes[8] ^= 0x01;
    EXPECT_TRUE(blockMatchesRecord(block.bytes, &back));
}

} // namespace
