/* quorbell build --icon / --version-info on the real installers, read back
 * by icoutils as an independent reader, by info and verify, and signed. */
#include "branding_fixture.h"
#include "byte_io.h"
#include "package_block.h"
#include "pe_image.h"
#include "pe_resources.h"
#include "version_info.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const char PRODUCT_NAME[] = "Aurora \xE2\x9C\xA6 Nordlys"; /* a non-Latin-1 star */

// Shared setup for every branding test: the installers present, an icon drawn by the Python
// script, a saver copied from QB_TEST_TEXT and a short tail, with the test skipped when no
// installer or no Python is available.
class Branding : public ToolTest {
protected:
    void SetUp() override
    {
        ToolTest::SetUp();
        stubs_ = realStubs();
        if (stubs_.empty())
            GTEST_SKIP() << "no installer built (build the win32 and win64 presets)";
        icon_ = path("author.ico");
        if (!makeTestIcon(icon_))
            GTEST_SKIP() << "python3 not installed";
        saver_ = write("Aurora.scr", readFileBytes(QB_TEST_TEXT));
        tail_ = write("Aurora.txt", "Read me.\r\n");
    }

    // The plain build command without branding; the refusal cases below append their one bad
    // option to it.
    std::vector<std::string> args(const std::string &stub, const std::string &out) const
    {
        return {"build", "-o", out, "--stub", stub, "--saver", saver_, "--tail", tail_};
    }

    std::vector<std::string> branded(const std::string &stub, const std::string &out) const
    {
        std::vector<std::string> a = args(stub, out);
        std::vector<std::string> extra = {"--icon", icon_, "--version-info", "FileVersion=2.5.0.17", "--version-info",
                                          std::string("ProductName=") + PRODUCT_NAME, "--version-info",
                                          "CompanyName=Nordlys Works", "--version-info",
                                          "LegalCopyright=\xC2\xA9 2024 Nordlys"};
        a.insert(a.end(), extra.begin(), extra.end());
        return a;
    }

    /* Runs an icoutils program; its standard output. */
    std::string icoutils(const std::vector<std::string> &argv)
    {
        // EXPECT rather than ASSERT: a failing tool is reported, and the caller still gets
        // whatever it printed.
        RunResult result = runProcess(argv);
        EXPECT_EQ(result.exitCode, 0) << argv[0] << ": " << result.err;
        return result.out;
    }

    std::vector<std::string> stubs_;
    std::string icon_, saver_, tail_;
};

TEST_F(Branding, IcoutilsReadsBackTheIconAndVersion)
{
    if (!haveIcoutils())
        GTEST_SKIP() << "icoutils not installed";
    std::string icon = readFileBytes(icon_);
    // Every check repeats for each installer present, win32 and win64, each built to the same
    // package path.
    for (const std::string &stub : stubs_) {
        std::string package = path("Aurora-setup.exe");
        RunResult built = runQuorbell(branded(stub, package));
        ASSERT_EQ(built.exitCode, 0) << stub << ": " << built.err;
        const std::string wrestool = QB_WRESTOOL;

        /* One icon group, three images, the version and the rest untouched. */
        std::string listing = icoutils({wrestool, "-l", package});
        // Each listed entry starts with these words; the trailing space keeps --name=1 from also
        // matching --name=10 and the like.
        for (const char *line : {"--type=3 --name=1 ", "--type=3 --name=2 ", "--type=3 --name=3 ", "--type=5 --name=1010 ",
                                 "--type=14 --name=1020 ", "--type=16 --name=1 --language=1033", "--type=24 --name=1 "})
            EXPECT_NE(listing.find(line), std::string::npos) << stub << " lacks " << line << ":\n" << listing;
        // The icon group holds exactly the three images of the icon file, with no fourth.
        EXPECT_EQ(listing.find("--type=3 --name=4 "), std::string::npos) << listing;
        // Seven lines mean exactly the seven entries above and nothing else.
        EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 7) << listing;

        /* The rebuilt .ico starts with exactly the file that went in
         * (wrestool pads its output with as many bytes as the group holds). */
        std::string extracted = icoutils({wrestool, "-x", "--type=14", "--name=1020", package});
        // Ensures the prefix compared below is the whole input icon rather than a shorter output.
        ASSERT_GE(extracted.size(), icon.size());
        EXPECT_EQ(extracted.substr(0, icon.size()), icon) << stub;
        for (int image = 1; image <= 3; ++image) {
            // ICO directory: a 6-byte header, then 16-byte entries with the image size at +8 and
            // its offset at +12; for image 2 the entry starts at 22, so its size is at 30 and its
            // offset at 34.
            size_t entry = 6 + 16 * size_t(image - 1);
            std::string expected = icon.substr(readLe32(bytesOf(icon) + entry + 12), readLe32(bytesOf(icon) + entry + 8));
            // -R extracts the raw resource, which must be that image's bytes unchanged.
            EXPECT_EQ(icoutils({wrestool, "-x", "-R", "--type=3", "--name=" + std::to_string(image), package}), expected)
                << stub << " image " << image;
        }
        write("extracted.ico", extracted);
        // icotool must describe the extracted and the original icon identically.
        EXPECT_EQ(icoutils({QB_ICOTOOL, "-l", path("extracted.ico")}),
                  icoutils({QB_ICOTOOL, "-l", icon_}));

        /* The version resource icoutils extracts is the one our reader reads. */
        std::string reason;
        std::optional<VersionInfo> version =
            decodeVersionInfo(icoutils({wrestool, "-x", "-R", "--type=16", "--name=1", package}), &reason);
        ASSERT_TRUE(version) << reason;
        // Only FileVersion was given, yet both fixed versions carry it.
        EXPECT_EQ(version->fileVersion, (VersionNumber{2, 5, 0, 17}));
        EXPECT_EQ(version->productVersion, (VersionNumber{2, 5, 0, 17}));
        // In key order, and with OriginalFilename and ProductVersion filled in though not passed:
        // OriginalFilename is the output file's name.
        std::vector<std::pair<std::string, std::string>> strings = {
            {"CompanyName", "Nordlys Works"},      {"FileVersion", "2.5.0.17"},
            {"LegalCopyright", "\xC2\xA9 2024 Nordlys"}, {"OriginalFilename", "Aurora-setup.exe"},
            {"ProductName", PRODUCT_NAME},         {"ProductVersion", "2.5.0.17"},
        };
        EXPECT_EQ(version->strings, strings);

        /* info shows the same; verify finds the package sound. */
        RunResult info = runQuorbell({"info", package, "--json"});
        ASSERT_EQ(info.exitCode, 0) << info.out;
        json report = json::parse(info.out);
        json images = report["resources"]["icon"];
        ASSERT_EQ(images.size(), 3u);
        // 1128 bytes is a 40-byte bitmap header, 16x16x4 = 1024 pixel bytes and a 64-byte mask of
        // 16 rows of 4 bytes.
        EXPECT_EQ(images[0], (json{{"width", 16}, {"height", 16}, {"bitsPerPixel", 32}, {"bytes", 1128}, {"png", false}}));
        EXPECT_EQ(images[1]["bitsPerPixel"], 8);
        EXPECT_EQ(images[2]["width"], 256);
        EXPECT_EQ(images[2]["png"], true);
        EXPECT_EQ(report["resources"]["versionInfo"]["strings"]["ProductName"], PRODUCT_NAME);
        // The payload starts right where the PE image ends.
        EXPECT_EQ(report["config"]["payloadOffset"], report["image"]["imageEnd"]);
        RunResult text = runQuorbell({"info", package});
        EXPECT_NE(text.out.find("256x256, 32 bits per pixel, 1557 bytes, PNG"), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("version information: file 2.5.0.17"), std::string::npos) << text.out;
        EXPECT_EQ(runQuorbell({"verify", package}).exitCode, 0);

        /* The checksum holds for the whole file as shipped. */
        std::string bytes = readFileBytes(package);
        // The header's checksum must equal one computed over the final bytes, so branding has to
        // leave it up to date.
        EXPECT_EQ(parsePeImage(bytes, nullptr)->checksum, peChecksum(bytes)) << stub;
    }
}

/* Without the options the image is the installer's, byte for byte, but for
 * the configuration block. */
TEST_F(Branding, PlainPackagesKeepTheInstallersImage)
{
    for (const std::string &stub : stubs_) {
        std::string installer = readFileBytes(stub);
        ASSERT_EQ(runQuorbell(args(stub, path("plain.exe"))).exitCode, 0);
        std::string package = readFileBytes(path("plain.exe"));
        ASSERT_GT(package.size(), installer.size());
        // findBlocks locates the configuration blocks in the installer, which must carry exactly
        // one.
        std::vector<uint64_t> blocks = findBlocks(installer, installer.size());
        ASSERT_EQ(blocks.size(), 1u);
        std::string image = package.substr(0, installer.size());
        // Copying the installer's own block back over the package's means any other difference,
        // however small, fails the comparison.
        image.replace(size_t(blocks[0]), CONFIG_BYTES, installer, size_t(blocks[0]), CONFIG_BYTES);
        EXPECT_EQ(image, installer) << stub;
        json report = json::parse(runQuorbell({"info", path("plain.exe"), "--json"}).out);
        // Without branding the payload begins at the installer's end.
        EXPECT_EQ(report["config"]["payloadOffset"], installer.size());
        // The installer's own icon, one image, and no version information.
        EXPECT_EQ(report["resources"]["icon"].size(), 1u);
        EXPECT_TRUE(report["resources"]["versionInfo"].is_null());
    }
}

TEST_F(Branding, BadIconsAndVersionsAreRefusedWithOneLine)
{
    std::string icon = readFileBytes(icon_);
    // Cutting 100 bytes off the end reaches into the last image, which the error names as image 3.
    std::string truncated = write("truncated.ico", icon.substr(0, icon.size() - 100));
    std::string text = write("readme.ico", "This is not an icon.\n");
    /* The last image, a PNG, carrying the block's signature with room for a
     * whole block after it: a second block would appear in the image. */
    std::string decoy = icon + scrambledSignature() + std::string(CONFIG_BYTES, '\0');
    // Offset 46 = 6 header bytes + two 16-byte entries + 8: the third entry's size field, enlarged
    // by the appended length so the decoy lies inside image 3.
    size_t lastSize = 6 + 2 * 16 + 8;
    writeLe32(reinterpret_cast<unsigned char *>(&decoy[lastSize]),
              readLe32(bytesOf(icon) + lastSize) + uint32_t(decoy.size() - icon.size()));
    std::string signatureInIcon = write("decoy.ico", decoy);
    struct Case {
        std::vector<std::string> extra;
        const char *message;
    };
    // Each bad input with the text its one-line error must contain.
    const Case cases[] = {
        {{"--icon", truncated}, "image 3 lies outside the file"},
        {{"--icon", text}, "not an icon"},
        {{"--icon", path("missing.ico")}, "no such file"},
        {{"--icon", signatureInIcon}, "holds the configuration block's signature"},
        {{"--version-info", "FileVersion=1.2.3.4.5"}, "is not a version"},
        {{"--version-info", "Colour=blue"}, "expected KEY=VALUE"},
    };
    // Every case must fail with exit code 2, exactly one line on stderr and no output file left
    // behind.
    for (const Case &c : cases) {
        std::vector<std::string> a = args(stubs_[0], path("out.exe"));
        a.insert(a.end(), c.extra.begin(), c.extra.end());
        RunResult run = runQuorbell(a);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(path("out.exe")));
    }
}

/* verify names a damaged resource section (icon group pointing nowhere). */
TEST_F(Branding, VerifyReportsADamagedResourceSection)
{
    std::string package = path("Aurora-setup.exe");
    ASSERT_EQ(runQuorbell(branded(stubs_[0], package)).exitCode, 0);
    std::string bytes = readFileBytes(package);
    std::optional<PeImage> image = parsePeImage(bytes, nullptr);
    ASSERT_TRUE(image);
    // .rsrc is looked up by name; the root resource directory is its first bytes.
    const PeSection &rsrc = sectionNamed(*image, ".rsrc");
    /* The root table's first entry points at the type table: send it away. */
    writeLe32(reinterpret_cast<unsigned char *>(&bytes[rsrc.rawOffset + 20]), 0x8000FFF0u);
    write("damaged.exe", bytes);
    RunResult verified = runQuorbell({"verify", path("damaged.exe")});
    // Exit code 1 marks a damaged package, unlike the 2 of refused build options above.
    EXPECT_EQ(verified.exitCode, 1);
    EXPECT_NE(verified.err.find("the resource section is malformed"), std::string::npos) << verified.err;
}

TEST_F(Branding, SignedBrandedPackageStillVerifies)
{
    if (!canSign())
        GTEST_SKIP() << "osslsigncode or openssl not installed";
    std::string package = path("Aurora-setup.exe");
    ASSERT_EQ(runQuorbell(branded(stubs_[0], package)).exitCode, 0);
    // The signed copy goes to signed.exe, and info and verify run on that copy.
    RunResult signing = sign(package, "signed.exe");
    ASSERT_EQ(signing.exitCode, 0) << signing.out;
    RunResult verified = runQuorbell({"verify", path("signed.exe")});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    json report = json::parse(runQuorbell({"info", path("signed.exe"), "--json"}).out);
    EXPECT_EQ(report["resources"]["icon"].size(), 3u);
    EXPECT_EQ(report["resources"]["versionInfo"]["strings"]["CompanyName"], "Nordlys Works");
    // osslsigncode checks the signature against the certificate at path("cert.pem").
    RunResult checked = runProcess({QB_OSSLSIGNCODE, "verify", "-CAfile", path("cert.pem"), "-in", path("signed.exe")});
    EXPECT_EQ(checked.exitCode, 0) << checked.out << checked.err;
}

} // namespace
