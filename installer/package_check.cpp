#include "package_check.h"

#include "block_stream.h"
#include "crc32.h"
#include "digest_record.h"
#include "install_state.h"
#include "member_files.h"
#include "member_name.h"
#include "package_config.h"
#include "package_walk.h"

namespace {

const uint32_t CRC_BUFFER_BYTES = 4096;

unsigned char crcBuffer[CRC_BUFFER_BYTES];

const unsigned char *blockBytes() { return reinterpret_cast<const unsigned char *>(&packageConfig); }

/* The payload as stored, read once: exactly the record's length and CRC. */
bool payloadMatchesRecord(HANDLE package, const DigestRecord &record)
{
    if (!seekPayload(package) || nextMemberOffset + record.payloadLength > packageSize)
        return false;
    uint32_t crc = 0;
    for (uint32_t left = record.payloadLength; left > 0;) {
        DWORD chunk = left < CRC_BUFFER_BYTES ? left : CRC_BUFFER_BYTES;
        DWORD got = 0;
        ReadFile(package, crcBuffer, chunk, &got, nullptr);
        if (got != chunk)
            return false;
        crc = crc32Update(crc, crcBuffer, chunk);
        left -= chunk;
    }
    return crc == record.payloadCrc;
}

/* Decodes every packed stream, keeping none of its bytes. Stored members
 * carry no check of their own; only their extent is checked. The progress
 * bar counts the install, not this pass. */
bool dryRun(HANDLE package)
{
    void (*progress)(uint32_t) = onProgress;
    onProgress = nullptr;
    bool ok = walkMembers(package, true);
    onProgress = progress;
    return ok;
}

bool isPlain(const char *name) { return memberNameFault(name) == NAME_PLAIN; }

/* Whether the lead (when present), saver and tail names are plain file names
 * and no two are the same. */
bool memberNamesArePlain()
{
    const char *saver = packageConfig.saverName, *tail = packageConfig.tailName;
    const char *lead = packageConfig.leadSize != 0 ? packageConfig.leadName : nullptr;
    if (!isPlain(saver) || !isPlain(tail) || sameFileName(saver, tail))
        return false;
    return lead == nullptr || (isPlain(lead) && !sameFileName(lead, saver) && !sameFileName(lead, tail));
}

} // namespace

bool checkPackage(HANDLE package)
{
    DigestRecord record;
    RecordState state = readDigestRecord(blockBytes(), &record);
    if (state == RecordState::DAMAGED)
        return false;
    if (state == RecordState::ABSENT)
        return memberNamesArePlain() && dryRun(package);
    /* The block is checked before any name in it is used. */
    return blockMatchesRecord(blockBytes(), &record) && memberNamesArePlain() &&
           payloadMatchesRecord(package, record);
}
