/*
 * Builds the one-sentence description of what installing a package does, reading only the
 * package's configuration. It reads the question, the progress window, the member count and total
 * size, the saver name and the closing message. Field texts are converted from Windows-1252 to
 * UTF-8. Sizes are shown in units of 1024.
 */
#include "install_summary.h"

#include "package_block.h"
#include "win1252.h"

#include <cstdio>

namespace {

std::string quoted(const char (&field)[CONFIG_TEXT_BYTES]) { return "'" + win1252ToUtf8(fieldText(field)) + "'"; }

/* "812 bytes", "14.2 KB", "1.2 MB" (units of 1024). */
std::string sizeInUnits(uint64_t bytes)
{
    if (bytes < 1024)
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    char text[32];
    double kilobytes = double(bytes) / 1024;
    // For example, 1536 bytes gives "1.5 KB", and 1048576 bytes gives "1.0 MB".
    if (kilobytes < 1024)
        std::snprintf(text, sizeof text, "%.1f KB", kilobytes);
    else
        std::snprintf(text, sizeof text, "%.1f MB", kilobytes / 1024);
    return text;
}

} // namespace

std::string installSummary(const PackageReport &r)
{
    const PackageConfig &c = r.config;
    // An offset of zero means no package follows the installer.
    if (c.payloadOffset == 0)
        return "an installer without a package: installs nothing";
    std::string summary;
    if (fieldText(c.confirmText).empty())
        summary = "asks nothing; ";
    else
        summary = "asks " + quoted(c.confirmText) + "; ";
    // A window needs all three conditions: the package is packed, quiet is off, and a progress
    // text is set.
    bool window = (c.flags & PKG_PACKED) && !(c.flags & PKG_QUIET) && !fieldText(c.progressText).empty();
    summary += window ? "shows a progress window; " : "shows no progress window; ";
    /* Appended streams go into the saver's file. */
    unsigned files = 0;
    uint64_t bytes = 0;
    for (const MemberLayout &m : MEMBER_LAYOUT) {
        uint32_t size = configMemberSize(c, m.role);
        // Optional members of size 0 are left out. Appended streams add bytes but no file.
        if (m.optional && size == 0)
            continue;
        bytes += size;
        if (m.role != ROLE_APPEND1 && m.role != ROLE_APPEND2)
            ++files;
    }
    summary += "installs " + std::to_string(files) + (files == 1 ? " file, " : " files, ") + sizeInUnits(bytes) +
               ", into the Windows directory; registers " + quoted(c.saverName);
    if (c.flags & PKG_QUIET)
        summary += "; reports nothing";
    else if (!fieldText(c.successText).empty())
        summary += "; then says " + quoted(c.successText);
    return summary;
}
