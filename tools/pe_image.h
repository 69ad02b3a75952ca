/* Just enough of the PE format to know where an executable's image ends in
 * its file, what a signer changed, and where the fields lie that the
 * resource rewriter updates: headers, sections, data directories, the
 * certificate table and the COFF symbols an unstripped image carries. The
 * one parse of an image for the whole tool. */
#ifndef QUORBELL_PE_IMAGE_H
#define QUORBELL_PE_IMAGE_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

/* The data directory of the certificate table (its address is a file offset). */
constexpr uint32_t SECURITY_DIRECTORY = 4;

struct PeSection {
    std::string name;
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawOffset;
    uint32_t rawSize;
};

struct PeImage {
    uint16_t machine;
    uint16_t characteristics;    /* the COFF header's flags (IMAGE_FILE_DLL...) */
    bool pe32Plus;
    uint16_t subsystem;
    uint32_t sizeOfHeaders;
    uint32_t checksum;
    uint32_t checksumOffset;     /* file offset of the checksum field */
    uint32_t certificateOffset;  /* the security directory: a file offset, 0 if none */
    uint32_t certificateSize;
    uint32_t certificateEntryOffset; /* file offset of that directory entry, 0 if none */
    std::vector<PeSection> sections;
    /* Where the fields a rewriter of the image changes lie in the file, and
     * what it needs to lay sections out. */
    uint32_t optionalHeaderOffset;
    uint32_t sectionTableOffset;
    uint32_t directoriesOffset;   /* data directory 0 */
    uint32_t sectionAlignment;
    uint32_t fileAlignment;
    uint32_t symbolTableOffset;   /* COFF symbols; 0 in a stripped image */
    /* The data directories' addresses, as many as the optional header holds
     * (at most 16). */
    std::vector<uint32_t> directoryRvas;
    /* One past the last byte the image itself occupies: headers, every
     * section's raw data and the COFF symbol and string tables. Anything
     * after it in the file is an overlay (a payload, a signature). */
    uint64_t imageEnd;
};

/* A data directory's address, 0 where the image has none. */
inline uint32_t directoryRva(const PeImage &image, uint32_t index)
{
    return index < image.directoryRvas.size() ? image.directoryRvas[index] : 0;
}

/* File offset of data directory `index`'s entry. */
inline uint32_t directoryEntryOffset(const PeImage &image, uint32_t index) { return image.directoriesOffset + 8 * index; }

/* Reads `count` bytes at `offset`; fewer where the file ends. */
using ByteReader = std::function<std::string(uint64_t offset, uint64_t count)>;

/* Parses the image, or gives nothing and a reason ("no MZ header") when the
 * bytes are not a PE file or its tables run past `fileSize`. */
std::optional<PeImage> parsePeImage(const ByteReader &read, uint64_t fileSize, std::string *reason);

std::optional<PeImage> parsePeImage(const std::string &fileBytes, std::string *reason);

/* The same for the file at `path`, `fileSize` bytes long, reading only the
 * headers and tables. */
std::optional<PeImage> parsePeImageFile(const std::string &path, uint64_t fileSize, std::string *reason);

#endif
