/*
 * Reads, checks and writes the digest record in the block's producer range. The version fixes how
 * many bytes recordCrc covers, and so where recordCrc sits. Only version 2 also carries blockCrc
 * over the block bytes before the record.
 */
#include "digest_record.h"

#include "crc32.h"
#include "little_endian.h"

namespace {

const unsigned char RECORD_MAGIC[4] = {'Q', 'B', 'D', 'R'};
const unsigned RECORD_BLOCK_CRC_AT = 36;

// Version 1 covers 36 bytes and any other version 40; recordCrc is stored at the covered count, so
// at offset 36 or 40.
unsigned coveredBytes(unsigned version) { return version == 1 ? 36 : 40; }

} // namespace

uint32_t configBlockCrc(const unsigned char *block)
{
    return crc32Update(0, block, DIGEST_RECORD_OFFSET);
}

RecordState readDigestRecord(const unsigned char *block, DigestRecord *record)
{
    const unsigned char *field = block + DIGEST_RECORD_OFFSET;
    for (unsigned i = 0; i < sizeof RECORD_MAGIC; ++i)
        if (field[i] != RECORD_MAGIC[i])
            return RecordState::ABSENT;
    unsigned version = readLe16(field + 4);
    if (version != 1 && version != 2)
        return RecordState::DAMAGED;
    unsigned covered = coveredBytes(version);
    // A count field that disagrees with the version marks the record DAMAGED even when the CRC
    // over the covered bytes fits.
    if (readLe16(field + 6) != covered || readLe32(field + covered) != crc32Update(0, field, covered))
        return RecordState::DAMAGED;
    record->version = uint16_t(version);
    record->payloadLength = readLe32(field + 8);
    record->payloadCrc = readLe32(field + 12);
    for (int role = 0; role < ROLE_COUNT; ++role)
        record->memberCrc[role] = readLe32(field + 16 + 4 * role);
    record->blockCrc = version == 2 ? readLe32(field + RECORD_BLOCK_CRC_AT) : 0;
    return RecordState::PRESENT;
}

bool blockMatchesRecord(const unsigned char *block, const DigestRecord *record)
{
    return record->version < 2 || configBlockCrc(block) == record->blockCrc;
}

void writeDigestRecord(const DigestRecord *record, unsigned char *block)
{
    unsigned char *field = block + DIGEST_RECORD_OFFSET;
    unsigned covered = coveredBytes(record->version);
    // Zeroing all 64 bytes first leaves every byte past recordCrc zero.
    for (unsigned i = 0; i < DIGEST_RECORD_BYTES; ++i)
        field[i] = i < sizeof RECORD_MAGIC ? RECORD_MAGIC[i] : 0;
    writeLe16(field + 4, uint16_t(record->version));
    writeLe16(field + 6, uint16_t(covered));
    writeLe32(field + 8, record->payloadLength);
    writeLe32(field + 12, record->payloadCrc);
    for (int role = 0; role < ROLE_COUNT; ++role)
        writeLe32(field + 16 + 4 * role, record->memberCrc[role]);
    if (record->version == 2)
        writeLe32(field + RECORD_BLOCK_CRC_AT, configBlockCrc(block));
    // recordCrc is written last because its range includes the version and, for version 2,
    // blockCrc.
    writeLe32(field + covered, crc32Update(0, field, covered));
}
