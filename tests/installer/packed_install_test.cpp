/*
 * Runs whole installs of packed packages, whose members are packStream streams laid one after
 * another after the image. Every layout, with or without a lead and with zero, one or two streams
 * appended to the saver, must install the saver as the concatenation of its parts. The seek traces
 * show the stream walk made before any installing as well as during it. For that reason a
 * corrupted block anywhere fails the run with nothing written. Truncation, full disks and trailing
 * padding are covered as well.
 */
#include "install_fixture.h"

#include "install_state.h"

#include "member_files.h"

namespace {

// Fixture with no lead unless a test sets hasLead. It holds a 12000-byte lead, a 50000-byte saver
// made of 30000 equal bytes followed by a pattern, and a short text tail.
class PackedInstallTest : public InstallTest {
protected:
    void SetUp() override { startFreshRun(); }

    /* A fresh desktop and this suite's package: each test and each table
     * row starts here. */
    void startFreshRun()
    {
        startFreshDesktop();
        package = TestPackage();
        package.config.flags = PKG_PACKED;
        package.lead = patternBytes(12000, 2);
        package.saver = std::string(30000, 'S') + patternBytes(20000, 3);
        package.tail = "Quorbell sample\r\n";
    }

    std::string installedSaver() { return contents("MYSAVER.SCR"); }
};

// append1 and append2 are byte counts for the parts added after the saver; a count of 0 gives an
// empty string.
struct LayoutCase {
    const char *what;
    bool lead;
    size_t append1, append2;
};

const LayoutCase LAYOUT_CASES[] = {
    {"saver and tail", false, 0, 0},
    {"lead, saver and tail", true, 0, 0},
    {"first appended stream", false, 5000, 0},
    {"second appended stream only", false, 0, 7000},
    {"lead and both appended streams", true, 25000, 3},
};

TEST_F(PackedInstallTest, InstallsEveryLayout)
{
    for (const LayoutCase &c : LAYOUT_CASES) {
        SCOPED_TRACE(c.what);
        startFreshRun();
        package.hasLead = c.lead;
        package.append1 = patternBytes(c.append1, 11);
        package.append2 = std::string(c.append2, 'z');
        package.install();
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(messageTexts(), std::vector<std::string>{"Installed."});
        EXPECT_EQ(exists("LEAD.DLL"), c.lead);
        if (c.lead) {
            EXPECT_EQ(contents("LEAD.DLL"), package.lead);
        }
        // The installed saver is the saver followed by both appended parts, in order, whichever of
        // them are empty.
        EXPECT_EQ(installedSaver(), package.saver + package.append1 + package.append2);
        EXPECT_EQ(contents("README.TXT"), package.tail);
        EXPECT_TRUE(sim::screenSaverActivated());
    }
}

TEST_F(PackedInstallTest, EachStreamIsFoundAtTheEndOfTheOneBefore)
{
    package.append1 = patternBytes(100, 4);
    package.install();
    run();
    // These are the packed sizes as the package holds them; the seeks must land on the image end
    // and then on each stream boundary.
    const size_t saverStream = packStream(package.saver).size();
    const size_t appendStream = packStream(package.append1).size();
    std::vector<std::string> seeks;
    for (const sim::Call &call : sim::callsNamed("SetFilePointer"))
        if (call.args.at(2) == "FILE_BEGIN")
            seeks.push_back(call.args.at(1));
    const size_t tailStream = packStream(package.tail).size();
    /* The same walk twice: the check, then the install. */
    std::vector<std::string> walk = {
        std::to_string(package.image.size()),
        std::to_string(package.image.size() + saverStream),
        std::to_string(package.image.size() + saverStream + appendStream),
        std::to_string(package.image.size() + saverStream + appendStream + tailStream)};
    // Each walk makes four seeks from the file start: the image end, past the saver, past the
    // appended stream, and past the tail.
    std::vector<std::string> expected = walk;
    expected.insert(expected.end(), walk.begin(), walk.end());
    EXPECT_EQ(seeks, expected);
    EXPECT_EQ(contents("README.TXT"), package.tail);
}

// With flags 0 the lead, saver and tail are stored, yet a packed stream is appended after the
// saver. The tail is found past that stream's consumed length.
TEST_F(PackedInstallTest, StoredPackageWithAppendedStreamFindsTheStoredTail)
{
    package.config.flags = 0;
    package.hasLead = true;
    package.append1 = patternBytes(9000, 6);
    package.install();
    run();
    const size_t consumed = packStream(package.append1).size();
    std::vector<sim::Call> seeks = sim::callsNamed("SetFilePointer");
    ASSERT_GE(seeks.size(), 2u);
    // The next-to-last absolute seek reaches the stored tail: image, lead, saver, then the packed
    // append.
    EXPECT_EQ(seeks[seeks.size() - 2].args.at(1),
              std::to_string(package.image.size() + package.lead.size() + package.saver.size() +
                             consumed));
    EXPECT_EQ(installedSaver(), package.saver + package.append1);
    EXPECT_EQ(contents("README.TXT"), package.tail);
}

TEST_F(PackedInstallTest, LastStreamEndingTheFileInstalls)
{
    /* Ends in a long match, so a reader going by the declared length alone
     * would look past the end of the file. */
    package.tail = patternBytes(200, 8) + std::string(200, 't');
    package.install();
    run();
    EXPECT_EQ(contents("README.TXT"), package.tail);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Installed."});
}

TEST_F(PackedInstallTest, TrailingBytesAfterThePayloadChangeNothing)
{
    package.install();
    // 4096 zero bytes after the last stream must be ignored.
    sim::writeFile(PACKAGE_PATH, sim::readFile(PACKAGE_PATH) + std::string(4096, '\0'));
    run();
    EXPECT_EQ(contents("README.TXT"), package.tail);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Installed."});
}

/* A corrupted block in each member in turn: found before anything is
 * written, so no member file, no temporary, nothing registered. */
TEST_F(PackedInstallTest, CorruptedBlockInEachMemberFailsTheRun)
{
    // corrupt picks the stream in file order: 0 is the lead, 1 the saver, 2 the appended stream
    // and 3 the tail.
    for (size_t corrupt = 0; corrupt < 4; ++corrupt) {
        SCOPED_TRACE(corrupt);
        startFreshRun();
        package.hasLead = true;
        package.append1 = patternBytes(3000, 5);
        package.install();

        std::string bytes = sim::readFile(PACKAGE_PATH);
        const std::string streams[] = {packStream(package.lead), packStream(package.saver),
                                       packStream(package.append1), packStream(package.tail)};
        // The chosen stream starts at the image end plus the sizes of the streams before it.
        size_t offset = package.image.size();
        for (size_t i = 0; i < corrupt; ++i)
            offset += streams[i].size();
        bytes[offset + 18] = char(bytes[offset + 18] ^ 0x01); /* in the first data block */
        sim::writeFile(PACKAGE_PATH, bytes);

        expectFailsBeforeWriting();
        EXPECT_FALSE(exists("LEAD.DLL"));
        EXPECT_FALSE(exists("MYSAVER.SCR"));
        EXPECT_FALSE(exists("README.TXT"));
        EXPECT_FALSE(sim::screenSaverActivated());
        EXPECT_TRUE(sim::callsNamed("WritePrivateProfileStringA").empty());
    }
}

// A 200000-byte patterned saver meets a disk limit, once with failing writes and once with short
// ones.
TEST_F(PackedInstallTest, FullDiskFailsTheRunAndStopsDecoding)
{
    for (bool writeShort : {false, true}) {
        SCOPED_TRACE(writeShort ? "short write" : "failed write");
        startFreshRun();
        package.saver = patternBytes(200000, 3);
        package.install();
        /* Room for one output buffer beyond what packing the package took. */
        uint64_t writtenSoFar = 0;
        // Bytes already written while building the package count against the limit, so the run
        // gets about 15000 bytes beyond them.
        for (const sim::Call &call : sim::callsNamed("WriteFile"))
            writtenSoFar += std::stoull(call.args.at(1));
        const size_t writesSoFar = sim::callsNamed("WriteFile").size();
        sim::limitDiskSpace(writtenSoFar + 15000, writeShort);
        run();
        EXPECT_EQ(messageTexts(), std::vector<std::string>{"Installation failed."});
        EXPECT_FALSE(exists("MYSAVER.SCR"));
        EXPECT_FALSE(sim::screenSaverActivated());
        /* One whole buffer, the one that fell short, the last partial one. */
        EXPECT_EQ(sim::callsNamed("WriteFile").size() - writesSoFar, 3u);
    }
}

TEST_F(PackedInstallTest, TruncatedPackageFails)
{
    package.install();
    std::string bytes = sim::readFile(PACKAGE_PATH);
    // Dropping the last three bytes cuts the tail stream; the run fails and neither the saver nor
    // the tail is written.
    sim::writeFile(PACKAGE_PATH, bytes.substr(0, bytes.size() - 3));
    run();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Installation failed."});
    EXPECT_FALSE(exists("MYSAVER.SCR"));
    EXPECT_FALSE(exists("README.TXT"));
}

} // namespace
