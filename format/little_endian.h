/* Little-endian integers in byte buffers, as the package stores them. Byte
 * by byte, so they need no alignment and read the same on any host. Static:
 * the format's objects are built for link-time optimisation and the tool's
 * are not, and a Windows link takes one inline function emitted both ways
 * for two definitions. */
#ifndef QUORBELL_LITTLE_ENDIAN_H
#define QUORBELL_LITTLE_ENDIAN_H

#include <cstdint>

static inline uint16_t readLe16(const unsigned char *p) { return uint16_t(p[0] | (p[1] << 8)); }

static inline uint32_t readLe32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

static inline void writeLe16(unsigned char *p, uint16_t value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
}

static inline void writeLe32(unsigned char *p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(value >> (8 * i));
}

#endif
