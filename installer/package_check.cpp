#include "package_check.h"

#include "block_stream.h"
#include "member_files.h"
#include "package_config.h"
#include "package_walk.h"

namespace {

const char DISCARD_DEVICE[] = "NUL";

/* Decodes every packed stream into the discard device. Stored members carry
 * no check of their own; only their extent is checked. The progress bar
 * counts the install, not this pass. */
bool dryRun(HANDLE package)
{
    HANDLE sink = CreateFileA(DISCARD_DEVICE, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (sink == INVALID_HANDLE_VALUE)
        return false;
    void (*progress)(uint32_t) = onProgress;
    onProgress = nullptr;
    bool ok = walkMembers(package, sink);
    onProgress = progress;
    CloseHandle(sink);
    return ok;
}

} // namespace

bool memberNamesArePlain()
{
    const char *saver = packageConfig.saverName, *tail = packageConfig.tailName;
    const char *lead = packageConfig.leadSize != 0 ? packageConfig.leadName : nullptr;
    if (!isPlainFileName(saver) || !isPlainFileName(tail) || sameFileName(saver, tail))
        return false;
    return lead == nullptr ||
           (isPlainFileName(lead) && !sameFileName(lead, saver) && !sameFileName(lead, tail));
}

bool checkPackage(HANDLE package)
{
    return memberNamesArePlain() && dryRun(package);
}
