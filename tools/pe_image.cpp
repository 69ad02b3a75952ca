/*
 * Parses a PE file's headers far enough to record where its fields lie and where the image ends.
 * parsePeImage reads the DOS header, then the PE signature and COFF header at e_lfanew, then one
 * buffer holding every header up to the end of the section table. readOptionalHeader, readSections
 * and addSymbolTables then each fill part of one PeImage in that order, and any refusal ends the
 * parse with a reason. imageEnd grows through the three steps: first the headers and section
 * table, then each section's raw data, then the COFF symbol and string tables. Two wrappers supply
 * a ByteReader over an in-memory string or a file.
 */
#include "pe_image.h"

#include "byte_io.h"

#include <algorithm>

namespace {

const uint32_t DOS_LFANEW_AT = 0x3C;
const uint32_t COFF_HEADER_BYTES = 20;
const uint32_t SECTION_HEADER_BYTES = 40;
const uint32_t COFF_SYMBOL_BYTES = 18;
const uint16_t PE32_MAGIC = 0x10B;
const uint16_t PE32_PLUS_MAGIC = 0x20B;
/* Real loaders refuse far more; these only keep a hostile header from making
 * the reader allocate or seek absurdly. */
const uint32_t MAX_LFANEW = 1 << 20;
const uint16_t MAX_SECTIONS = 96;
const uint32_t MAX_DIRECTORIES = 16;

// `has` is written as n <= size - at so it cannot overflow; u16 and u32 assume the caller checked
// `has` first.
struct Fields {
    const std::string &bytes;
    bool has(size_t at, size_t n) const { return at <= bytes.size() && n <= bytes.size() - at; }
    uint16_t u16(size_t at) const { return readLe16(bytesOf(bytes) + at); }
    uint32_t u32(size_t at) const { return readLe32(bytesOf(bytes) + at); }
};

/* Optional-header fields that differ in place between PE32 and PE32+. */
bool readOptionalHeader(const Fields &f, size_t at, uint16_t size, PeImage &image, std::string *reason)
{
    if (size < 2 || !f.has(at, size))
        return refuse(reason, "truncated optional header");
    uint16_t magic = f.u16(at);
    if (magic != PE32_MAGIC && magic != PE32_PLUS_MAGIC)
        return refuse(reason, "unknown optional header magic");
    image.pe32Plus = magic == PE32_PLUS_MAGIC;
    // PE32+ drops BaseOfData and widens four stack and heap sizes to 8 bytes, so
    // NumberOfRvaAndSizes sits at 108 instead of 92.
    size_t countAt = image.pe32Plus ? 108 : 92;
    size_t directoriesAt = countAt + 4;
    if (size < directoriesAt)
        return refuse(reason, "optional header too short");
    image.optionalHeaderOffset = uint32_t(at);
    // These fields lie at the same offsets in both formats.
    image.sectionAlignment = f.u32(at + 32);
    image.fileAlignment = f.u32(at + 36);
    image.sizeOfHeaders = f.u32(at + 60);
    image.checksumOffset = uint32_t(at + 64);
    image.checksum = f.u32(at + 64);
    image.subsystem = f.u16(at + 68);
    uint32_t directoryCount = f.u32(at + countAt);
    image.directoriesOffset = uint32_t(at + directoriesAt);
    // The kept directories are the fewest of the declared count, 16, and what fits in the header;
    // e.g. a 224-byte PE32 header leaves (224 - 96) / 8 = 16.
    uint32_t present = std::min<uint32_t>({directoryCount, MAX_DIRECTORIES, uint32_t(size - directoriesAt) / 8});
    for (uint32_t d = 0; d < present; ++d)
        image.directoryRvas.push_back(f.u32(at + directoriesAt + 8 * d));
    // Reset first so that an image without a security entry reads as 0, which means none.
    image.certificateOffset = image.certificateSize = image.certificateEntryOffset = 0;
    size_t securityAt = directoriesAt + 8 * SECURITY_DIRECTORY;
    // The entry is read only when it is both declared and inside the header.
    if (directoryCount > SECURITY_DIRECTORY && securityAt + 8 <= size) {
        image.certificateEntryOffset = uint32_t(at + securityAt);
        image.certificateOffset = f.u32(at + securityAt);
        image.certificateSize = f.u32(at + securityAt + 4);
    }
    return true;
}

bool readSections(const Fields &f, size_t at, uint16_t count, uint64_t fileSize, PeImage &image,
                  std::string *reason)
{
    if (!f.has(at, size_t(count) * SECTION_HEADER_BYTES))
        return refuse(reason, "truncated section table");
    // The image starts out ending at SizeOfHeaders or at the end of the section table, whichever
    // is further.
    image.imageEnd = std::max<uint64_t>(image.sizeOfHeaders, at + count * SECTION_HEADER_BYTES);
    for (uint16_t i = 0; i < count; ++i) {
        size_t s = at + i * SECTION_HEADER_BYTES;
        PeSection section;
        // c_str cuts the 8-byte field at its first NUL; a name that fills all 8 bytes keeps all 8.
        section.name = f.bytes.substr(s, 8).c_str();
        section.virtualSize = f.u32(s + 8);
        section.virtualAddress = f.u32(s + 12);
        section.rawSize = f.u32(s + 16);
        section.rawOffset = f.u32(s + 20);
        // A section without raw data occupies no file bytes, so its offset is not checked and
        // imageEnd does not move.
        if (section.rawSize != 0) {
            uint64_t end = uint64_t(section.rawOffset) + section.rawSize;
            if (end > fileSize)
                return refuse(reason, "a section runs past the end of the file");
            image.imageEnd = std::max(image.imageEnd, end);
        }
        image.sections.push_back(section);
    }
    return true;
}

/* An unstripped image keeps its COFF symbols and their string table after
 * the sections; they belong to the image, not to an overlay. */
bool addSymbolTables(const ByteReader &read, uint32_t symbolsAt, uint32_t symbolCount, uint64_t fileSize,
                     PeImage &image, std::string *reason)
{
    if (symbolsAt == 0)
        return true;
    // The string table follows symbolCount 18-byte records and begins with its own 4-byte length;
    // e.g. 10 symbols at 0x1000 put it at 0x10B4.
    uint64_t stringsAt = uint64_t(symbolsAt) + uint64_t(symbolCount) * COFF_SYMBOL_BYTES;
    std::string sizeBytes = read(stringsAt, 4);
    if (sizeBytes.size() < 4)
        return refuse(reason, "the symbol table runs past the end of the file");
    uint64_t end = stringsAt + readLe32(bytesOf(sizeBytes));
    if (end > fileSize)
        return refuse(reason, "the symbol table runs past the end of the file");
    image.imageEnd = std::max(image.imageEnd, end);
    return true;
}

} // namespace

std::optional<PeImage> parsePeImage(const ByteReader &read, uint64_t fileSize, std::string *reason)
{
    // Reads may return fewer bytes than asked; every later access is guarded by `has`.
    std::string dos = read(0, 64);
    Fields f{dos};
    if (!f.has(0, 64) || dos[0] != 'M' || dos[1] != 'Z')
        return refuse<std::optional<PeImage>>(reason, "no MZ header");
    uint32_t peAt = f.u32(DOS_LFANEW_AT);
    // Caps the next read at about 1 MiB plus the COFF header.
    if (peAt > MAX_LFANEW)
        return refuse<std::optional<PeImage>>(reason, "PE header offset out of range");
    // Read again from offset 0, so offsets into `head` equal file offsets.
    std::string head = read(0, uint64_t(peAt) + 4 + COFF_HEADER_BYTES);
    Fields h{head};
    if (!h.has(peAt, 4 + COFF_HEADER_BYTES) || head.compare(peAt, 4, std::string("PE\0\0", 4)) != 0)
        return refuse<std::optional<PeImage>>(reason, "no PE signature");
    size_t coffAt = peAt + 4;
    PeImage image{};
    image.machine = h.u16(coffAt);
    image.characteristics = h.u16(coffAt + 18);
    uint16_t sectionCount = h.u16(coffAt + 2);
    uint32_t symbolsAt = h.u32(coffAt + 8);
    uint32_t symbolCount = h.u32(coffAt + 12);
    uint16_t optionalSize = h.u16(coffAt + 16);
    if (sectionCount == 0 || sectionCount > MAX_SECTIONS)
        return refuse<std::optional<PeImage>>(reason, "implausible section count");
    size_t optionalAt = coffAt + COFF_HEADER_BYTES;
    size_t sectionsAt = optionalAt + optionalSize;
    image.sectionTableOffset = uint32_t(sectionsAt);
    image.symbolTableOffset = symbolsAt;
    // One buffer from offset 0 to the end of the section table lets the helpers use file offsets
    // directly; a short read is caught by their `has` checks.
    std::string headers = read(0, sectionsAt + size_t(sectionCount) * SECTION_HEADER_BYTES);
    Fields all{headers};
    // The order matters: readSections needs sizeOfHeaders from the optional header, and
    // addSymbolTables extends the imageEnd that readSections set.
    if (!readOptionalHeader(all, optionalAt, optionalSize, image, reason) ||
        !readSections(all, sectionsAt, sectionCount, fileSize, image, reason) ||
        !addSymbolTables(read, symbolsAt, symbolCount, fileSize, image, reason))
        return std::nullopt;
    return image;
}

std::optional<PeImage> parsePeImage(const std::string &fileBytes, std::string *reason)
{
    // Reads past the end give an empty or shortened string, as ByteReader allows.
    ByteReader read = [&fileBytes](uint64_t offset, uint64_t count) {
        return offset >= fileBytes.size() ? std::string() : fileBytes.substr(size_t(offset), size_t(count));
    };
    return parsePeImage(read, fileBytes.size(), reason);
}

std::optional<PeImage> parsePeImageFile(const std::string &path, uint64_t fileSize, std::string *reason)
{
    // Each range is read from disk only as asked, so only headers and tables are loaded.
    ByteReader read = [&path](uint64_t offset, uint64_t count) { return readFileRange(path, offset, count); };
    return parsePeImage(read, fileSize, reason);
}
