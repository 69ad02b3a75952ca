/*
 * Tests how the installer reads its configuration block, each on the simulated desktop with a
 * TestPackage planted and installMain run. The block compiled into the installer is stored
 * XOR-scrambled with CONFIG_KEY: it holds the signature and a failure text, with zero offsets,
 * sizes and flags and empty saver and question texts. Bytes the installer does not interpret leave
 * a run's trace unchanged. Text fields are read to at most 63 characters. Empty texts mean no
 * question, no window and no success message.
 */
#include "install_fixture.h"

#include "sim_trace.h"

#include <cstring>

TEST(StubConfig, IsStoredScrambledWithTheSignatureAtOffset40)
{
    // A copy is unscrambled so the installer's planted block is left as it is. XOR with the same
    // key over CONFIG_BYTES undoes the scrambling.
    PackageConfig plain;
    std::memcpy(&plain, &packageConfig, sizeof plain);
    unsigned char *bytes = reinterpret_cast<unsigned char *>(&plain);
    for (size_t i = 0; i < CONFIG_BYTES; ++i)
        bytes[i] ^= CONFIG_KEY;

    EXPECT_EQ(std::memcmp(plain.signature, CONFIG_SIGNATURE, CONFIG_SIGNATURE_BYTES), 0);
    EXPECT_EQ(plain.payloadOffset, 0);
    EXPECT_EQ(plain.saverSize, 0u);
    EXPECT_EQ(plain.flags, 0u);
    EXPECT_STREQ(plain.saverName, "");
    EXPECT_STREQ(plain.confirmText, "");
    EXPECT_STRNE(plain.failureText, "");
}

class ConfigTest : public InstallTest {};

TEST_F(ConfigTest, UninterpretedRangesChangeNothing)
{
    package.install();
    run();
    // The trace of an untouched run is the baseline that the second run, with every uninterpreted
    // range filled, must match exactly.
    std::vector<std::string> plainRun = traceTexts();

    // A fresh desktop gives the second run the same starting state. `package` is kept, so only the
    // filled ranges differ.
    startFreshDesktop();
    std::memset(package.config.uninterpreted0, 0x5A, sizeof package.config.uninterpreted0);
    std::memset(package.config.reserved16, 0xFF, sizeof package.config.reserved16);
    std::memset(package.config.signature, 0x11, sizeof package.config.signature);
    std::memset(package.config.reserved448, 'r', sizeof package.config.reserved448);
    std::memset(package.config.producerRecord, 0x80, sizeof package.config.producerRecord);
    package.config.flags |= 0xFFFFFFF0u;
    package.install();
    run();
    EXPECT_EQ(traceTexts(), plainRun);
    EXPECT_EQ(contents("MYSAVER.SCR"), package.saver);
}

/* The success text holds 63 characters and its NUL; the failure text fills
 * all 64 bytes with no NUL at all. */
TEST_F(ConfigTest, TextFieldsAreReadToAtMost63Characters)
{
    const struct {
        const char *what;
        bool failSaver;
        std::string shown;
    } cases[] = {
        {"success", false, std::string(63, 'x')},
        {"failure", true, std::string(63, 'y')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        startFreshDesktop();
        package = TestPackage();
        package.setText(package.config.successText, std::string(63, 'x'));
        // The failure text fills all CONFIG_TEXT_BYTES bytes with no terminator, so the installer
        // must bound its read. Both cases must show exactly 63 characters.
        std::memset(package.config.failureText, 'y', CONFIG_TEXT_BYTES);
        if (c.failSaver) {
            package.saver.clear();
            package.setText(package.config.saverName, "");  /* a directory: the saver cannot be written */
        }
        package.install();
        run();
        EXPECT_EQ(messageTexts(), std::vector<std::string>{c.shown});
    }
}

// With PKG_PACKED alone, no success text and the default empty question text, a sound run shows no
// message and creates no dialog, yet still installs the saver.
TEST_F(ConfigTest, NoQuestionWindowOrSuccessMessageWithoutTexts)
{
    package.config.flags = PKG_PACKED;
    package.setText(package.config.successText, "");
    package.install();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(sim::messageBoxes().empty());
    EXPECT_FALSE(sim::dialog().created);
    EXPECT_EQ(contents("MYSAVER.SCR"), package.saver);
}
