/* libFuzzer target for the pair: any bytes as a plain file are encoded,
 * the stream must equal the plain reference coder's (the codec tests'
 * straightforward algorithm), and decoding it, followed in the file by
 * other bytes, must give the input back with `consumed` the stream's size,
 * with the plain decoder and the fast one alike. The --best stream of the
 * same bytes must decode to them with the plain decoder (the installer's). */
#include <cstdint>

#include "best_encoder.h"
#include "block_stream.h"
#include "codec_test_support.h"
#include "fast_decoder.h"
#include "fuzz_check.h"
#include "reference_coder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Bytes plain(data, data + size);
    const Bytes stream = encodeBytes(plain);
    check(stream == reference::encode(plain), "the stream is the reference coder's");
    /* A few bytes of the input after the stream, as a following member. */
    const Bytes file = stream + Bytes(data, data + (size < 7 ? size : 7));
    Decoded d = decodeBytes(file);
    check(d.ok, "a written stream decodes");
    check(d.output == plain, "decoding gives the input back");
    check(d.consumed == stream.size(), "consumed is the stream's size");
    Decoded fast = decodeBytes(file, 0, decodeStreamFast);
    check(fast.ok && fast.output == plain && fast.consumed == d.consumed, "the fast decoder agrees");

    MemoryInput bestIn = memoryInput(plain);
    Bytes best;
    check(encodeStreamBest(memorySource(bestIn), appendingSink(best), uint32_t(size)), "the best stream is written");
    Decoded b = decodeBytes(best);
    check(b.ok && b.output == plain && b.consumed == best.size(), "the best stream decodes");
    return 0;
}
