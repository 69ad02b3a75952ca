#include "codec_files.h"

#include "stream_decoder.h"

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

} // namespace

CodecSource fileSource(HANDLE file) { return CodecSource{readHandle, file}; }

CodecSink fileSink(HANDLE file) { return CodecSink{writeHandle, file}; }

bool decodeFileStream(HANDLE in, HANDLE out) { return decodeStream(fileSource(in), fileSink(out)); }
