/* An executable's resource section as a flat list of resources, read from
 * the image and written back: the tree (type, name, language) is parsed into
 * the list, edited, and laid out anew in the section it came from. */
#ifndef QUORBELL_PE_RESOURCES_H
#define QUORBELL_PE_RESOURCES_H

#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

constexpr uint16_t RT_ICON_TYPE = 3;
constexpr uint16_t RT_GROUP_ICON_TYPE = 14;
constexpr uint16_t RT_VERSION_TYPE = 16;

/* A type or name: a 16-bit id, or a UTF-16 string when `named`. */
struct ResourceId {
    bool named = false;
    uint16_t id = 0;
    std::u16string name;

    static ResourceId number(uint16_t value) { return ResourceId{false, value, {}}; }
    bool operator==(const ResourceId &other) const
    {
        return named == other.named && (named ? name == other.name : id == other.id);
    }
};

struct Resource {
    ResourceId type;
    ResourceId name;
    uint16_t language;
    uint32_t codepage;
    std::string data;
};

/* The resources of a PE image, in directory order, or nothing and a reason
 * when its resource tree is malformed (a table, string or data entry outside
 * the section, a tree deeper than type/name/language, a loop). An image
 * without a resource directory has an empty list. */
std::optional<std::vector<Resource>> readResources(const std::string &image, std::string *reason);

/* The image with its resource section replaced by `resources`. The section
 * keeps its address; sections after it (only the base relocations may
 * follow it) move with its new size, their contents unchanged. The headers
 * follow: resource and relocation directories, section table, SizeOfImage,
 * SizeOfInitializedData and the checksum. Throws ToolError (exit 2) when the
 * image has no resource section or another section follows it. */
std::string replaceResources(const std::string &image, const std::vector<Resource> &resources);

/* The PE checksum of `file` (the checksum field counted as zero), and the
 * same written into its field. */
uint32_t peChecksum(const std::string &file);
void updatePeChecksum(std::string &file);
/* The same for a file on disk, read in chunks; false when it cannot be read
 * or written (the system's reason in `error` when given) or is no PE image
 * (`error` left untouched). */
bool updatePeChecksumOfFile(const std::string &path, std::error_code *error = nullptr);

#endif
