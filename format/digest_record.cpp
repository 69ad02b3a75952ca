#include "digest_record.h"

#include "crc32.h"

namespace {

const unsigned char RECORD_MAGIC[4] = {'Q', 'B', 'D', 'R'};
const unsigned RECORD_BLOCK_CRC_AT = 36;

unsigned coveredBytes(unsigned version) { return version == 1 ? 36 : 40; }

uint16_t le16(const unsigned char *p) { return uint16_t(p[0] | (p[1] << 8)); }

uint32_t le32(const unsigned char *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void putLe16(unsigned char *p, unsigned value)
{
    p[0] = (unsigned char)value;
    p[1] = (unsigned char)(value >> 8);
}

void putLe32(unsigned char *p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (unsigned char)(value >> (8 * i));
}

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
    unsigned version = le16(field + 4);
    if (version != 1 && version != 2)
        return RecordState::DAMAGED;
    unsigned covered = coveredBytes(version);
    if (le16(field + 6) != covered || le32(field + covered) != crc32Update(0, field, covered))
        return RecordState::DAMAGED;
    record->version = uint16_t(version);
    record->payloadLength = le32(field + 8);
    record->payloadCrc = le32(field + 12);
    for (int role = 0; role < ROLE_COUNT; ++role)
        record->memberCrc[role] = le32(field + 16 + 4 * role);
    record->blockCrc = version == 2 ? le32(field + RECORD_BLOCK_CRC_AT) : 0;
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
    for (unsigned i = 0; i < DIGEST_RECORD_BYTES; ++i)
        field[i] = i < sizeof RECORD_MAGIC ? RECORD_MAGIC[i] : 0;
    putLe16(field + 4, record->version);
    putLe16(field + 6, covered);
    putLe32(field + 8, record->payloadLength);
    putLe32(field + 12, record->payloadCrc);
    for (int role = 0; role < ROLE_COUNT; ++role)
        putLe32(field + 16 + 4 * role, record->memberCrc[role]);
    if (record->version == 2)
        putLe32(field + RECORD_BLOCK_CRC_AT, configBlockCrc(block));
    putLe32(field + covered, crc32Update(0, field, covered));
}
