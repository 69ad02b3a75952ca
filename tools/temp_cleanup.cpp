#include "temp_cleanup.h"

#include <csignal>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

const int MAX_TEMPORARIES = 32;
const size_t MAX_PATH_BYTES = 4096;

/* A slot's path is complete before `used` is set and `used` is cleared
 * before the slot is reused, so the handler never reads a half-written one. */
struct Slot {
    volatile std::sig_atomic_t used;
    char path[MAX_PATH_BYTES];
};

Slot slots[MAX_TEMPORARIES];
bool installed = false;

void removeRegisteredTemporaries();

#ifdef _WIN32

/* Paths are UTF-8, as everywhere in the tool; the console handler runs on a
 * thread of its own, so ordinary calls are fine here. */
void removePath(const char *utf8)
{
    wchar_t path[MAX_PATH_BYTES];
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, path, int(MAX_PATH_BYTES)) - 1;
    if (length <= 0 || DeleteFileW(path))
        return;
    wchar_t child[MAX_PATH_BYTES + MAX_PATH];
    std::memcpy(child, path, size_t(length) * sizeof(wchar_t));
    std::memcpy(child + length, L"\\*", 3 * sizeof(wchar_t));
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(child, &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            size_t nameLength = wcslen(found.cFileName);
            std::memcpy(child + length + 1, found.cFileName, (nameLength + 1) * sizeof(wchar_t));
            DeleteFileW(child);
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(path);
}

/* Runs on its own thread; returning FALSE lets the default handler end the
 * process. */
BOOL WINAPI onConsoleControl(DWORD)
{
    removeRegisteredTemporaries();
    return FALSE;
}

#else

/* Empties a flat folder with calls that are safe in a signal handler:
 * open, the raw directory-entry system call where there is one, unlinkat. */
void emptyFolder(const char *path)
{
#if defined(__linux__) && defined(SYS_getdents64)
    int folder = open(path, O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return;
    alignas(8) char entries[4096];
    long got;
    while ((got = syscall(SYS_getdents64, folder, entries, sizeof entries)) > 0) {
        for (long at = 0; at < got;) {
            /* linux_dirent64: inode (8), offset (8), record length (2), type (1), name */
            unsigned short recordLength;
            std::memcpy(&recordLength, entries + at + 16, sizeof recordLength);
            const char *name = entries + at + 19;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
                unlinkat(folder, name, 0);
            at += recordLength;
        }
    }
    close(folder);
#else
    (void)path; /* elsewhere only an already empty folder goes */
#endif
}

void removePath(const char *path)
{
    if (unlink(path) == 0)
        return;
    emptyFolder(path);
    rmdir(path);
}

void onSignal(int signalNumber)
{
    removeRegisteredTemporaries();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

#endif

/* Removes every registered temporary now: files are unlinked, folders
 * emptied (one level: our temporaries are flat) and removed. What the
 * handlers run; callable from a signal handler. */
void removeRegisteredTemporaries()
{
    for (int i = MAX_TEMPORARIES - 1; i >= 0; --i)
        if (slots[i].used) {
            removePath(slots[i].path);
            slots[i].used = 0;
        }
}

} // namespace

void installInterruptCleanup()
{
    if (installed)
        return;
    installed = true;
#ifdef _WIN32
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
#else
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
#endif
}

RegisteredTemporary::RegisteredTemporary(const std::string &path) : slot_(-1)
{
    if (path.size() >= MAX_PATH_BYTES)
        return;
    for (int i = 0; i < MAX_TEMPORARIES; ++i)
        if (!slots[i].used) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].used = 1;
            slot_ = i;
            return;
        }
}

RegisteredTemporary::~RegisteredTemporary()
{
    if (slot_ >= 0)
        slots[slot_].used = 0;
}
