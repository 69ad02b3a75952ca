/* The adaptive model, the offset code and the bit reader and writer,
 * checked against their stated facts and against the plain reference. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "block_stream.h"
#include "codec_test_support.h"
#include "huffman_model.h"
#include "reference_coder.h"

namespace {

// Copies the codec's global model into a reference::Model so the reference functions can work on
// its current state; being a copy, later bumps to huffModel leave it unchanged.
reference::Model snapshot()
{
    reference::Model m;
    std::memcpy(m.weight, huffModel.weight, sizeof m.weight);
    std::memcpy(m.child, huffModel.child, sizeof m.child);
    std::memcpy(m.parent, huffModel.parent, sizeof m.parent);
    return m;
}

bool sameModel(const reference::Model &m)
{
    return std::memcmp(m.weight, huffModel.weight, sizeof m.weight) == 0 &&
           std::memcmp(m.child, huffModel.child, sizeof m.child) == 0 &&
           std::memcmp(m.parent, huffModel.parent, sizeof m.parent) == 0;
}

// Measures a symbol's code length in the tree as it stands now, by walking a fresh snapshot with
// the reference coder, so each call copies the whole model.
size_t codeLength(uint16_t s) { return reference::symbolCode(snapshot(), s).size(); }

TEST(HuffModel, FreshTreeHas198EightBitAnd116NineBitCodes)
{
    // Right after initModel every leaf weighs 1; 198 codes of 8 bits and 116 of 9 fill the code
    // space exactly, since 198/256 + 116/512 = 1.
    initModel();
    size_t eight = 0, nine = 0;
    for (uint16_t s = 0; s < SYMBOL_COUNT; ++s) {
        size_t length = codeLength(s);
        eight += length == 8;
        nine += length == 9;
    }
    EXPECT_EQ(eight, 198u);
    EXPECT_EQ(nine, 116u);
    for (uint16_t s : {0, 97})
        EXPECT_EQ(codeLength(s), 9u) << s;
    for (uint16_t s : {255, 256, 313})
        EXPECT_EQ(codeLength(s), 8u) << s;
}

/* Sum and order invariants that make the tree a Huffman tree. */
void expectSoundTree()
{
    const HuffModel &m = huffModel;
    for (unsigned i = 0; i + 1 <= NODE_COUNT; ++i)
        ASSERT_LE(m.weight[i], m.weight[i + 1]) << i;
    for (unsigned i = 0; i < NODE_COUNT; ++i) {
        // A child value of NODE_COUNT or more marks a leaf, stored as NODE_COUNT plus the symbol,
        // so the parent array has a slot per symbol that must point back here; otherwise the two
        // children are the adjacent nodes c and c + 1, whose weights must add up to this node's.
        unsigned c = m.child[i];
        if (c >= NODE_COUNT) {
            ASSERT_EQ(m.parent[c], i);
        } else {
            ASSERT_EQ(m.weight[i], m.weight[c] + m.weight[c + 1]) << i;
            ASSERT_EQ(m.parent[c], i);
            ASSERT_EQ(m.parent[c + 1], i);
        }
    }
}

TEST(HuffModel, RebuildsWhenTheRootReaches0x8000AndHalvesRoundingUp)
{
    initModel();
    // Each bump adds one to the root, so 32454 bumps from a fresh root of 314 bring it to 32768 =
    // 0x8000, with 'e' at 32455 and the other 313 leaves at 1.
    for (unsigned i = 0; i < 32454; ++i)
        bumpSymbol('e');
    EXPECT_EQ(huffModel.weight[ROOT], 0x8000);
    EXPECT_EQ(huffModel.weight[huffModel.parent[NODE_COUNT + 'e']], 32455);
    // Reaching 0x8000 did not rebuild yet; the halving happens on this next bump, before 'f' is
    // counted, and rounds up: (32455 + 1) / 2 = 16228 and (1 + 1) / 2 = 1.
    bumpSymbol('f');
    /* 'e' halves to 16228, every other leaf stays 1, then 'f' goes to 2. */
    EXPECT_EQ(huffModel.weight[huffModel.parent[NODE_COUNT + 'e']], 16228);
    EXPECT_EQ(huffModel.weight[huffModel.parent[NODE_COUNT + 'f']], 2);
    EXPECT_EQ(huffModel.weight[huffModel.parent[NODE_COUNT + 'g']], 1);
    EXPECT_EQ(huffModel.weight[ROOT], 16228 + 2 + 312);
    expectSoundTree();
}

/* Symbols with a skewed, drifting distribution, the way real data moves. */
std::vector<uint16_t> skewedSymbols(size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint16_t> symbols(n);
    for (size_t i = 0; i < n; ++i) {
        // The first half spreads widely (p = 0.05) and the second crowds onto a few ranks (p =
        // 0.3); every 5000 symbols the base shifts by 37, so i = 12000 adds 74, and the modulo
        // keeps values below SYMBOL_COUNT.
        std::geometric_distribution<unsigned> rank(i < n / 2 ? 0.05 : 0.3);
        symbols[i] = uint16_t((rank(random) + i / 5000 * 37) % SYMBOL_COUNT);
    }
    return symbols;
}

TEST(HuffModel, BumpMatchesTheLinearScanStepByStep)
{
    std::vector<uint16_t> symbols = skewedSymbols(120000, 1);
    reference::Model ref;
    reference::initModel(ref);
    initModel();
    // Comparing after each symbol makes a failure name the first step that diverges; 120000 bumps
    // take the root past 0x8000 more than once, so rebuilds are compared too.
    for (size_t i = 0; i < symbols.size(); ++i) {
        bumpSymbol(symbols[i]);
        reference::bumpSymbol(ref, symbols[i]);
        ASSERT_TRUE(sameModel(ref)) << "after symbol " << i;
    }
    expectSoundTree();
}

/* Writes symbols (and an offset after each match symbol) through the codec
 * into a stream; returns the coded bytes. */
Bytes codeWithCodec(const std::vector<uint16_t> &symbols, const std::vector<uint16_t> &offsets)
{
    // Offsets are written only after symbols of 256 and above; entries of the offsets vector at
    // literal positions are never read.
    return codedData(symbolStream(uint32_t(symbols.size()), [&] {
        for (size_t i = 0; i < symbols.size(); ++i) {
            encodeSymbol(symbols[i]);
            if (symbols[i] >= 256)
                encodeOffset(offsets[i]);
        }
    }));
}

Bytes codeWithReference(const std::vector<uint16_t> &symbols, const std::vector<uint16_t> &offsets)
{
    reference::Model m;
    reference::initModel(m);
    reference::BitWriter out;
    for (size_t i = 0; i < symbols.size(); ++i) {
        reference::encodeSymbol(m, out, symbols[i]);
        if (symbols[i] >= 256)
            reference::encodeOffset(out, offsets[i]);
    }
    return out.finish();
}

/* Reads the symbols back through the codec's decoder side. */
std::vector<uint16_t> decodeWithCodec(const Bytes &coded, size_t count, std::vector<uint16_t> &offsets)
{
    // The coded bytes are framed with the symbol count as declared length so beginSymbolRead can
    // start on them; offsets at literal positions stay 0.
    const Bytes stream = reference::frame(coded, uint32_t(count));
    MemoryInput in = memoryInput(stream);
    beginSymbolRead(in);
    std::vector<uint16_t> symbols;
    offsets.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        symbols.push_back(decodeSymbol());
        if (symbols.back() >= 256)
            offsets[i] = decodeOffset();
    }
    EXPECT_FALSE(readPastEnd());
    return symbols;
}

std::vector<uint16_t> offsetsFor(const std::vector<uint16_t> &symbols)
{
    std::vector<uint16_t> offsets(symbols.size());
    // Bits 20 to 31 of i times a fixed odd multiplier give offsets over the whole 12-bit range 0
    // to 4095, with i = 0 giving 0.
    for (size_t i = 0; i < symbols.size(); ++i)
        offsets[i] = uint16_t(i * 2654435761u >> 20 & 0xFFF);
    return offsets;
}

void expectSameCodingAsReference(const std::vector<uint16_t> &symbols)
{
    std::vector<uint16_t> offsets = offsetsFor(symbols);
    Bytes coded = codeWithCodec(symbols, offsets);
    ASSERT_EQ(coded, codeWithReference(symbols, offsets));
    std::vector<uint16_t> decodedOffsets;
    EXPECT_EQ(decodeWithCodec(coded, symbols.size(), decodedOffsets), symbols);
    for (size_t i = 0; i < symbols.size(); ++i) {
        if (symbols[i] >= 256) {
            ASSERT_EQ(decodedOffsets[i], offsets[i]) << i;
        }
    }
}

TEST(HuffModel, CodesBitForBitLikeTheReference)
{
    expectSameCodingAsReference(skewedSymbols(100000, 2));
}

/* Weights that pile up into a Fibonacci-like spine: each spine symbol
 * weighs one more than the subtree two levels below, so the 305 symbols
 * left at weight 1 hang eight or nine levels under a spine of nine. */
std::vector<uint16_t> deepTreeSymbols()
{
    // Each spine symbol starts at weight 1, so spine[i] - 1 bumps bring it to spine[i]; these
    // 26919 bumps leave the root at 314 + 26919 = 27233, below 0x8000, so no rebuild halves the
    // shape.
    const unsigned spine[] = {306, 306, 612, 918, 1530, 2448, 3978, 6426, 10404};
    std::vector<uint16_t> symbols;
    for (unsigned i = 0; i < 9; ++i)
        symbols.insert(symbols.end(), spine[i] - 1, uint16_t(300 + i));
    for (uint16_t s = 0; s < 40; ++s)
        symbols.push_back(s);
    return symbols;
}

TEST(HuffModel, CodesDeeperThan16BitsAreWrittenWhole)
{
    std::vector<uint16_t> symbols = deepTreeSymbols();
    initModel();
    for (size_t i = 0; i + 40 < symbols.size(); ++i)
        bumpSymbol(symbols[i]);
    size_t deepest = 0;
    for (uint16_t s = 0; s < 40; ++s)
        deepest = std::max(deepest, codeLength(s));
    // Some code must exceed 16 bits, or the coding run below would not reach the case the test is
    // named for.
    ASSERT_GT(deepest, 16u);
    expectSameCodingAsReference(symbols);
}

// An expected entry: a value's code length in bits and its code left-aligned in a byte, the form
// the byte tables are checked against.
struct OffsetCode {
    unsigned value, length, code;
};

TEST(OffsetCode, TablesFollowTheCanonicalCode)
{
    initModel();
    const OffsetCode codes[] = {{0, 3, 0x00},  {1, 4, 0x20},  {2, 4, 0x30},  {3, 4, 0x40},
                                {4, 5, 0x50},  {11, 5, 0x88}, {12, 6, 0x90}, {23, 6, 0xBC},
                                {24, 7, 0xC0}, {47, 7, 0xEE}, {48, 8, 0xF0}, {63, 8, 0xFF}};
    for (const OffsetCode &c : codes) {
        EXPECT_EQ(offsetHighLen[c.value], c.length) << c.value;
        EXPECT_EQ(offsetHighCode[c.value], c.code) << c.value;
    }
    // For each possible next byte, the lookup must name a value whose code equals that byte's top
    // bits; the mask keeps length bits, so length 3 gives 0xFF00 >> 3 & 0xFF = 0xE0.
    for (unsigned b = 0; b < 256; ++b) {
        unsigned value = offsetHighByByte[b], length = offsetLenByByte[b];
        ASSERT_EQ(length, offsetHighLen[value]) << b;
        unsigned mask = 0xFF00u >> length & 0xFF;
        ASSERT_EQ(b & mask, offsetHighCode[value]) << b;
    }
    EXPECT_EQ(offsetHighByByte[0x1F], 0);
    EXPECT_EQ(offsetHighByByte[0x20], 1);
    EXPECT_EQ(offsetHighByByte[0x2F], 1);
    EXPECT_EQ(offsetHighByByte[0xFF], 63);
}

TEST(OffsetCode, ExtremesAreNineZerosAndFourteenOnes)
{
    /* 000000000 | 11111111111111, padded with a zero bit. */
    Bytes stream = symbolStream(0, [] {
        encodeOffset(0);
        encodeOffset(4095);
    });
    // The 23 bits fill three bytes: 0x00 holds eight zeros, 0x7F the ninth zero and seven ones,
    // 0xFE the other seven ones and the zero pad.
    EXPECT_EQ(codedData(stream), (Bytes{0x00, 0x7F, 0xFE}));
}

TEST(OffsetCode, EveryOffsetRoundTrips)
{
    std::vector<uint16_t> symbols(4096, 256), offsets(4096);
    for (unsigned i = 0; i < 4096; ++i)
        offsets[i] = uint16_t(i);
    Bytes coded = codeWithCodec(symbols, offsets);
    EXPECT_EQ(coded, codeWithReference(symbols, offsets));
    std::vector<uint16_t> decoded;
    decodeWithCodec(coded, symbols.size(), decoded);
    EXPECT_EQ(decoded, offsets);
}

TEST(BitReader, SeesZeroBitsAtTheEndOfInput)
{
    const Bytes stream = reference::frame({0xA5, 0x80}, 2);
    MemoryInput in = memoryInput(stream);
    beginSymbolRead(in);
    // The first byte comes back whole, then 0x80 bit by bit as a one and seven zeros, which uses
    // up the data without reading past it.
    EXPECT_EQ(readByte(), 0xA5);
    EXPECT_EQ(readBit(), 1u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(readBit(), 0u);
    EXPECT_FALSE(readPastEnd());
    // One bit past the data reads as zero and sets readPastEnd; later reads keep returning zero,
    // the flag stays set, and blockStream.failed stays clear.
    EXPECT_EQ(readBit(), 0u);
    EXPECT_TRUE(readPastEnd());
    EXPECT_EQ(readByte(), 0u);
    EXPECT_EQ(readByte(), 0u);
    EXPECT_TRUE(readPastEnd());
    EXPECT_FALSE(blockStream.failed);
}

} // namespace
