/*
 * Computes CRC-32 through a 256-entry table that the first call fills and every later call reuses.
 */
#include "crc32.h"

namespace {

uint32_t crcTable[256];
bool crcTableBuilt = false;

void buildCrcTable()
{
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        crcTable[n] = c;
    }
    crcTableBuilt = true;
}

} // namespace

uint32_t crc32Update(uint32_t crc, const unsigned char *bytes, size_t count)
{
    if (!crcTableBuilt)
        buildCrcTable();
    // Inverting on entry and on return lets a result be passed straight into the next call to
    // continue the run.
    crc = ~crc;
    for (size_t i = 0; i < count; ++i)
        crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
