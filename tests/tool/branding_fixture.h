/* What the branding tests share: the author's icon the test script draws,
 * the real installers of both Windows builds, and icoutils. */
#ifndef QUORBELL_BRANDING_FIXTURE_H
#define QUORBELL_BRANDING_FIXTURE_H

#include "pe_image.h"
#include "tool_test_support.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

/* Writes the three-image test icon (16x16 32-bit, 32x32 8-bit, 256x256
 * PNG) to `path`; false without Python. The script runs once per process. */
inline bool makeTestIcon(const std::string &path)
{
    static const std::string icon = [] {
        std::string drawn = ::testing::TempDir() + "/quorbell-test-icon-" + std::to_string(::getpid()) + ".ico";
        if (std::string(QB_PYTHON).empty() ||
            runProcess({QB_PYTHON, QB_MAKE_TEST_ICON, drawn}).exitCode != 0)
            return std::string();
        std::string bytes = readFileBytes(drawn);
        std::filesystem::remove(drawn);
        return bytes;
    }();
    if (icon.empty())
        return false;
    writeFileBytes(path, icon);
    return true;
}

/* The installers the win32 and win64 presets built; those missing are left out. */
inline std::vector<std::string> realStubs()
{
    std::vector<std::string> stubs;
    for (const char *path : {QB_TEST_STUB, QB_TEST_STUB64})
        if (std::filesystem::exists(path))
            stubs.push_back(path);
    return stubs;
}

/* The section of `image` called `name`; throws when there is none. */
inline const PeSection &sectionNamed(const PeImage &image, const std::string &name)
{
    for (const PeSection &s : image.sections)
        if (s.name == name)
            return s;
    throw std::runtime_error("no section " + name);
}

inline bool haveIcoutils() { return !std::string(QB_WRESTOOL).empty() && !std::string(QB_ICOTOOL).empty(); }

#endif
