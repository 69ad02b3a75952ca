/* The fast decoder against the plain one: on sound streams, damaged ones,
 * random coded data and a full disk, both must write the same bytes (a
 * damaged stream stops at the same place), give the same result and
 * `consumed`, leave the same failure flags and report the same flushes to
 * onProgress and as many ticks to onTick. */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "block_stream.h"
#include "codec_test_support.h"
#include "fast_decoder.h"
#include "little_endian.h"
#include "memory_io.h"
#include "reference_coder.h"
#include "stream_decoder.h"

namespace {

std::vector<uint32_t> progressReports;
uint32_t ticks;

void recordProgress(uint32_t byteCount) { progressReports.push_back(byteCount); }
void countTick() { ++ticks; }

struct Outcome {
    Decoded decoded;
    bool blockFailed;
    bool writeFailed;
    std::vector<uint32_t> progress;
    uint32_t ticks;
};

/* Decodes `file` with `decoder` into a sink with room for `room` bytes. */
Outcome decodeWith(StreamDecoder decoder, const Bytes &file, size_t room = SIZE_MAX)
{
    progressReports.clear();
    ticks = 0;
    onProgress = recordProgress;
    onTick = countTick;
    Outcome o;
    if (room == SIZE_MAX) {
        o.decoded = decodeBytes(file, 0, decoder);
    } else {
        Bytes space(room);
        MemoryInput in = memoryInput(file);
        MemoryOutput out{space.data(), space.size(), 0};
        o.decoded.ok = decoder(memorySource(in), memorySink(out));
        o.decoded.consumed = blockStream.consumed;
        o.decoded.output.assign(space.begin(), space.begin() + long(out.size));
    }
    onProgress = nullptr;
    onTick = nullptr;
    o.blockFailed = blockStream.failed;
    o.writeFailed = blockStream.writeFailed;
    o.progress = progressReports;
    o.ticks = ticks;
    return o;
}

/* Returns the plain decoder's outcome, for checks of the case itself. */
Outcome expectSameDecoding(const Bytes &file, const std::string &what, size_t room = SIZE_MAX)
{
    Outcome plain = decodeWith(decodeStream, file, room);
    Outcome fast = decodeWith(decodeStreamFast, file, room);
    EXPECT_EQ(fast.decoded.ok, plain.decoded.ok) << what;
    EXPECT_EQ(fast.decoded.consumed, plain.decoded.consumed) << what;
    EXPECT_EQ(fast.blockFailed, plain.blockFailed) << what;
    EXPECT_EQ(fast.writeFailed, plain.writeFailed) << what;
    EXPECT_EQ(fast.progress, plain.progress) << what;
    EXPECT_EQ(fast.ticks, plain.ticks) << what;
    EXPECT_EQ(fast.decoded.output.size(), plain.decoded.output.size()) << what;
    EXPECT_TRUE(fast.decoded.output == plain.decoded.output) << what;
    return plain;
}

Bytes ascii(const std::string &text) { return Bytes(text.begin(), text.end()); }

/* Runs that repeat every 1 to 17 bytes, each between fresh random bytes:
 * matches that read bytes they write themselves, at every short period. */
Bytes periodicRuns()
{
    Bytes out;
    for (uint32_t period = 1; period <= 17; ++period) {
        const Bytes unit = randomBytes(period, 40 + period);
        for (size_t k = 0; k < 150; ++k)
            out.push_back(unit[k % period]);
        out = out + randomBytes(20, 60 + period);
    }
    return out;
}

struct Input {
    const char *name;
    Bytes plain;
};

/* Inputs whose streams cover literals and matches at every window and
 * buffer position, copies that overlap at every short distance, rebuilds
 * and several blocks. */
std::vector<Input> soundInputs()
{
    return {
        {"empty", {}},
        {"one byte", ascii("q")},
        {"ten a", repeatedByte(10, 'a')},
        {"leading spaces", repeatedByte(100, ' ') + textBytes(300)},
        {"short periods", periodicRuns() + periodicRuns()},
        {"runs", repeatedByte(1000, 'x') + repeatedByte(61, 'y') + repeatedByte(300, 0)},
        {"text", textBytes(60000)},
        {"random", randomBytes(30000, 31)},
        {"one full block of coded data", inputWithCodedSize(10234, 32)},
        {"many rebuilds", randomBytes(120000, 33) + textBytes(100000)},
        {"mixed", textBytes(20000) + randomBytes(5000, 34) + repeatedByte(7000, 7) + textBytes(9000)},
    };
}

TEST(FastDecoder, SoundStreamsDecodeAlike)
{
    const Bytes follower = encodeBytes(textBytes(40));
    for (const Input &input : soundInputs()) {
        const Bytes stream = encodeBytes(input.plain);
        for (const Bytes &after : {Bytes{}, follower, Bytes(20000, 0x52)}) {
            Outcome plain = expectSameDecoding(stream + after, input.name);
            EXPECT_TRUE(plain.decoded.ok) << input.name;
            EXPECT_EQ(plain.decoded.output, input.plain) << input.name;
        }
    }
}

/* One kind of damage to a stream of at least three blocks. */
struct Damage {
    const char *name;
    void (*apply)(Bytes &stream);
};

void flipCodedBit(Bytes &s, size_t block, size_t into)
{
    std::vector<size_t> at = blockOffsets(s);
    s.at(at.at(block) + BLOCK_HEADER_BYTES + into) ^= 0x10;
    resealBlock(s, at.at(block));
}

uint32_t declaredOf(const Bytes &s) { return readLe32(&s.at(LENGTH_BLOCK_BYTES - 1) - 3); }

const Damage damages[] = {
    {"resealed bit flip early", [](Bytes &s) { flipCodedBit(s, 1, 3); }},
    {"resealed bit flip in block 2", [](Bytes &s) { flipCodedBit(s, 2, 5000); }},
    {"resealed bit flip near a block end", [](Bytes &s) { flipCodedBit(s, 1, BLOCK_BYTES - 8); }},
    {"bad checksum in block 3", [](Bytes &s) { s.at(blockOffsets(s).at(3) + 2) ^= 1; }},
    {"bad magic in the last block", [](Bytes &s) { s.at(blockOffsets(s).back()) ^= 1; }},
    {"bad length block", [](Bytes &s) { s.at(3) ^= 1; }},
    {"cut inside block 2", [](Bytes &s) { s.resize(blockOffsets(s).at(2) + 777); }},
    {"cut at a block boundary", [](Bytes &s) { s.resize(blockOffsets(s).at(2)); }},
    {"cut inside a header", [](Bytes &s) { s.resize(blockOffsets(s).at(2) + 3); }},
    {"last block shortened and resealed",
     [](Bytes &s) {
         size_t last = blockOffsets(s).back();
         uint16_t length = le16(s, last + BLOCK_LENGTH_AT);
         putLe16(s, last + BLOCK_LENGTH_AT, uint16_t(length - 5));
         resealBlock(s, last);
     }},
    {"declared one more", [](Bytes &s) { setDeclaredLength(s, declaredOf(s) + 1); }},
    {"declared one less", [](Bytes &s) { setDeclaredLength(s, declaredOf(s) - 1); }},
    {"declared far more", [](Bytes &s) { setDeclaredLength(s, 300000); }},
    {"declared half", [](Bytes &s) { setDeclaredLength(s, (declaredOf(s)) / 2); }},
};

TEST(FastDecoder, DamagedStreamsFailAlike)
{
    const Bytes plains[] = {textBytes(90000), randomBytes(40000, 41) + textBytes(20000)};
    for (const Bytes &plain : plains) {
        const Bytes stream = encodeBytes(plain);
        ASSERT_GE(blockOffsets(stream).size(), 4u);
        for (const Damage &damage : damages) {
            Bytes damaged = stream;
            damage.apply(damaged);
            for (const Bytes &after : {Bytes{}, Bytes(12000, 0x52)})
                expectSameDecoding(damaged + after, damage.name);
        }
    }
}

TEST(FastDecoder, RandomCodedDataDecodesAlike)
{
    /* Any bits are a symbol sequence; the declared length decides whether
     * the coded data runs out first or outlasts it (whole bytes left over);
     * both are failures, and the two decoders must agree on every case. */
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        const Bytes coded = randomBytes(seed * 997 % 23000, seed + 100);
        for (uint32_t declared : {1u, 700u, 20000u, 70000u, 400000u}) {
            const Bytes stream = reference::frame(coded, declared);
            expectSameDecoding(stream, "seed " + std::to_string(seed) + " declared " + std::to_string(declared));
        }
    }
}

TEST(FastDecoder, FullDiskFailsAlike)
{
    const Bytes stream = encodeBytes(textBytes(50000) + randomBytes(20000, 51));
    for (size_t room : {0, 5000, 10240, 30000}) {
        Outcome plain = expectSameDecoding(stream, "room " + std::to_string(room), room);
        EXPECT_TRUE(plain.writeFailed) << room;
        EXPECT_FALSE(plain.decoded.ok) << room;
    }
}

} // namespace
