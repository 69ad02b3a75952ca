/* libFuzzer target for the package reader behind `info` and `verify`: any
 * bytes as the configuration block and payload of a package built on the
 * tool tests' small synthetic installer image.
 *
 * Input: a package input (fuzz_check.h) for that image; the seeds are the
 * install target's. The reader must answer every input with a report or a
 * check error, and the report must print as text, JSON and verify's
 * summary. */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "byte_io.h"
#include "file_bytes.h"
#include "fuzz_check.h"
#include "package_block.h"
#include "package_info.h"
#include "package_reader.h"
#include "tool_test_support.h"

namespace {

/* The image, and where its one block sits. */
struct Image {
    std::string bytes;
    size_t blockAt;
};

const Image &image()
{
    static const Image built = [] {
        Image i{syntheticStub(), 0};
        unsigned char bare[CONFIG_BYTES];
        encodeBlock(bareConfig(), bare);
        i.blockAt = i.bytes.find(std::string(reinterpret_cast<const char *>(bare), CONFIG_BYTES));
        check(i.blockAt != std::string::npos, "the synthetic image holds its block");
        return i;
    }();
    return built;
}

/* This process's package file, in TMPDIR. */
const std::string &packagePath()
{
    static const std::string path = [] {
        const char *folder = std::getenv("TMPDIR");
        return std::string(folder ? folder : "/tmp") + "/qb-package-fuzz-" + std::to_string(getpid()) + ".exe";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Image &i = image();
    PackageInput input;
    if (!splitPackageInput(data, size, i.bytes.size(), input))
        return -1;
    std::string package = i.bytes;
    encodeBlock(input.config, reinterpret_cast<unsigned char *>(&package[i.blockAt]));
    package.append(reinterpret_cast<const char *>(input.payload), input.payloadBytes);
    check(writeFileBytes(packagePath(), package), "package written");
    try {
        PackageReport report = inspectPackage(packagePath());
        check(!reportText(report).empty(), "a text report");
        check(!reportJson(report).dump().empty(), "a JSON report");
        check(!verifySummary(report).empty(), "a summary");
    } catch (const ToolError &) {
        /* Not a package at all: the one reported failure allowed. */
    }
    std::remove(packagePath().c_str());
    return 0;
}
