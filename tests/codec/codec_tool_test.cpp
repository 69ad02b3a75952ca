/* `quorbell encode` and `quorbell decode`, run as a user would. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "codec_test_support.h"
#include "process_runner.h"
#include "reference_coder.h"

namespace {

RunResult quorbell(std::vector<std::string> args)
{
    // The tool's path goes first, as argument 0.
    args.insert(args.begin(), QUORBELL_TOOL);
    return runProcess(args);
}

bool exists(const std::string &path) { return std::filesystem::exists(path); }

size_t lineCount(const std::string &text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

TEST(CodecTool, EncodeWritesTheStreamAFreshProcessWrites)
{
    /* Encoded in-process after other streams, and by the tool in a process
     * of its own: the same bytes. */
    const Bytes plain = {'X', 'Y', 'Z', '1', 'X', 'Y', 'Z', '2', 'X', 'Y', 'Z'};
    // The result is discarded; this call only makes sure the in-process encoder has already
    // encoded another stream before the one compared below.
    encodeBytes(plain + Bytes{'2'});
    std::string in = tempPath("five.txt"), out = tempPath("five.qbs");
    writeBytes(in, plain);
    RunResult r = quorbell({"encode", in, out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readBytes(out), encodeBytes(plain));
    // The reference coder has to produce the same bytes as well.
    EXPECT_EQ(readBytes(out), reference::encode(plain));
}

TEST(CodecTool, DecodeAtAnOffsetPrintsConsumed)
{
    const Bytes plain = textBytes(30000);
    const Bytes stream = encodeBytes(plain);
    std::string in = tempPath("package.bin"), out = tempPath("member.txt");
    // 123 random bytes come before the stream and another stream comes after it; consumed must
    // count only the stream itself.
    writeBytes(in, randomBytes(123, 1) + stream + encodeBytes(textBytes(10)));
    RunResult r = quorbell({"decode", in, out, "--offset", "123"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "consumed " + std::to_string(stream.size()) + "\n");
    EXPECT_EQ(readBytes(out), plain);
}

TEST(CodecTool, RoundTripThroughTheTool)
{
    /* Plain encoding and --best: each decodes to the input, --best smaller. */
    const Bytes plain = randomBytes(50000, 2) + textBytes(50000);
    std::string in = tempPath("plain.bin");
    writeBytes(in, plain);
    // Indexed by the bool: 0 for the default encoding, 1 for --best.
    size_t packedSizes[2] = {};
    for (bool best : {false, true}) {
        std::string packed = tempPath(best ? "best.qbs" : "plain.qbs"), back = tempPath("plain.back");
        std::vector<std::string> encode = {"encode", in, packed};
        if (best)
            encode.push_back("--best");
        RunResult e = quorbell(encode);
        ASSERT_EQ(e.exitCode, 0) << e.err;
        packedSizes[best] = readBytes(packed).size();
        RunResult r = quorbell({"decode", packed, back});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "consumed " + std::to_string(packedSizes[best]) + "\n");
        EXPECT_EQ(readBytes(back), plain) << (best ? "--best" : "default");
    }
    EXPECT_LT(packedSizes[true], packedSizes[false]);
}

TEST(CodecTool, DamagedStreamExitsOneAndLeavesNoOutput)
{
    Bytes stream = encodeBytes(textBytes(30000));
    // Flips one bit in the first data block's checksum.
    stream[blockOffsets(stream)[1] + 2] ^= 0x40;
    std::string in = tempPath("damaged.qbs"), out = tempPath("damaged.out");
    writeBytes(in, stream);
    RunResult r = quorbell({"decode", in, out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(lineCount(r.err), 1u) << r.err;
    EXPECT_TRUE(r.out.empty());
    // Damaged data gives exit code 1, one line on stderr, nothing on stdout, and no output file
    // left behind.
    EXPECT_FALSE(exists(out));
}

TEST(CodecTool, UserErrorsExitTwoWithOneLine)
{
    std::string stream = tempPath("small.qbs"), out = tempPath("never.out"), folder = tempPath("folder");
    std::filesystem::create_directory(folder);
    writeBytes(stream, encodeBytes(textBytes(100)));
    // The cases are missing inputs, an offset of 100000 beyond the short file, an output equal to
    // the input, a folder as input, a missing output, a non-numeric offset and no arguments at
    // all.
    const std::vector<std::string> cases[] = {
        {"encode", tempPath("missing.txt"), out},
        {"decode", tempPath("missing.qbs"), out},
        {"decode", stream, out, "--offset", "100000"},
        {"decode", stream, stream},
        {"encode", folder, out},
        {"decode", stream},
        {"decode", stream, out, "--offset", "x"},
        {"encode"},
    };
    for (const std::vector<std::string> &args : cases) {
        RunResult r = quorbell(args);
        // args.back() labels each case in the failure message.
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_EQ(lineCount(r.err), 1u) << args.back() << ": " << r.err;
        EXPECT_FALSE(exists(out)) << args.back();
    }
    // The case that named the stream as its own output left the stream unchanged.
    EXPECT_EQ(readBytes(stream), encodeBytes(textBytes(100)));
}

} // namespace
