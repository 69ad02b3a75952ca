/* The configuration block as the tool sees it: found in a file by its
 * scrambled signature, read into a PackageConfig and written back, its
 * fields reached through the format's field and member tables. */
#ifndef QUORBELL_PACKAGE_BLOCK_H
#define QUORBELL_PACKAGE_BLOCK_H

#include "package_format.h"

#include <cstdint>
#include <string>
#include <vector>

/* The signature as it appears in an image: every byte XOR CONFIG_KEY. */
std::string scrambledSignature();

/* Block starts (signature match minus its offset in the block) of every
 * occurrence within bytes[0, limit) that leaves room for a whole block. */
std::vector<uint64_t> findBlocks(const std::string &bytes, uint64_t limit);

/* XORs CONFIG_BYTES bytes with CONFIG_KEY: scrambles and unscrambles. */
void scrambleBlock(unsigned char *bytes);

/* Copies the CONFIG_BYTES scrambled bytes of an image to `plain`, unscrambled. */
void unscrambleBlock(const unsigned char *scrambled, unsigned char *plain);

/* Unscrambled block bytes (CONFIG_BYTES of them) to a config and back;
 * integers are little-endian whatever the host. */
PackageConfig decodePlainBlock(const unsigned char *plain);
void encodePlainBlock(const PackageConfig &config, unsigned char *plain);

/* The same for the scrambled bytes of an image. */
PackageConfig decodeBlock(const unsigned char *scrambled);
void encodeBlock(const PackageConfig &config, unsigned char *scrambled);

/* The field at `offset` in CONFIG_FIELDS (offset must start one). */
const ConfigField &configFieldAt(size_t offset);

/* A 4-byte integer field (FIELD_OFFSET, FIELD_SIZE, FIELD_FLAGS) by offset. */
uint32_t configInteger(const PackageConfig &config, size_t offset);
void setConfigInteger(PackageConfig &config, size_t offset, uint32_t value);

inline uint32_t configMemberSize(const PackageConfig &config, MemberRole role)
{
    return configInteger(config, MEMBER_LAYOUT[role].sizeOffset);
}

/* A 64-byte name or text field by offset. */
const char (&configField(const PackageConfig &config, size_t offset))[CONFIG_TEXT_BYTES];
char (&configField(PackageConfig &config, size_t offset))[CONFIG_TEXT_BYTES];

/* A text field's string: its bytes up to the first NUL, or all 64. */
std::string fieldText(const char (&field)[CONFIG_TEXT_BYTES]);
bool fieldTerminated(const char (&field)[CONFIG_TEXT_BYTES]);
/* Stores `ansi` (at most 63 bytes) and clears the rest of the field. */
void setFieldText(char (&field)[CONFIG_TEXT_BYTES], const std::string &ansi);

#endif
