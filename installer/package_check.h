/* Checking the whole package before anything is written: the names, then
 * the payload. */
#ifndef QUORBELL_PACKAGE_CHECK_H
#define QUORBELL_PACKAGE_CHECK_H

#include "platform.h"

/* True when every member name is a plain file name of its own and the
 * payload is sound: every packed stream decodes (framing, checksums,
 * declared lengths) and every member lies inside the package. Writes
 * nothing; leaves the package at an unspecified position. */
bool checkPackage(HANDLE package);

/* Whether the lead (when present), saver and tail names are plain file names
 * (isPlainFileName) and no two are the same. */
bool memberNamesArePlain();

#endif
