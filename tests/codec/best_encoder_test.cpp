/* The cheaper parse: its streams decode with the unchanged decoder to the
 * input, with `consumed` their size, and come out smaller than the greedy
 * encoder's where there is a choice to make. */
#include <gtest/gtest.h>

#include "best_encoder.h"
#include "codec_test_support.h"

namespace {

Bytes encodeBest(const Bytes &plain)
{
    MemoryInput in = memoryInput(plain);
    Bytes stream;
    EXPECT_TRUE(encodeStreamBest(memorySource(in), appendingSink(stream), uint32_t(plain.size())));
    return stream;
}

/* Repeats of every length a match can take, each after fresh bytes. */
Bytes everyMatchLength()
{
    Bytes plain;
    for (unsigned length = 3; length <= 60; ++length) {
        Bytes fresh = randomBytes(64, length);
        plain = plain + fresh + Bytes(fresh.begin(), fresh.begin() + length);
    }
    return plain;
}

struct Case {
    const char *name;
    Bytes plain;
    bool smaller; /* the greedy parse leaves room for a cheaper one */
};

TEST(BestEncoder, StreamsDecodeToTheInputAndAreSmaller)
{
    const Case cases[] = {
        {"empty", {}, false},
        {"one byte", Bytes{'q'}, false},
        {"three bytes", Bytes{'a', 'b', 'c'}, false},
        {"leading spaces", repeatedByte(100, ' ') + textBytes(300), false},
        {"runs", repeatedByte(1000, 'x') + repeatedByte(61, 'y') + repeatedByte(300, 0), false},
        {"random", randomBytes(20000, 61), false},
        {"every match length", everyMatchLength(), false},
        {"text", textBytes(60000), true},
        {"many rebuilds", randomBytes(120000, 62) + textBytes(100000), true},
        {"mixed", textBytes(20000) + randomBytes(5000, 63) + repeatedByte(7000, 7) + textBytes(9000), true},
    };
    const Bytes follower = encodeBytes(textBytes(40));
    for (const Case &c : cases) {
        const Bytes best = encodeBest(c.plain);
        const Bytes greedy = encodeBytes(c.plain);
        for (const Bytes &after : {Bytes{}, follower}) {
            Decoded d = decodeBytes(best + after);
            EXPECT_TRUE(d.ok) << c.name;
            EXPECT_TRUE(d.output == c.plain) << c.name;
            EXPECT_EQ(d.consumed, best.size()) << c.name;
        }
        if (c.smaller)
            EXPECT_LT(best.size(), greedy.size()) << c.name;
        else
            EXPECT_LE(best.size(), greedy.size() + greedy.size() / 100) << c.name;
    }
}

} // namespace
