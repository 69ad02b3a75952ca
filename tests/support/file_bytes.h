/* Whole files in and out as byte strings, for tests. */
#ifndef QUORBELL_FILE_BYTES_H
#define QUORBELL_FILE_BYTES_H

#include <cstddef>
#include <string>

/* Every byte of the file; empty when it cannot be read. */
std::string readFileBytes(const std::string &path);

/* Replaces the file by `count` bytes; false when it cannot be written. */
bool writeFileBytes(const std::string &path, const void *bytes, size_t count);
inline bool writeFileBytes(const std::string &path, const std::string &bytes)
{
    return writeFileBytes(path, bytes.data(), bytes.size());
}

#endif
