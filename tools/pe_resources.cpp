/*
 * Reads and rebuilds a PE image's resource section and keeps its checksum current. readResources
 * finds the section holding the resource directory and walks its type, name and language tree with
 * TreeReader into a flat Resource list. replaceResources goes the other way: layoutSection sorts
 * the list into nested maps and writes fresh tables, data entries, names and data. The new section
 * then replaces the old one, later sections (only relocations may follow) are moved up behind it,
 * and the header sizes are adjusted. ChecksumSum computes the PE checksum either over an image in
 * memory or over a file read in 1 MiB chunks.
 */
#include "pe_resources.h"

#include "byte_io.h"
#include "pe_image.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

const uint32_t RESOURCE_DIRECTORY = 2;
const uint32_t RELOCATION_DIRECTORY = 5;
const uint32_t TABLE_HEADER_BYTES = 16;
const uint32_t TABLE_ENTRY_BYTES = 8;
const uint32_t DATA_ENTRY_BYTES = 16;
const uint32_t HIGH_BIT = 0x80000000u;
/* Resource data starts on this boundary, as resource compilers place it. */
const uint32_t DATA_ALIGNMENT = 8;

// Rounds up to a multiple of a nonzero alignment; e.g. alignUp(13, 8) is 16.
uint32_t alignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) / alignment * alignment; }

/* The section holding `rva`, by its virtual extent. */
const PeSection *sectionOf(const PeImage &image, uint32_t rva)
{
    for (const PeSection &s : image.sections) {
        // The larger of the two sizes is used, so a section with virtual size 0 still owns its raw
        // bytes.
        uint32_t extent = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && rva - s.virtualAddress < extent)
            return &s;
    }
    return nullptr;
}

/* Reads the three-level tree; every offset is checked against the section's
 * raw data, and the fixed depth rules out loops. */
class TreeReader {
public:
    // rootAt is the root table's offset within `section`, and sectionRva turns data RVAs back into
    // section offsets.
    TreeReader(const std::string &section, uint32_t rootAt, uint32_t sectionRva)
        : s_(section), root_(rootAt), rva_(sectionRva)
    {
    }

    bool read(std::vector<Resource> &out, std::string *reason)
    {
        reason_ = reason;
        return table(0, 0, Resource{}, out);
    }

private:
    // Written as a subtraction from the size so that large offsets cannot overflow.
    bool has(uint64_t at, uint64_t n) const { return at <= s_.size() && n <= s_.size() - at; }

    // A name is a 16-bit count followed by that many UTF-16 units, at an offset from the root, and
    // both must lie inside the section.
    bool readName(uint32_t offset, ResourceId &id)
    {
        uint64_t at = uint64_t(root_) + offset;
        if (!has(at, 2) || !has(at + 2, uint64_t(readLe16(s_, at)) * 2))
            return refuse(reason_, "a resource name lies outside the resource section");
        id.named = true;
        for (uint16_t i = 0, n = readLe16(s_, at); i < n; ++i)
            id.name += char16_t(readLe16(s_, at + 2 + 2 * i));
        return true;
    }

    bool table(uint32_t offset, int level, Resource partial, std::vector<Resource> &out)
    {
        uint64_t at = uint64_t(root_) + offset;
        if (!has(at, TABLE_HEADER_BYTES))
            return refuse(reason_, "a resource directory table lies outside the resource section");
        // The named-entry count and the id-entry count sit at 12 and 14; entries of both kinds
        // follow the header.
        uint32_t count = uint32_t(readLe16(s_, at + 12)) + readLe16(s_, at + 14);
        if (!has(at + TABLE_HEADER_BYTES, uint64_t(count) * TABLE_ENTRY_BYTES))
            return refuse(reason_, "a resource directory table runs past the resource section");
        for (uint32_t i = 0; i < count; ++i) {
            size_t entry = at + TABLE_HEADER_BYTES + i * TABLE_ENTRY_BYTES;
            uint32_t nameField = readLe32(s_, entry), target = readLe32(s_, entry + 4);
            ResourceId id;
            if (nameField & HIGH_BIT) {
                if (!readName(nameField & ~HIGH_BIT, id))
                    return false;
            } else {
                id = ResourceId::number(uint16_t(nameField));
            }
            bool subtable = (target & HIGH_BIT) != 0;
            // Levels 0 and 1 must point at subtables and level 2 at data entries, so recursion
            // always stops at depth three.
            if (subtable != (level < 2))
                return refuse(reason_, "the resource tree is not type, name, language");
            // Each level adds one field to a copy of `partial`: the type at level 0, the name at 1
            // and the language at 2.
            Resource next = partial;
            if (level == 0) {
                next.type = id;
            } else if (level == 1) {
                next.name = id;
            } else {
                if (id.named)
                    return refuse(reason_, "a resource language is a name, not a number");
                next.language = id.id;
            }
            bool ok = subtable ? table(target & ~HIGH_BIT, level + 1, next, out) : data(target, next, out);
            if (!ok)
                return false;
        }
        return true;
    }

    bool data(uint32_t offset, Resource r, std::vector<Resource> &out)
    {
        uint64_t at = uint64_t(root_) + offset;
        if (!has(at, DATA_ENTRY_BYTES))
            return refuse(reason_, "a resource data entry lies outside the resource section");
        uint32_t rva = readLe32(s_, at), size = readLe32(s_, at + 4);
        // The data's RVA is translated by the section's RVA, and the data must fall inside this
        // section's raw bytes.
        if (rva < rva_ || !has(uint64_t(rva) - rva_, size))
            return refuse(reason_, "resource data lies outside the resource section");
        // The running total over all leaves bounds the copies: entries that repeatedly point at
        // the same bytes fail once their sum exceeds the section size.
        dataBytes_ += size;
        if (dataBytes_ > s_.size())
            return refuse(reason_, "the resource entries share more data than the section holds");
        r.codepage = readLe32(s_, at + 8);
        r.data = s_.substr(rva - rva_, size);
        out.push_back(std::move(r));
        return true;
    }

    const std::string &s_;
    uint32_t root_;
    uint32_t rva_;
    std::string *reason_ = nullptr;
    uint64_t dataBytes_ = 0;
};

/* Directory order: named entries first, by name, then numbers ascending. */
bool idBefore(const ResourceId &a, const ResourceId &b)
{
    if (a.named != b.named)
        return a.named;
    return a.named ? a.name < b.name : a.id < b.id;
}

/* The tree as nested maps, so each level comes out sorted. */
struct IdLess {
    bool operator()(const ResourceId &a, const ResourceId &b) const { return idBefore(a, b); }
};
using LanguageMap = std::map<uint16_t, const Resource *>;
using NameMap = std::map<ResourceId, LanguageMap, IdLess>;
using TypeMap = std::map<ResourceId, NameMap, IdLess>;

/* Lays the tree out as [tables][data entries][names][data], the data at
 * `sectionRva` + its offset. */
std::string layoutSection(const std::vector<Resource> &resources, uint32_t sectionRva)
{
    // A second resource with the same type, name and language replaces the first in the map.
    TypeMap types;
    for (const Resource &r : resources)
        types[r.type][r.name][r.language] = &r;

    // The first pass sizes each region: one table for the root, each type and each name, each 16
    // bytes plus 8 per entry; one 16-byte data entry per language; and 2 bytes plus 2 per unit for
    // each name. One type, name and language gives 72 bytes of tables, leaves at 72 and data at
    // 88.
    uint32_t tablesBytes = TABLE_HEADER_BYTES + TABLE_ENTRY_BYTES * uint32_t(types.size());
    uint32_t leafCount = 0, namesBytes = 0;
    auto nameBytes = [](const ResourceId &id) { return id.named ? 2 + 2 * uint32_t(id.name.size()) : 0; };
    for (const auto &type : types) {
        namesBytes += nameBytes(type.first);
        tablesBytes += TABLE_HEADER_BYTES + TABLE_ENTRY_BYTES * uint32_t(type.second.size());
        for (const auto &name : type.second) {
            namesBytes += nameBytes(name.first);
            tablesBytes += TABLE_HEADER_BYTES + TABLE_ENTRY_BYTES * uint32_t(name.second.size());
            leafCount += uint32_t(name.second.size());
        }
    }
    uint32_t nextTable = 0, nextLeaf = tablesBytes, nextName = tablesBytes + leafCount * DATA_ENTRY_BYTES;
    uint32_t nextData = alignUp(nextName + namesBytes, DATA_ALIGNMENT);
    std::string out(nextData, '\0');

    // Only the two counts are written; the other header fields stay zero.
    auto newTable = [&](size_t named, size_t numbered) {
        uint32_t at = nextTable;
        writeLe16(out, at + 12, uint16_t(named));
        writeLe16(out, at + 14, uint16_t(numbered));
        nextTable += TABLE_HEADER_BYTES + TABLE_ENTRY_BYTES * uint32_t(named + numbered);
        return at;
    };
    auto putEntryName = [&](size_t entry, const ResourceId &id) {
        if (!id.named) {
            writeLe32(out, entry, id.id);
            return;
        }
        // A named entry sets the high bit and points at the name's offset from the root, written
        // in the names region.
        writeLe32(out, entry, HIGH_BIT | nextName);
        writeLe16(out, nextName, uint16_t(id.name.size()));
        for (size_t i = 0; i < id.name.size(); ++i)
            writeLe16(out, nextName + 2 + 2 * i, uint16_t(id.name[i]));
        nextName += nameBytes(id);
    };
    auto countNamed = [](const auto &map) {
        size_t n = 0;
        for (const auto &item : map)
            n += item.first.named;
        return n;
    };

    /* Breadth first: the root, every type's table, then every name's. */
    uint32_t root = newTable(countNamed(types), types.size() - countNamed(types));
    // Tables are handed out in the same breadth-first order the sizes were summed in, so they fill
    // exactly tablesBytes.
    std::vector<std::pair<uint32_t, const NameMap *>> typeTables;
    size_t entry = root + TABLE_HEADER_BYTES;
    for (const auto &type : types) {
        uint32_t table = newTable(countNamed(type.second), type.second.size() - countNamed(type.second));
        putEntryName(entry, type.first);
        writeLe32(out, entry + 4, HIGH_BIT | table);
        entry += TABLE_ENTRY_BYTES;
        typeTables.push_back({table, &type.second});
    }
    std::vector<std::pair<uint32_t, const LanguageMap *>> nameTables;
    for (const auto &typeTable : typeTables) {
        entry = typeTable.first + TABLE_HEADER_BYTES;
        for (const auto &name : *typeTable.second) {
            // Languages are plain numbers here, so each language table has only numbered entries.
            uint32_t table = newTable(0, name.second.size());
            putEntryName(entry, name.first);
            writeLe32(out, entry + 4, HIGH_BIT | table);
            entry += TABLE_ENTRY_BYTES;
            nameTables.push_back({table, &name.second});
        }
    }
    for (const auto &nameTable : nameTables) {
        entry = nameTable.first + TABLE_HEADER_BYTES;
        for (const auto &language : *nameTable.second) {
            const Resource &r = *language.second;
            writeLe32(out, entry, language.first);
            writeLe32(out, entry + 4, nextLeaf);
            // The data entry holds an RVA: the section's RVA plus the current end of `out`, where
            // this resource's data is appended next.
            writeLe32(out, nextLeaf, sectionRva + uint32_t(out.size()));
            writeLe32(out, nextLeaf + 4, uint32_t(r.data.size()));
            writeLe32(out, nextLeaf + 8, r.codepage);
            nextLeaf += DATA_ENTRY_BYTES;
            entry += TABLE_ENTRY_BYTES;
            out += r.data;
            // Each blob is padded so that the next one starts on DATA_ALIGNMENT.
            out.resize(alignUp(uint32_t(out.size()), DATA_ALIGNMENT), '\0');
        }
    }
    return out;
}

/* Folds 16-bit words into the running PE checksum sum. */
struct ChecksumSum {
    // Words are little-endian, and a trailing odd byte counts as the low half. Words starting
    // inside the 4-byte field are skipped. Each chunk must start at an even offset so that words
    // line up across calls.
    uint64_t sum = 0;
    void add(const unsigned char *p, size_t n, uint64_t offsetOfFirst, uint32_t fieldAt)
    {
        for (size_t i = 0; i < n; i += 2) {
            uint64_t at = offsetOfFirst + i;
            if (at >= fieldAt && at < uint64_t(fieldAt) + 4)
                continue;
            uint32_t word = p[i] | (i + 1 < n ? p[i + 1] << 8 : 0);
            sum += word;
            // The carry is folded back in at each step, so the sum stays within 17 bits.
            sum = (sum & 0xFFFF) + (sum >> 16);
        }
    }
    uint32_t finish(uint64_t length) const
    {
        // A final fold, then the file length is added, giving the PE checksum.
        uint64_t folded = (sum & 0xFFFF) + (sum >> 16);
        return uint32_t((folded & 0xFFFF) + length);
    }
};

/* The checksum of `file` with the 4 bytes at `fieldAt` counted as zero
 * (UINT32_MAX: none). */
uint32_t checksumSkipping(const std::string &file, uint32_t fieldAt)
{
    ChecksumSum sum;
    sum.add(bytesOf(file), file.size(), 0, fieldAt);
    return sum.finish(file.size());
}

} // namespace

std::optional<std::vector<Resource>> readResources(const std::string &image, std::string *reason)
{
    std::optional<PeImage> pe = parsePeImage(image, reason);
    if (!pe)
        return std::nullopt;
    std::vector<Resource> resources;
    // An image without a resource directory gives an empty list, not an error.
    uint32_t rootRva = directoryRva(*pe, RESOURCE_DIRECTORY);
    if (rootRva == 0)
        return resources;
    const PeSection *section = sectionOf(*pe, rootRva);
    // The root must lie in the section's raw bytes, not just its virtual extent.
    if (!section || rootRva - section->virtualAddress >= section->rawSize)
        return refuse<std::optional<std::vector<Resource>>>(reason,
                                                            "the resource directory lies outside every section's data");
    std::string bytes = image.substr(section->rawOffset, section->rawSize);
    TreeReader reader(bytes, rootRva - section->virtualAddress, section->virtualAddress);
    if (!reader.read(resources, reason))
        return std::nullopt;
    return resources;
}

std::string replaceResources(const std::string &file, const std::vector<Resource> &resources)
{
    std::string reason;
    std::optional<PeImage> pe = parsePeImage(file, &reason);
    if (!pe)
        throw usageError("not a Windows executable (" + reason + ")");
    uint32_t rootRva = directoryRva(*pe, RESOURCE_DIRECTORY);
    const std::vector<PeSection> &sections = pe->sections;
    size_t rsrc = 0;
    // Only a section starting exactly at the resource root qualifies; a zero root RVA falls
    // through to the error below.
    while (rsrc < sections.size() && (rootRva == 0 || sections[rsrc].virtualAddress != rootRva))
        ++rsrc;
    if (rsrc == sections.size())
        throw usageError("the installer has no resource section of its own to rewrite");
    // Growing the section shifts every later byte, which would break a certificate, a symbol
    // table's file offset or an overlay, so all three are refused.
    if (pe->certificateOffset != 0 || pe->symbolTableOffset != 0 || pe->imageEnd != file.size())
        throw usageError("the installer is signed, unstripped or carries a payload; its resources cannot be rewritten");
    uint32_t relocRva = directoryRva(*pe, RELOCATION_DIRECTORY);
    const PeSection &old = sections[rsrc];
    // Only the relocation section may lie at a higher address than the resources, and its raw data
    // must come after theirs too. Any other directory pointing into a later section is refused,
    // because moving that section would leave the directory stale; the security entry is exempt
    // since it holds a file offset.
    for (size_t i = 0; i < sections.size(); ++i) {
        bool after = sections[i].virtualAddress > old.virtualAddress;
        bool isRelocations = relocRva != 0 && sectionOf(*pe, relocRva) == &sections[i];
        if (after && (!isRelocations || sections[i].rawOffset < old.rawOffset))
            throw usageError("section " + sections[i].name + " follows the resource section; only the relocations may");
        for (uint32_t d = 0; d < pe->directoryRvas.size() && after; ++d)
            if (d != RELOCATION_DIRECTORY && d != SECURITY_DIRECTORY && pe->directoryRvas[d] != 0 &&
                sectionOf(*pe, pe->directoryRvas[d]) == &sections[i])
                throw usageError("section " + sections[i].name + " after the resources holds more than relocations");
    }

    std::string section = layoutSection(resources, old.virtualAddress);
    std::string out = file.substr(0, old.rawOffset);
    // SizeOfRawData (+16) is rounded to FileAlignment, while VirtualSize (+8) and the directory
    // size keep the exact length.
    uint32_t rawSize = alignUp(uint32_t(section.size()), pe->fileAlignment);
    out += section;
    out.resize(old.rawOffset + rawSize, '\0');
    auto headerAt = [&](size_t index) { return pe->sectionTableOffset + 40 * index; };
    writeLe32(out, headerAt(rsrc) + 8, uint32_t(section.size()));
    writeLe32(out, headerAt(rsrc) + 16, rawSize);
    writeLe32(out, directoryEntryOffset(*pe, RESOURCE_DIRECTORY) + 4, uint32_t(section.size()));

    /* The sections after it, in address order, each at the next free
     * address and file offset. */
    uint32_t nextRva = alignUp(old.virtualAddress + uint32_t(section.size()), pe->sectionAlignment);
    // SizeOfImage is the end of the last moved section, or of the resources when none follow.
    uint32_t imageTop = nextRva;
    std::vector<size_t> following;
    for (size_t i = 0; i < sections.size(); ++i)
        if (sections[i].virtualAddress > old.virtualAddress)
            following.push_back(i);
    std::sort(following.begin(), following.end(),
              [&](size_t a, size_t b) { return sections[a].virtualAddress < sections[b].virtualAddress; });
    // Each later section is appended at the current end of the file and given the next free
    // address; a section with no raw data keeps offset 0. The relocation directory shifts with its
    // section: e.g. 0x5010 in a section at 0x5000 moved to 0x7000 becomes 0x7010.
    for (size_t i : following) {
        const PeSection &s = sections[i];
        uint32_t rawAt = uint32_t(out.size());
        out += file.substr(s.rawOffset, s.rawSize);
        writeLe32(out, headerAt(i) + 12, nextRva);
        writeLe32(out, headerAt(i) + 20, s.rawSize ? rawAt : 0);
        if (relocRva != 0 && sectionOf(*pe, relocRva) == &s)
            writeLe32(out, directoryEntryOffset(*pe, RELOCATION_DIRECTORY), relocRva - s.virtualAddress + nextRva);
        // An empty section still takes at least one alignment unit of address space.
        nextRva = alignUp(nextRva + std::max(s.virtualSize, 1u), pe->sectionAlignment);
        imageTop = nextRva;
    }
    // SizeOfImage lies at +56 and SizeOfInitializedData at +8 of the optional header.
    writeLe32(out, pe->optionalHeaderOffset + 56, imageTop);
    uint32_t initialized = readLe32(file, pe->optionalHeaderOffset + 8);
    // SizeOfInitializedData changes by the difference in raw size; e.g. 0x4000 with 0x1000
    // replaced by 0x1800 becomes 0x4800.
    writeLe32(out, pe->optionalHeaderOffset + 8, initialized - old.rawSize + rawSize);
    // The checksum is computed last, since every earlier header write changes the sum.
    updatePeChecksum(out);
    return out;
}

uint32_t peChecksum(const std::string &file)
{
    std::optional<PeImage> image = parsePeImage(file, nullptr);
    // An unparsable file is summed without skipping any field.
    return checksumSkipping(file, image ? image->checksumOffset : UINT32_MAX);
}

// Streams the file in 1 MiB chunks so it need not be held in memory, then rewrites only the 4
// checksum bytes in place. A failure to size or read the file is reported through `error`, while
// an unparsable image just returns false.
bool updatePeChecksumOfFile(const std::string &path, std::error_code *error)
{
    auto failed = [error]() {
        if (error)
            *error = errno != 0 ? errnoError() : std::make_error_code(std::errc::io_error);
        return false;
    };
    std::error_code sizeError;
    uint64_t size = fs::file_size(fs::u8path(path), sizeError);
    if (sizeError) {
        if (error)
            *error = sizeError;
        return false;
    }
    std::optional<PeImage> image = parsePeImageFile(path, size, nullptr);
    if (!image)
        return false;
    const uint64_t CHUNK = 1 << 20;
    ChecksumSum sum;
    for (uint64_t at = 0; at < size; at += CHUNK) {
        // errno is cleared so that failed() can tell a system error from a bare short read; an
        // empty chunk counts as an I/O error.
        errno = 0;
        std::string chunk = readFileRange(path, at, CHUNK);
        if (chunk.empty())
            return failed();
        sum.add(bytesOf(chunk), chunk.size(), at, image->checksumOffset);
    }
    unsigned char field[4];
    writeLe32(field, sum.finish(size));
    errno = 0;
    std::fstream out(fs::u8path(path), std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(image->checksumOffset));
    out.write(reinterpret_cast<const char *>(field), 4);
    if (!out.flush())
        return failed();
    return true;
}

// An unparsable image is left unchanged.
void updatePeChecksum(std::string &file)
{
    std::optional<PeImage> image = parsePeImage(file, nullptr);
    if (image)
        writeLe32(file, image->checksumOffset, checksumSkipping(file, image->checksumOffset));
}
