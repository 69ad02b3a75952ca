/* `quorbell encode` and `quorbell decode`: one stream between two files. */
#include "tool_commands.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "block_stream.h"
#include "byte_io.h"
#include "stream_files.h"

namespace fs = std::filesystem;

namespace {

// Filled in by the CLI11 options before the subcommand's callback runs. offset is read only by
// decode and best only by encode.
struct CodecArgs {
    std::string in;
    std::string out;
    uint64_t offset = 0;
    bool best = false;
};

// One instance per subcommand. The options bind to these objects by reference, so they must
// outlive registerCodecCommands.
CodecArgs encodeArgs, decodeArgs;

bool sameFile(const std::string &a, const std::string &b)
{
    std::error_code ec;
    // Any error, such as an output that does not exist yet, gives false, so a new output never
    // counts as the same file.
    return fs::equivalent(a, b, ec);
}

/* Both files of a command; throws ToolError, exit 2 for a missing input or
 * a bad pair, 3 when the system refuses the output. */
struct FilePair {
    PlatformFile in;
    PlatformFile out;
    uint64_t inSize;
};

FilePair openPair(const CodecArgs &args)
{
    std::error_code ec;
    // The size is looked up first. When that fails, an empty path is opened instead, and the size
    // error's reason is reported rather than errno.
    uint64_t inSize = fs::file_size(args.in, ec);
    PlatformFile in = PlatformFile::openForReading(ec ? std::string() : args.in);
    if (ec || !in.valid())
        throw usageError("cannot read " + args.in + ": " + (ec ? ec : errnoError()).message());
    // Checked before the output is created, so a pair naming one file is refused before anything
    // is written to it.
    if (sameFile(args.in, args.out))
        throw usageError(args.in + " and " + args.out + " are the same file");
    PlatformFile out = PlatformFile::create(args.out);
    if (!out.valid())
        throw systemError("cannot create " + args.out, errnoError());
    return FilePair{std::move(in), std::move(out), inSize};
}

/* A failed command leaves no output behind. */
void discardOutput(std::optional<FilePair> &files, const std::string &outPath)
{
    // Resetting drops both open files first, so the output is no longer held open when it is
    // removed.
    files.reset();
    std::remove(outPath.c_str());
}

void runEncode()
{
    const CodecArgs &args = encodeArgs;
    std::optional<FilePair> files = openPair(args);
    // encodeToFile takes the size as a uint32_t, so a larger input is refused before any encoding
    // starts.
    if (files->inSize > UINT32_MAX) {
        discardOutput(files, args.out);
        throw usageError(args.in + " is too large for a stream (4 GiB at most)");
    }
    // errno is cleared so that a failure which sets no errno can be told apart: the input ended
    // early, meaning it changed while it was read.
    errno = 0;
    if (!encodeToFile(files->in, files->out, uint32_t(files->inSize), args.best)) {
        // errno is captured straight after the call, before the remove in discardOutput can change
        // it.
        std::error_code error = errnoError();
        discardOutput(files, args.out);
        // A write failure is checked first. Otherwise the failure is taken as a read problem, or
        // as the input changing when no errno was set.
        if (blockStream.writeFailed)
            throw systemError("cannot write " + args.out, error);
        if (!error)
            throw usageError(args.in + " changed while it was read");
        throw systemError("cannot read " + args.in, error);
    }
}

void runDecode()
{
    const CodecArgs &args = decodeArgs;
    std::optional<FilePair> files = openPair(args);
    // An offset equal to the size is allowed. For a 1000-byte input, offset 1000 passes and 1001
    // is refused.
    if (args.offset > files->inSize) {
        // The size is copied first, because discardOutput empties the optional that holds it.
        uint64_t inSize = files->inSize;
        discardOutput(files, args.out);
        throw usageError("offset " + std::to_string(args.offset) + " lies past the end of " + args.in + " (" +
                         std::to_string(inSize) + " bytes)");
    }
    files->in.seekFar(args.offset);
    DecodeOutcome outcome = decodeToFile(files->in, files->out);
    if (!outcome.ok) {
        std::error_code error = errnoError();
        discardOutput(files, args.out);
        // Any failure other than a write failure is reported as a damaged stream, with exit 1.
        if (blockStream.writeFailed)
            throw systemError("cannot write " + args.out, error);
        throw checkError(args.in + ": the stream at offset " + std::to_string(args.offset) + " is damaged");
    }
    // Prints the outcome's consumed count on stdout, so scripts can read it.
    std::printf("consumed %u\n", unsigned(outcome.consumed));
}

} // namespace

void registerCodecCommands(CLI::App &app)
{
    CLI::App *encode = app.add_subcommand("encode", "Pack a file into one stream");
    encode->add_option("IN", encodeArgs.in, "plain file")->required();
    encode->add_option("OUT", encodeArgs.out, "stream file to write")->required();
    encode->add_flag("--best", encodeArgs.best, "Pack smaller, taking several times longer");
    // runReporting receives the run function, so ToolError thrown by the run functions goes
    // through it.
    encode->callback([] { runReporting(runEncode); });

    CLI::App *decode = app.add_subcommand("decode", "Unpack the stream that starts at byte N of IN");
    decode->add_option("IN", decodeArgs.in, "file holding the stream")->required();
    decode->add_option("OUT", decodeArgs.out, "plain file to write")->required();
    decode->add_option("--offset", decodeArgs.offset, "where the stream starts in IN")
        ->default_val(0)
        ->check(CLI::Validator(
            [](std::string &value) {
                // An empty string accepts the value. A leading '-', as in "-5", is refused with
                // this message rather than the generic conversion error.
                return !value.empty() && value[0] == '-' ? std::string("an offset cannot be negative") : std::string();
            },
            "BYTES"));
    decode->callback([] { runReporting(runDecode); });
}
