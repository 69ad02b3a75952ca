/* The installer's settings: the one PackageConfig block (package_format.h)
 * in initialized data, stored XOR CONFIG_KEY in the image and unscrambled in
 * place once at start. */
#ifndef QUORBELL_PACKAGE_CONFIG_H
#define QUORBELL_PACKAGE_CONFIG_H

#include "package_format.h"

#include <cstdint>

extern PackageConfig packageConfig;

/* Replaces every byte of the block by itself XOR CONFIG_KEY. */
void unscrambleConfig();

/* Ends every name and text field at its 64th byte at the latest, so a field
 * with no NUL reads as its first 63 characters and nothing reads past it. */
void terminateConfigTexts();

inline bool hasText(const char *field) { return field[0] != '\0'; }

inline bool configFlag(uint32_t flag) { return (packageConfig.flags & flag) != 0; }

#endif
