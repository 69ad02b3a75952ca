/*
 * Collects the build warnings for a saver file: the Windows name is checked first, then an empty
 * file or one that fails PE parsing ends the list early, and the parsed image's header flags and
 * subsystem add the rest.
 */
#include "saver_checks.h"

#include "member_name.h"
#include "pe_image.h"
#include "win1252.h"

namespace {

const uint16_t IMAGE_FILE_EXECUTABLE_IMAGE = 0x0002;
const uint16_t IMAGE_FILE_DLL = 0x2000;
const uint16_t SUBSYSTEM_WINDOWS_CUI = 3;

/* Display Properties lists the files ending in ".scr", in any case. */
bool hasScrExtension(const std::string &name)
{
    return name.size() >= 4 && sameFileName(name.c_str() + name.size() - 4, ".scr");
}

} // namespace

std::vector<std::string> saverWarnings(const std::string &path, uint64_t size, const std::string &windowsName)
{
    std::vector<std::string> warnings;
    std::string saver = "--saver " + path;
    if (!hasScrExtension(windowsName))
        warnings.push_back("the saver's name \"" + win1252ToUtf8(windowsName) +
                           "\" does not end in .scr: Windows lists only .scr files as screensavers");
    // Checked before parsing, so an empty file gets its own sentence instead of the parser's
    // reason.
    if (size == 0) {
        warnings.push_back(saver + " is empty: it installs no screensaver");
        return warnings;
    }
    std::string reason;
    std::optional<PeImage> image = parsePeImageFile(path, size, &reason);
    if (!image) {
        warnings.push_back(saver + " is not a Windows program (" + reason + ")");
        return warnings;
    }
    // A DLL gets only the DLL warning even when its executable flag is clear; the console check
    // below applies in either case.
    if (image->characteristics & IMAGE_FILE_DLL)
        warnings.push_back(saver + " is a DLL, not a program Windows can start as a screensaver");
    else if (!(image->characteristics & IMAGE_FILE_EXECUTABLE_IMAGE))
        warnings.push_back(saver + " is not marked executable (an object file or a damaged image)");
    if (image->subsystem == SUBSYSTEM_WINDOWS_CUI)
        warnings.push_back(saver + " is a console program: a screensaver is a Windows GUI program");
    return warnings;
}
