/*
 * Adapts MemoryInput and MemoryOutput to the codec's read and write callbacks: each call copies at
 * most what is left or still fits, moves position or size on by that count and returns it.
 */
#include "memory_io.h"

#include <cstring>

namespace {

uint32_t readMemory(void *context, unsigned char *buf, uint32_t n)
{
    MemoryInput &in = *static_cast<MemoryInput *>(context);
    size_t left = in.size - in.position;
    // A short read at the buffer's end: with 10 bytes left and n = 16, got is 10 and position
    // reaches size.
    uint32_t got = left < n ? uint32_t(left) : n;
    if (got != 0)
        std::memcpy(buf, in.data + in.position, got);
    in.position += got;
    return got;
}

uint32_t writeMemory(void *context, const unsigned char *bytes, uint32_t n)
{
    MemoryOutput &out = *static_cast<MemoryOutput *>(context);
    size_t room = out.capacity - out.size;
    // Writes never pass capacity; once the buffer is full every call returns 0.
    uint32_t put = room < n ? uint32_t(room) : n;
    if (put != 0)
        std::memcpy(out.data + out.size, bytes, put);
    out.size += put;
    return put;
}

} // namespace

CodecSource memorySource(MemoryInput &input) { return CodecSource{readMemory, &input}; }

CodecSink memorySink(MemoryOutput &output) { return CodecSink{writeMemory, &output}; }
