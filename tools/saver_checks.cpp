#include "saver_checks.h"

#include "byte_io.h"
#include "pe_image.h"
#include "win1252.h"

namespace {

const uint16_t IMAGE_FILE_EXECUTABLE_IMAGE = 0x0002;
const uint16_t IMAGE_FILE_DLL = 0x2000;
const uint16_t SUBSYSTEM_WINDOWS_CUI = 3;

/* Display Properties lists the files ending in ".scr", in any case. */
bool hasScrExtension(const std::string &name)
{
    if (name.size() < 4)
        return false;
    std::string ending = name.substr(name.size() - 4);
    for (char &c : ending)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return ending == ".scr";
}

} // namespace

std::vector<std::string> saverWarnings(const std::string &path, uint64_t size, const std::string &windowsName)
{
    std::vector<std::string> warnings;
    std::string saver = "--saver " + path;
    if (!hasScrExtension(windowsName))
        warnings.push_back("the saver's name \"" + win1252ToUtf8(windowsName) +
                           "\" does not end in .scr: Windows lists only .scr files as screensavers");
    if (size == 0) {
        warnings.push_back(saver + " is empty: it installs no screensaver");
        return warnings;
    }
    std::string reason;
    ByteReader read = [&path](uint64_t offset, uint64_t count) { return readFileRange(path, offset, count); };
    std::optional<PeImage> image = parsePeImage(read, size, &reason);
    if (!image) {
        warnings.push_back(saver + " is not a Windows program (" + reason + ")");
        return warnings;
    }
    if (image->characteristics & IMAGE_FILE_DLL)
        warnings.push_back(saver + " is a DLL, not a program Windows can start as a screensaver");
    else if (!(image->characteristics & IMAGE_FILE_EXECUTABLE_IMAGE))
        warnings.push_back(saver + " is not marked executable (an object file or a damaged image)");
    if (image->subsystem == SUBSYSTEM_WINDOWS_CUI)
        warnings.push_back(saver + " is a console program: a screensaver is a Windows GUI program");
    return warnings;
}
