/* libFuzzer target for decodeStream: any bytes as a package holding one
 * stream at offset 0. Checks what the decoder promises its callers:
 *   - no access outside its buffers (AddressSanitizer, UBSan);
 *   - `consumed` never runs past the input;
 *   - output never runs past the declared length;
 *   - true only for intact framing, with `consumed` its exact size and
 *     exactly the declared length written;
 *   - the fast decoder does exactly the same: result, `consumed`, failure
 *     flags and output bytes.
 * The framing is judged independently of the decoder, by the format's own
 * framing reader. */
#include <cstdint>

#include "block_framing.h"
#include "block_stream.h"
#include "fast_decoder.h"
#include "fuzz_check.h"
#include "memory_io.h"
#include "stream_decoder.h"

namespace {

/* After a failed block the decoder runs on to the declared length by
 * design; inputs that would make it write more than this are skipped so
 * runs stay fast. Intact streams are never skipped: their output is bounded
 * by their coded data. */
constexpr uint32_t RUN_ON_LIMIT = 1u << 16;

/* The output only needs counting and telling apart: a sink that takes
 * everything, keeping its size and a hash (FNV-1a) of its bytes. */
struct OutputSummary {
    uint64_t size = 0;
    uint64_t hash = 14695981039346656037ull;
};

uint32_t summarize(void *context, const unsigned char *bytes, uint32_t n)
{
    OutputSummary &out = *static_cast<OutputSummary *>(context);
    out.size += n;
    for (uint32_t i = 0; i < n; ++i)
        out.hash = (out.hash ^ bytes[i]) * 1099511628211ull;
    return n;
}

struct Decoding {
    bool ok, failed, writeFailed;
    uint32_t consumed;
    OutputSummary output;
};

Decoding decodeWith(bool (*decoder)(CodecSource, CodecSink), const uint8_t *data, size_t size)
{
    MemoryInput in{data, size, 0};
    Decoding d;
    d.ok = decoder(memorySource(in), CodecSink{summarize, &d.output});
    d.failed = blockStream.failed;
    d.writeFailed = blockStream.writeFailed;
    d.consumed = blockStream.consumed;
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StreamFraming f = walkStreamFramingInMemory(data, size);
    bool intact = f.fault == FRAMING_SOUND;
    if (f.lengthBlockSound && !intact && f.declaredLength > RUN_ON_LIMIT)
        return -1;

    Decoding plain = decodeWith(decodeStream, data, size);
    check(plain.consumed <= size, "consumed within the input");
    check(plain.output.size <= f.declaredLength, "output within the declared length");
    if (plain.ok) {
        check(intact, "true only for intact framing");
        check(plain.consumed == f.length, "consumed is the stream's size");
        check(plain.output.size == f.declaredLength, "exactly the declared length written");
    }

    Decoding fast = decodeWith(decodeStreamFast, data, size);
    check(fast.ok == plain.ok && fast.failed == plain.failed && fast.writeFailed == plain.writeFailed,
          "the fast decoder's result and flags are the plain one's");
    check(fast.consumed == plain.consumed, "the fast decoder's consumed is the plain one's");
    check(fast.output.size == plain.output.size && fast.output.hash == plain.output.hash,
          "the fast decoder writes the plain one's bytes");
    return 0;
}
