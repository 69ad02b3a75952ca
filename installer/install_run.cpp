/*
 * Runs one installation. installMain unscrambles the configuration, asks for confirmation, holds a
 * named mutex, and calls runInstall either inside the progress window or directly. runInstall
 * opens the package file and checks it, writes members to temporaries and commits them, then
 * registers the screensaver and reports to the user. installSucceeded carries the result from
 * runInstall back to installMain's exit code.
 */
#include "install_run.h"

#include "member_files.h"
#include "package_check.h"
#include "package_config.h"
#include "package_walk.h"
#include "progress_window.h"

#include <cstring>

namespace {

const char MESSAGE_CAPTION[] = "Quorbell";
const char RUN_MUTEX_NAME[] = "Quorbell installer run";
const char EXE_SUFFIX[] = ".exe";
const unsigned EXE_SUFFIX_LENGTH = 4;
// Room for MAX_PATH characters, the suffix and the terminating NUL.
const unsigned PACKAGE_PATH_BYTES = MAX_PATH + EXE_SUFFIX_LENGTH + 1;

HANDLE openForReading(const char *path)
{
    return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

/* The running program's own file; its path may hold any character. */
HANDLE openOwnModule()
{
    WCHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut short, so it is refused like a failure.
    if (length == 0 || length >= MAX_PATH)
        return INVALID_HANDLE_VALUE;
    return CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool endsWithExe(const char *path, size_t length)
{
    // Callers pass a length above EXE_SUFFIX_LENGTH, so the suffix pointer stays within the
    // string; only ASCII letters are folded.
    const char *suffix = path + length - EXE_SUFFIX_LENGTH;
    for (unsigned i = 0; i < EXE_SUFFIX_LENGTH; ++i) {
        char c = suffix[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != EXE_SUFFIX[i])
            return false;
    }
    return true;
}

void registerScreensaver()
{
    MemberPath saver = shortWindowsPath(packageConfig.saverName);
    WritePrivateProfileStringA("boot", "SCRNSAVE.EXE", saver.text, "system.ini");
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, TRUE, nullptr, SPIF_UPDATEINIFILE);
    askDisplayPropertiesToQuit();
}

/* Check, write to temporaries, commit; nothing of the run stays behind on
 * failure. */
bool installPackage(HANDLE package)
{
    if (!checkPackage(package))
        return false;
    bool ok = walkMembers(package, false);
    closeMemberTemps();
    // Temporaries are closed before the commit, and the commit runs only after a good walk.
    // discardMembers runs on either outcome.
    ok = ok && commitMembers();
    discardMembers();
    return ok;
}

} // namespace

bool packagePathWithExe(const char *path, char *out, unsigned outSize)
{
    // strnlen stops at outSize, so a path that fills the buffer fails the size check. Example:
    // 'setup' has length 5 and needs 5 + 4 + 1 = 10 bytes, while 'a.b' (length 3) gets no suffix.
    size_t length = strnlen(path, outSize);
    bool addSuffix = length > EXE_SUFFIX_LENGTH && !endsWithExe(path, length);
    size_t needed = length + (addSuffix ? EXE_SUFFIX_LENGTH : 0) + 1;
    if (needed > outSize)
        return false;
    std::memcpy(out, path, length);
    if (addSuffix)
        std::memcpy(out + length, EXE_SUFFIX, EXE_SUFFIX_LENGTH);
    out[needed - 1] = '\0';
    return true;
}

HANDLE openPackage()
{
    // Tries the module's own path first, then programPath as given, then programPath with '.exe'
    // added.
    HANDLE package = openOwnModule();
    if (package != INVALID_HANDLE_VALUE)
        return package;
    package = openForReading(programPath);
    if (package != INVALID_HANDLE_VALUE)
        return package;
    char withExe[PACKAGE_PATH_BYTES];
    if (!packagePathWithExe(programPath, withExe, sizeof withExe))
        return INVALID_HANDLE_VALUE;
    return openForReading(withExe);
}

void closeProgress()
{
    if (progressWindow == nullptr)
        return;
    if (!configFlag(PKG_QUIET))
        SetForegroundWindow(progressWindow);
    EndDialog(progressWindow, 1);
    progressWindow = nullptr;
}

void notifyUser(const char *text)
{
    closeProgress();
    if (!configFlag(PKG_QUIET))
        MessageBoxA(nullptr, text, MESSAGE_CAPTION, MB_OK);
}

void runInstall()
{
    HANDLE package = openPackage();
    bool ok = package != INVALID_HANDLE_VALUE && installPackage(package);
    if (package != INVALID_HANDLE_VALUE)
        CloseHandle(package);
    // Recorded here because installMain reads it after runInstall returns, whether runInstall ran
    // inside the window or directly.
    installSucceeded = ok;
    if (ok) {
        registerScreensaver();
        if (hasText(packageConfig.successText))
            notifyUser(packageConfig.successText);
    }
    // Closes the window also on a success without a success text; on failure, notifyUser then
    // shows failureText.
    closeProgress();
    if (!ok)
        notifyUser(packageConfig.failureText);
}

int installMain()
{
    resetInstallState();
    installProgressHooks();
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    // The block must be unscrambled before its texts are terminated and before any field, such as
    // confirmText, is read.
    unscrambleConfig();
    terminateConfigTexts();

    if (hasText(packageConfig.confirmText) &&
        MessageBoxA(nullptr, packageConfig.confirmText, MESSAGE_CAPTION, MB_YESNO) != IDYES)
        return EXIT_DECLINED;

    /* A second copy waits here until the first has ended; an abandoned
     * mutex (its owner died) is ours all the same. Where no lock can be had
     * at all, the run goes on unguarded rather than not at all. */
    HANDLE runLock = CreateMutexA(nullptr, FALSE, RUN_MUTEX_NAME);
    bool locked = runLock != nullptr && WaitForSingleObject(runLock, INFINITE) != WAIT_FAILED;

    if (configFlag(PKG_PACKED) && !configFlag(PKG_QUIET) && hasText(packageConfig.progressText))
        showProgressWindow(runInstall);
    /* Without a window, or where it could not be created, the run goes on
     * without one. */
    runIfPending(runInstall);
    // The mutex is released only when the wait succeeded, but its handle is closed whenever it was
    // created.
    if (locked)
        ReleaseMutex(runLock);
    if (runLock != nullptr)
        CloseHandle(runLock);
    return installSucceeded ? EXIT_INSTALLED : EXIT_FAILED;
}
