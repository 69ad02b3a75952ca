/*
 * Reads .ico files and the group-icon data that Windows resources keep, and writes group data.
 * Both formats begin with the same 6-byte header, checked by checkDirectoryHeader. An .ico entry
 * is 16 bytes, with a size and offset locating its image within the file. A group entry is 14
 * bytes, with a 16-bit resource id in place of the offset. directoryFields reads the 8 leading
 * bytes the two layouts share. parseIcoFile copies each image's bytes and accepts one only if
 * iconImageFacts recognises it as a PNG or a DIB. groupIconData writes the 14-byte form, numbering
 * the images from a given id.
 */
#include "ico_file.h"

#include "byte_io.h"

namespace {

const size_t ICO_HEADER_BYTES = 6;
const size_t ICO_ENTRY_BYTES = 16;
const size_t GROUP_ENTRY_BYTES = 14;
const uint16_t ICON_TYPE = 1;
const uint32_t DIB_HEADER_MIN = 40;
const char PNG_SIGNATURE[] = "\x89PNG\r\n\x1a\n";
// An 8-byte signature, 8 bytes of chunk length and type, and 13 bytes of IHDR data: 29 bytes in
// all.
const size_t PNG_IHDR_END = 8 + 8 + 13;

uint32_t getBe32(const std::string &s, size_t at)
{
    const unsigned char *p = bytesOf(s) + at;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

/* Reserved 0, type 1, at least one image, entries inside the bytes. */
bool checkDirectoryHeader(const std::string &bytes, size_t entryBytes, std::string *reason)
{
    // entryBytes lets one check serve both layouts. Three .ico entries need at least 6 + 3 × 16 =
    // 54 bytes.
    if (bytes.size() < ICO_HEADER_BYTES || readLe16(bytes, 0) != 0 || readLe16(bytes, 2) != ICON_TYPE)
        return refuse(reason, "not an icon (no icon directory header)");
    size_t count = readLe16(bytes, 4);
    if (count == 0)
        return refuse(reason, "the icon holds no images");
    if (bytes.size() < ICO_HEADER_BYTES + count * entryBytes)
        return refuse(reason, "the icon directory is cut short");
    return true;
}

IconImage directoryFields(const std::string &bytes, size_t at)
{
    IconImage image;
    image.width = uint8_t(bytes[at]);
    image.height = uint8_t(bytes[at + 1]);
    image.colorCount = uint8_t(bytes[at + 2]);
    image.reserved = uint8_t(bytes[at + 3]);
    image.planes = readLe16(bytes, at + 4);
    image.bitCount = readLe16(bytes, at + 6);
    return image;
}

// Channels per PNG colour type. Zero marks an unknown type, and the caller refuses it.
uint32_t pngChannels(uint8_t colourType)
{
    switch (colourType) {
    case 0: return 1; /* grey */
    case 2: return 3; /* RGB */
    case 3: return 1; /* palette */
    case 4: return 2; /* grey and alpha */
    case 6: return 4; /* RGBA */
    default: return 0;
    }
}

} // namespace

std::optional<IconImageFacts> iconImageFacts(const std::string &data)
{
    // Shorter data compares fewer bytes and fails the match, so it falls through to the DIB test.
    if (data.compare(0, 8, PNG_SIGNATURE, 8) == 0) {
        if (data.size() < PNG_IHDR_END || data.compare(12, 4, "IHDR") != 0)
            return std::nullopt;
        // Offset 25 holds the colour type and offset 24 the bit depth. Bits per pixel is channels
        // × depth, so RGBA at 8 bits gives 32.
        uint32_t channels = pngChannels(uint8_t(data[25]));
        if (channels == 0)
            return std::nullopt;
        return IconImageFacts{getBe32(data, 16), getBe32(data, 20), channels * uint8_t(data[24]), true};
    }
    // The header-size field at offset 0 must be at least 40 and must lie within the data.
    if (data.size() < DIB_HEADER_MIN || readLe32(data, 0) < DIB_HEADER_MIN || readLe32(data, 0) > data.size())
        return std::nullopt;
    // The fields are read as signed, so a negative height, as in a top-down bitmap, is refused.
    // For example, a stored height of 64 reports 32.
    int32_t width = int32_t(readLe32(data, 4)), height = int32_t(readLe32(data, 8));
    if (width <= 0 || height <= 0)
        return std::nullopt;
    /* The DIB's height counts the colour rows and the mask rows. */
    return IconImageFacts{uint32_t(width), uint32_t(height) / 2, readLe16(data, 14), false};
}

std::optional<std::vector<IconImage>> parseIcoFile(const std::string &bytes, std::string *reason)
{
    if (!checkDirectoryHeader(bytes, ICO_ENTRY_BYTES, reason))
        return std::nullopt;
    std::vector<IconImage> images;
    for (size_t i = 0, count = readLe16(bytes, 4); i < count; ++i) {
        size_t entry = ICO_HEADER_BYTES + i * ICO_ENTRY_BYTES;
        IconImage image = directoryFields(bytes, entry);
        uint32_t size = readLe32(bytes, entry + 8), offset = readLe32(bytes, entry + 12);
        std::string which = "image " + std::to_string(i + 1);
        // offset is bounded first, so bytes.size() - offset cannot wrap. An image of 0 bytes is
        // refused.
        if (size == 0 || offset > bytes.size() || size > bytes.size() - offset)
            return refuse<std::optional<std::vector<IconImage>>>(reason, which + " lies outside the file");
        image.data = bytes.substr(offset, size);
        if (!iconImageFacts(image.data))
            return refuse<std::optional<std::vector<IconImage>>>(reason, which + " is neither a bitmap nor a PNG");
        images.push_back(std::move(image));
    }
    return images;
}

std::string groupIconData(const std::vector<IconImage> &images, uint16_t firstId)
{
    std::string out;
    appendLe16(out, 0);
    appendLe16(out, ICON_TYPE);
    // The count and each id are stored in 16 bits, so larger values wrap.
    appendLe16(out, uint16_t(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        const IconImage &image = images[i];
        out += char(image.width);
        out += char(image.height);
        out += char(image.colorCount);
        out += char(image.reserved);
        appendLe16(out, image.planes);
        appendLe16(out, image.bitCount);
        // The byte count written is the length of the image data held.
        appendLe32(out, uint32_t(image.data.size()));
        appendLe16(out, uint16_t(firstId + i));
    }
    return out;
}

std::optional<std::vector<GroupEntry>> parseGroupIcon(const std::string &data, std::string *reason)
{
    if (!checkDirectoryHeader(data, GROUP_ENTRY_BYTES, reason))
        return std::nullopt;
    std::vector<GroupEntry> entries;
    for (size_t i = 0, count = readLe16(data, 4); i < count; ++i) {
        size_t at = ICO_HEADER_BYTES + i * GROUP_ENTRY_BYTES;
        // Each group entry carries its byte count at +8 and its id at +12.
        entries.push_back(GroupEntry{directoryFields(data, at), readLe32(data, at + 8), readLe16(data, at + 12)});
    }
    return entries;
}
