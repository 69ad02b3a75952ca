/* libFuzzer target for decodeStream: any bytes as a package holding one
 * stream at offset 0. Checks what the decoder promises its callers:
 *   - no access outside its buffers (AddressSanitizer, UBSan);
 *   - `consumed` never runs past the input;
 *   - output never runs past the declared length;
 *   - true only for intact framing, with `consumed` its exact size and
 *     exactly the declared length written.
 * The framing is judged independently of the decoder, by the format's own
 * framing reader. */
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "block_framing.h"
#include "block_stream.h"
#include "memory_io.h"
#include "stream_decoder.h"

namespace {

/* After a failed block the decoder runs on to the declared length by
 * design; inputs that would make it write more than this are skipped so
 * runs stay fast. Intact streams are never skipped: their output is bounded
 * by their coded data. */
constexpr uint32_t RUN_ON_LIMIT = 1u << 16;

void check(bool condition, const char *promise)
{
    if (!condition) {
        std::fprintf(stderr, "decode_fuzz: broken promise: %s\n", promise);
        std::abort();
    }
}

/* The output only needs counting: a sink that takes everything. */
uint32_t countBytes(void *context, const unsigned char *, uint32_t n)
{
    *static_cast<uint64_t *>(context) += n;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StreamFraming f = walkStreamFramingInMemory(data, size);
    bool intact = f.fault == FRAMING_SOUND;
    if (f.lengthBlockSound && !intact && f.declaredLength > RUN_ON_LIMIT)
        return -1;

    MemoryInput in{data, size, 0};
    uint64_t outSize = 0;
    bool ok = decodeStream(memorySource(in), CodecSink{countBytes, &outSize});

    check(blockStream.consumed <= size, "consumed within the input");
    check(outSize <= f.declaredLength, "output within the declared length");
    if (ok) {
        check(intact, "true only for intact framing");
        check(blockStream.consumed == f.length, "consumed is the stream's size");
        check(outSize == f.declaredLength, "exactly the declared length written");
    }
    return 0;
}
