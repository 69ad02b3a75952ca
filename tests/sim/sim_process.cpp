/* The program's own process: its module path and the named mutexes it
 * creates. One process runs on the desktop, so a mutex is always free when
 * waited for; the trace shows what was held when. */
#include "sim_internal.h"

#include <algorithm>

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
    /* As Windows: a path longer than the buffer is cut to fit. */
    std::wstring wide = widePath(d.modulePath);
    DWORD length = static_cast<DWORD>(std::min<size_t>(wide.size(), size - 1));
    std::copy(wide.begin(), wide.begin() + length, fileName);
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
