/* Taking an Authenticode signature off an executable. A signed installer
 * stub cannot stay signed once its block is filled in and a payload follows
 * it, so build drops the signature and the package is signed afterwards. */
#ifndef QUORBELL_PE_SIGNATURE_H
#define QUORBELL_PE_SIGNATURE_H

#include "pe_image.h"

#include <cstdint>
#include <string>

/* When `image` (parsed from `fileBytes`) carries a certificate table at the
 * end of the file, after the image, removes it: the table's bytes are cut
 * off (with the zero padding a signer may put before it), the security
 * directory entry and the header checksum are zeroed. Returns the number of
 * bytes removed, 0 when there was no such table and nothing changed. */
uint64_t dropCertificateTable(std::string &fileBytes, const PeImage &image);

#endif
