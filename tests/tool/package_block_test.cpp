/* The configuration block as the tool reads and writes it. */
#include "package_block.h"
#include "tool_test_support.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(PackageBlock, EncodesLittleEndianAndScrambled)
{
    // Numbers are stored little-endian and every byte is XORed with CONFIG_KEY. For payloadOffset
    // 0x01020304, bytes 4 to 7 decode to 04 03 02 01. The low byte of saverSize, 0xD0, sits at
    // byte 8.
    PackageConfig config = bareConfig();
    config.payloadOffset = 0x01020304;
    config.saverSize = 0xA0B0C0D0;
    config.flags = PKG_PACKED | PKG_QUIET;
    setFieldText(config.saverName, "SAVER.SCR");
    unsigned char block[CONFIG_BYTES];
    encodeBlock(config, block);
    EXPECT_EQ(block[4] ^ CONFIG_KEY, 0x04);
    EXPECT_EQ(block[7] ^ CONFIG_KEY, 0x01);
    EXPECT_EQ(block[8] ^ CONFIG_KEY, 0xD0);
    EXPECT_EQ(block[28] ^ CONFIG_KEY, 0x03);
    EXPECT_EQ(block[64] ^ CONFIG_KEY, 'S');
    // saverName starts at byte 64, so byte 73 is the NUL after "SAVER.SCR", stored as the key
    // itself.
    EXPECT_EQ(block[64 + 9], CONFIG_KEY); /* the NUL, scrambled */

    PackageConfig back = decodeBlock(block);
    // The comparison covers every byte of the struct, so decoding must reproduce unset fields too.
    EXPECT_EQ(std::memcmp(&back, &config, sizeof config), 0);
}

TEST(PackageBlock, IsFoundByItsScrambledSignature)
{
    std::string stub = syntheticStub();
    std::vector<uint64_t> blocks = findBlocks(stub, stub.size());
    ASSERT_EQ(blocks.size(), 1u);
    // The synthetic stub holds its single block at 0x240.
    EXPECT_EQ(blocks[0], 0x240u);
    EXPECT_EQ(stub.find(CONFIG_SIGNATURE), std::string::npos) << "the plain signature must not be in the image";

    EXPECT_EQ(findBlocks(syntheticStub(2), stub.size()).size(), 2u);
    EXPECT_TRUE(findBlocks(syntheticStub(0), stub.size()).empty());
    /* A signature too close to either end cannot be a whole block. */
    std::string signature = scrambledSignature();
    // A signature at the very start, or with only 40 bytes before it and 100 after, is not
    // reported as a block.
    EXPECT_TRUE(findBlocks(signature + std::string(700, '\0'), 720).empty());
    EXPECT_TRUE(findBlocks(std::string(40, '\0') + signature + std::string(100, '\0'), 160).empty());
}

TEST(PackageBlock, FieldTextsEndAtTheirNulOrField)
{
    PackageConfig config = bareConfig();
    // 63 characters plus the NUL fit the 64-byte field.
    setFieldText(config.confirmText, std::string(63, 'q'));
    EXPECT_TRUE(fieldTerminated(config.confirmText));
    EXPECT_EQ(fieldText(config.confirmText), std::string(63, 'q'));
    std::memset(config.successText, 'w', CONFIG_TEXT_BYTES);
    EXPECT_FALSE(fieldTerminated(config.successText));
    // With no NUL, fieldText returns the whole 64-byte field.
    EXPECT_EQ(fieldText(config.successText), std::string(64, 'w'));
}

} // namespace
