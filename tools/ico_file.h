/* Icons: an .ico file's images, and the same images as Windows keeps them in
 * resources (one RT_ICON per image, an RT_GROUP_ICON directory naming them). */
#ifndef QUORBELL_ICO_FILE_H
#define QUORBELL_ICO_FILE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/* One image: its directory fields as the file gives them and its bytes, a
 * DIB (header, colours, mask) or a whole PNG file. */
struct IconImage {
    uint8_t width, height, colorCount, reserved; /* 0 width/height: 256 */
    uint16_t planes, bitCount;
    std::string data;
};

/* What the image bytes themselves say. */
struct IconImageFacts {
    uint32_t width, height;
    uint32_t bitsPerPixel;
    bool png;
};

/* The images of an .ico file, or nothing and a reason: wrong header, no
 * images, an image outside the file or one that is neither a DIB nor a PNG. */
std::optional<std::vector<IconImage>> parseIcoFile(const std::string &bytes, std::string *reason);

/* Size, depth and kind from a DIB's header or a PNG's IHDR; nothing when
 * the bytes are neither. */
std::optional<IconImageFacts> iconImageFacts(const std::string &data);

/* The RT_GROUP_ICON data naming image i as RT_ICON `firstId` + i. */
std::string groupIconData(const std::vector<IconImage> &images, uint16_t firstId);

struct GroupEntry {
    IconImage fields; /* data empty: it lives in the RT_ICON */
    uint32_t bytes;
    uint16_t iconId;
};

/* A group's entries, or nothing and a reason when it is malformed. */
std::optional<std::vector<GroupEntry>> parseGroupIcon(const std::string &data, std::string *reason);

#endif
