/* The codec's only way to bytes: a source it reads from and a sink it
 * appends to, each a function over the caller's own context. The caller
 * adapts whatever holds the bytes (the installer's file handles, the tool's
 * files, memory); the codec calls through once per block, never per byte,
 * and never asks where the bytes come from or go. */
#ifndef QUORBELL_CODEC_IO_H
#define QUORBELL_CODEC_IO_H

#include <cstdint>

struct CodecSource {
    /* Reads up to `n` bytes from the current position into `buf` and
     * returns how many it read. Fewer than `n` only at the end of the input
     * or on an error (the codec treats both alike, as the end). */
    uint32_t (*read)(void *context, unsigned char *buf, uint32_t n);
    void *context;
};

struct CodecSink {
    /* Appends the `n` bytes at `bytes` and returns how many were written;
     * fewer than `n` is a failed write (a full disk). */
    uint32_t (*write)(void *context, const unsigned char *bytes, uint32_t n);
    void *context;
};

#endif
