/* The resource section rewriter, the .ico reader and the version resource,
 * on the real installers of both Windows builds. */
#include "branding_fixture.h"
#include "byte_io.h"
#include "ico_file.h"
#include "pe_image.h"
#include "pe_resources.h"
#include "utf16_text.h"
#include "version_info.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Raw file bytes of section s. substr throws if rawOffset lies past the file.
std::string sectionBytes(const std::string &file, const PeSection &s) { return file.substr(s.rawOffset, s.rawSize); }

uint32_t optionalField(const std::string &file, const PeImage &image, uint32_t offsetFromChecksum)
{
    // The checksum sits at offset 64 of the optional header in both PE32 and PE32+, so
    // checksumOffset - 64 is the header's start. Offset 56 from there is SizeOfImage and 32 is
    // SectionAlignment.
    return readLe32(bytesOf(file) + image.checksumOffset - 64 + offsetFromChecksum);
}

/* Directory `index`'s RVA: the table follows the optional header's fixed part. */
uint32_t directoryRva(const std::string &file, const PeImage &image, uint32_t index)
{
    // Data directories start at 96 (PE32) or 112 (PE32+), 8 bytes each with the RVA first. In
    // PE32, index 5 (base relocations) is read at 96 + 40 = 136, and index 2 is the resource
    // directory.
    return optionalField(file, image, (image.pe32Plus ? 112 : 96) + 8 * index);
}

/* Type, name, language as one sortable key. */
std::string resourceKey(const Resource &r)
{
    // Named ids get a "0" prefix and numeric ids a "1", so names sort first. Adding 100000 makes
    // every 16-bit number six digits long, so string order matches numeric order: id 5 gives
    // "1100005" and id 16 gives "1100016".
    auto id = [](const ResourceId &i) { return i.named ? "0" + utf16ToUtf8(i.name) : "1" + std::to_string(100000 + i.id); };
    return id(r.type) + "/" + id(r.name) + "/" + std::to_string(100000 + r.language);
}

bool sameResources(std::vector<Resource> a, std::vector<Resource> b)
{
    // The vectors are taken by value, so sorting leaves the caller's lists untouched. The result
    // is an order-insensitive comparison of every field.
    auto byKey = [](const Resource &x, const Resource &y) { return resourceKey(x) < resourceKey(y); };
    std::sort(a.begin(), a.end(), byKey);
    std::sort(b.begin(), b.end(), byKey);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i].type == b[i].type) || !(a[i].name == b[i].name) || a[i].language != b[i].language ||
            a[i].codepage != b[i].codepage || a[i].data != b[i].data)
            return false;
    return true;
}

class InstallerResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test in this fixture is skipped when no built installer is found.
        stubs_ = realStubs();
        if (stubs_.empty())
            GTEST_SKIP() << "no installer built (build the win32 and win64 presets)";
    }
    std::vector<std::string> stubs_;
};

/* The linker's checksum is an oracle our sum must agree with. */
TEST_F(InstallerResources, ChecksumAgreesWithTheLinkers)
{
    for (const std::string &stub : stubs_) {
        std::string file = readFileBytes(stub);
        std::optional<PeImage> image = parsePeImage(file, nullptr);
        ASSERT_TRUE(image) << stub;
        // A zero checksum would leave nothing to compare the computed sum against.
        ASSERT_NE(image->checksum, 0u) << stub;
        EXPECT_EQ(peChecksum(file), image->checksum) << stub;
    }
}

TEST_F(InstallerResources, GrowingTheSectionMovesOnlyTheRelocations)
{
    for (const std::string &stub : stubs_) {
        std::string file = readFileBytes(stub);
        std::string reason;
        std::optional<std::vector<Resource>> resources = readResources(file, &reason);
        ASSERT_TRUE(resources) << stub << ": " << reason;
        ASSERT_FALSE(resources->empty());
        std::vector<Resource> grown = *resources;
        // Adds a 70000-byte resource of type 10 named "BLOB", large enough to force .rsrc to grow.
        grown.push_back(Resource{ResourceId::number(10), ResourceId{true, 0, u"BLOB"}, 0x0409, 0,
                                 std::string(70000, '\x5A')});

        std::string rewritten = replaceResources(file, grown);
        std::optional<PeImage> before = parsePeImage(file, nullptr), after = parsePeImage(rewritten, &reason);
        ASSERT_TRUE(after) << stub << ": " << reason;
        EXPECT_EQ(after->imageEnd, rewritten.size());
        ASSERT_EQ(after->sections.size(), before->sections.size());
        const PeSection &oldRsrc = sectionNamed(*before, ".rsrc"), &newRsrc = sectionNamed(*after, ".rsrc");
        const PeSection &oldReloc = sectionNamed(*before, ".reloc"), &newReloc = sectionNamed(*after, ".reloc");
        /* Everything before the resources stays byte for byte, headers aside. */
        EXPECT_EQ(rewritten.substr(before->sizeOfHeaders, oldRsrc.rawOffset - before->sizeOfHeaders),
                  file.substr(before->sizeOfHeaders, oldRsrc.rawOffset - before->sizeOfHeaders));
        // .rsrc keeps its RVA while .reloc, which follows it, moves past the grown section. Its
        // raw data directly follows .rsrc in the file and stays byte for byte the same.
        EXPECT_EQ(newRsrc.virtualAddress, oldRsrc.virtualAddress);
        EXPECT_GT(newRsrc.virtualSize, 70000u);
        EXPECT_EQ(sectionBytes(rewritten, newReloc), sectionBytes(file, oldReloc));
        EXPECT_GE(newReloc.virtualAddress, newRsrc.virtualAddress + newRsrc.virtualSize);
        EXPECT_EQ(newReloc.rawOffset, newRsrc.rawOffset + newRsrc.rawSize);
        // Both data directory entries must follow the moved and grown sections.
        EXPECT_EQ(directoryRva(rewritten, *after, 5), newReloc.virtualAddress);
        EXPECT_EQ(directoryRva(rewritten, *after, 2), newRsrc.virtualAddress);
        uint32_t sizeOfImage = optionalField(rewritten, *after, 56);
        uint32_t alignment = optionalField(rewritten, *after, 32);
        // SizeOfImage is the end of .reloc rounded up to SectionAlignment. With an alignment of
        // 0x1000 and an end of 0x2F234, it is 0x30000.
        EXPECT_EQ(sizeOfImage, (newReloc.virtualAddress + newReloc.virtualSize + alignment - 1) & ~(alignment - 1));
        // The rewrite must also store a fresh checksum.
        EXPECT_EQ(after->checksum, peChecksum(rewritten));

        std::optional<std::vector<Resource>> back = readResources(rewritten, &reason);
        ASSERT_TRUE(back) << reason;
        EXPECT_TRUE(sameResources(*back, grown)) << stub;

        /* And back down: the original resources give the original size. */
        std::string shrunk = replaceResources(rewritten, *resources);
        EXPECT_EQ(shrunk.size(), file.size());
        EXPECT_EQ(sectionBytes(shrunk, sectionNamed(*parsePeImage(shrunk, nullptr), ".reloc")),
                  sectionBytes(file, oldReloc));
    }
}

TEST_F(InstallerResources, MalformedTreesAreNamed)
{
    // The fixture has already skipped when no stub exists, so stubs_[0] is present here.
    std::string file = readFileBytes(stubs_[0]);
    std::vector<Resource> one = {
        Resource{ResourceId::number(RT_VERSION_TYPE), ResourceId::number(1), 0x0409, 0, "data"}};
    std::string image = replaceResources(file, one);
    uint32_t root = sectionNamed(*parsePeImage(image, nullptr), ".rsrc").rawOffset;
    /* Root, type and name tables of one entry each, then the data entry. */
    const uint32_t DATA_ENTRY = 3 * 24;
    struct Case {
        uint32_t at;
        uint32_t value;
        const char *reason;
    };
    // Offsets are relative to the root table. At 12, the entry counts become 0 named and 65535 id
    // entries. At 16 and 20 are the first entry's name and its target. Without the high bit, the
    // target is read as a data entry at the type level. At DATA_ENTRY and DATA_ENTRY + 4 are the
    // data's RVA and its size.
    const Case cases[] = {
        {12, 0xFFFF0000u, "runs past the resource section"},
        {20, 0x00000018u, "not type, name, language"},
        {20, 0x8000FFF0u, "outside the resource section"},
        {16, 0x8000FFF0u, "resource name lies outside"},
        {DATA_ENTRY, 0x7FFFFFF0u, "resource data lies outside"},
        {DATA_ENTRY + 4, 0x00100000u, "resource data lies outside"},
    };
    std::string reason;
    // The untouched image must parse, so each failure below comes from its one changed word.
    ASSERT_TRUE(readResources(image, &reason)) << reason;
    for (const Case &c : cases) {
        std::string broken = image;
        writeLe32(reinterpret_cast<unsigned char *>(&broken[root + c.at]), c.value);
        EXPECT_FALSE(readResources(broken, &reason)) << c.reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(IcoFile, ReadsEveryKindOfImage)
{
    std::string dir = ::testing::TempDir() + "/qb-ico-test-" + std::to_string(::getpid()) + ".ico";
    // The icon is written by makeTestIcon, and the test is skipped when that fails.
    if (!makeTestIcon(dir))
        GTEST_SKIP() << "python3 not installed";
    std::string bytes = readFileBytes(dir);
    std::string reason;
    std::optional<std::vector<IconImage>> images = parseIcoFile(bytes, &reason);
    ASSERT_TRUE(images) << reason;
    ASSERT_EQ(images->size(), 3u);
    // Expected: 16×16 at 32 bits, 32×32 at 8 bits, and a 256×256 PNG.
    const IconImageFacts expected[] = {{16, 16, 32, false}, {32, 32, 8, false}, {256, 256, 32, true}};
    for (size_t i = 0; i < 3; ++i) {
        std::optional<IconImageFacts> facts = iconImageFacts((*images)[i].data);
        ASSERT_TRUE(facts);
        EXPECT_EQ(facts->width, expected[i].width);
        EXPECT_EQ(facts->height, expected[i].height);
        EXPECT_EQ(facts->bitsPerPixel, expected[i].bitsPerPixel);
        EXPECT_EQ(facts->png, expected[i].png);
    }
    /* The group built from them names each image with its size. */
    std::optional<std::vector<GroupEntry>> group = parseGroupIcon(groupIconData(*images, 7), &reason);
    ASSERT_TRUE(group) << reason;
    ASSERT_EQ(group->size(), 3u);
    EXPECT_EQ((*group)[2].iconId, 9);
    EXPECT_EQ((*group)[2].bytes, (*images)[2].data.size());
    EXPECT_EQ((*group)[1].fields.bitCount, 8);

    struct Case {
        std::string bytes;
        const char *reason;
    };
    // In an ICO file, the type (1 for icon, 2 for cursor) is at 2 and the count at 4. The 16-byte
    // entries start at 6, each with its image offset at +12. "outside" points the second image at
    // the last 10 bytes. "notAnImage" overwrites the first image's first byte.
    std::string cursor = bytes, noImages = bytes, outside = bytes, notAnImage = bytes;
    cursor[2] = 2;
    noImages[4] = 0;
    writeLe32(reinterpret_cast<unsigned char *>(&outside[6 + 16 + 12]), uint32_t(bytes.size() - 10));
    notAnImage[readLe32(bytesOf(bytes) + 6 + 12)] = 0x10;
    const Case cases[] = {
        {"", "not an icon"},
        {cursor, "not an icon"},
        {noImages, "holds no images"},
        {bytes.substr(0, 30), "cut short"},
        {outside, "image 2 lies outside the file"},
        {notAnImage, "image 1 is neither a bitmap nor a PNG"},
    };
    for (const Case &c : cases) {
        EXPECT_FALSE(parseIcoFile(c.bytes, &reason)) << c.reason;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(VersionInfo, VersionNumbers)
{
    struct Case {
        const char *text;
        std::optional<VersionNumber> expected;
    };
    // Up to four dot-separated parts, each from 0 to 65535, with missing parts read as 0. Empty
    // parts, a trailing dot, letters, spaces and a fifth part are refused, as is "0000001".
    const Case cases[] = {
        {"1.2.3.4", VersionNumber{1, 2, 3, 4}}, {"7", VersionNumber{7, 0, 0, 0}},
        {"2.65535", VersionNumber{2, 65535, 0, 0}}, {"", std::nullopt}, {"1.2.3.4.5", std::nullopt},
        {"1..2", std::nullopt}, {"1.2.", std::nullopt}, {"65536", std::nullopt}, {"1.x", std::nullopt},
        {"v1", std::nullopt}, {"1.2 beta", std::nullopt}, {"0000001", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseVersionNumber(c.text), c.expected) << c.text;
}

TEST(VersionInfo, RefusesBadPairsWithOneLine)
{
    struct Case {
        std::vector<std::string> pairs;
        const char *message;
    };
    // Each bad pair must throw a ToolError with exit code 2 and one explanatory line.
    // "productname" clashing with "ProductName" shows that keys are matched without regard to
    // case. In "\xC3\x28", the lead byte is not followed by a continuation byte.
    const Case cases[] = {
        {{"Colour=blue"}, "expected KEY=VALUE"},
        {{"ProductName"}, "expected KEY=VALUE"},
        {{"ProductName=A", "productname=B"}, "given twice"},
        {{"FileVersion=1.2.3.4.5"}, "is not a version"},
        {{"ProductVersion=beta"}, "is not a version"},
        {{"CompanyName=\xC3\x28"}, "invalid UTF-8 at byte 1"},
        {{"CompanyName=a\tb"}, "control character"},
        {{"ProductName="}, "1 to 256 characters"},
        {{"ProductName=" + std::string(257, 'x')}, "1 to 256 characters"},
    };
    for (const Case &c : cases) {
        try {
            versionInfoFromPairs(c.pairs, "out.exe");
            ADD_FAILURE() << c.message;
        } catch (const ToolError &e) {
            EXPECT_EQ(e.exitCode, 2);
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(VersionInfo, DefaultsAndUnicodeSurviveTheRoundTrip)
{
    /* Non-ASCII from both planes: é, ✦ and U+1F514 (a surrogate pair). */
    VersionInfo info = versionInfoFromPairs(
        {"productversion=3.1", "ProductName=Aur\xC3\xA9 \xE2\x9C\xA6 \xF0\x9F\x94\x94", "LegalCopyright=\xC2\xA9 2024"},
        "Aurora-setup.exe");
    // The key is accepted in lower case, and fileVersion defaults to productVersion.
    EXPECT_EQ(info.productVersion, (VersionNumber{3, 1, 0, 0}));
    EXPECT_EQ(info.fileVersion, info.productVersion);

    // The encoded block has an even size and starts with its own total length as a 16-bit value.
    std::string data = encodeVersionInfo(info);
    EXPECT_EQ(data.size() % 2, 0u);
    EXPECT_EQ(readLe16(bytesOf(data)), data.size());
    std::string reason;
    std::optional<VersionInfo> back = decodeVersionInfo(data, &reason);
    ASSERT_TRUE(back) << reason;
    EXPECT_EQ(back->fileVersion, (VersionNumber{3, 1, 0, 0}));
    EXPECT_EQ(back->productVersion, (VersionNumber{3, 1, 0, 0}));
    // Versions come back as the text given, "3.1" rather than four parts. OriginalFilename is
    // filled from the output name.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"FileVersion", "3.1"},
        {"LegalCopyright", "\xC2\xA9 2024"},
        {"OriginalFilename", "Aurora-setup.exe"},
        {"ProductName", "Aur\xC3\xA9 \xE2\x9C\xA6 \xF0\x9F\x94\x94"},
        {"ProductVersion", "3.1"},
    };
    EXPECT_EQ(back->strings, expected);
    /* The string holds UTF-16: the bell is the pair D83D DD14. */
    EXPECT_NE(data.find(std::string("\x3D\xD8\x14\xDD", 4)), std::string::npos);

    // Empty, five-byte and half-length prefixes must all be refused.
    for (size_t cut : {size_t(0), size_t(5), data.size() / 2}) {
        std::string damaged = data.substr(0, cut);
        EXPECT_FALSE(decodeVersionInfo(damaged, &reason)) << cut;
    }
}

TEST(Utf16Text, RoundTripsAndRefusesInvalidUtf8)
{
    std::string text = "a\xC3\xA9\xE2\x9C\xA6\xF0\x9F\x94\x94";
    std::optional<std::u16string> wide = utf8ToUtf16(text);
    ASSERT_TRUE(wide);
    // U+1F514 becomes the surrogate pair D83D DD14, and the result must convert back to the same
    // UTF-8.
    EXPECT_EQ(*wide, (std::u16string{u'a', 0xE9, 0x2726, 0xD83D, 0xDD14}));
    EXPECT_EQ(utf16ToUtf8(*wide), text);
    // Refused in order: a lone continuation byte, an overlong encoding, an encoded surrogate, a
    // value above U+10FFFF, and a sequence cut short.
    for (const char *bad : {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x9C"})
        EXPECT_FALSE(utf8ToUtf16(bad)) << bad;
}

} // namespace
