/* The codec's source and sink over memory: for callers that hold a stream or
 * its plain bytes in a buffer (tests, fuzz targets, the benchmark). */
#ifndef QUORBELL_MEMORY_IO_H
#define QUORBELL_MEMORY_IO_H

#include <cstddef>

#include "codec_io.h"

/* Bytes read from `position` (at most `size`) on; position moves past what
 * was read. */
struct MemoryInput {
    const unsigned char *data;
    size_t size;
    size_t position;
};

/* Bytes appended at `size`, up to `capacity`; a write that does not fit
 * stores what fits and comes up short, as on a full disk. */
struct MemoryOutput {
    unsigned char *data;
    size_t capacity;
    size_t size;
};

/* The adapters keep a pointer to their argument, which must outlive the
 * transfer. */
CodecSource memorySource(MemoryInput &input);
CodecSink memorySink(MemoryOutput &output);

#endif
