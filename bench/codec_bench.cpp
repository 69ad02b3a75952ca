/* Codec throughput and size on a corpus of package payloads, per file, in
 * total and as one file: the greedy (default) and best encodings, the plain
 * and fast decoders, beside gzip -9 / gzip -d and xz -6 / xz -d on the same
 * files in the same run. "f/pl" is the fast decoder's time over the plain
 * one's, "f/gz" over gzip -d's.
 *
 * usage: codec_bench CORPUS_DIR [SECONDS_PER_MEASUREMENT]
 *
 * Our coder runs in-process from memory to memory, through the codec's own
 * source and sink. gzip and xz run over files in a RAM-backed folder, as a
 * command over the file named many times at once, so their start-up is
 * spread over megabytes. Each figure is the best of repeated runs. */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "best_encoder.h"
#include "block_stream.h"
#include "fast_decoder.h"
#include "codec_test_support.h"
#include "huffman_model.h"
#include "memory_io.h"
#include "reference_coder.h"
#include "stream_decoder.h"
#include "stream_encoder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double secondsPerMeasurement = 0.3;

std::string scratchFolder()
{
    static std::string folder = [] {
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "qb-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            std::exit(2);
        }
        return pattern;
    }();
    return folder;
}

/* Best time of one call of `run`, repeated for the measurement's time and
 * at least `minRuns` times: on a shared machine single runs get preempted. */
template <typename Run>
double bestSeconds(Run run, int minRuns = 5)
{
    double best = 1e9, total = 0;
    for (int runs = 0; runs < minRuns || total < secondsPerMeasurement; ++runs) {
        auto start = Clock::now();
        run();
        double took = std::chrono::duration<double>(Clock::now() - start).count();
        best = std::min(best, took);
        total += took;
    }
    return best;
}

using Encoder = bool (*)(CodecSource in, CodecSink out, uint32_t length);
using Decoder = bool (*)(CodecSource in, CodecSink out);

/* One transfer from `in` into `out`, whose size is set to what was written;
 * `out` has room for the whole result, so the buffers are the only cost. */
void encodeInto(Encoder encoder, const Bytes &in, Bytes &out)
{
    MemoryInput source{in.data(), in.size(), 0};
    MemoryOutput sink{out.data(), out.size(), 0};
    encoder(memorySource(source), memorySink(sink), uint32_t(in.size()));
    out.resize(sink.size);
}

bool decodeInto(Decoder decoder, const Bytes &in, Bytes &out)
{
    MemoryInput source{in.data(), in.size(), 0};
    MemoryOutput sink{out.data(), out.size(), 0};
    bool ok = decoder(memorySource(source), memorySink(sink));
    out.resize(sink.size);
    return ok;
}

void runShell(const std::string &command)
{
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "codec_bench: failed: %s\n", command.c_str());
        std::exit(1);
    }
}

/* A command runs over the file named often enough for `runBytes` plain
 * bytes per run, which spreads its start-up thinly; slow commands get a
 * smaller run and fewer repeats. Seconds per pass over the file. */
double toolSeconds(const std::string &command, const std::string &path, size_t plainSize,
                   size_t runBytes = 16u << 20, int minRuns = 5)
{
    size_t times = std::max<size_t>(1, runBytes / std::max<size_t>(plainSize, 1));
    std::string args;
    for (size_t i = 0; i < times; ++i)
        args += " '" + path + "'";
    return bestSeconds([&] { runShell(command + args + " >/dev/null"); }, minRuns) / double(times);
}

/* One coder's figures on one file: packed size and seconds per pass. */
struct Figures {
    size_t packed = 0;
    double encode = 0, decode = 0;
};

struct Row {
    std::string name;
    size_t plain = 0;
    Figures greedy, best, gzip, xz;
    double plainDecode = 0; /* the plain decoder on the greedy stream */
    bool ok = true;
};

double mbps(size_t bytes, double seconds) { return double(bytes) / 1e6 / seconds; }

void addTo(Figures &sum, const Figures &f)
{
    sum.packed += f.packed;
    sum.encode += f.encode;
    sum.decode += f.decode;
}

void printHeader()
{
    std::printf("%-18s %8s | %-27s | %-31s | %-25s | %s\n", "", "", "size %", "encode MB/s",
                "decode MB/s", "decode time");
    std::printf("%-18s %8s | %6s %6s %6s %6s | %7s %7s %7s %7s | %6s %6s %6s %6s | %5s %5s  %s\n", "file",
                "bytes", "greedy", "best", "gz-9", "xz-6", "greedy", "best", "gz-9", "xz-6", "plain", "fast",
                "gz-d", "xz-d", "f/pl", "f/gz", "check");
}

void printRow(const Row &r)
{
    auto pct = [&](const Figures &f) { return 100.0 * double(f.packed) / double(r.plain); };
    std::printf("%-18s %8zu | %5.1f%% %5.1f%% %5.1f%% %5.1f%% | %7.1f %7.1f %7.1f %7.1f | %6.1f %6.1f %6.1f %6.1f |"
                " %5.2f %5.2f  %s\n",
                r.name.c_str(), r.plain, pct(r.greedy), pct(r.best), pct(r.gzip), pct(r.xz),
                mbps(r.plain, r.greedy.encode), mbps(r.plain, r.best.encode), mbps(r.plain, r.gzip.encode),
                mbps(r.plain, r.xz.encode), mbps(r.plain, r.plainDecode), mbps(r.plain, r.greedy.decode),
                mbps(r.plain, r.gzip.decode), mbps(r.plain, r.xz.decode), r.greedy.decode / r.plainDecode,
                r.greedy.decode / r.gzip.decode, r.ok ? "ok" : "MISMATCH");
}

Row measure(const std::string &name, const Bytes &plain)
{
    Row r;
    r.name = name;
    r.plain = plain.size();
    std::string in = scratchFolder() + "/plain", gz = scratchFolder() + "/plain.gz",
                xz = scratchFolder() + "/plain.xz";
    writeBytes(in, plain);

    /* Room for any stream of the input: the reference coder's is the greedy
     * one; a best parse that came out far longer would fail its round trip. */
    const Bytes expected = reference::encode(plain);
    auto encodeWith = [&](Encoder encoder, Bytes &stream) {
        stream.resize(2 * expected.size() + 64);
        encodeInto(encoder, plain, stream);
    };
    auto decodes = [&](Decoder decoder, const Bytes &stream) {
        Bytes back(plain.size());
        return decodeInto(decoder, stream, back) && back == plain;
    };
    Bytes stream, back(plain.size());
    r.greedy.encode = bestSeconds([&] { encodeWith(encodeStream, stream); });
    r.greedy.packed = stream.size();
    r.ok = stream == expected;
    /* Decoders alternate run by run, so that both see the same machine. */
    for (int round = 0; round < 2; ++round) {
        r.plainDecode = bestSeconds([&] { decodeInto(decodeStream, stream, back); });
        r.greedy.decode = bestSeconds([&] { decodeInto(decodeStreamFast, stream, back); });
    }
    r.ok = r.ok && decodes(decodeStream, stream) && decodes(decodeStreamFast, stream);

    Bytes streamBest;
    r.best.encode = bestSeconds([&] { encodeWith(encodeStreamBest, streamBest); });
    r.best.packed = streamBest.size();
    r.best.decode = bestSeconds([&] { decodeInto(decodeStreamFast, streamBest, back); });
    r.ok = r.ok && decodes(decodeStream, streamBest) && decodes(decodeStreamFast, streamBest);

    runShell("gzip -9 -c '" + in + "' > '" + gz + "'");
    r.gzip.packed = fs::file_size(gz);
    r.gzip.encode = toolSeconds("gzip -9 -c", in, plain.size());
    r.gzip.decode = toolSeconds("gzip -d -c", gz, plain.size());
    runShell("xz -6 -c '" + in + "' > '" + xz + "'");
    r.xz.packed = fs::file_size(xz);
    r.xz.encode = toolSeconds("xz -6 -c", in, plain.size(), 2u << 20, 3);
    r.xz.decode = toolSeconds("xz -d -c", xz, plain.size(), 4u << 20, 3);
    return r;
}

void printFootprint()
{
    const size_t matchTrees = matchTreeBytes;
    const size_t offsetTables = sizeof offsetHighLen + sizeof offsetHighCode + sizeof offsetHighByByte +
                                sizeof offsetLenByByte;
    std::printf("\nstatic footprint (bytes): blockStream %zu, huffModel %zu, window %zu, offset tables %zu"
                " -> decoder %zu; encoder adds match trees %zu\n",
                sizeof blockStream, sizeof huffModel, sizeof window, offsetTables,
                sizeof blockStream + sizeof huffModel + sizeof window + offsetTables, matchTrees);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: codec_bench CORPUS_DIR [SECONDS_PER_MEASUREMENT]\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 3)
        secondsPerMeasurement = std::atof(argv[2]);
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(argv[1]))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "codec_bench: no files in %s\n", argv[1]);
        return 2;
    }

    printHeader();
    Row total;
    total.name = "total";
    Bytes whole;
    for (const fs::path &file : files) {
        Bytes plain = readBytes(file.string());
        whole = whole + plain;
        Row r = measure(file.filename().string(), plain);
        printRow(r);
        total.plain += r.plain;
        addTo(total.greedy, r.greedy);
        addTo(total.best, r.best);
        addTo(total.gzip, r.gzip);
        addTo(total.xz, r.xz);
        total.plainDecode += r.plainDecode;
        total.ok = total.ok && r.ok;
    }
    printRow(total);
    Row one = measure("corpus as one file", whole);
    printRow(one);
    total.ok = total.ok && one.ok;
    printFootprint();
    fs::remove_all(scratchFolder());
    return total.ok ? 0 : 1;
}
