/*
 * Walks the payload from payloadOffset in package order: the lead (only when leadSize is nonzero),
 * the saver, up to two appended streams, then the tail. nextMemberOffset tracks where the next
 * member starts. A stored member advances it by its configured size, a packed one by the decoder's
 * consumed count, and seekPackage keeps it within packageSize. When checking, nothing is opened
 * and decoded bytes go to a discard sink; otherwise each member fills its slot's temporary.
 */
#include "package_walk.h"

#include "block_stream.h"
#include "install_state.h"
#include "member_files.h"
#include "package_config.h"
#include "codec_files.h"
#include "stream_decoder.h"

namespace {

/* Positions the package at `offset` (nextMemberOffset follows); false when
 * that lies past the package's end. */
bool seekPackage(HANDLE package, uint64_t offset)
{
    if (offset > packageSize)
        return false;
    nextMemberOffset = offset;
    /* Below packageSize, which SetFilePointer reported in 32 bits. */
    LONG high = 0;
    SetFilePointer(package, LONG(uint32_t(offset)), &high, FILE_BEGIN);
    return true;
}

/* Reads run ahead of a stream's end; the next member starts exactly
 * `consumed` bytes after this stream's first byte. */
bool passStream(HANDLE package, CodecSink out)
{
    return decodeStream(fileSource(package), out) && seekPackage(package, nextMemberOffset + blockStream.consumed);
}

bool passMember(HANDLE package, MemberFile role, bool checking)
{
    static const unsigned char KEYS[MEMBER_FILES] = {LEAD_KEY, SAVER_KEY, TAIL_KEY};
    const char *const names[MEMBER_FILES] = {packageConfig.leadName, packageConfig.saverName,
                                             packageConfig.tailName};
    const uint32_t sizes[MEMBER_FILES] = {packageConfig.leadSize, packageConfig.saverSize,
                                          packageConfig.tailSize};
    // The sum is taken in 64 bits, so a size near 4 GiB past a large offset cannot wrap;
    // seekPackage then refuses an end beyond the file.
    uint64_t end = nextMemberOffset + sizes[role];
    if (checking)
        return configFlag(PKG_PACKED) ? passStream(package, discardSink()) : seekPackage(package, end);
    HANDLE out = openMemberTemp(role, names[role]);
    if (out == INVALID_HANDLE_VALUE)
        return false;
    if (configFlag(PKG_PACKED))
        return passStream(package, fileSink(out));
    // Stored bytes are unscrambled with the member's own key, and the package is then placed at
    // the end measured from the configured size.
    return copyStoredMember(package, sizes[role], out, KEYS[role]) && seekPackage(package, end);
}

} // namespace

bool seekPayload(HANDLE package)
{
    packageSize = SetFilePointer(package, 0, nullptr, FILE_END);
    if (packageSize == INVALID_SET_FILE_POINTER || packageConfig.payloadOffset < 0)
        return false;
    return seekPackage(package, uint32_t(packageConfig.payloadOffset));
}

bool walkMembers(HANDLE package, bool checking)
{
    if (!seekPayload(package))
        return false;
    if (packageConfig.leadSize != 0 && !passMember(package, LEAD_FILE, checking))
        return false;
    if (!passMember(package, SAVER_FILE, checking))
        return false;
    // Appended streams are decoded onto the saver's still-open temporary, so they follow its
    // content in the same file.
    CodecSink saver = checking ? discardSink() : fileSink(memberSlots[SAVER_FILE].file);
    if (packageConfig.appendSize1 != 0 && !passStream(package, saver))
        return false;
    if (packageConfig.appendSize2 != 0 && !passStream(package, saver))
        return false;
    return passMember(package, TAIL_FILE, checking);
}
