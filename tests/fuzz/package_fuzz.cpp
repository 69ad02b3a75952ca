/* libFuzzer target for the package reader behind `info` and `verify`: any
 * bytes as the configuration block and payload of a package built on the
 * tool tests' small synthetic installer image.
 *
 * Input: the block as the installer sees it once unscrambled (640 bytes),
 * then the payload. Its payloadOffset counts from the end of the image, so
 * seeds stay valid whatever the image's size. The reader must answer every
 * input with a report or a check error, and the report must print as text,
 * JSON and verify's summary. */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>

#include "byte_io.h"
#include "package_block.h"
#include "package_info.h"
#include "package_reader.h"
#include "tool_test_support.h"

namespace {

void check(bool condition, const char *promise)
{
    if (!condition) {
        std::fprintf(stderr, "package_fuzz: broken promise: %s\n", promise);
        std::abort();
    }
}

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
    if (size < CONFIG_BYTES)
        return -1;
    PackageConfig config;
    std::memcpy(&config, data, CONFIG_BYTES);
    const Image &i = image();
    config.payloadOffset = int32_t(uint32_t(i.bytes.size()) + uint32_t(config.payloadOffset));
    std::string package = i.bytes;
    encodeBlock(config, reinterpret_cast<unsigned char *>(&package[i.blockAt]));
    package.append(reinterpret_cast<const char *>(data + CONFIG_BYTES), size - CONFIG_BYTES);
    {
        std::ofstream out(packagePath(), std::ios::binary | std::ios::trunc);
        out.write(package.data(), std::streamsize(package.size()));
        check(bool(out), "package written");
    }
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
