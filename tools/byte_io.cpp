/*
 * Reads and measures files for the commands and turns failures into ToolError with a chosen exit
 * code. regularFileSize checks that a path names a readable regular file. readWholeFile builds on
 * it and readFileRange, and refuses a short read. crcOfFileRange streams a range through
 * crc32Update in fixed chunks, so large ranges never sit in memory whole. randomSuffix keeps one
 * generator for the whole run.
 */
#include "byte_io.h"

#include "crc32.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace fs = std::filesystem;

ToolError systemError(const std::string &what, std::error_code error)
{
    // Not-a-directory counts as missing too, because a path through a regular file, such as
    // "a.txt/b", cannot name anything.
    bool missing = error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
    // An empty error code gives the bare text with no ": reason" appended.
    return ToolError(missing ? EXIT_USAGE : EXIT_SYSTEM, error ? what + ": " + error.message() : what);
}

uint64_t regularFileSize(const std::string &path, int exitCode)
{
    std::error_code error;
    // The status lookup uses the overload that takes an error_code, so a lookup failure is
    // reported through exitCode instead of throwing a filesystem_error.
    fs::file_status status = fs::status(fs::u8path(path), error);
    if (error || !fs::exists(status))
        throw ToolError(exitCode, path + ": no such file");
    if (!fs::is_regular_file(status))
        throw ToolError(exitCode, path + ": not a regular file");
    uint64_t size = fs::file_size(fs::u8path(path), error);
    // Opening the file proves it can be read. A size alone is available even for a file the user
    // may not open.
    std::ifstream probe(fs::u8path(path), std::ios::binary);
    // errno is consulted only when the size lookup succeeded, so a size error keeps its own
    // reason.
    if (!error && !probe)
        error = errnoError();
    if (error)
        throw ToolError(exitCode, path + ": cannot be read: " + error.message());
    return size;
}

std::string readFileRange(const std::string &path, uint64_t offset, uint64_t count)
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    std::string bytes;
    // A failed open or seek yields an empty string, which callers see as a short read.
    if (!in || !in.seekg(static_cast<std::streamoff>(offset)))
        return bytes;
    bytes.resize(static_cast<size_t>(count));
    in.read(&bytes[0], static_cast<std::streamsize>(count));
    // Trims to the bytes actually read. For example, a 10-byte file read at offset 8 for 5 bytes
    // gives 2.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

std::string readWholeFile(const std::string &path, int exitCode)
{
    uint64_t size = regularFileSize(path, exitCode);
    std::string bytes = readFileRange(path, 0, size);
    // A file that shrank between the size check and the read arrives short and is refused here.
    if (bytes.size() != size)
        throw ToolError(exitCode, path + ": cannot be read");
    return bytes;
}

uint32_t crcOfFileRange(const std::string &path, uint64_t offset, uint64_t count, unsigned char key,
                        bool *complete)
{
    // 64 KiB per read. For example, a count of 100000 is read as 65536 and then 34464.
    const size_t CHUNK_BYTES = 1 << 16;
    std::ifstream in(fs::u8path(path), std::ios::binary);
    uint32_t crc = 0;
    *complete = in && in.seekg(static_cast<std::streamoff>(offset));
    std::vector<unsigned char> chunk(CHUNK_BYTES);
    while (*complete && count > 0) {
        size_t want = count < CHUNK_BYTES ? size_t(count) : CHUNK_BYTES;
        in.read(reinterpret_cast<char *>(chunk.data()), static_cast<std::streamsize>(want));
        size_t got = static_cast<size_t>(in.gcount());
        for (size_t i = 0; i < got; ++i)
            chunk[i] ^= key;
        crc = crc32Update(crc, chunk.data(), got);
        count -= got;
        // The CRC returned then covers only the bytes that were read.
        if (got < want)
            *complete = false;
    }
    return crc;
}

std::string randomSuffix()
{
    // Seeded once per run from both the random device and the clock, so later calls continue the
    // same sequence.
    static std::mt19937_64 generator(std::random_device{}() ^ static_cast<uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
    char digits[17];
    // Always exactly 8 lowercase hex digits from the low 32 bits. The 17-byte buffer holds them
    // with room to spare.
    std::snprintf(digits, sizeof digits, "%08llx",
                  static_cast<unsigned long long>(generator() & 0xFFFFFFFFu));
    return digits;
}
