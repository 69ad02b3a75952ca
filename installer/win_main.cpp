/* Windows entry. The installer links no C runtime: this file is its start-up.
 * It closes the DLL search to the system directory before anything else is
 * loaded, takes argument 0 from the command line, and ends the process with
 * installMain's exit code. comctl32 is not imported: an elevated setup.exe
 * started from a download folder must never load a comctl32.dll lying there,
 * so it is loaded here, by hand, from the system directory. */
#include "install_run.h"

/* Argument 0 can be as long as the command line (32767 characters). */
static char argumentZero[32768];

/* Copies argument 0 of `commandLine` into argumentZero as the C runtime
 * splits it: a double quote toggles quoting and is dropped; outside quotes a
 * space or tab ends the argument. Backslashes are taken literally. */
static void parseArgumentZero(const char *commandLine)
{
    bool quoted = false;
    unsigned length = 0;
    for (const char *c = commandLine; *c != '\0'; ++c) {
        if (*c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && (*c == ' ' || *c == '\t'))
            break;
        if (length + 1 < sizeof argumentZero)
            argumentZero[length++] = *c;
    }
    argumentZero[length] = '\0';
}

/* Windows 8 and later, and Vista/7 with KB2533623, offer
 * SetDefaultDllDirectories; where it is missing, the explicit system-path
 * load below still keeps comctl32 safe. */
static void restrictDllSearch()
{
    typedef BOOL(WINAPI * SetDirectories)(DWORD);
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    SetDirectories setDirectories =
        kernel ? (SetDirectories)(void *)GetProcAddress(kernel, "SetDefaultDllDirectories") : nullptr;
    if (setDirectories != nullptr)
        setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

/* comctl32 from the system directory: by search flag where the system knows
 * it, else by its full path. */
static HMODULE loadSystemCommonControls()
{
    static const char NAME[] = "comctl32.dll";
    HMODULE module = LoadLibraryExA(NAME, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module != nullptr)
        return module;
    char path[MAX_PATH + sizeof NAME + 1];
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    path[length] = '\\';
    for (unsigned i = 0; i < sizeof NAME; ++i)
        path[length + 1 + i] = NAME[i];
    return LoadLibraryA(path);
}

/* The InitCommonControlsEx that installMain calls (platform.h). */
BOOL systemInitCommonControlsEx(const INITCOMMONCONTROLSEX *controls)
{
    typedef BOOL(WINAPI * InitControls)(const INITCOMMONCONTROLSEX *);
    HMODULE module = loadSystemCommonControls();
    InitControls init = module ? (InitControls)(void *)GetProcAddress(module, "InitCommonControlsEx") : nullptr;
    return init != nullptr && init(controls);
}

extern "C" void installerEntry()
{
    restrictDllSearch();
    parseArgumentZero(GetCommandLineA());
    programPath = argumentZero;
    ExitProcess(UINT(installMain()));
}
