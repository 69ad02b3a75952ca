/* Shared by the fuzz targets: the promise check, and the input layout of
 * the targets that build a package. QB_FUZZ_TARGET, the target's name for
 * messages, comes from qb_fuzz_target (CMakeLists.txt). */
#ifndef QUORBELL_FUZZ_CHECK_H
#define QUORBELL_FUZZ_CHECK_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "package_format.h"

/* Aborts, naming the promise, when it is broken: the fuzzer (or the corpus
 * replay) then reports the input. */
inline void check(bool condition, const char *promise)
{
    if (!condition) {
        std::fprintf(stderr, QB_FUZZ_TARGET ": broken promise: %s\n", promise);
        std::abort();
    }
}

/* A package fuzz input: the configuration block as the installer sees it
 * once unscrambled (CONFIG_BYTES), then the payload. Its payloadOffset
 * counts from the end of the image, so seeds stay valid whatever the
 * image's size. */
struct PackageInput {
    PackageConfig config;
    const uint8_t *payload;
    size_t payloadBytes;
};

/* Splits `data` for an image of `imageBytes`, payloadOffset made absolute.
 * False when the input is too short to hold the block. */
inline bool splitPackageInput(const uint8_t *data, size_t size, size_t imageBytes, PackageInput &input)
{
    if (size < CONFIG_BYTES)
        return false;
    std::memcpy(&input.config, data, CONFIG_BYTES);
    input.config.payloadOffset = int32_t(uint32_t(imageBytes) + uint32_t(input.config.payloadOffset));
    input.payload = data + CONFIG_BYTES;
    input.payloadBytes = size - CONFIG_BYTES;
    return true;
}

#endif
