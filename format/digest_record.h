/* The digest record: CRC-32s of the payload, of every member and (version 2)
 * of the configuration block, kept in the 64 bytes at DIGEST_RECORD_OFFSET
 * that the installer's own fields never cover. Readers that do not know it
 * ignore it. Layout, little-endian, offsets within the record:
 *
 *    0  4  magic "QBDR"
 *    4  2  version, 1 or 2
 *    6  2  bytes covered by recordCrc: 36 (v1) or 40 (v2)
 *    8  4  payloadLength: bytes from payloadOffset to the payload's end
 *   12  4  payloadCrc: CRC-32 of those bytes as stored
 *   16 20  memberCrc[5]: CRC-32 of each member's plain bytes, in role order
 *          lead, saver, append 1, append 2, tail (0 for an absent member)
 *   36  4  v2: blockCrc, CRC-32 of the unscrambled block bytes
 *          0..DIGEST_RECORD_OFFSET-1 (every field the installer reads)
 *   36  4  v1: recordCrc of bytes 0..35
 *   40  4  v2: recordCrc of bytes 0..39
 *   then zero to the end of the 64 bytes.
 *
 * Every function takes the block unscrambled (CONFIG_BYTES, as the
 * installer holds it after unscrambleConfig) and keeps to plain C-style
 * code, so the installer can link it. */
#ifndef QUORBELL_DIGEST_RECORD_H
#define QUORBELL_DIGEST_RECORD_H

#include "package_format.h"

#include <cstdint>

constexpr uint16_t DIGEST_RECORD_VERSION = 2; /* what producers write */

struct DigestRecord {
    uint16_t version;
    uint32_t payloadLength;
    uint32_t payloadCrc;
    uint32_t memberCrc[ROLE_COUNT];
    uint32_t blockCrc; /* version 2 only; 0 in a version 1 record */
};

enum class RecordState { ABSENT, DAMAGED, PRESENT };

/* ABSENT when the record does not start with the magic (a package from
 * another producer); DAMAGED when it does but the version, the covered
 * count or recordCrc is wrong; PRESENT with *record filled otherwise. */
RecordState readDigestRecord(const unsigned char *block, DigestRecord *record);

/* CRC-32 of the block bytes a version 2 record covers. */
uint32_t configBlockCrc(const unsigned char *block);

/* Whether the block's fields are the ones the record was made for: true for
 * a version 1 record, which does not cover them. */
bool blockMatchesRecord(const unsigned char *block, const DigestRecord *record);

/* Writes `record` in its version (1 or 2) into the block's record range;
 * for version 2 the blockCrc is taken from the block itself, so write the
 * record after every other field. */
void writeDigestRecord(const DigestRecord *record, unsigned char *block);

#endif
