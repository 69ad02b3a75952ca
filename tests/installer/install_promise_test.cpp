/* The installer's first promise, tried across damaged packages and failing
 * system calls: a failed install changes nothing on the machine, a
 * successful one installs exactly the package's bytes. Each run upgrades a
 * drive that already holds an older saver, tail and lead of the same names
 * and an unrelated file. */
#include "install_fixture.h"

#include "install_state.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

namespace {

/* One package layout, built once; every run starts from its bytes. */
struct Mode {
    // `packed` sets PKG_PACKED, and `record` makes install() write a digest record. `quiet` sets
    // PKG_QUIET, and with it runOnce expects no failure message.
    const char *name;
    bool packed, record, quiet;
};

const Mode MODES[] = {
    {"packed with record, progress window", true, true, false},
    {"packed without record, quiet", true, false, true},
    {"stored with record", false, true, false},
    {"stored without record", false, false, false},
};

// Where one member lies in the package file: its start offset, its stored size, and whether it is
// a packed stream. The damages use it to aim at a member's bytes.
struct Extent {
    size_t start, size;
    bool packed;
};

// `saver` is the saver followed by the append member, since that is what MYSAVER.SCR must hold
// after a sound run.
struct Built {
    std::string file;
    PackageConfig config;
    std::vector<Extent> members;  /* package order: lead, saver, append, tail */
    std::string lead, saver, tail;
};

/* What a damage does to the package file or to the planted block. */
struct Damage {
    std::string what;
    bool needsRecord;  /* only a record can show it (or a stored member's bytes) */
    std::function<void(std::string &file, PackageConfig &config)> apply;
    bool hidesRecord = false;  /* the package then reads as one without a record */
};

// A failing call or a limit, armed on the simulator just before the run. It gets the built package
// so it can aim at member offsets.
struct Fault {
    std::string what;
    std::function<void(const Built &)> arm;
};

// Written into the Windows folder before each run, in the same order as oldBytes in runOnce.
const char *const OLD_FILES[] = {"LEAD.DLL", "MYSAVER.SCR", "README.TXT", "OTHER.DLL", "system.ini"};

// XOR with a nonzero constant always changes the byte.
void flip(std::string &file, size_t at) { file[at] = char(file[at] ^ 0x5A); }

// Each member gets a flipped byte in its middle and a cut at its start. A packed member also gets
// flipped framing fields and a cut one byte before its end; a stored member gets a cut halfway
// instead. Only the stored member's flipped byte is marked as needing a record.
std::vector<Damage> damagesFor(const Built &b)
{
    std::vector<Damage> damages = {{"none", false, [](std::string &, PackageConfig &) {}}};
    // The names follow the order in which build() adds the four members.
    const char *const roles[] = {"lead", "saver", "append", "tail"};
    for (size_t m = 0; m < b.members.size(); ++m) {
        Extent e = b.members[m];
        std::string role = roles[m];
        damages.push_back({"byte in " + role + (e.packed ? " block data" : " (stored)"), !e.packed,
                           [e](std::string &f, PackageConfig &) { flip(f, e.start + e.size / 2); }});
        damages.push_back({"truncated at " + role + "'s start", false,
                           [e](std::string &f, PackageConfig &) { f.resize(e.start); }});
        if (e.packed) {
            for (size_t field : {6u, 12u, 14u})  /* declared length, checksum, block length */
                damages.push_back({role + " block field at +" + std::to_string(field), false,
                                   [e, field](std::string &f, PackageConfig &) { flip(f, e.start + field); }});
            damages.push_back({"truncated inside " + role + "'s last block", false,
                               [e](std::string &f, PackageConfig &) { f.resize(e.start + e.size - 1); }});
        } else {
            damages.push_back({"truncated inside " + role, false,
                               [e](std::string &f, PackageConfig &) { f.resize(e.start + e.size / 2); }});
        }
    }
    // Index 1 is the saver in build()'s order.
    const Extent saver = b.members[1];
    // The loop walks forward to the first unequal pair, so the swap always changes the file. In a
    // stored saver, a third of 26000 bytes (8666) falls inside the 12000 'S' bytes, so the walk
    // ends where the pattern begins.
    damages.push_back({"swapped bytes in saver", true, [saver](std::string &f, PackageConfig &) {
                           size_t at = saver.start + saver.size / 3;
                           while (f[at] == f[at + 1])
                               ++at;
                           std::swap(f[at], f[at + 1]);
                       }});
    // These config damages leave the file's framing sound, so they are marked as needing a record,
    // whose sizes and CRCs can reveal them.
    damages.push_back({"saverSize + 1", true, [](std::string &, PackageConfig &c) { ++c.saverSize; }});
    damages.push_back({"tailName changed", true, [](std::string &, PackageConfig &c) { c.tailName[0] = 'X'; }});
    damages.push_back({"flags: mode flipped", true, [](std::string &, PackageConfig &c) { c.flags ^= PKG_PACKED; }});
    damages.push_back({"appendSize1 zero", true, [](std::string &, PackageConfig &c) { c.appendSize1 = 0; }});
    damages.push_back({"payloadOffset + 1", true, [](std::string &, PackageConfig &c) { ++c.payloadOffset; }});
    // These two damage the record itself, so they run in every mode. A changed magic makes the
    // package read as having no record, which exempts it from the must-fail check in the test.
    damages.push_back({"record CRC byte", false, [](std::string &, PackageConfig &c) { c.producerRecord[13] ^= 1; }});
    damages.push_back({"record magic (reads as no record)", false,
                       [](std::string &, PackageConfig &c) { c.producerRecord[0] ^= 1; }, true});
    return damages;
}

// Each entry arms sim::failCall with a call name and a number: opens, temporary names, writes,
// reads and moves. There are also disk limits of 1000 and 30000 bytes that end in short writes,
// and reads of the package cut short inside the saver.
std::vector<Fault> faults()
{
    std::vector<Fault> list = {{"none", [](const Built &) {}}};
    auto failNth = [&list](const char *call, std::initializer_list<int> nths) {
        for (int n : nths)
            list.push_back({std::string(call) + " #" + std::to_string(n),
                            [call, n](const Built &) { sim::failCall(call, n); }});
    };
    failNth("CreateFileA", {1, 2, 3, 4});
    failNth("CreateFileW", {1});
    failNth("GetTempFileNameA", {1, 3});
    failNth("WriteFile", {1, 3, 8});
    failNth("ReadFile", {1, 2, 6});
    failNth("MoveFileExA", {1, 2, 3, 4, 5});
    for (uint64_t room : {1000u, 30000u})
        list.push_back({"disk full after " + std::to_string(room) + " (short write)",
                        [room](const Built &) { sim::limitDiskSpace(room, true); }});
    list.push_back({"short read inside the payload", [](const Built &b) {
                        // Reads of the package stop 100 bytes past the saver member's start.
                        sim::limitPackageReads(PACKAGE_PATH, b.members[1].start + 100);
                    }});
    return list;
}

// Comparing this listing before and after a run finds any temporary file left behind.
std::set<std::string> windowsDirectoryNames()
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(sim::driveRoot() + "/WINDOWS"))
        names.insert(entry.path().filename().string());
    return names;
}

class InstallPromise : public InstallTest {
protected:
    Built build(const Mode &mode)
    {
        startFreshDesktop();
        package = TestPackage();
        package.config.flags = (mode.packed ? PKG_PACKED : 0) | (mode.quiet ? PKG_QUIET : 0);
        package.withRecord = mode.record;
        package.hasLead = true;
        package.lead = patternBytes(5000, 21);
        package.saver = std::string(12000, 'S') + patternBytes(14000, 22);
        package.append1 = patternBytes(3000, 23);
        package.tail = patternBytes(900, 24);
        // Progress text is set only in the packed modes, so only they can show the progress
        // window.
        if (mode.packed)
            package.setText(package.config.progressText, "Installing...");
        package.install();

        Built b;
        b.file = sim::readFile(PACKAGE_PATH);
        b.config = package.config;
        b.lead = package.lead;
        b.saver = package.saver + package.append1;
        b.tail = package.tail;
        // The extents are found by packing each member again to learn its stream size. The order,
        // and the append member always being packed, follow payload().
        size_t at = package.image.size();
        auto add = [&](const std::string &plain, bool packed) {
            size_t size = packed ? packStream(plain).size() : plain.size();
            b.members.push_back({at, size, packed});
            at += size;
        };
        add(package.lead, mode.packed);
        add(package.saver, mode.packed);
        add(package.append1, true);
        add(package.tail, mode.packed);
        return b;
    }

    /* One run; true when the promise held. */
    bool runOnce(const Mode &mode, const Built &b, const Damage &damage, const Fault &fault, bool &failed)
    {
        startFreshDesktop();
        // Each run meets older files of the same names, an unrelated file and a system.ini, so a
        // failed run can be checked for leaving every one exactly as it was.
        const std::string oldBytes[] = {"old lead", "old saver", "old tail", "unrelated",
                                        "[boot]\r\nshell=progman.exe\r\n"};
        for (size_t i = 0; i < 5; ++i)
            sim::writeFile(windowsFile(OLD_FILES[i]), oldBytes[i]);
        std::string file = b.file;
        package.config = b.config;
        // Damage goes to a copy of the file and to the config before planting, so config damage
        // reaches the installer through the scrambled block.
        damage.apply(file, package.config);
        sim::writeFile(PACKAGE_PATH, file);
        package.plantConfig();
        // The listing is taken after the old files are written and before the fault is armed, so
        // only the run's own leftovers differ.
        std::set<std::string> namesBefore = windowsDirectoryNames();
        fault.arm(b);

        int code = run();
        failed = code != EXIT_INSTALLED;
        bool held = true;
        // Each check both reports through gtest and clears `held`, so the caller can count the
        // runs that broke the promise.
        auto check = [&held](bool ok, const std::string &what) {
            EXPECT_TRUE(ok) << what;
            held = held && ok;
        };
        check(contents("OTHER.DLL") == "unrelated", "unrelated file kept");
        if (!failed) {
            check(contents("LEAD.DLL") == b.lead, "lead installed");
            check(contents("MYSAVER.SCR") == b.saver, "saver installed");
            check(contents("README.TXT") == b.tail, "tail installed");
            check(sim::screenSaverActivated(), "saver registered");
            check(windowsDirectoryNames() == namesBefore, "no temporary left");
            return held;
        }
        // A failure must exit with EXIT_FAILED, leave every old file unchanged, add no name to the
        // folder and register nothing.
        check(code == EXIT_FAILED, "exit code 1, got " + std::to_string(code));
        for (size_t i = 0; i < 5; ++i)
            check(contents(OLD_FILES[i]) == oldBytes[i], std::string(OLD_FILES[i]) + " unchanged");
        check(windowsDirectoryNames() == namesBefore, "no temporary left");
        check(!sim::screenSaverActivated(), "nothing registered");
        std::vector<std::string> shown = messageTexts();
        // A quiet package shows nothing when it fails; any other shows exactly the configured
        // failure text.
        check(shown == (mode.quiet ? std::vector<std::string>{} : std::vector<std::string>{"Installation failed."}),
              "failure text shown unless quiet");
        return held;
    }
};

TEST_F(InstallPromise, DamageTimesFaultsChangesNothingOrInstallsExactly)
{
    unsigned runs = 0, failures = 0, broken = 0;
    for (const Mode &mode : MODES) {
        Built b = build(mode);
        for (const Damage &damage : damagesFor(b)) {
            // A package without a record has nothing that shows these damages, so they are
            // skipped.
            if (damage.needsRecord && !mode.record)
                continue;  /* a package without a record cannot show it */
            for (const Fault &fault : faults()) {
                SCOPED_TRACE(std::string(mode.name) + " / " + damage.what + " / " + fault.what);
                bool failed = false;
                bool held = runOnce(mode, b, damage, fault, failed);
                ++runs;
                failures += failed;
                broken += !held;
                /* Damage that a record shows never installs. */
                if (damage.what != "none" && !damage.hidesRecord && mode.record) {
                    EXPECT_TRUE(failed) << "damaged package installed";
                }
                // Only the undamaged, unfaulted run must install. Other runs may fail or install,
                // but must keep the promise either way.
                if (damage.what == "none" && fault.what == "none") {
                    EXPECT_FALSE(failed) << "a sound package failed";
                }
            }
        }
    }
    // The totals are printed, not asserted; the promise is checked within each run.
    std::printf("install promise: %u runs, %u failed, %u broke the promise\n", runs, failures, broken);
}

} // namespace
