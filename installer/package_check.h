/* Checking the whole package before anything is written. With a digest
 * record: the record's own CRC, the block's CRC (version 2), the names, then
 * the payload's CRC. Without one (a package from another producer): the
 * names, then a dry run of the packed streams; stored members then cannot
 * be checked. */
#ifndef QUORBELL_PACKAGE_CHECK_H
#define QUORBELL_PACKAGE_CHECK_H

#include "platform.h"

/* True when the record (if any) holds, every member name is a plain file
 * name of its own, and the payload is sound: its CRC matches the record's,
 * or without a record every packed stream decodes (framing, checksums,
 * declared lengths) and every member lies inside the package. Writes
 * nothing; leaves the package at an unspecified position. */
bool checkPackage(HANDLE package);

#endif
