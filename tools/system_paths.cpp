/*
 * Wraps the two operating-system calls the tool needs, with a Windows branch on wide-character
 * APIs and another on std::filesystem and /proc.
 */
#include "system_paths.h"

#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

std::string executableDirectory()
{
#ifdef _WIN32
    wchar_t path[32768];
    DWORD length = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
    // A length equal to the buffer size means the path was truncated, so it is treated like a
    // failure (0) and reported as unknown.
    if (length == 0 || length >= sizeof path / sizeof path[0])
        return std::string();
    return fs::path(path).parent_path().u8string();
#else
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : self.parent_path().u8string();
#endif
}

bool replaceFile(const std::string &from, const std::string &to, std::error_code *error)
{
#ifdef _WIN32
    /* Spelled out: a plain rename refuses an existing target here. */
    if (MoveFileExW(fs::u8path(from).c_str(), fs::u8path(to).c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    if (error)
        *error = std::error_code(int(GetLastError()), std::system_category());
    return false;
#else
    std::error_code failure;
    fs::rename(fs::u8path(from), fs::u8path(to), failure);
    // `error` is overwritten even on success, with an empty code.
    if (error)
        *error = failure;
    return !failure;
#endif
}
