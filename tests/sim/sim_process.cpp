/* The program's own process: its module path and the named mutexes it
 * creates. One process runs on the desktop, so a mutex is always free when
 * waited for; the trace shows what was held when. */
#include "sim_internal.h"

using namespace sim::detail;

namespace {

/* Mutex handles live apart from file and search handles. */
const uintptr_t MUTEX_HANDLE_BASE = 0x7e000000;

} // namespace

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    Desktop &d = desk();
    record("GetModuleFileNameW", {handleName(module), decimal(size)});
    if (module != nullptr || !fileName || size == 0 || d.modulePath.empty() || injectedFault("GetModuleFileNameW"))
        return 0;
    /* The path is ASCII or UTF-8; each byte sequence becomes one character. */
    DWORD length = 0;
    for (size_t i = 0; i < d.modulePath.size() && length + 1 < size; ++length) {
        unsigned char c = static_cast<unsigned char>(d.modulePath[i++]);
        uint32_t code = c;
        int more = c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        code = more == 2 ? c & 0x0F : more == 1 ? c & 0x1F : c;
        for (; more > 0 && i < d.modulePath.size(); --more)
            code = code << 6 | (static_cast<unsigned char>(d.modulePath[i++]) & 0x3F);
        fileName[length] = static_cast<WCHAR>(code);
    }
    fileName[length] = 0;
    return length;
}

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name)
{
    Desktop &d = desk();
    record("CreateMutexA", {initialOwner ? "TRUE" : "FALSE", str(name)});
    if (injectedFault("CreateMutexA"))
        return nullptr;
    HANDLE mutex = reinterpret_cast<HANDLE>(MUTEX_HANDLE_BASE + ++d.mutexesCreated);
    d.mutexes[mutex] = "mutex " + str(name);
    d.mutexHeld = d.mutexHeld || initialOwner;
    return mutex;
}

DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    Desktop &d = desk();
    auto mutex = d.mutexes.find(object);
    record("WaitForSingleObject", {mutex != d.mutexes.end() ? mutex->second : handleName(object),
                                   milliseconds == INFINITE ? "INFINITE" : decimal(milliseconds)});
    if (mutex == d.mutexes.end())
        return WAIT_FAILED;
    d.mutexHeld = true;
    return WAIT_OBJECT_0;
}

BOOL WINAPI ReleaseMutex(HANDLE object)
{
    Desktop &d = desk();
    auto mutex = d.mutexes.find(object);
    record("ReleaseMutex", {mutex != d.mutexes.end() ? mutex->second : handleName(object)});
    if (mutex == d.mutexes.end() || !d.mutexHeld)
        return FALSE;
    d.mutexHeld = false;
    return TRUE;
}
