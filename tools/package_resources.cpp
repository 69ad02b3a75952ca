/*
 * Rewrites an installer's resource list to carry an author's icon and version information, and
 * reads those resources back into a report for display. brandInstaller reads the list with
 * readResources, edits it in memory through replaceIcon and replaceVersion, and hands the whole
 * list to replaceResources, which lays out a new section. inspectResources follows the same read
 * path but collects each fault as a problem string instead of throwing. resourcesJson or
 * resourcesText then renders its ResourceReport. Icon images and their group are matched only by
 * numeric id, and findResource takes the first match in list order.
 */
#include "package_resources.h"

#include "byte_io.h"
#include "pe_resources.h"

#include <algorithm>

using nlohmann::json;

namespace {

// Language is not compared, so a resource in any language matches when both its type and name
// equal the given numbers.
bool isResource(const Resource &r, uint16_t type, uint16_t id)
{
    return r.type == ResourceId::number(type) && r.name == ResourceId::number(id);
}

// The result points into `resources`, so it dangles once the vector is erased from or grown.
const Resource *findResource(const std::vector<Resource> &resources, uint16_t type, uint16_t id)
{
    for (const Resource &r : resources)
        if (isResource(r, type, id))
            return &r;
    return nullptr;
}

/* Drops group 1020 and the images it names, then adds the new ones under
 * ids no remaining icon uses, in the group's language. */
void replaceIcon(std::vector<Resource> &resources, const std::vector<IconImage> &images)
{
    const Resource *group = findResource(resources, RT_GROUP_ICON_TYPE, PACKAGE_ICON_GROUP);
    if (!group)
        throw usageError("--icon: the installer has no icon group " + std::to_string(PACKAGE_ICON_GROUP) + " to replace");
    // The group is copied before the erase below, because erasing invalidates `group`; the copy
    // keeps its language and codepage for the new entries.
    Resource newGroup = *group;
    // An unparsable old group gives no entries, so only the group itself is dropped and its images
    // stay.
    std::vector<GroupEntry> old = parseGroupIcon(group->data, nullptr).value_or(std::vector<GroupEntry>());
    // Matches numbered icon resources of any language whose id the old group lists.
    auto named = [&old](const Resource &r) {
        return r.type == ResourceId::number(RT_ICON_TYPE) && !r.name.named &&
               std::any_of(old.begin(), old.end(), [&r](const GroupEntry &e) { return e.iconId == r.name.id; });
    };
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [&](const Resource &r) {
                                       return named(r) || isResource(r, RT_GROUP_ICON_TYPE, PACKAGE_ICON_GROUP);
                                   }),
                    resources.end());
    // New images take ids above the highest numbered icon left; e.g. remaining icons 1 and 7 give
    // firstId 8, so three images get 8, 9 and 10; with none left they start at 1.
    uint32_t firstId = 1;
    for (const Resource &r : resources)
        if (r.type == ResourceId::number(RT_ICON_TYPE) && !r.name.named)
            firstId = std::max<uint32_t>(firstId, r.name.id + 1u);
    // Ids are 16-bit, so the last id, firstId + count - 1, must stay at or below 0xFFFF.
    if (firstId + images.size() > 0x10000)
        throw usageError("--icon: too many icon images");
    for (size_t i = 0; i < images.size(); ++i)
        resources.push_back(Resource{ResourceId::number(RT_ICON_TYPE), ResourceId::number(uint16_t(firstId + i)),
                                     newGroup.language, newGroup.codepage, images[i].data});
    // The new group names its images consecutively from firstId, matching the ids pushed above.
    newGroup.data = groupIconData(images, uint16_t(firstId));
    resources.push_back(newGroup);
}

// Every version resource goes, whatever its name or language, before one is added under
// PACKAGE_VERSION_ID with codepage 0.
void replaceVersion(std::vector<Resource> &resources, const VersionInfo &info)
{
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [](const Resource &r) { return r.type == ResourceId::number(RT_VERSION_TYPE); }),
                    resources.end());
    resources.push_back(Resource{ResourceId::number(RT_VERSION_TYPE), ResourceId::number(PACKAGE_VERSION_ID),
                                 VERSION_LANGUAGE, 0, encodeVersionInfo(info)});
}

// Only images that are present, parse, and have exactly the size their group entry records reach
// report.icon; each other entry becomes one problem. A missing group leaves iconPresent false and
// adds no problem.
void inspectIcon(const std::vector<Resource> &resources, ResourceReport &report, std::vector<std::string> &problems)
{
    const Resource *group = findResource(resources, RT_GROUP_ICON_TYPE, PACKAGE_ICON_GROUP);
    if (!group)
        return;
    report.iconPresent = true;
    std::string reason;
    std::optional<std::vector<GroupEntry>> entries = parseGroupIcon(group->data, &reason);
    if (!entries) {
        problems.push_back("icon group " + std::to_string(PACKAGE_ICON_GROUP) + ": " + reason);
        return;
    }
    for (const GroupEntry &entry : *entries) {
        std::string which = "icon group " + std::to_string(PACKAGE_ICON_GROUP) + " image " + std::to_string(entry.iconId);
        const Resource *image = findResource(resources, RT_ICON_TYPE, entry.iconId);
        // The image's facts are read only when the image exists.
        std::optional<IconImageFacts> facts = image ? iconImageFacts(image->data) : std::nullopt;
        if (!image)
            problems.push_back(which + " is missing");
        else if (!facts)
            problems.push_back(which + " is neither a bitmap nor a PNG");
        else if (image->data.size() != entry.bytes)
            problems.push_back(which + " holds " + std::to_string(image->data.size()) + " bytes, its group says " +
                               std::to_string(entry.bytes));
        else
            report.icon.push_back(IconImageReport{*facts, entry.bytes});
    }
}

} // namespace

// Any read or parse failure throws before the installer is rewritten. With neither option set, the
// unchanged list still goes through replaceResources, which rebuilds the section.
std::string brandInstaller(const std::string &installer, const Branding &branding, const std::string &outputName)
{
    std::string reason;
    std::optional<std::vector<Resource>> resources = readResources(installer, &reason);
    if (!resources)
        throw usageError("the installer's resources cannot be read (" + reason + ")");
    if (branding.icon) {
        std::string bytes = readWholeFile(*branding.icon, EXIT_USAGE);
        std::optional<std::vector<IconImage>> images = parseIcoFile(bytes, &reason);
        if (!images)
            throw usageError("--icon " + *branding.icon + ": " + reason);
        replaceIcon(*resources, *images);
    }
    if (!branding.versionInfo.empty())
        replaceVersion(*resources, versionInfoFromPairs(branding.versionInfo, outputName));
    return replaceResources(installer, *resources);
}

// A malformed tree stops inspection with one problem and an empty report; a bad icon group and a
// bad version resource are reported independently.
ResourceReport inspectResources(const std::string &image, std::vector<std::string> &problems)
{
    ResourceReport report;
    std::string reason;
    std::optional<std::vector<Resource>> resources = readResources(image, &reason);
    if (!resources) {
        problems.push_back("the resource section is malformed: " + reason);
        return report;
    }
    inspectIcon(*resources, report, problems);
    if (const Resource *version = findResource(*resources, RT_VERSION_TYPE, PACKAGE_VERSION_ID)) {
        report.version = decodeVersionInfo(version->data, &reason);
        if (!report.version)
            problems.push_back("the version information is malformed: " + reason);
    }
    return report;
}

// A present group with no valid images gives an empty array, but a missing group gives null, so
// the two can be told apart; versionInfo is null when absent or malformed.
json resourcesJson(const ResourceReport &r)
{
    json icon = json::array();
    for (const IconImageReport &image : r.icon)
        icon.push_back({{"width", image.facts.width},
                        {"height", image.facts.height},
                        {"bitsPerPixel", image.facts.bitsPerPixel},
                        {"bytes", image.bytes},
                        {"png", image.facts.png}});
    json version = nullptr;
    if (r.version) {
        json strings = json::object();
        for (const auto &entry : r.version->strings)
            strings[entry.first] = entry.second;
        version = {{"fileVersion", versionNumberText(r.version->fileVersion)},
                   {"productVersion", versionNumberText(r.version->productVersion)},
                   {"strings", strings}};
    }
    return json{{"icon", r.iconPresent ? icon : json(nullptr)}, {"versionInfo", version}};
}

// Each block is written only when present, so a package with neither gives an empty string.
std::string resourcesText(const ResourceReport &r)
{
    std::string out;
    if (r.iconPresent) {
        out += "icon " + std::to_string(PACKAGE_ICON_GROUP) + ": " + std::to_string(r.icon.size()) + " images\n";
        for (const IconImageReport &image : r.icon)
            out += "  " + std::to_string(image.facts.width) + "x" + std::to_string(image.facts.height) + ", " +
                   std::to_string(image.facts.bitsPerPixel) + " bits per pixel, " + std::to_string(image.bytes) +
                   " bytes, " + (image.facts.png ? "PNG" : "bitmap") + "\n";
    }
    if (r.version) {
        out += "version information: file " + versionNumberText(r.version->fileVersion) + ", product " +
               versionNumberText(r.version->productVersion) + "\n";
        // Values line up in one column: keys shorter than 17 characters are padded to 17, and
        // longer ones get one space; e.g. "FileVersion" (11) gets 6 spaces.
        for (const auto &entry : r.version->strings)
            out += "  " + entry.first + std::string(entry.first.size() < 17 ? 17 - entry.first.size() : 1, ' ') + "\"" +
                   entry.second + "\"\n";
    }
    return out;
}
