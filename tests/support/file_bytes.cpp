/*
 * Reads a file whole into a string and overwrites a file with a byte buffer, both in binary mode
 * so no byte is translated.
 */
#include "file_bytes.h"

#include <fstream>
#include <iterator>

std::string readFileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFileBytes(const std::string &path, const void *bytes, size_t count)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char *>(bytes), std::streamsize(count));
    return bool(out.flush());
}
