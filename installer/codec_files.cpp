#include "codec_files.h"

namespace {

uint32_t readHandle(void *file, unsigned char *buf, uint32_t n)
{
    DWORD got = 0;
    ReadFile(static_cast<HANDLE>(file), buf, n, &got, nullptr);
    return got;
}

/* A failed write reports fewer bytes than asked (the system clears the
 * count before it writes), which is all the codec looks at. */
uint32_t writeHandle(void *file, const unsigned char *bytes, uint32_t n)
{
    DWORD written = 0;
    WriteFile(static_cast<HANDLE>(file), bytes, n, &written, nullptr);
    return written;
}

uint32_t discardBytes(void *, const unsigned char *, uint32_t n) { return n; }

} // namespace

CodecSource fileSource(HANDLE file) { return CodecSource{readHandle, file}; }

CodecSink fileSink(HANDLE file) { return CodecSink{writeHandle, file}; }

CodecSink discardSink() { return CodecSink{discardBytes, nullptr}; }
