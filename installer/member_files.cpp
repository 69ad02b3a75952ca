#include "member_files.h"

#include <cstring>

namespace {

/* The control panel window that may hold the installed saver open; it is
 * asked to quit when the saver is replaced and after registration. */
const char DISPLAY_PROPERTIES_TITLE[] = "Display Properties";
const char FALLBACK_WINDOWS_DIRECTORY[] = "c:\\win95";
const char TEMP_PREFIX[] = "qb";
const DWORD QUIT_GRACE_MILLISECONDS = 1000;

unsigned char copyBuffer[COPY_BUFFER_BYTES];

bool isShortNameCharacter(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

/* The directory's length, or 0 when it does not fit a MAX_PATH buffer. */
unsigned readWindowsDirectory(char (&directory)[MAX_PATH])
{
    UINT length = GetWindowsDirectoryA(directory, MAX_PATH);
    if (length == 0) {
        std::memcpy(directory, FALLBACK_WINDOWS_DIRECTORY, sizeof FALLBACK_WINDOWS_DIRECTORY);
        return sizeof FALLBACK_WINDOWS_DIRECTORY - 1;
    }
    /* A directory too long for the buffer reports the size it needs instead;
     * the buffer then holds nothing usable. */
    if (length >= MAX_PATH)
        return 0;
    return length;
}

/* A new, empty, uniquely named file in the Windows directory; false (and
 * `path` empty) when none can be made. */
bool makeTempFile(char (&path)[MAX_PATH])
{
    char directory[MAX_PATH];
    path[0] = '\0';
    if (readWindowsDirectory(directory) == 0)
        return false;
    if (GetTempFileNameA(directory, TEMP_PREFIX, 0, path) != 0)
        return true;
    path[0] = '\0';
    return false;
}

bool rename(const char *from, const char *to)
{
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

/* Renames `from` onto `to`; the display control panel may hold `to` open. */
bool renameWithRetry(const char *from, const char *to)
{
    if (rename(from, to))
        return true;
    if (!askDisplayPropertiesToQuit())
        return false;
    Sleep(QUIT_GRACE_MILLISECONDS);
    return rename(from, to);
}

/* 0: no such entry; 1: a file; -1: something that is not a file. */
int targetKind(const char *path)
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    FindClose(search);
    return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? -1 : 1;
}

bool placeMember(MemberSlot &slot)
{
    int kind = targetKind(slot.target.text);
    if (kind < 0)
        return false;
    if (kind > 0) {
        if (!makeTempFile(slot.aside))
            return false;
        if (!renameWithRetry(slot.target.text, slot.aside)) {
            DeleteFileA(slot.aside);
            slot.aside[0] = '\0';
            return false;
        }
    }
    if (!renameWithRetry(slot.temp, slot.target.text))
        return false;
    slot.temp[0] = '\0';
    slot.placed = true;
    return true;
}

/* Back to the directory as it was, latest member first. A file aside that
 * cannot be renamed back keeps its temporary name rather than be lost. */
void rollBack()
{
    for (int role = MEMBER_FILES - 1; role >= 0; --role) {
        MemberSlot &slot = memberSlots[role];
        if (slot.placed)
            DeleteFileA(slot.target.text);
        slot.placed = false;
        if (slot.aside[0] != '\0' && rename(slot.aside, slot.target.text))
            slot.aside[0] = '\0';
    }
}

} // namespace

MemberPath windowsPath(const char *name)
{
    MemberPath path;
    char directory[MAX_PATH];
    unsigned length = readWindowsDirectory(directory);
    path.valid = length != 0;
    if (!path.valid) {
        path.text[0] = '\0';
        return path;
    }
    std::memcpy(path.text, directory, length);
    if (path.text[length - 1] != '\\')
        path.text[length++] = '\\';
    /* Names come from 64-byte fields ending in NUL, so they always fit. */
    size_t nameLength = strnlen(name, MEMBER_PATH_BYTES - 1 - length);
    std::memcpy(path.text + length, name, nameLength);
    path.text[length + nameLength] = '\0';
    return path;
}

bool looksLikeShortName(const char *name)
{
    int budget = 8;
    bool separatorSeen = false;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c; ++c) {
        if (!isShortNameCharacter(*c)) {
            if (*c < 0x2E || *c > 0x7F || separatorSeen)
                return false;
            separatorSeen = true;
            budget = 4;
        }
        if (--budget < 0)
            return false;
    }
    return true;
}

MemberPath shortWindowsPath(const char *name)
{
    MemberPath longPath = windowsPath(name);
    if (!longPath.valid || looksLikeShortName(name))
        return longPath;

    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(longPath.text, &found);
    if (search == INVALID_HANDLE_VALUE)
        return longPath;
    FindClose(search);
    found.cAlternateFileName[sizeof found.cAlternateFileName - 1] = '\0';
    if (found.cAlternateFileName[0] == '\0')
        return longPath;
    return windowsPath(found.cAlternateFileName);
}

bool askDisplayPropertiesToQuit()
{
    HWND displayProperties = FindWindowA(nullptr, DISPLAY_PROPERTIES_TITLE);
    if (displayProperties == nullptr)
        return false;
    PostMessageA(displayProperties, WM_QUIT, 0, 0);
    return true;
}

void xorBytes(unsigned char *bytes, uint32_t count, unsigned char key)
{
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] ^= key;
}

bool writeAll(HANDLE file, const void *bytes, DWORD count)
{
    DWORD written = 0;
    return WriteFile(file, bytes, count, &written, nullptr) && written == count;
}

bool copyStoredMember(HANDLE package, uint32_t size, HANDLE out, unsigned char key)
{
    while (size > 0) {
        DWORD chunk = size < COPY_BUFFER_BYTES ? size : COPY_BUFFER_BYTES;
        size -= chunk;
        DWORD got = 0;
        ReadFile(package, copyBuffer, chunk, &got, nullptr);
        if (got != chunk)
            return false;
        xorBytes(copyBuffer, got, key);
        if (!writeAll(out, copyBuffer, chunk))
            return false;
    }
    return true;
}

HANDLE openMemberTemp(MemberFile role, const char *name)
{
    MemberSlot &slot = memberSlots[role];
    slot.target = windowsPath(name);
    if (!slot.target.valid || !makeTempFile(slot.temp))
        return INVALID_HANDLE_VALUE;
    slot.file = CreateFileA(slot.temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    return slot.file;
}

void closeMemberTemps()
{
    for (MemberSlot &slot : memberSlots) {
        if (slot.file != INVALID_HANDLE_VALUE)
            CloseHandle(slot.file);
        slot.file = INVALID_HANDLE_VALUE;
    }
}

bool commitMembers()
{
    for (MemberSlot &slot : memberSlots) {
        if (slot.temp[0] != '\0' && !placeMember(slot)) {
            rollBack();
            return false;
        }
    }
    /* Every member is in place: the old files are no longer needed. One that
     * cannot be deleted (another program holds it) stays as a temporary
     * file; the install itself is complete. */
    for (MemberSlot &slot : memberSlots) {
        if (slot.aside[0] != '\0')
            DeleteFileA(slot.aside);
        slot.aside[0] = '\0';
    }
    return true;
}

void discardMembers()
{
    for (MemberSlot &slot : memberSlots) {
        if (slot.temp[0] != '\0')
            DeleteFileA(slot.temp);
        slot.temp[0] = '\0';
    }
}
