/*
 * Strips a certificate table that ends the file and lies wholly after the image, zeroing its
 * directory entry and the checksum; any other layout leaves the bytes untouched.
 */
#include "pe_signature.h"

#include "byte_io.h"

uint64_t dropCertificateTable(std::string &fileBytes, const PeImage &image)
{
    uint64_t start = image.certificateOffset;
    uint64_t end = start + image.certificateSize;
    if (start == 0 || image.certificateSize == 0 || image.certificateEntryOffset == 0 || start < image.imageEnd ||
        end != fileBytes.size())
        return 0;
    /* Signers align the table to 8 bytes with zeros after the image. */
    uint64_t cut = start;
    while (cut > image.imageEnd && fileBytes[size_t(cut - 1)] == '\0')
        --cut;
    fileBytes.resize(size_t(cut));
    unsigned char *bytes = reinterpret_cast<unsigned char *>(&fileBytes[0]);
    writeLe32(bytes + image.certificateEntryOffset, 0);
    writeLe32(bytes + image.certificateEntryOffset + 4, 0);
    writeLe32(bytes + image.checksumOffset, 0);
    // Padding counts too: with imageEnd 990 and a 200-byte table at 1000 behind zeros from 996,
    // this returns 204.
    return end - cut;
}
