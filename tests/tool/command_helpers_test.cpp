/* The helpers behind the command line: typo distance and suggestions,
 * display width, and the interruption cleanup, run in a child process that
 * really receives the signal. */
#include "display_text.h"
#include "suggest.h"
#include "temp_cleanup.h"
#include "tool_test_support.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

TEST(Suggest, DistanceAndClosestMatch)
{
    struct Distance {
        const char *a, *b;
        size_t expected;
    };
    const Distance distances[] = {
        {"build", "build", 0}, {"biuld", "build", 1}, {"buld", "build", 1}, {"kitten", "sitting", 3},
        {"", "info", 4},       {"--stirct", "--strict", 1},
    };
    for (const Distance &d : distances)
        EXPECT_EQ(editDistance(d.a, d.b), d.expected) << d.a << " / " << d.b;

    const std::vector<std::string> commands = {"build", "info", "verify", "extract", "encode", "decode"};
    EXPECT_EQ(closestMatch("biuld", commands), "build");
    EXPECT_EQ(closestMatch("decdoe", commands), "decode");
    EXPECT_EQ(closestMatch("verfy", commands), "verify");
    EXPECT_EQ(closestMatch("sign", commands), "");
    EXPECT_EQ(closestMatch("x", commands), "");
}

TEST(DisplayText, InvalidBytesBecomeReplacementsAndWidthsCountColumns)
{
    EXPECT_EQ(validUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(validUtf8("caf\xE9!"), "caf\xEF\xBF\xBD!");
    EXPECT_EQ(validUtf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD"); /* overlong '/' */
    EXPECT_EQ(validUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); /* a surrogate */
    EXPECT_EQ(displayWidth("caf\xC3\xA9"), 4u);
    EXPECT_EQ(displayWidth("\xE4\xB8\xAD\xE6\x96\x87"), 4u); /* two wide characters */
    EXPECT_EQ(displayWidth("e\xCC\x81"), 1u);                 /* e and a combining acute */
    EXPECT_EQ(padRight("\xC3\xA9", 3), "\xC3\xA9  ");
    EXPECT_EQ(padLeft("\xC3\xA9", 3), "  \xC3\xA9");
}

class InterruptCleanup : public ToolTest {};

/* The child registers a file and a folder with files in it, forgets a
 * third path, and is killed by SIGTERM: the registered ones go, the
 * forgotten one stays, and the child still dies of the signal. */
TEST_F(InterruptCleanup, RemovesRegisteredTemporariesOnSigterm)
{
    write("temp.tmp", "partial");
    fs::create_directories(path("staging"));
    write("staging/saver.plain", "decoded");
    write("staging/tail.plain", "decoded");
    write("kept.tmp", "committed");

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        RegisteredTemporary file(path("temp.tmp"));
        RegisteredTemporary folder(path("staging"));
        { RegisteredTemporary forgotten(path("kept.tmp")); }
        installInterruptCleanup();
        raise(SIGTERM);
        _exit(0); /* not reached when the handler re-raises */
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_FALSE(fs::exists(path("temp.tmp")));
    EXPECT_FALSE(fs::exists(path("staging")));
    EXPECT_EQ(readFileBytes(path("kept.tmp")), "committed");
}

} // namespace
