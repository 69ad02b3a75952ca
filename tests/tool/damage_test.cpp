/* verify against damaged packages: a flipped byte in every member, stored
 * and packed; truncation; a damaged record or block; and what must not count
 * as damage (bytes after the payload, a package without a record). */
#include "digest_record.h"
#include "package_block.h"
#include "tool_test_support.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <random>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Returns count bytes from an mt19937 seeded with seed, so the same seed always gives the same
// bytes. When a draw is divisible by 7, a further raw draw is truncated to any char value;
// otherwise the byte is one of 'a' to 'd'. Each byte therefore uses two generator draws.
std::string noise(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char &b : bytes)
        b = char(generator() % 7 == 0 ? generator() : 'a' + generator() % 4); /* compressible, not trivial */
    return bytes;
}

// Builds one real package per test: packed when the parameter is false, stored when it is true. It
// keeps the package's raw bytes and its info report, so each test can aim its damage at a member's
// recorded offset.
class DamagedPackage : public ToolTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // The base fixture's setup runs before any path(), write() or stub() call below.
        ToolTest::SetUp();
        // Five members with distinct seeds and sizes. The lead and saver appear in error texts as
        // "lead 'lead.dll'" and "saver 'saver.scr'", which later tests search for.
        std::vector<std::string> args = {"build", "-o", path("p.exe"), "--stub", stub(),
                                         "--lead", write("lead.dll", noise(30000, 1)),
                                         "--saver", write("saver.scr", noise(25000, 2)),
                                         "--append", write("a1.bin", noise(900, 3)),
                                         "--append", write("a2.bin", noise(12000, 4)),
                                         "--tail", write("tail.txt", noise(15000, 5))};
        if (GetParam())
            args.push_back("--stored");
        RunResult built = runQuorbell(args);
        // A fatal failure here skips the test body, so no test runs on an empty report_ or
        // package_.
        ASSERT_EQ(built.exitCode, 0) << built.err;
        report_ = json::parse(runQuorbell({"info", path("p.exe"), "--json"}).out);
        package_ = readFileBytes(path("p.exe"));
    }

    // Each call overwrites damaged.exe. Tests that run extract after this rely on the file still
    // holding these bytes.
    RunResult verifyWith(const std::string &bytes)
    {
        write("damaged.exe", bytes);
        return runQuorbell({"verify", path("damaged.exe")});
    }

    /* The package with its record rewritten as version 1, which does not
     * cover the block. */
    std::string withVersion1Record()
    {
        // Works on a copy, and at(0) throws if the package has no block. The block is turned to
        // plain form for reading, and the second scrambleBlock call returns it to the form the
        // package stores.
        std::string bytes = package_;
        unsigned char *block = reinterpret_cast<unsigned char *>(&bytes[size_t(findBlocks(bytes, bytes.size()).at(0))]);
        scrambleBlock(block);
        DigestRecord record{};
        EXPECT_EQ(readDigestRecord(block, &record), RecordState::PRESENT);
        record.version = 1;
        writeDigestRecord(&record, block);
        scrambleBlock(block);
        return bytes;
    }

    json report_;
    std::string package_;
};

TEST_P(DamagedPackage, AFlippedByteInAnyMemberIsCaughtAndNamed)
{
    // Aims one single-bit flip at each member in the report, on a fresh copy of the package each
    // time.
    for (const json &member : report_["members"]) {
        uint64_t offset = member["offset"];
        bool packed = member["mode"] == "packed";
        // Packed members are hit within their packed length, stored members within their size.
        uint64_t length = packed ? member["packedLength"].get<uint64_t>() : member["size"].get<uint64_t>();
        std::string role = member["role"];
        /* Past the first block of a packed stream, into its coded data. */
        uint64_t target = offset + (packed ? 10 + 6 + (length - 16) / 2 : length / 2);
        // For a packed member with packedLength 1016, the target is offset + 16 + 500 = offset +
        // 516. For a stored member of size 900, it is offset + 450.
        std::string bytes = package_;
        // XOR with 0x10 always changes the byte.
        bytes[size_t(target)] ^= 0x10;
        RunResult verified = verifyWith(bytes);
        EXPECT_EQ(verified.exitCode, 1) << role;
        // The error must name the member's role followed by " '", for example "saver '".
        EXPECT_NE(verified.err.find(role + " '"), std::string::npos) << role << ": " << verified.err;
        EXPECT_TRUE(verified.out.empty()) << verified.out;
        // Packed damage surfaces as a decode failure, and stored damage as a mismatch with the
        // digest record.
        EXPECT_NE(verified.err.find(packed ? "does not decode" : "differ from the digest record"), std::string::npos)
            << verified.err;
    }
}

TEST_P(DamagedPackage, ATruncatedFileFails)
{
    // Three cuts: one byte, 5000 bytes, and all but the first payload byte. With size 90000 and
    // payloadOffset 20000, the last cut is 69999, which leaves 20001 bytes.
    for (size_t cut : {size_t(1), size_t(5000), package_.size() - size_t(report_["config"]["payloadOffset"]) - 1}) {
        RunResult verified = verifyWith(package_.substr(0, package_.size() - cut));
        EXPECT_EQ(verified.exitCode, 1) << cut;
        EXPECT_FALSE(verified.err.empty());
        // Extract reads the same truncated damaged.exe that verifyWith wrote.
        RunResult extracted = runQuorbell({"extract", path("damaged.exe"), "-C", path("x")});
        EXPECT_EQ(extracted.exitCode, 1) << cut;
        // Extract must fail before it creates its output directory, so x stays absent across every
        // cut.
        EXPECT_FALSE(fs::exists(path("x"))) << "extract wrote from a damaged package";
    }
}

TEST_P(DamagedPackage, BytesAfterThePayloadChangeNothing)
{
    /* A file system that rounds sizes up pads with zeros. */
    std::string padded = package_ + std::string(4096 - package_.size() % 4096, '\0');
    // The padding reaches the next multiple of 4096, and a full 4096 when the size is already a
    // multiple. For size 90000, 90000 % 4096 = 3984, which gives 112 zeros.
    RunResult verified = verifyWith(padded);
    EXPECT_EQ(verified.exitCode, 0) << verified.out;
    EXPECT_NE(verified.out.find(std::to_string(padded.size() - package_.size()) + " bytes after the payload"),
              std::string::npos)
        << verified.out;
    RunResult extracted = runQuorbell({"extract", path("damaged.exe"), "-C", path("x")});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    // The trailing zeros must not end up in the last member's extracted file.
    EXPECT_EQ(readFileBytes(path("x/tail.txt")), readFileBytes(path("tail.txt")));
}

TEST_P(DamagedPackage, WithoutARecordOnlyTheFramingIsChecked)
{
    // An all-zero producerRecord counts as no record at all, so verify passes on framing alone.
    std::string foreign = withBlock(package_, [](PackageConfig &c) { std::memset(c.producerRecord, 0, sizeof c.producerRecord); });
    RunResult verified = verifyWith(foreign);
    EXPECT_EQ(verified.exitCode, 0) << verified.out;
    EXPECT_NE(verified.out.find("no digest record (another producer): framing and lengths checked only"),
              std::string::npos)
        << verified.out;

    // A record with one flipped bit is not read as absent but as damaged, which fails with exit
    // code 1.
    std::string damagedRecord = withBlock(package_, [](PackageConfig &c) { c.producerRecord[13] ^= 1; });
    verified = verifyWith(damagedRecord);
    EXPECT_EQ(verified.exitCode, 1);
    EXPECT_NE(verified.err.find("digest record is damaged"), std::string::npos) << verified.err;
}

TEST_P(DamagedPackage, ABlockThatContradictsThePayloadFails)
{
    struct Case {
        const char *label;
        std::function<void(PackageConfig &)> change;
        const char *expected;
    };
    // Each case changes a fresh copy of the package's block. Size and offset changes surface at
    // the member they misalign. 0x7FFFFFF0 lies far past any file here. "SAVER.SCR" clashing with
    // "saver.scr" shows that names are compared without regard to case.
    const Case cases[] = {
        {"saver size", [](PackageConfig &c) { c.saverSize += 1; }, "saver 'saver.scr'"},
        {"payload offset", [](PackageConfig &c) { c.payloadOffset += 3; }, "lead 'lead.dll'"},
        {"offset past the end", [](PackageConfig &c) { c.payloadOffset = 0x7FFFFFF0; }, "lies outside the file"},
        {"unterminated name", [](PackageConfig &c) { std::memset(c.tailName, 'x', sizeof c.tailName); },
         "tailName fills all 64 bytes"},
        {"climbing name", [](PackageConfig &c) { setFieldText(c.saverName, "..\\win.ini"); }, "'..' component"},
        {"control in text", [](PackageConfig &c) { setFieldText(c.confirmText, "beep\a"); }, "control character"},
        {"same names", [](PackageConfig &c) { setFieldText(c.tailName, "SAVER.SCR"); }, "the same file"},
        /* Changes that leave a sound package that is not the one built:
         * only the record's block CRC sees them. */
        {"quiet flag", [](PackageConfig &c) { c.flags ^= PKG_QUIET; }, "configuration block differs from the digest"},
        {"success text", [](PackageConfig &c) { setFieldText(c.successText, "Installed, honestly."); },
         "configuration block differs from the digest"},
        {"uninterpreted bytes", [](PackageConfig &c) { c.uninterpreted0[1] ^= 0x20; },
         "configuration block differs from the digest"},
    };
    for (const Case &c : cases) {
        RunResult verified = verifyWith(withBlock(package_, c.change));
        EXPECT_EQ(verified.exitCode, 1) << c.label;
        EXPECT_NE(verified.err.find(c.expected), std::string::npos) << c.label << ": " << verified.err;
    }
}

TEST_P(DamagedPackage, AVersion1RecordStillVerifiesButDoesNotCoverTheBlock)
{
    // The freshly built package carries a version 2 record whose block CRC matches.
    EXPECT_EQ(report_["digestRecord"]["version"], 2);
    EXPECT_EQ(report_["digestRecord"]["blockCrcMatches"], true);

    std::string old = withVersion1Record();
    RunResult verified = verifyWith(old);
    EXPECT_EQ(verified.exitCode, 0) << verified.out;
    // With a version 1 record, verify still checks every member and the payload.
    EXPECT_NE(verified.out.find(", every member and the payload match the digest record"), std::string::npos)
        << verified.out;
    json report = json::parse(runQuorbell({"info", path("damaged.exe"), "--json"}).out);
    EXPECT_EQ(report["digestRecord"]["version"], 1);
    // A version 1 record reports no block CRC at all.
    EXPECT_FALSE(report["digestRecord"].contains("blockCrcMatches"));

    /* A member's damage is still caught through a version 1 record. */
    std::string damaged = old;
    // Flips one bit 20 bytes into members[1], taken here as the saver, on top of the version 1
    // record.
    const json &saver = report_["members"][1];
    damaged[size_t(saver["offset"].get<uint64_t>() + 20)] ^= 0x04;
    EXPECT_EQ(verifyWith(damaged).exitCode, 1);
}

TEST_P(DamagedPackage, ExtractRefusesNamesThatLeaveItsDirectory)
{
    // Each name tries a different way out: ".." with either slash, a POSIX absolute path, a
    // root-relative backslash path, a drive-relative path, a drive-absolute path, and a climb
    // nested below a harmless component.
    const char *const names[] = {"..\\evil.scr", "../evil.scr", "/tmp/evil.scr", "\\evil.scr", "C:evil.scr",
                                 "c:\\evil.scr", "sub/../../evil.scr"};
    for (const char *name : names) {
        write("damaged.exe", withBlock(package_, [name](PackageConfig &c) { setFieldText(c.saverName, name); }));
        // The target is x/y, so a single ".." would land in x. The check below looks there as well
        // as in the working directory and /tmp.
        RunResult extracted = runQuorbell({"extract", path("damaged.exe"), "-C", path("x/y")});
        EXPECT_EQ(extracted.exitCode, 1) << name;
        EXPECT_NE(extracted.err.find("refusing to extract"), std::string::npos) << extracted.err;
        EXPECT_NE(extracted.err.find("saverName"), std::string::npos) << extracted.err;
        EXPECT_FALSE(fs::exists(path("x/evil.scr")) || fs::exists(path("evil.scr")) || fs::exists("/tmp/evil.scr"));
        // x must not exist at all, so the refusal has to come before extract creates any
        // directory.
        EXPECT_FALSE(fs::exists(path("x"))) << name;
    }
}

// Runs every DamagedPackage test twice, named Packed (false) and Stored (true).
INSTANTIATE_TEST_SUITE_P(Modes, DamagedPackage, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "Stored" : "Packed"; });

TEST_F(ToolTest, FilesThatAreNoPackageAreSaidToBeSo)
{
    struct Case {
        std::string bytes;
        const char *expected;
    };
    // The argument to syntheticStub sets how many blocks the stub holds; the next file finds 2
    // blocks for 2 and none for 0. With 1 block, the stub is still refused, because its
    // payloadOffset is 0.
    const Case cases[] = {
        {"just some text\n", "not a Windows executable (no MZ header)"},
        {syntheticStub(0), "not a Quorbell package"},
        {syntheticStub(2), "occurs 2 times"},
        {syntheticStub(1), "payloadOffset is 0: an installer without a package"},
    };
    for (const Case &c : cases) {
        write("x.exe", c.bytes);
        // Each of verify, info and extract must refuse the file with exit code 1 and the same
        // explanation, on either stream.
        const std::vector<std::string> commands[] = {
            {"verify", path("x.exe")}, {"info", path("x.exe")}, {"extract", path("x.exe"), "-C", path("out")}};
        for (const std::vector<std::string> &command : commands) {
            RunResult result = runQuorbell(command);
            EXPECT_EQ(result.exitCode, 1) << command[0] << " " << c.expected;
            EXPECT_NE((result.out + result.err).find(c.expected), std::string::npos)
                << command[0] << ": " << result.out << result.err;
        }
    }
    // A file that cannot be read gives exit code 2, kept apart from the 1 given for a bad package.
    EXPECT_EQ(runQuorbell({"verify", path("missing.exe")}).exitCode, 2);
}

} // namespace
