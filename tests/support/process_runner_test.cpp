/*
 * Checks that runProcess passes arguments verbatim and reports exit codes and both streams, and
 * that whole files round-trip through writeFileBytes and readFileBytes.
 */
#include "file_bytes.h"
#include "process_runner.h"

#include <gtest/gtest.h>

namespace {

TEST(ProcessRunner, PassesEachArgumentAsItIs)
{
    /* Characters a shell would split, expand or end the command at. */
    RunResult r = runProcess({"printf", "%s|", "a b", "it's", "$HOME", ";x", "\"q\"", ""});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // printf repeats "%s|" for each argument, so the empty last one yields a lone | and the output
    // ends in ||.
    EXPECT_EQ(r.out, "a b|it's|$HOME|;x|\"q\"||");
}

TEST(ProcessRunner, ReportsExitCodeAndBothStreams)
{
    RunResult r = runProcess({"sh", "-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_EQ(runProcess({"/nonexistent/program"}).exitCode, -1);
}

TEST(FileBytes, RoundTripsEveryByteValue)
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    std::string path = ::testing::TempDir() + "qb-file-bytes-test";
    ASSERT_TRUE(writeFileBytes(path, bytes));
    EXPECT_EQ(readFileBytes(path), bytes);
    std::remove(path.c_str());
}

} // namespace
