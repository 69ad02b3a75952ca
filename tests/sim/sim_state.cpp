/* The desktop's lifetime and its drive folder, and the test-side controls
 * that only arrange state for the calls to meet. */
#include "sim_internal.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sim {
namespace detail {

namespace {

// The one desktop, null before the first reset() and after closeDesktop(); while it is null the
// file calls pass through to the host.
std::unique_ptr<Desktop> current;

/* Closes what the desktop still holds open and removes its folder. */
void discard()
{
    if (!current)
        return;
    // Keys of files are host descriptors, so each file the program left open is closed before its
    // folder is removed.
    for (const auto &entry : current->files)
        ::close(entry.first);
    // Errors from remove_all are ignored, so a folder that cannot be fully removed never stops
    // reset() or the exit handler.
    std::error_code ignored;
    fs::remove_all(current->tempFolder, ignored);
    current.reset();
}

} // namespace

Desktop *desktop() { return current.get(); }

Desktop &desk()
{
    if (!current)
        reset();
    return *current;
}

} // namespace detail

using detail::Desktop;
using detail::desk;

void reset()
{
    // Registered once, so the last desktop's descriptors and folder are released at exit even when
    // no test calls closeDesktop().
    static bool cleanupRegistered = false;
    if (!cleanupRegistered) {
        std::atexit(detail::discard);
        cleanupRegistered = true;
    }
    // The previous desktop goes first, so no handle, fault or trace of one test reaches the next.
    detail::discard();

    std::string pattern = (fs::temp_directory_path() / "qb-desktop-XXXXXX").string();
    // mkdtemp rewrites the six X's in place, so afterwards pattern holds the new folder's name;
    // without a folder there is no drive, so failure aborts.
    if (!mkdtemp(pattern.data())) {
        std::perror("simulated desktop: mkdtemp");
        std::abort();
    }
    detail::current = std::make_unique<Desktop>();
    detail::current->tempFolder = pattern;
    // driveRoot() reads current, so this must follow the assignment; it creates the host folder of
    // the default C:\WINDOWS.
    fs::create_directories(driveRoot() + "/WINDOWS");
}

void closeDesktop() { detail::discard(); }

std::string driveRoot() { return detail::desktop() ? detail::desktop()->tempFolder + "/C" : std::string(); }

void writeFile(const std::string &windowsPath, const std::string &bytes)
{
    fs::path host = hostPath(windowsPath);
    // hostPath keeps the case of components that do not exist yet, and their folders are created
    // here so a test can place a file at any path.
    if (host.has_parent_path())
        fs::create_directories(host.parent_path());
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::string &windowsPath)
{
    std::ifstream in(hostPath(windowsPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string &windowsPath)
{
    struct stat info;
    return stat(hostPath(windowsPath).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void setWindowsDirectory(const std::string &windowsPath)
{
    Desktop &d = desk();
    d.windowsDirectory = windowsPath;
    // Only a drive path shorter than MAX_PATH gets a host folder; any other value is only stored
    // for GetWindowsDirectoryA to report.
    if (detail::isDrivePath(windowsPath) && windowsPath.size() < MAX_PATH) {
        std::error_code ignored;
        fs::create_directories(hostPath(windowsPath), ignored);
    }
}

void setShortName(const std::string &windowsPath, const std::string &shortName)
{
    desk().shortNames[detail::pathKey(windowsPath)] = shortName;
}

void failCreateFile(const std::string &windowsPath, int nth) { desk().failOpens[detail::pathKey(windowsPath)].insert(nth); }

void limitDiskSpace(uint64_t bytes, bool writeShort)
{
    Desktop &d = desk();
    d.diskLimited = true;
    d.diskLimit = bytes;
    d.writeShort = writeShort;
}

void limitPackageReads(const std::string &windowsPath, uint64_t bytes)
{
    desk().readLimits[detail::pathKey(windowsPath)] = bytes;
}

void lockFile(const std::string &windowsPath) { desk().locked.insert(detail::pathKey(windowsPath)); }

void unlockOnQuit(const std::string &windowsPath, HWND window)
{
    desk().unlockOnQuit.emplace_back(window, detail::pathKey(windowsPath));
}

// The queries below read the desktop without starting one, so before reset() they report false or
// 0.
bool screenSaverActivated() { return detail::desktop() && detail::desktop()->screenSaverActive; }

void failCall(const std::string &name, int nth) { detail::desk().failCalls[name].insert(nth); }

void setModulePath(const std::string &windowsPath) { detail::desk().modulePath = windowsPath; }

size_t openMutexCount() { return detail::desktop() ? detail::desktop()->mutexes.size() : 0; }

bool mutexHeld() { return detail::desktop() && detail::desktop()->mutexHeld; }

namespace detail {

bool injectedFault(const char *name)
{
    Desktop *d = desktop();
    if (!d)
        return false;
    // Every call is counted, failing or not, so after failCall("CreateMutexA", 2) the first call
    // counts 1 and succeeds and the second counts 2 and fails.
    int attempt = ++d->callCounts[name];
    auto faults = d->failCalls.find(name);
    return faults != d->failCalls.end() && faults->second.count(attempt) != 0;
}

} // namespace detail
} // namespace sim
