/* Little-endian fields on strings (the format's, little_endian.h, on
 * bytes), the tool's errors and whole-file helpers shared by the package
 * code. */
#ifndef QUORBELL_BYTE_IO_H
#define QUORBELL_BYTE_IO_H

#include "exit_codes.h"
#include "little_endian.h"

#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <system_error>

/* A failure the command reports: bad arguments, unreadable files, corrupt
 * input, a refusing system. `exitCode` is what the command ends with (see
 * exit_codes.h); `what()` is the one line the user sees. */
struct ToolError : std::runtime_error {
    int exitCode;
    ToolError(int code, const std::string &message) : std::runtime_error(message), exitCode(code) {}
};

inline ToolError usageError(const std::string &message) { return ToolError(EXIT_USAGE, message); }
inline ToolError checkError(const std::string &message) { return ToolError(EXIT_DAMAGED, message); }

/* "WHAT: REASON" with the system's reason for `error` ("No space left on
 * device"). A path that does not exist is the user's mistake (exit 2);
 * anything else the system's (exit 3). */
ToolError systemError(const std::string &what, std::error_code error);

/* errno as an error code, for failures of the C and C++ libraries and of
 * PlatformFile calls (C file descriptors on every platform). Read it
 * straight after the failing call. */
inline std::error_code errnoError() { return std::error_code(errno, std::generic_category()); }

/* Sets *reason (when given) to why a reader refuses its input and returns
 * the refusal: false, or an empty optional for `refuse<std::optional<T>>`. */
template <typename Answer = bool>
Answer refuse(std::string *reason, const std::string &text)
{
    if (reason)
        *reason = text;
    return Answer();
}

inline const unsigned char *bytesOf(const std::string &s)
{
    return reinterpret_cast<const unsigned char *>(s.data());
}

/* The same on the bytes of a string, at `at` (which the string must hold),
 * or appended to its end. */
inline uint16_t readLe16(const std::string &s, size_t at) { return readLe16(bytesOf(s) + at); }
inline uint32_t readLe32(const std::string &s, size_t at) { return readLe32(bytesOf(s) + at); }
inline void writeLe16(std::string &s, size_t at, uint16_t value)
{
    writeLe16(reinterpret_cast<unsigned char *>(&s[at]), value);
}
inline void writeLe32(std::string &s, size_t at, uint32_t value)
{
    writeLe32(reinterpret_cast<unsigned char *>(&s[at]), value);
}
inline void appendLe16(std::string &s, uint16_t value)
{
    unsigned char bytes[2];
    writeLe16(bytes, value);
    s.append(reinterpret_cast<const char *>(bytes), 2);
}
inline void appendLe32(std::string &s, uint32_t value)
{
    unsigned char bytes[4];
    writeLe32(bytes, value);
    s.append(reinterpret_cast<const char *>(bytes), 4);
}

/* Size of a regular file; throws ToolError(exitCode) when it cannot be read. */
uint64_t regularFileSize(const std::string &path, int exitCode);

/* Up to `count` bytes at `offset`; fewer where the file ends. */
std::string readFileRange(const std::string &path, uint64_t offset, uint64_t count);

std::string readWholeFile(const std::string &path, int exitCode);

/* CRC-32 (crc32.h) of `count` bytes at `offset`, each XOR `key` first; sets
 * `complete` false when the file ends early. */
uint32_t crcOfFileRange(const std::string &path, uint64_t offset, uint64_t count, unsigned char key,
                        bool *complete);

/* Random hex digits for names of temporary files and directories. */
std::string randomSuffix();

#endif
