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
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "block_framing.h"
#include "block_stream.h"
#include "platform.h"
#include "stream_decoder.h"

namespace {

/* After a failed block the decoder runs on to the declared length by
 * design; inputs that would make it write more than this are skipped so
 * runs stay fast. Intact streams are never skipped: their output is bounded
 * by their coded data. */
constexpr uint32_t RUN_ON_LIMIT = 1u << 20;

void check(bool condition, const char *promise)
{
    if (!condition) {
        std::fprintf(stderr, "decode_fuzz: broken promise: %s\n", promise);
        std::abort();
    }
}

/* This process's two scratch files, in TMPDIR (run-fuzz.sh gives each run
 * a folder of its own and removes it). */
std::string scratch(const char *suffix)
{
    static const std::string base = [] {
        const char *folder = std::getenv("TMPDIR");
        return std::string(folder ? folder : "/tmp") + "/qb-decode-fuzz-" + std::to_string(getpid());
    }();
    return base + suffix;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    StreamFraming f = walkStreamFramingInMemory(data, size);
    bool intact = f.fault == FRAMING_SOUND;
    if (f.lengthBlockSound && !intact && f.declaredLength > RUN_ON_LIMIT)
        return -1;

    std::string inPath = scratch(".in"), outPath = scratch(".out");
    FILE *file = std::fopen(inPath.c_str(), "wb");
    check(file && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0, "scratch file written");
    HANDLE in = CreateFileA(inPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    check(in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE, "scratch files open");
    bool ok = decodeStream(in, out);
    CloseHandle(in);
    CloseHandle(out);
    struct stat written;
    check(stat(outPath.c_str(), &written) == 0, "output exists");
    uint64_t outSize = uint64_t(written.st_size);

    check(blockStream.consumed <= size, "consumed within the input");
    check(outSize <= f.declaredLength, "output within the declared length");
    if (ok) {
        check(intact, "true only for intact framing");
        check(blockStream.consumed == f.length, "consumed is the stream's size");
        check(outSize == f.declaredLength, "exactly the declared length written");
    }
    return 0;
}
