/*
 * Drives whole installer runs against the simulated desktop. Each test builds a package with
 * stored members (the saver, an optional lead and a tail) and plants it with install(). It then
 * arranges simulator faults or queued answers, calls run(), and checks the exit code, the member
 * files in the Windows directory, system.ini and the recorded API trace. Table-driven tests call
 * startFreshRun for every row, so one row's faults, files and trace cannot leak into the next.
 * Together the tests pin the run's order: the optional question, the run lock, the package read,
 * the member writes, registration, the result box, and finally the lock release.
 */
#include "install_fixture.h"

#include "install_state.h"
#include "sim_trace.h"

#include <algorithm>

namespace {

// Fixture for the non-packed layout: a 500-byte lead, a 40000-byte saver and a 700-byte tail, each
// drawn from patternBytes with its own seed so that a mixed-up member shows as a content mismatch.
class StoredInstallTest : public InstallTest {
protected:
    void SetUp() override { startFreshRun(); }

    /* A fresh desktop and this suite's package: each test and each table
     * row starts here. */
    void startFreshRun()
    {
        // Rebuilding from TestPackage() drops any flags, texts or offsets a previous row set, so
        // every row starts from the same package.
        startFreshDesktop();
        package = TestPackage();
        package.hasLead = true;
        package.lead = patternBytes(500, 2);
        package.saver = patternBytes(40000, 4);
        package.tail = patternBytes(700, 5);
        package.setText(package.config.saverName, "My Saver.scr");
        package.setText(package.config.leadName, "LEAD.DLL");
    }

    // Registration is checked two ways that must agree: the simulator's active-saver flag and a
    // SCRNSAVE.EXE key in system.ini. Passing false demands that both are absent.
    void expectRegistered(bool registered)
    {
        EXPECT_EQ(sim::screenSaverActivated(), registered);
        EXPECT_EQ(systemIni().find("SCRNSAVE.EXE") != std::string::npos, registered);
    }
};

// A full successful run with a Display Properties window open. The saver's long name must be
// registered by its short form, and the existing system.ini lines must survive the edit.
TEST_F(StoredInstallTest, InstallsRegistersAndReports)
{
    package.install();
    // The saver's name contains a space, so it is not a short name; registration goes through this
    // 8.3 alias.
    sim::setShortName(windowsFile("My Saver.scr"), "MYSAVE~1.SCR");
    // Pre-existing [drivers] and [boot] entries that the install must keep; the checks below look
    // for both after the run.
    sim::writeFile(windowsFile("system.ini"), "[drivers]\r\nwave=mmdrv.dll\r\n[boot]\r\nshell=progman.exe\r\n");
    // The run is expected to post this window a quit message.
    HWND display = sim::createWindow("Display Properties");

    EXPECT_EQ(run(), EXIT_INSTALLED);
    EXPECT_EQ(contents("LEAD.DLL"), package.lead);
    EXPECT_EQ(contents("My Saver.scr"), package.saver);
    EXPECT_EQ(contents("README.TXT"), package.tail);
    std::string ini = systemIni();
    EXPECT_NE(ini.find("wave=mmdrv.dll"), std::string::npos);
    EXPECT_NE(ini.find("shell=progman.exe"), std::string::npos);
    // The value is the short path built on the fresh desktop's Windows directory, not the long
    // file name.
    EXPECT_NE(ini.find("SCRNSAVE.EXE=C:\\WINDOWS\\MYSAVE~1.SCR"), std::string::npos);
    EXPECT_TRUE(sim::screenSaverActivated());
    EXPECT_TRUE(sim::receivedQuit(display));
    ASSERT_EQ(sim::messageBoxes().size(), 1u);
    EXPECT_EQ(sim::messageBoxes()[0].text, "Installed.");
    EXPECT_EQ(sim::messageBoxes()[0].caption, "Quorbell");
    EXPECT_EQ(sim::messageBoxes()[0].type, UINT(MB_OK));

    // The expected last seven calls, in order: write the ini key, activate the saver, find and
    // post to Display Properties, show the result, and only then release and close the run lock.
    const std::vector<std::string> registration = {
        "WritePrivateProfileStringA", "SystemParametersInfoA", "FindWindowA", "PostMessageA",
        "MessageBoxA",                "ReleaseMutex",          "CloseHandle"};
    std::vector<std::string> lastCalls = traceNames();
    // Keeps only the final registration.size() names of the trace, so the comparison covers just
    // the end of the run.
    lastCalls.erase(lastCalls.begin(), lastCalls.end() - registration.size());
    EXPECT_EQ(lastCalls, registration);
    // The key is written to section boot of file system.ini, with the short path as its value.
    EXPECT_EQ(sim::callsNamed("WritePrivateProfileStringA")[0].args,
              (std::vector<std::string>{"boot", "SCRNSAVE.EXE", "C:\\WINDOWS\\MYSAVE~1.SCR",
                                        "system.ini"}));
}

// With a confirmation text, common controls are initialised before any other traced call and the
// question comes second as a Yes/No box. Answering yes installs the saver and exits with 0.
TEST_F(StoredInstallTest, InstallMainAsksInitialisesAndReturnsZero)
{
    package.setText(package.config.confirmText, "Install the saver?");
    package.install();
    // This answers the question box with Yes.
    sim::queueAnswer(IDYES);
    EXPECT_EQ(run(), 0);
    const std::vector<sim::Call> &calls = sim::trace();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "InitCommonControlsEx");
    EXPECT_EQ(calls[1].name, "MessageBoxA");
    EXPECT_EQ(sim::messageBoxes()[0].text, "Install the saver?");
    EXPECT_EQ(sim::messageBoxes()[0].type, UINT(MB_YESNO));
    EXPECT_EQ(contents("My Saver.scr"), package.saver);
}

// Declining stops before the run lock or any file open. The question is therefore the only box
// shown and nothing is installed or registered.
TEST_F(StoredInstallTest, AnswerNoChangesNothing)
{
    package.setText(package.config.confirmText, "Install the saver?");
    package.install();
    sim::queueAnswer(IDNO);
    EXPECT_EQ(run(), EXIT_DECLINED);
    EXPECT_EQ(sim::messageBoxes().size(), 1u);
    // Neither the narrow nor the wide open is made, so the package is never read after a No.
    EXPECT_TRUE(sim::callsNamed("CreateFileA").empty());
    EXPECT_TRUE(sim::callsNamed("CreateFileW").empty());
    EXPECT_TRUE(sim::callsNamed("CreateMutexA").empty());
    EXPECT_FALSE(exists("My Saver.scr"));
    expectRegistered(false);
}

/* The exit code tells a script what a quiet run did. */
TEST_F(StoredInstallTest, QuietModeShowsNoResultButStillAsks)
{
    // Each pass runs once succeeding and once with a failure partway through the members. Quiet
    // mode must still ask the question but show no result box on either path.
    for (bool breakSaver : {false, true}) {
        SCOPED_TRACE(breakSaver ? "failure" : "success");
        startFreshRun();
        package.config.flags = PKG_QUIET;
        package.setText(package.config.confirmText, "Install?");
        package.install();
        // Failing the second temporary-name request makes the run fail after members have started.
        if (breakSaver)
            sim::failCall("GetTempFileNameA", 2);
        sim::queueAnswer(IDYES);
        EXPECT_EQ(run(), breakSaver ? EXIT_FAILED : EXIT_INSTALLED);
        // Only the question appears; neither the success text nor the failure text is shown.
        EXPECT_EQ(messageTexts(), std::vector<std::string>{"Install?"});
        EXPECT_EQ(exists("My Saver.scr"), !breakSaver);
    }
}

// An empty failure text is still shown, in a box with the usual caption, rather than being
// skipped.
TEST_F(StoredInstallTest, EmptyFailureTextIsStillShown)
{
    package.setText(package.config.failureText, "");
    package.install();
    // Failing the first temporary-name request drives the run to its failure report.
    sim::failCall("GetTempFileNameA", 1);
    EXPECT_EQ(run(), EXIT_FAILED);
    ASSERT_EQ(sim::messageBoxes().size(), 1u);
    EXPECT_EQ(sim::messageBoxes()[0].text, "");
    EXPECT_EQ(sim::messageBoxes()[0].caption, "Quorbell");
}

TEST_F(StoredInstallTest, UnopenablePackageWritesNothing)
{
    package.install();
    // An empty module path makes the run look for the package through argument 0 instead.
    sim::setModulePath("");
    EXPECT_EQ(run("C:\\Elsewhere\\gone.exe"), EXIT_FAILED);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Installation failed."});
    // There are two open attempts on argument 0; this one already ends in .exe, so the retry has
    // no new name to try. No member file is created after that.
    EXPECT_EQ(sim::callsNamed("CreateFileA").size(), 2u);
    EXPECT_FALSE(exists("LEAD.DLL"));
    expectRegistered(false);
}

TEST_F(StoredInstallTest, PackagePathFallsBackToExeSuffix)
{
    const struct {
        const char *argument0;
        const char *secondTry;
    } cases[] = {
        {"C:\\Downloads\\setup", "C:\\Downloads\\setup.exe"},
        {"abcd", "abcd"},
        {"C:\\Downloads\\SETUP.EXE", "C:\\Downloads\\SETUP.EXE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argument0);
        startFreshRun();
        sim::setModulePath("");
        package.install("C:\\Downloads\\setup.exe");
        // Only the first open of argument 0 fails, which forces the second try.
        sim::failCreateFile(c.argument0, 1);
        run(c.argument0);
        std::vector<sim::Call> opens = sim::callsNamed("CreateFileA");
        ASSERT_GE(opens.size(), 2u);
        EXPECT_EQ(opens[0].args.at(0), c.argument0);
        EXPECT_EQ(opens[1].args.at(0), c.secondTry);
    }
    // The package is opened for reading only; this checks the retry of the last row.
    EXPECT_EQ(sim::callsNamed("CreateFileA")[1].args.at(1), "GENERIC_READ");
}

// With hasLead false the package carries no lead, so no lead file appears while the saver and tail
// are written in full.
TEST_F(StoredInstallTest, WithoutLeadOnlySaverAndTailAreWritten)
{
    package.hasLead = false;
    package.install();
    run();
    EXPECT_FALSE(exists("LEAD.DLL"));
    EXPECT_EQ(contents("My Saver.scr"), package.saver);
    EXPECT_EQ(contents("README.TXT"), package.tail);
}

// The package is cut after the image, the 500-byte lead and 20000 of the saver's 40000 bytes. The
// saver copy comes up short, and the run must fail rather than pad the file with earlier buffer
// contents.
TEST_F(StoredInstallTest, ShortPackageFailsInsteadOfWritingStaleBytes)
{
    package.install();
    std::string bytes = sim::readFile(PACKAGE_PATH);
    sim::writeFile(PACKAGE_PATH, bytes.substr(0, package.image.size() + 500 + 20000));
    run();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Installation failed."});
    EXPECT_FALSE(exists("My Saver.scr"));
    expectRegistered(false);
}

// The disk has room for 20000 bytes with short writes, less than the 40000-byte saver, so the run
// fails and registers nothing.
TEST_F(StoredInstallTest, FullDiskFailsTheRun)
{
    package.install();
    sim::limitDiskSpace(20000, true);
    run();
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Installation failed."});
    EXPECT_FALSE(exists("My Saver.scr"));
    expectRegistered(false);
}

TEST_F(StoredInstallTest, OverlongWindowsDirectoryFailsCleanly)
{
    package.install();
    // The directory is 3 + 300 = 303 characters, past the 259 the member-path tests accept. The
    // run fails before writing and before touching system.ini.
    sim::setWindowsDirectory("C:\\" + std::string(300, 'w'));
    expectFailsBeforeWriting();
    EXPECT_TRUE(sim::callsNamed("WritePrivateProfileStringA").empty());
}

TEST_F(StoredInstallTest, PayloadOffsetOutsideThePackageFailsBeforeAnyMember)
{
    // The rows are one offset just before the start, the most negative one, and one of 2^30 bytes,
    // which is past the end. plantConfig rewrites the stored config after install so that the bad
    // offset reaches the run.
    for (int32_t offset : {-1, INT32_MIN, 1 << 30}) {
        SCOPED_TRACE(offset);
        startFreshRun();
        package.install();
        package.config.payloadOffset = offset;
        package.plantConfig();
        expectFailsBeforeWriting();
        // The failure comes before any temporary exists, so nothing is deleted.
        EXPECT_TRUE(sim::callsNamed("DeleteFileA").empty());
    }
}

/* The package is the program's own file, whatever argument 0 says: started
 * through PATH, or beside another package's "setup" file. */
TEST_F(StoredInstallTest, PackageIsTheProgramsOwnModule)
{
    package.install();
    // A readable decoy at argument 0; the run must ignore it and read its own module file.
    sim::writeFile("C:\\Elsewhere\\setup", "another package");
    EXPECT_EQ(run("C:\\Elsewhere\\setup"), EXIT_INSTALLED);
    EXPECT_EQ(contents("My Saver.scr"), package.saver);
    // The first wide open is PACKAGE_PATH, the module path, and no narrow open touches the decoy.
    EXPECT_EQ(sim::callsNamed("CreateFileW").at(0).args.at(0), PACKAGE_PATH);
    for (const sim::Call &call : sim::callsNamed("CreateFileA"))
        EXPECT_NE(call.args.at(0), "C:\\Elsewhere\\setup");
}

/* The run lock is taken after the question and before the package is read,
 * and let go at the end, on success and failure alike. */
TEST_F(StoredInstallTest, OneRunAtATime)
{
    // The failing pass breaks the first rename at commit, after the package has been read.
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failure" : "success");
        startFreshRun();
        package.setText(package.config.confirmText, "Install?");
        package.install();
        if (fail)
            sim::failCall("MoveFileExA", 1);
        sim::queueAnswer(IDYES);
        EXPECT_EQ(run(), fail ? EXIT_FAILED : EXIT_INSTALLED);
        // Filters the trace down to the question, lock, package open and result calls so that
        // their relative order can be compared.
        std::vector<std::string> order;
        for (const sim::Call &call : sim::trace())
            if (call.name == "MessageBoxA" || call.name == "CreateMutexA" ||
                call.name == "WaitForSingleObject" || call.name == "CreateFileW" ||
                call.name == "ReleaseMutex")
                order.push_back(call.name);
        const std::vector<std::string> expected = {"MessageBoxA", "CreateMutexA",
                                                   "WaitForSingleObject", "CreateFileW",
                                                   "MessageBoxA", "ReleaseMutex"};
        EXPECT_EQ(order, expected);
        // The lock wait has no timeout, so a second run blocks until the first releases the lock.
        EXPECT_EQ(sim::callsNamed("WaitForSingleObject").at(0).args.at(1), "INFINITE");
        // After either outcome the mutex is neither held nor left open.
        EXPECT_FALSE(sim::mutexHeld());
        EXPECT_EQ(sim::openMutexCount(), 0u);
    }
}

// These names escape the Windows directory, name a device, are absolute, collide with another
// member's name, or are empty. Each must fail before any CreateFileA.
TEST_F(StoredInstallTest, MemberNamesThatAreNotPlainFileNamesFailBeforeWriting)
{
    const struct {
        const char *saver, *tail;
    } cases[] = {{"..\\EVIL.SCR", "README.TXT"}, {"CON.SCR", "README.TXT"},
                 {"MYSAVER.SCR", "C:\\AUTOEXEC.BAT"}, {"MYSAVER.SCR", "mysaver.scr"},
                 {"CAF\xC9.SCR", "caf\xE9.scr"}, {"", "README.TXT"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saver + std::string(" / ") + c.tail);
        startFreshRun();
        package.setText(package.config.saverName, c.saver);
        package.setText(package.config.tailName, c.tail);
        package.install();
        expectFailsBeforeWriting();
        EXPECT_TRUE(sim::callsNamed("CreateFileA").empty());
    }
}

} // namespace
