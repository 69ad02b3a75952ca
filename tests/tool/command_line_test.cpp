/* The quorbell command as an author meets it: one exit-code rule across the
 * subcommands, one line per error naming the file, suggestions for typos,
 * warnings about the saver, extract's all-or-nothing, info's JSON whatever
 * bytes a package holds, and signed stubs. */
#include "byte_io.h"
#include "display_text.h"
#include "package_block.h"
#include "tool_test_support.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

/* The synthetic stub doubles as a well-formed GUI saver; tests patch its
 * COFF flags and subsystem (SYNTHETIC_*_AT). */
std::string withField16(std::string image, size_t at, uint16_t value)
{
    // Drives the quorbell command through its subcommands and checks what an author meets: exit
    // codes with their messages, the "quorbell: " prefix and one-line errors, typo suggestions,
    // and saver warnings that --strict turns into errors. It also checks that a failed extract
    // restores the target, that info --json stays valid JSON with valid UTF-8, that the info table
    // is aligned, and how a signed stub is handled. CommandLine writes a sample saver (the
    // synthetic stub, which is also a GUI program) and a tail in SetUp, and its build helper makes
    // a package from them plus any extra options. withField16 returns a patched copy of an image,
    // so DLL, non-executable and console variants all come from one stub. FullDisk mounts a 64 KiB
    // tmpfs, as root only, to make writes fail for lack of space.
    writeLe16(image, at, value);
    return image;
}

class CommandLine : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        write("Aurora.scr", syntheticStub());
        write("Aurora.txt", "Read me.\r\n");
        fs::create_directories(path("folder"));
    }

    // Same '@' expansion as elsewhere; the empty -o value in one row passes through unchanged.
    std::vector<std::string> expand(const std::vector<std::string> &args) const
    {
        std::vector<std::string> out;
        for (const std::string &arg : args)
            out.push_back(!arg.empty() && arg[0] == '@' ? path(arg.substr(1)) : arg);
        return out;
    }

    /* A package of the sample saver and tail at `name`; `extra` options
     * appended. */
    RunResult build(const std::string &name, const std::vector<std::string> &extra = {})
    {
        // Extra options go after this fixed base, so callers add options such as --lead,
        // --saver-name or --stored without repeating the base.
        std::vector<std::string> args = {"build", "-o", path(name), "--stub", stub(), "--saver", path("Aurora.scr"),
                                         "--tail", path("Aurora.txt")};
        args.insert(args.end(), extra.begin(), extra.end());
        return runQuorbell(args);
    }
};

struct Row {
    const char *label;
    std::vector<std::string> args; /* "@name" is a path in the test dir */
    // As the rows use them: 0 success, 1 damaged or invalid content, 2 bad usage or missing input,
    // 3 a write the system refused.
    int exitCode;
    const char *pattern;           /* part of stdout (exit 0) or stderr */
    bool oneLine;                  /* the error is exactly one line */
};

TEST_F(CommandLine, ExitCodesAndMessagesFollowOneRule)
{
    ASSERT_EQ(build("good.exe").exitCode, 0);
    std::string good = readFileBytes(path("good.exe"));
    // Cutting the last 3 bytes damages the package but keeps its start, so verify, info and
    // extract all exit 1 instead of 2.
    write("damaged.exe", good.substr(0, good.size() - 3));
    // 3003 bytes to encode; flipping the stream's middle byte with XOR 0x21 makes decode report
    // damage.
    write("plain.txt", std::string(3000, 'q') + "end");
    ASSERT_EQ(runQuorbell({"encode", path("plain.txt"), path("stream.bin")}).exitCode, 0);
    std::string stream = readFileBytes(path("stream.bin"));
    stream[stream.size() / 2] ^= 0x21;
    write("bad-stream.bin", stream);
    // A plain file where extract's -C expects a folder.
    write("file", "a file where a folder should be");

    const Row rows[] = {
        {"--version", {"--version"}, 0, "quorbell ", false},
        {"version names the stub", {"version"}, 0, "stub: ", false},
        {"help", {"help"}, 0, "Subcommands:", false},
        {"help ends with the exit codes", {"--help"}, 0, "Exit codes: 0 success", false},
        {"help of a command", {"help", "build"}, 0, "--strict", false},
        {"mistyped command", {"biuld"}, 2, "unknown command 'biuld'; did you mean 'build'?", true},
        {"mistyped command after help", {"help", "extrct"}, 2, "did you mean 'extract'?", true},
        {"mistyped option", {"build", "-o", "@x.exe", "--saver", "@Aurora.scr", "--tail", "@Aurora.txt", "--stirct"}, 2,
         "unknown option '--stirct'; did you mean '--strict'?", true},
        {"mistyped option of info", {"info", "@good.exe", "--jsno"}, 2, "did you mean '--json'?", true},
        {"no command", {}, 2, "A subcommand is required", true},
        {"negative offset", {"decode", "@stream.bin", "@out.bin", "--offset", "-1"}, 2, "cannot be negative", true},
        {"build: missing saver", {"build", "-o", "@x.exe", "--saver", "@nope.scr", "--tail", "@Aurora.txt"}, 2,
         "nope.scr: no such file", true},
        {"info: missing package", {"info", "@nope.exe"}, 2, "nope.exe: no such file", true},
        {"verify: missing package", {"verify", "@nope.exe"}, 2, "nope.exe: no such file", true},
        {"extract: missing package", {"extract", "@nope.exe", "-C", "@out"}, 2, "nope.exe: no such file", true},
        {"encode: missing input", {"encode", "@nope.bin", "@out.bin"}, 2, "cannot read", true},
        {"decode: missing input", {"decode", "@nope.bin", "@out.bin"}, 2, "nope.bin", true},
        {"build: -o is a folder", {"build", "-o", "@folder", "--stub", "@stub.exe", "--saver", "@Aurora.scr", "--tail",
         "@Aurora.txt"}, 3, "folder: Is a directory", true},
        {"build: -o names no file", {"build", "-o", "", "--stub", "@stub.exe", "--saver", "@Aurora.scr", "--tail",
         "@Aurora.txt"}, 2, "names no file", true},
        {"decode: output is a device", {"decode", "@stream.bin", "/dev/null"}, 3, "/dev/null: Invalid argument", true},
        {"decode: output is a folder", {"decode", "@stream.bin", "@folder"}, 3, "folder: Is a directory", true},
        {"extract: -C is a file", {"extract", "@good.exe", "-C", "@file"}, 2, "cannot create directory", true},
        {"verify: good", {"verify", "@good.exe"}, 0, ": OK: ", false},
        {"verify: damaged", {"verify", "@damaged.exe"}, 1, "damaged.exe: ", false},
        {"info: damaged", {"info", "@damaged.exe"}, 1, "damaged.exe: damaged", true},
        {"extract: damaged", {"extract", "@damaged.exe", "-C", "@out"}, 1, "refusing to extract", false},
        {"decode: damaged stream", {"decode", "@bad-stream.bin", "@out.bin"}, 1, "is damaged", true},
        {"verify: not a package", {"verify", "@Aurora.txt"}, 1, "not a Windows executable", true},
    };
    for (const Row &row : rows) {
        RunResult result = runQuorbell(expand(row.args));
        EXPECT_EQ(result.exitCode, row.exitCode) << row.label << ": " << result.err;
        // Successes are matched on stdout, failures on stderr.
        const std::string &said = row.exitCode == 0 ? result.out : result.err;
        EXPECT_NE(said.find(row.pattern), std::string::npos) << row.label << ": " << said;
        if (row.exitCode != 0) {
            // rfind from position 0 tests the prefix, so every failure must begin stderr with
            // "quorbell: ".
            EXPECT_EQ(result.err.rfind("quorbell: ", 0), 0u) << row.label << ": " << result.err;
        }
        if (row.oneLine) {
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << row.label << ": " << result.err;
        }
        // Several rows name out.bin as output, and no row, whether it passes or fails, may leave
        // it behind.
        EXPECT_FALSE(fs::exists(path("out.bin"))) << row.label;
    }
    EXPECT_FALSE(fs::exists(path("out"))) << "a failed extract left its target behind";
}

/* The saver checks: warnings that leave the build standing, errors under
 * --strict. */
TEST_F(CommandLine, SaverWarningsAndStrict)
{
    std::string gui = syntheticStub();
    struct Case {
        const char *label;
        std::string bytes;
        const char *name;
        const char *warning; /* nullptr: none */
    };
    const Case cases[] = {
        {"a GUI program named .scr", gui, "Good.SCR", nullptr},
        {"a text file", "just text\n", "Text.scr", "is not a Windows program (no MZ header)"},
        {"an empty saver", "", "Empty.scr", "is empty"},
        {"a name without .scr", gui, "Aurora.exe", "does not end in .scr"},
        {"a DLL", withField16(gui, SYNTHETIC_CHARACTERISTICS_AT, 0x2102), "Lib.scr", "is a DLL"},
        {"an image not marked executable", withField16(gui, SYNTHETIC_CHARACTERISTICS_AT, 0x0100), "Obj.scr",
         "is not marked executable"},
        {"a console program", withField16(gui, SYNTHETIC_SUBSYSTEM_AT, 3), "Console.scr", "is a console program"},
    };
    for (const Case &c : cases) {
        write("saver.bin", c.bytes);
        std::vector<std::string> args = {"build", "-o", path("p.exe"), "--stub", stub(), "--saver", path("saver.bin"),
                                         "--saver-name", c.name, "--tail", path("Aurora.txt")};
        // Without --strict every case builds, whether or not it warns.
        RunResult relaxed = runQuorbell(args);
        EXPECT_EQ(relaxed.exitCode, 0) << c.label << ": " << relaxed.err;
        args.push_back("--strict");
        // Removed before the strict run, so the later existence check proves the strict run wrote
        // nothing.
        fs::remove(path("p.exe"));
        RunResult strict = runQuorbell(args);
        if (!c.warning) {
            // A saver with nothing to warn about leaves stderr completely empty.
            EXPECT_EQ(relaxed.err, "") << c.label;
            EXPECT_EQ(strict.exitCode, 0) << c.label << ": " << strict.err;
            continue;
        }
        EXPECT_NE(relaxed.err.find(std::string("quorbell: warning: ") ), std::string::npos) << c.label;
        EXPECT_NE(relaxed.err.find(c.warning), std::string::npos) << c.label << ": " << relaxed.err;
        EXPECT_EQ(strict.exitCode, 2) << c.label;
        EXPECT_NE(strict.err.find(c.warning), std::string::npos) << c.label << ": " << strict.err;
        // Under --strict the warning becomes the single error line.
        EXPECT_EQ(std::count(strict.err.begin(), strict.err.end(), '\n'), 1) << c.label << ": " << strict.err;
        EXPECT_FALSE(fs::exists(path("p.exe"))) << c.label;
    }
}

/* A target whose last member cannot be written (a folder holds its name)
 * ends up as it was: files placed before are taken back, a file they
 * replaced comes back. */
TEST_F(CommandLine, ExtractIsAllOrNothing)
{
    // The lead, saver and tail give three members; in the target a folder holds the tail's name
    // Aurora.txt, so that write fails after the others are placed.
    ASSERT_EQ(build("p.exe", {"--lead", path("Aurora.txt"), "--lead-name", "helper.dll"}).exitCode, 0);
    for (bool earlierSaver : {false, true}) {
        fs::remove_all(path("x"));
        fs::create_directories(path("x/Aurora.txt"));
        write("x/Aurora.txt/keep", "the user's");
        if (earlierSaver)
            write("x/Aurora.scr", "an earlier saver");
        RunResult result = runQuorbell({"extract", path("p.exe"), "-C", path("x")});
        EXPECT_EQ(result.exitCode, 3) << result.err;
        EXPECT_NE(result.err.find("cannot write " + path("x/Aurora.txt")), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        std::vector<std::string> left = listing("x");
        // Without an earlier saver, only the blocking folder remains, so helper.dll and Aurora.scr
        // were taken back; with one, the earlier saver is back with its own content.
        std::vector<std::string> expected = earlierSaver ? std::vector<std::string>{"Aurora.scr", "Aurora.txt"}
                                                         : std::vector<std::string>{"Aurora.txt"};
        EXPECT_EQ(left, expected) << "earlier saver: " << earlierSaver;
        if (earlierSaver) {
            EXPECT_EQ(readFileBytes(path("x/Aurora.scr")), "an earlier saver");
        }
        // The user's file inside the blocking folder survives either way.
        EXPECT_EQ(readFileBytes(path("x/Aurora.txt/keep")), "the user's");
    }
}

/* info --json stays parseable JSON with valid UTF-8 for any bytes: a
 * package path that is not UTF-8, Windows-1252 names, a byte the code page
 * leaves undefined, a damaged package. */
TEST_F(CommandLine, InfoJsonIsSafeWhateverThePackageHolds)
{
    const std::string latin1Path = "caf\xE9.exe"; /* not UTF-8 */
    ASSERT_EQ(build(latin1Path, {"--saver-name", "Caf\xC3\xA9 \xE2\x82\xAC.scr", "--stored"}).exitCode, 0);
    RunResult info = runQuorbell({"info", path(latin1Path), "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    json report = json::parse(info.out);
    EXPECT_EQ(report["formatVersion"], 1);
    // The non-UTF-8 byte of the path comes back as the replacement sequence that validUtf8
    // produces.
    EXPECT_EQ(report["file"], path("caf\xEF\xBF\xBD.exe"));
    EXPECT_EQ(report["members"][0]["name"], "Caf\xC3\xA9 \xE2\x82\xAC.scr");
    EXPECT_NE(report["summary"].get<std::string>().find("registers 'Caf\xC3\xA9 \xE2\x82\xAC.scr'"), std::string::npos)
        << report["summary"];

    /* 0x81 has no character in Windows-1252; a truncated payload fails. */
    std::string odd = withBlock(readFileBytes(path(latin1Path)), [](PackageConfig &c) { c.tailName[0] = char(0x81); });
    // Two bytes cut from the end truncate the payload, so info exits 1 but still prints a JSON
    // report.
    write("odd.exe", odd.substr(0, odd.size() - 2));
    info = runQuorbell({"info", path("odd.exe"), "--json"});
    EXPECT_EQ(info.exitCode, 1) << info.err;
    report = json::parse(info.out);
    EXPECT_EQ(report["formatVersion"], 1);
    // Only the patched first byte is replaced; the rest of the tail name is kept.
    EXPECT_EQ(report["members"][1]["name"], "\xEF\xBF\xBD" "urora.txt");
    EXPECT_EQ(report["members"][1]["decodes"], false);
    // The truncation and the undefined byte give at least two problems, and each must be a plain
    // JSON string.
    EXPECT_GE(report["problems"].size(), 2u);
    for (const json &problem : report["problems"])
        EXPECT_TRUE(problem.is_string());
}

/* The text table lines up by terminal columns with accented and long
 * names, and starts with the sentence a person reads. */
TEST_F(CommandLine, InfoTextAlignsAndSummarises)
{
    const std::string saverName = "\xC3\x89" "cran \xE2\x82\xAC.scr";
    // 40 characters plus ".txt" make a 44-column name that widens the name column.
    const std::string tailName = std::string(40, 'r') + ".txt";
    ASSERT_EQ(build("p.exe", {"--saver-name", saverName, "--tail-name", tailName, "--confirm", "Install \xC3\x89" "cran?",
                              "--progress", "Installing..."})
                  .exitCode,
              0);
    RunResult info = runQuorbell({"info", path("p.exe")});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // Only the first line is checked: the summary sentence a person reads before the table.
    std::string first = info.out.substr(0, info.out.find('\n'));
    EXPECT_NE(first.find("asks 'Install \xC3\x89" "cran?'; shows a progress window; installs 2 files, "),
              std::string::npos)
        << first;
    EXPECT_NE(first.find(" into the Windows directory; registers '" + saverName + "'"), std::string::npos) << first;

    /* Where the size column ends, in columns, on the header and each row. */
    json report = json::parse(runQuorbell({"info", path("p.exe"), "--json"}).out);
    // The header pair and each member's name with its decimal size, taken from the JSON report so
    // the text table can be checked against it.
    std::vector<std::pair<std::string, std::string>> cells = {{"name", "size"}};
    for (const json &m : report["members"])
        cells.push_back({m["name"], std::to_string(m["size"].get<uint64_t>())});
    std::istringstream lines(info.out);
    std::string line;
    std::vector<size_t> ends;
    for (const auto &[name, size] : cells) {
        // Consumes lines until one contains the name with a space on each side; reading goes
        // forward only, so the header is matched before any row.
        while (std::getline(lines, line) && line.find(" " + name + " ") == std::string::npos) {
        }
        // The search for the size starts past the name, so digits inside a name cannot match.
        size_t at = line.find(" " + size, line.find(" " + name + " ") + name.size() + 1);
        ASSERT_NE(at, std::string::npos) << line;
        // Measured in terminal columns up to the end of the size; equal ends on every line mean
        // the size column lines up even with multi-byte and long names.
        ends.push_back(displayWidth(line.substr(0, at + 1 + size.size())));
    }
    for (size_t end : ends)
        EXPECT_EQ(end, ends.front()) << info.out;
}

/* A signed stub builds the same package as the unsigned one, and says it
 * dropped the signature. */
TEST_F(CommandLine, SignedStubLosesItsSignature)
{
    if (!canSign())
        GTEST_SKIP() << "osslsigncode or openssl not installed";
    RunResult signing = sign(stub(), "signed-stub.exe");
    ASSERT_EQ(signing.exitCode, 0) << signing.out;
    ASSERT_EQ(build("plain.exe").exitCode, 0);
    RunResult built = runQuorbell({"build", "-o", path("from-signed.exe"), "--stub", path("signed-stub.exe"), "--saver",
                                   path("Aurora.scr"), "--tail", path("Aurora.txt")});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_NE(built.err.find("Authenticode signature"), std::string::npos) << built.err;
    EXPECT_NE(built.err.find("sign the package after building it"), std::string::npos) << built.err;
    // Byte-identical output shows the signature was dropped and nothing else changed.
    EXPECT_EQ(readFileBytes(path("from-signed.exe")), readFileBytes(path("plain.exe")));
}

/* Writes the system refuses: a file system too small for the output. It
 * needs a tmpfs mounted for the test, so it runs only where that is
 * allowed (as root). */
class FullDisk : public CommandLine {
protected:
    void SetUp() override
    {
        CommandLine::SetUp();
        fs::create_directories(path("small"));
        // Skips unless running as root and the mount succeeds; mounted_ is set only after success,
        // so TearDown unmounts only what was mounted.
        if (geteuid() != 0 || runProcess({"mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", path("small")}).exitCode != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs here";
        mounted_ = true;
    }
    void TearDown() override
    {
        if (mounted_)
            runProcess({"umount", path("small")});
        CommandLine::TearDown();
    }
    bool mounted_ = false;
};

TEST_F(FullDisk, SaysSoWithExit3AndLeavesNothing)
{
    std::string noise;
    // 200000 bytes from a linear congruential step, far more than the 64 KiB mount; --stored below
    // keeps the package at least that large.
    for (unsigned i = 0, x = 12345; i < 200000; ++i)
        noise += char((x = x * 1103515245 + 12345) >> 16);
    write("big.scr", noise);
    RunResult built = runQuorbell({"build", "-o", path("small/p.exe"), "--stub", stub(), "--saver", path("big.scr"),
                                   "--tail", path("Aurora.txt"), "--stored"});
    EXPECT_EQ(built.exitCode, 3) << built.err;
    EXPECT_NE(built.err.find("cannot write " + path("small/p.exe") + ": No space left on device"), std::string::npos)
        << built.err;
    // The failed build leaves no partial file in the mount.
    EXPECT_TRUE(fs::is_empty(path("small")));

    // A compressed build outside the mount succeeds; extracting it into the mount must then run
    // out of space.
    ASSERT_EQ(runQuorbell({"build", "-o", path("p.exe"), "--stub", stub(), "--saver", path("big.scr"), "--tail",
                           path("Aurora.txt")})
                  .exitCode,
              0);
    write("small/Aurora.txt", "an earlier readme");
    RunResult extracted = runQuorbell({"extract", path("p.exe"), "-C", path("small")});
    EXPECT_EQ(extracted.exitCode, 3) << extracted.err;
    EXPECT_NE(extracted.err.find("No space left on device"), std::string::npos) << extracted.err;
    // Running out of space must not be reported as a decoding fault.
    EXPECT_EQ(extracted.err.find("does not decode"), std::string::npos) << extracted.err;
    std::vector<std::string> left = listing("small");
    // Only the earlier readme remains, with its earlier content.
    EXPECT_EQ(left, std::vector<std::string>{"Aurora.txt"});
    EXPECT_EQ(readFileBytes(path("small/Aurora.txt")), "an earlier readme");

    // encode also reports a full disk with exit 3.
    RunResult encoded = runQuorbell({"encode", path("big.scr"), path("small/big.q")});
    EXPECT_EQ(encoded.exitCode, 3) << encoded.err;
    EXPECT_NE(encoded.err.find("No space left on device"), std::string::npos) << encoded.err;
}

} // namespace
