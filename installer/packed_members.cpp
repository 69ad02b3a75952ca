/*
 * Unpacks packed members straight to their paths in the Windows directory, through
 * currentMemberFile. The lead, when present, is decoded and then closed. The saver stays open, so
 * unpackAppendedStreams, which must follow unpackLeadAndSaver, decodes its extra streams onto it.
 * After each stream the package is placed at the next one.
 */
#include "packed_members.h"

#include "block_stream.h"
#include "codec_files.h"
#include "install_run.h"
#include "package_config.h"

namespace {

/* Reads run ahead of a stream's end; the next member starts exactly
 * `consumed` bytes after this stream's first byte. */
void positionAfterStream(HANDLE package)
{
    nextMemberOffset = LONG(DWORD(nextMemberOffset) + blockStream.consumed);
    SetFilePointer(package, nextMemberOffset, nullptr, FILE_BEGIN);
}

bool appendStream(HANDLE package)
{
    if (!decodeFileStream(package, currentMemberFile))
        return false;
    positionAfterStream(package);
    return true;
}

} // namespace

bool unpackMember(HANDLE package, const MemberPath &path)
{
    currentMemberFile = createMemberFile(path);
    if (currentMemberFile == INVALID_HANDLE_VALUE)
        return false;
    return decodeFileStream(package, currentMemberFile);
}

bool unpackLeadAndSaver(HANDLE package)
{
    if (packageConfig.leadSize != 0) {
        bool ok = unpackMember(package, windowsPath(packageConfig.leadName));
        // The lead's file is closed before its result is tested, so a failed decode leaves no
        // handle open.
        closeMemberFile();
        if (!ok)
            return false;
        positionAfterStream(package);
    }
    if (!unpackMember(package, windowsPath(packageConfig.saverName)))
        return false;
    positionAfterStream(package);
    return true;
}

bool unpackAppendedStreams(HANDLE package)
{
    if (packageConfig.appendSize1 != 0 && !appendStream(package))
        return false;
    if (packageConfig.appendSize2 != 0 && !appendStream(package))
        return false;
    return true;
}
