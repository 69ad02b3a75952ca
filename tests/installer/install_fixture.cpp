/*
 * Builds test packages on the simulated desktop and runs the installer against them. TestPackage
 * lays the members out behind a placeholder image, either XOR-scrambled with each role's key or
 * packed into streams by the encoder through host temporary files. It can record the CRCs in a
 * digest record inside the config, then plants the config, scrambled with CONFIG_KEY, as the
 * installer's block. InstallTest resets the installer state and module path before each test and
 * clears the tick and progress hooks after it. install() recomputes sizes and the record, so call
 * it after any change to members or config.
 */
#include "install_fixture.h"

#include "block_stream.h"
#include "codec_files.h"
#include "crc32.h"
#include "digest_record.h"
#include "file_bytes.h"
#include "install_run.h"
#include "installer_state.h"
#include "member_files.h"
#include "progress_window.h"
#include "sim_trace.h"
#include "stream_encoder.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

const char *const PACKAGE_PATH = "C:\\Downloads\\setup.exe";

namespace {

/* A new host file, named by mkstemp, holding `bytes`. */
std::string hostTempFile(const std::string &bytes)
{
    // mkstemp replaces the six X's with a unique suffix and creates the file. The descriptor is
    // closed at once because writeFileBytes opens the file again by name.
    char name[] = "/tmp/qb-installer-test-XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(writeFileBytes(name, bytes));
    return name;
}

std::string scrambled(std::string bytes, unsigned char key)
{
    for (char &c : bytes)
        c = char(c ^ key);
    return bytes;
}

} // namespace

std::string patternBytes(size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    // The seed is first multiplied into a starting state. Each byte is then the top eight bits of
    // a linear congruential step, so the same count and seed always give the same bytes.
    uint32_t state = seed * 2654435761u + 1;
    for (char &c : bytes) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    return bytes;
}

std::string packStream(const std::string &plain)
{
    std::string inPath = hostTempFile(plain);
    std::string outPath = hostTempFile("");
    // The encoder works on file handles, so the plain bytes go through one host file and the
    // stream is read back from another. Both files are removed afterwards.
    HANDLE in = CreateFileA(inPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(in, INVALID_HANDLE_VALUE);
    EXPECT_NE(out, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(encodeStream(fileSource(in), fileSink(out), uint32_t(plain.size())));
    CloseHandle(in);
    CloseHandle(out);
    std::string packed = readFileBytes(outPath);
    unlink(inPath.c_str());
    unlink(outPath.c_str());
    return packed;
}

TestPackage::TestPackage()
{
    saver = patternBytes(3000, 1);
    tail = "Read me.\r\n";
    setText(config.saverName, "MYSAVER.SCR");
    setText(config.tailName, "README.TXT");
    setText(config.leadName, "LEAD.DLL");
    setText(config.failureText, "Installation failed.");
    setText(config.successText, "Installed.");
}

void TestPackage::setText(char (&field)[CONFIG_TEXT_BYTES], const std::string &text)
{
    std::memset(field, 0, CONFIG_TEXT_BYTES);
    // The memset NUL-pads shorter text so no earlier bytes remain. Text longer than the field is
    // cut to CONFIG_TEXT_BYTES with no terminator.
    std::memcpy(field, text.data(), std::min(text.size(), CONFIG_TEXT_BYTES));
}

std::string TestPackage::payload() const
{
    // PKG_PACKED decides whether the lead, saver and tail are packed streams or XOR-scrambled with
    // their role's key. The append members are always packed. The order is lead (only with
    // hasLead), saver, the non-empty appends, then tail.
    bool packed = (config.flags & PKG_PACKED) != 0;
    auto member = [packed](const std::string &plain, unsigned char key) {
        return packed ? packStream(plain) : scrambled(plain, key);
    };
    std::string bytes;
    if (hasLead)
        bytes += member(lead, LEAD_KEY);
    bytes += member(saver, SAVER_KEY);
    if (!append1.empty())
        bytes += packStream(append1);
    if (!append2.empty())
        bytes += packStream(append2);
    bytes += member(tail, TAIL_KEY);
    return bytes;
}

void TestPackage::install(const char *path)
{
    // The payload starts right after the image, so its offset is the image size. The size fields
    // hold the plain members' sizes, not their stored sizes.
    config.payloadOffset = int32_t(image.size());
    config.leadSize = hasLead ? uint32_t(lead.size()) : 0;
    config.saverSize = uint32_t(saver.size());
    config.tailSize = uint32_t(tail.size());
    config.appendSize1 = uint32_t(append1.size());
    config.appendSize2 = uint32_t(append2.size());
    std::string stored = payload();
    // The record holds the stored payload's length and CRC, plus each role's plain-member CRC,
    // with 0 for an empty member. It is written into `config` before planting, so the planted
    // block carries it.
    if (withRecord) {
        auto crc = [](const std::string &bytes) {
            return crc32Update(0, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
        };
        DigestRecord record{};
        record.version = DIGEST_RECORD_VERSION;
        record.payloadLength = uint32_t(stored.size());
        record.payloadCrc = crc(stored);
        // This order is indexed by role, so it must match the role numbering ROLE_COUNT counts.
        const std::string *members[ROLE_COUNT] = {&lead, &saver, &append1, &append2, &tail};
        for (int role = 0; role < ROLE_COUNT; ++role)
            record.memberCrc[role] = members[role]->empty() ? 0 : crc(*members[role]);
        writeDigestRecord(&record, reinterpret_cast<unsigned char *>(&config));
    }
    // The file holds only the image and the payload. The config reaches the installer through the
    // planted block alone.
    sim::writeFile(path, image + stored);
    plantConfig();
}

void TestPackage::plantConfig() const
{
    std::memcpy(&packageConfig, &config, sizeof config);
    unsigned char *bytes = reinterpret_cast<unsigned char *>(&packageConfig);
    // XOR with CONFIG_KEY over CONFIG_BYTES stores the block scrambled, as a real image does.
    for (size_t i = 0; i < CONFIG_BYTES; ++i)
        bytes[i] ^= CONFIG_KEY;
}

void InstallTest::startFreshDesktop()
{
    resetInstallerState();
    sim::setModulePath(PACKAGE_PATH);
}

void InstallTest::TearDown()
{
    onTick = nullptr;
    onProgress = nullptr;
}

int InstallTest::run(const char *argument0)
{
    // The installer takes its started-as path from programPath.
    programPath = argument0;
    return installMain();
}

std::string InstallTest::windowsFile(const std::string &name)
{
    return "C:\\WINDOWS\\" + name;
}

std::vector<std::string> InstallTest::messageTexts() { return messageBoxTexts(); }

void InstallTest::expectFailsBeforeWriting()
{
    EXPECT_EQ(run(), EXIT_FAILED);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Installation failed."});
    // No GetTempFileNameA call means the package was refused before any temporary file was named.
    EXPECT_TRUE(sim::callsNamed("GetTempFileNameA").empty());
}

std::string InstallTest::systemIni()
{
    // A missing system.ini reads as empty text, so callers compare without checking that it
    // exists.
    return sim::fileExists(windowsFile("system.ini")) ? sim::readFile(windowsFile("system.ini")) : "";
}
