/*
 * Tests the member-file helpers directly, without a full run. They cover short-name checks and
 * lookups, joining names onto the Windows directory, writing members to temporaries and committing
 * them, and copying stored members out of the package in 16384-byte chunks. The commit tests fix
 * the protocol. Each member is first written to a temporary. Commit moves the old file aside and
 * the new one into place, and a locked target is retried once after Display Properties is asked to
 * quit. A failed rename restores every old file, and discardMembers then removes what is left.
 */
#include "install_fixture.h"

#include "install_run.h"
#include "member_files.h"
#include "sim_trace.h"

namespace {

// The helpers open files straight through the simulated API, so the copy tests need no package
// layout.
class MemberFilesTest : public InstallTest {
protected:
    static HANDLE createOutput(const std::string &name)
    {
        return CreateFileA(windowsFile(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    static HANDLE openPackageFile()
    {
        return CreateFileA(PACKAGE_PATH, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    /* The saver's temporary written with `bytes` and closed. */
    static void writeSaverTemp(const std::string &bytes)
    {
        // The temporary is created in the Windows directory; the saver is only installed by a
        // later commitMembers.
        HANDLE file = openMemberTemp(SAVER_FILE, "MYSAVER.SCR");
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(writeAll(file, bytes.data(), DWORD(bytes.size())));
        // The temporaries are closed before commit, which renames them.
        closeMemberTemps();
    }
};

// unchanged means looksLikeShortName accepts the name, so shortWindowsPath returns the joined path
// without a directory search.
struct ShortNameCase {
    const char *name;
    bool unchanged;
};

// Accepted names have up to eight name characters, an optional extension of up to three, and may
// contain ~ and _. Spaces, nine-character names, a second dot and a four-character extension are
// each rejected.
const ShortNameCase SHORT_NAME_CASES[] = {
    {"MYSAVER.SCR", true}, {"A.B", true},           {"NAME_1", true},
    {"AB~CD", true},       {"ABCDEFGH.XYZ", true},  {"MY SAVER.SCR", false},
    {"LONGNAMED.SCR", false}, {"A.B.C", false},     {"NAME.HTML", false},
    {"ABCDEFGHI", false},  {"caf\xe9.scr", false},
};

TEST_F(MemberFilesTest, ShortNamesPassUnchangedAndLongOnesAreLookedUp)
{
    for (const ShortNameCase &c : SHORT_NAME_CASES) {
        SCOPED_TRACE(c.name);
        // Each row gets a clean simulator, so the call counts below cover only that row.
        sim::reset();
        std::string longPath = windowsFile(c.name);
        sim::writeFile(longPath, "saver");
        // Every file gets the same alias, so a rejected name must come back as SHORT~1.SCR.
        sim::setShortName(longPath, "SHORT~1.SCR");

        EXPECT_EQ(looksLikeShortName(c.name), c.unchanged);
        std::string expected = c.unchanged ? longPath : windowsFile("SHORT~1.SCR");
        EXPECT_EQ(shortWindowsPath(c.name).text, expected);
        // An accepted name costs no search; a rejected one costs exactly one FindFirstFileA,
        // matched by one FindClose.
        EXPECT_EQ(sim::callsNamed("FindFirstFileA").size(), c.unchanged ? 0u : 1u);
        EXPECT_EQ(sim::callsNamed("FindClose").size(), c.unchanged ? 0u : 1u);
    }
}

// With no such file the lookup finds nothing, the long path is kept, and no FindClose follows.
TEST_F(MemberFilesTest, LongNameWithoutShortFormKeepsTheLongPath)
{
    EXPECT_EQ(shortWindowsPath("NOT THERE.SCR").text, windowsFile("NOT THERE.SCR"));
    EXPECT_TRUE(sim::callsNamed("FindClose").empty());
}

// The directory may have a trailing backslash or be a drive root; either way exactly one separator
// comes before the name.
TEST_F(MemberFilesTest, WindowsPathJoinsWithOneBackslash)
{
    const std::pair<const char *, const char *> cases[] = {
        {"C:\\WINDOWS", "C:\\WINDOWS\\A.SCR"},
        {"C:\\WINDOWS\\", "C:\\WINDOWS\\A.SCR"},
        {"D:\\", "D:\\A.SCR"},
    };
    for (const auto &[directory, joined] : cases) {
        sim::setWindowsDirectory(directory);
        MemberPath path = windowsPath("A.SCR");
        EXPECT_TRUE(path.valid);
        EXPECT_STREQ(path.text, joined);
    }
}

TEST_F(MemberFilesTest, OverlongWindowsDirectoryGivesNoPath)
{
    sim::setWindowsDirectory("C:\\" + std::string(256, 'w'));  /* 259 characters */
    EXPECT_TRUE(windowsPath("A.SCR").valid);
    // One character more, 260, and the join is refused.
    sim::setWindowsDirectory("C:\\" + std::string(257, 'w'));
    EXPECT_FALSE(windowsPath("A.SCR").valid);
    // openMemberTemp then reports INVALID_HANDLE_VALUE before creating any file or asking for a
    // temporary name.
    EXPECT_EQ(openMemberTemp(SAVER_FILE, "A.SCR"), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(sim::callsNamed("CreateFileA").empty());
    EXPECT_TRUE(sim::callsNamed("GetTempFileNameA").empty());
}

// Writing fills only the temporary; the old file keeps its contents until commitMembers.
TEST_F(MemberFilesTest, MemberGoesToATemporaryAndReplacesTheOldFileAtCommit)
{
    sim::writeFile(windowsFile("MYSAVER.SCR"), "old");
    writeSaverTemp("new");
    EXPECT_EQ(contents("MYSAVER.SCR"), "old");
    // The temporary is named in the Windows directory with prefix qb and unique number 0, which
    // lets the system choose the number.
    EXPECT_EQ(sim::callsNamed("GetTempFileNameA").at(0).args,
              (std::vector<std::string>{"C:\\WINDOWS", "qb", "0"}));
    EXPECT_TRUE(commitMembers());
    discardMembers();
    EXPECT_EQ(contents("MYSAVER.SCR"), "new");
    // There are two renames: the old file to a side name, then the temporary onto the target with
    // replace allowed.
    std::vector<sim::Call> moves = sim::callsNamed("MoveFileExA");
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].args.at(0), windowsFile("MYSAVER.SCR"));  /* old file aside */
    EXPECT_EQ(moves[1].args.at(1), windowsFile("MYSAVER.SCR"));  /* new one in place */
    EXPECT_EQ(moves[1].args.at(2), "MOVEFILE_REPLACE_EXISTING");
    // The file deleted is the one moved aside; the locked-target trace shows this delete happening
    // inside commitMembers.
    EXPECT_EQ(sim::callsNamed("DeleteFileA").at(0).args.at(0), moves[0].args.at(1));
}

// Display Properties keeps the target locked until it receives a quit message. Commit must find
// the window, post to it, wait one second and rename again.
TEST_F(MemberFilesTest, LockedTargetIsRetriedOnceAfterAskingDisplayPropertiesToQuit)
{
    std::string path = windowsFile("MYSAVER.SCR");
    sim::writeFile(path, "old");
    writeSaverTemp("new");
    HWND display = sim::createWindow("Display Properties");
    sim::lockFile(path);
    sim::unlockOnQuit(path, display);
    // Marks where commitMembers' own calls begin in the trace.
    size_t before = sim::trace().size();

    EXPECT_TRUE(commitMembers());
    EXPECT_TRUE(sim::receivedQuit(display));
    EXPECT_EQ(contents("MYSAVER.SCR"), "new");
    std::vector<std::string> names = traceNames();
    names.erase(names.begin(), names.begin() + before);
    // Within commit: a file search, a second temporary name, the failed first rename, the quit
    // request and a 1000 ms sleep, the retried rename aside, the move into place, and the delete
    // of the aside file.
    const std::vector<std::string> expected = {
        "FindFirstFileA", "FindClose",  "GetWindowsDirectoryA", "GetTempFileNameA",
        "MoveFileExA",    "FindWindowA", "PostMessageA",        "Sleep",
        "MoveFileExA",    "MoveFileExA", "DeleteFileA"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(sim::callsNamed("Sleep")[0].args, std::vector<std::string>{"1000"});
}

// With no window to ask, the locked target is not retried. Commit fails without sleeping, the old
// file stays, and no temporary survives discard.
TEST_F(MemberFilesTest, LockedTargetWithoutDisplayPropertiesStaysAndNothingRemains)
{
    sim::writeFile(windowsFile("MYSAVER.SCR"), "old");
    writeSaverTemp("new");
    sim::lockFile(windowsFile("MYSAVER.SCR"));
    EXPECT_FALSE(commitMembers());
    discardMembers();
    EXPECT_EQ(contents("MYSAVER.SCR"), "old");
    EXPECT_TRUE(sim::callsNamed("Sleep").empty());
    EXPECT_FALSE(sim::fileExists(windowsFile("QB1.TMP")));
    EXPECT_FALSE(sim::fileExists(windowsFile("QB2.TMP")));
}

/* A rename failing at any point of a three-member commit puts every old
 * file back and leaves no new one. */
TEST_F(MemberFilesTest, FailedRenameRestoresEveryOldFile)
{
    const char *const names[MEMBER_FILES] = {"LEAD.DLL", "MYSAVER.SCR", "README.TXT"};
    // The comment below counts five renames, so failing call 1 through 5 hits each of them. Call 6
    // is never made, which makes that row the successful control.
    for (int failing = 1; failing <= 6; ++failing) {
        SCOPED_TRACE(failing);
        // A fresh desktop per row, since the earlier row's commit or rollback changed the files.
        startFreshDesktop();
        sim::writeFile(windowsFile("LEAD.DLL"), "old lead");
        sim::writeFile(windowsFile("MYSAVER.SCR"), "old saver");
        // README.TXT has no old file, so its commit is a single rename.
        for (int member = 0; member < MEMBER_FILES; ++member) {
            HANDLE file = openMemberTemp(MemberFile(member), names[member]);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            EXPECT_TRUE(writeAll(file, "new", 3));
        }
        closeMemberTemps();
        sim::failCall("MoveFileExA", failing);
        /* Two renames each for lead and saver, one for the new tail. */
        EXPECT_EQ(commitMembers(), failing > 5);
        discardMembers();
        bool committed = failing > 5;
        EXPECT_EQ(contents("LEAD.DLL"), committed ? "new" : "old lead");
        EXPECT_EQ(contents("MYSAVER.SCR"), committed ? "new" : "old saver");
        EXPECT_EQ(exists("README.TXT"), committed);
        // None of the temporary names a row could have used may remain.
        for (int n = 1; n <= 6; ++n)
            EXPECT_FALSE(exists("QB" + std::to_string(n) + ".TMP")) << n;
    }
}

// 40000 = 16384 + 16384 + 7232, so the copy makes two full reads and writes and one remainder,
// decoding with the same SAVER_KEY that encoded the stored bytes.
TEST_F(MemberFilesTest, StoredMemberIsCopiedInChunksOf16384)
{
    const std::string plain = patternBytes(40000, 7);
    std::string stored = plain;
    xorBytes(reinterpret_cast<unsigned char *>(&stored[0]), uint32_t(stored.size()), SAVER_KEY);
    sim::writeFile(PACKAGE_PATH, stored);
    HANDLE package = openPackageFile();
    HANDLE out = createOutput("MYSAVER.SCR");

    EXPECT_TRUE(copyStoredMember(package, 40000, out, SAVER_KEY));
    CloseHandle(out);
    CloseHandle(package);
    EXPECT_EQ(contents("MYSAVER.SCR"), plain);

    std::vector<std::string> reads, writes;
    for (const sim::Call &call : sim::callsNamed("ReadFile"))
        reads.push_back(call.args.at(0));
    for (const sim::Call &call : sim::callsNamed("WriteFile"))
        writes.push_back(call.args.at(0));
    const std::vector<std::string> chunks = {"16384", "16384", "7232"};
    EXPECT_EQ(reads, chunks);
    EXPECT_EQ(writes, chunks);
}

// A zero-length member succeeds without a single read.
TEST_F(MemberFilesTest, EmptyStoredMemberWritesNothing)
{
    sim::writeFile(PACKAGE_PATH, "");
    HANDLE package = openPackageFile();
    HANDLE out = createOutput("EMPTY.DAT");
    EXPECT_TRUE(copyStoredMember(package, 0, out, TAIL_KEY));
    CloseHandle(out);
    CloseHandle(package);
    EXPECT_EQ(contents("EMPTY.DAT"), "");
    EXPECT_TRUE(sim::callsNamed("ReadFile").empty());
}

TEST_F(MemberFilesTest, ShortPackageFailsTheMemberWithoutStaleBytes)
{
    /* A first chunk fills the buffer; the package then ends 100 bytes into
     * the second, whose rest must not come from the buffer. */
    std::string stored = patternBytes(16384 + 100, 3);
    sim::writeFile(PACKAGE_PATH, stored);
    HANDLE package = openPackageFile();
    HANDLE out = createOutput("LEAD.DLL");
    // The declared length is 40000, but the package holds only 16484 bytes.
    EXPECT_FALSE(copyStoredMember(package, 40000, out, 0));
    CloseHandle(out);
    CloseHandle(package);
    std::string written = contents("LEAD.DLL");
    // Whatever was written must be a prefix of the package bytes, never leftovers from the buffer;
    // with key 0 the two are compared directly.
    EXPECT_LE(written.size(), stored.size());
    EXPECT_EQ(written, stored.substr(0, written.size()));
}

// With room for 10000 of 20000 bytes, the disk either fails the write outright or writes short;
// both must fail the copy.
TEST_F(MemberFilesTest, FullDiskFailsTheMember)
{
    for (bool writeShort : {false, true}) {
        SCOPED_TRACE(writeShort ? "short write" : "failed write");
        // A clean simulator per row resets the disk limit and the files.
        sim::reset();
        sim::writeFile(PACKAGE_PATH, std::string(20000, 'p'));
        sim::limitDiskSpace(10000, writeShort);
        HANDLE package = openPackageFile();
        HANDLE out = createOutput("MYSAVER.SCR");
        EXPECT_FALSE(copyStoredMember(package, 20000, out, 0));
        CloseHandle(out);
        CloseHandle(package);
    }
}

} // namespace
