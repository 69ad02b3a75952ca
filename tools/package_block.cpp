/*
 * Finds the configuration block in an image by its XORed signature and converts the block between
 * scrambled bytes, plain bytes and a PackageConfig. Decoding unscrambles a copy, copies it over
 * the struct, then rewrites each integer field from little-endian bytes. Encoding runs the same
 * steps in reverse order. Text and integer fields are reached by byte offset into PackageConfig,
 * whose layout matches the block's, so the field table's offsets serve for both.
 */
#include "package_block.h"

#include "byte_io.h"

#include <cstring>

namespace {

/* FIELD_OFFSET, FIELD_SIZE and FIELD_FLAGS: 4-byte little-endian integers. */
bool isIntegerField(const ConfigField &field)
{
    return field.kind == FIELD_OFFSET || field.kind == FIELD_SIZE || field.kind == FIELD_FLAGS;
}

} // namespace

std::string scrambledSignature()
{
    // Searching for the XORed copy lets findBlocks match the raw, still scrambled bytes of a file
    // without unscrambling it first.
    std::string signature(CONFIG_SIGNATURE, CONFIG_SIGNATURE_BYTES);
    for (char &c : signature)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ CONFIG_KEY);
    return signature;
}

std::vector<uint64_t> findBlocks(const std::string &bytes, uint64_t limit)
{
    std::vector<uint64_t> starts;
    const std::string signature = scrambledSignature();
    // Clamping to the data's size keeps a limit past the end from reaching beyond bytes.
    size_t end = limit < bytes.size() ? size_t(limit) : bytes.size();
    // find returns rising positions, so once one match runs past end every later one does too, and
    // the loop stops there. Restarting at at + 1 rather than after the match also catches
    // overlapping matches.
    for (size_t at = bytes.find(signature); at != std::string::npos && at + signature.size() <= end;
         at = bytes.find(signature, at + 1)) {
        // A match is kept only when its block starts at or after byte 0 and ends within end. A
        // match closer to the file's start than the signature's offset in the block would give a
        // negative start and is skipped.
        if (at >= CONFIG_SIGNATURE_OFFSET && at - CONFIG_SIGNATURE_OFFSET + CONFIG_BYTES <= end)
            starts.push_back(at - CONFIG_SIGNATURE_OFFSET);
    }
    return starts;
}

void scrambleBlock(unsigned char *bytes)
{
    for (size_t i = 0; i < CONFIG_BYTES; ++i)
        bytes[i] ^= CONFIG_KEY;
}

const ConfigField &configFieldAt(size_t offset)
{
    for (const ConfigField &field : CONFIG_FIELDS)
        if (field.offset == offset)
            return field;
    // When no field starts at offset, the first table entry is returned, so callers must pass an
    // offset taken from the table.
    return CONFIG_FIELDS[0];
}

/* PackageConfig's layout is the block's (package_format.h checks it), so a
 * field's native value lies at the field's offset. */
uint32_t configInteger(const PackageConfig &config, size_t offset)
{
    uint32_t value;
    // memcpy reads the four bytes without an unaligned or type-punned access at an arbitrary
    // offset.
    std::memcpy(&value, reinterpret_cast<const unsigned char *>(&config) + offset, 4);
    return value;
}

void setConfigInteger(PackageConfig &config, size_t offset, uint32_t value)
{
    std::memcpy(reinterpret_cast<unsigned char *>(&config) + offset, &value, 4);
}

const char (&configField(const PackageConfig &config, size_t offset))[CONFIG_TEXT_BYTES]
{
    return *reinterpret_cast<const char(*)[CONFIG_TEXT_BYTES]>(reinterpret_cast<const char *>(&config) + offset);
}

char (&configField(PackageConfig &config, size_t offset))[CONFIG_TEXT_BYTES]
{
    return *reinterpret_cast<char(*)[CONFIG_TEXT_BYTES]>(reinterpret_cast<char *>(&config) + offset);
}

PackageConfig decodePlainBlock(const unsigned char *plain)
{
    PackageConfig config;
    // The raw copy fills in the text fields. The integers arrive in the block's byte order and are
    // then overwritten with host values.
    std::memcpy(&config, plain, CONFIG_BYTES);
    for (const ConfigField &field : CONFIG_FIELDS)
        if (isIntegerField(field))
            setConfigInteger(config, field.offset, readLe32(plain + field.offset));
    return config;
}

void encodePlainBlock(const PackageConfig &config, unsigned char *plain)
{
    // The raw copy lays down the text fields, and the loop then puts each integer in little-endian
    // order over its host-order copy.
    std::memcpy(plain, &config, CONFIG_BYTES);
    for (const ConfigField &field : CONFIG_FIELDS)
        if (isIntegerField(field))
            writeLe32(plain + field.offset, configInteger(config, field.offset));
}

void unscrambleBlock(const unsigned char *scrambled, unsigned char *plain)
{
    // XOR is its own inverse, so unscrambling is a copy followed by the same XOR pass.
    std::memcpy(plain, scrambled, CONFIG_BYTES);
    scrambleBlock(plain);
}

PackageConfig decodeBlock(const unsigned char *scrambled)
{
    unsigned char plain[CONFIG_BYTES];
    unscrambleBlock(scrambled, plain);
    return decodePlainBlock(plain);
}

void encodeBlock(const PackageConfig &config, unsigned char *scrambled)
{
    // Encodes straight into the destination, then XORs it in place, so no second buffer is needed.
    encodePlainBlock(config, scrambled);
    scrambleBlock(scrambled);
}

std::string fieldText(const char (&field)[CONFIG_TEXT_BYTES])
{
    // A field with no NUL yields all 64 bytes, which fieldTerminated reports as false.
    return std::string(field, strnlen(field, CONFIG_TEXT_BYTES));
}

bool fieldTerminated(const char (&field)[CONFIG_TEXT_BYTES])
{
    return strnlen(field, CONFIG_TEXT_BYTES) < CONFIG_TEXT_BYTES;
}

void setFieldText(char (&field)[CONFIG_TEXT_BYTES], const std::string &ansi)
{
    std::memset(field, 0, CONFIG_TEXT_BYTES);
    // At most CONFIG_TEXT_BYTES - 1 bytes are copied, so the memset always leaves a NUL
    // terminator. For example, a 70-byte string keeps its first 63 bytes.
    std::memcpy(field, ansi.data(), ansi.size() < CONFIG_TEXT_BYTES ? ansi.size() : CONFIG_TEXT_BYTES - 1);
}
