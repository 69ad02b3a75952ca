/*
 * Helpers for the codec tests, built on the codec's own pieces. Test buffers become CodecSource
 * and CodecSink endpoints, whole streams go through encodeStream and decodeStream, and the
 * symbol-level helpers run the framing and model steps in the order a real transfer runs them. The
 * stream-surgery functions read and rewrite block headers in place with the framing constants,
 * resealing checksums so a test can change one field without tripping the checksum. The random and
 * text generators are deterministic, so every run sees the same inputs.
 */
#include "codec_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "block_framing.h"
#include "block_stream.h"
#include "file_bytes.h"
#include "little_endian.h"
#include "stream_decoder.h"
#include "stream_encoder.h"

namespace fs = std::filesystem;

namespace {

struct TempFolder {
    std::string path;
    TempFolder()
    {
        // mkdtemp replaces the six X's in place, which is why the string's own writable buffer is
        // passed to it.
        std::string pattern = (fs::temp_directory_path() / "qb-codec-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        // Removes the folder and everything in it at destruction, ignoring any error.
        fs::remove_all(path, ignored);
    }
};

const std::string &tempFolder()
{
    // Created on first use and destroyed at exit, so all temporary paths share one folder per
    // process.
    static TempFolder folder;
    return folder.path;
}

} // namespace

std::string tempPath(const std::string &name) { return tempFolder() + "/" + name; }

void writeBytes(const std::string &path, const Bytes &bytes)
{
    if (!writeFileBytes(path, bytes.data(), bytes.size()))
        throw std::runtime_error("cannot write " + path);
}

Bytes readBytes(const std::string &path)
{
    std::string bytes = readFileBytes(path);
    return Bytes(bytes.begin(), bytes.end());
}

MemoryInput memoryInput(const Bytes &bytes, size_t offset)
{
    // An offset past the end is clamped to the size, so reading starts at the end of the input
    // rather than out of bounds.
    return MemoryInput{bytes.data(), bytes.size(), offset < bytes.size() ? offset : bytes.size()};
}

namespace {

uint32_t appendBytes(void *context, const unsigned char *bytes, uint32_t n)
{
    // Appends all n bytes and reports n, so this sink never comes up short.
    Bytes &out = *static_cast<Bytes *>(context);
    out.insert(out.end(), bytes, bytes + n);
    return n;
}

} // namespace

CodecSink appendingSink(Bytes &bytes) { return CodecSink{appendBytes, &bytes}; }

Bytes encodeBytes(const Bytes &plain) { return encodeBytes(plain, uint32_t(plain.size())); }

Bytes encodeBytes(const Bytes &plain, uint32_t declared)
{
    MemoryInput in = memoryInput(plain);
    Bytes stream;
    if (!encodeStream(memorySource(in), appendingSink(stream), declared))
        throw std::runtime_error("encodeStream failed");
    return stream;
}

Decoded decodeBytes(const Bytes &file, uint32_t offset, StreamDecoder decoder)
{
    MemoryInput in = memoryInput(file, offset);
    Decoded result;
    result.ok = (decoder ? decoder : decodeStream)(memorySource(in), appendingSink(result.output));
    // Consumed is read from the block stream's shared state as the decode just run left it.
    result.consumed = blockStream.consumed;
    return result;
}

Bytes symbolStream(uint32_t declared, const std::function<void()> &code)
{
    MemoryInput nothing{nullptr, 0, 0};
    Bytes stream;
    // The steps follow the order of a real encode: bits reset, endpoints set, length block
    // written, model fresh. After `code` runs, the pending bits are flushed and the last block
    // goes out.
    resetBits();
    beginEncode(memorySource(nothing), appendingSink(stream), declared);
    writeDeclaredLength();
    initModel();
    code();
    flushBits();
    finishOutput();
    return stream;
}

uint32_t beginSymbolRead(MemoryInput &in)
{
    /* Decoded bytes never reach the sink: the caller reads symbols. */
    static Bytes unused;
    resetBits();
    beginDecode(memorySource(in), appendingSink(unused));
    uint32_t declared = readDeclaredLength();
    initModel();
    return declared;
}

Bytes randomBytes(size_t n, uint32_t seed)
{
    Bytes bytes(n);
    // Seeds an xorshift state; each byte is taken from bits 11 to 18 of the state after its three
    // shift steps.
    uint32_t x = seed * 2654435761u + 1;
    for (auto &b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x >> 11);
    }
    return bytes;
}

Bytes textBytes(size_t n)
{
    static const char *const words[] = {"the", "saver", "installs", "into", "a", "window", "of",
                                        "Windows", "directory", "and", "it", "shows", "stars",
                                        "moving", "slowly", "across", "dark", "screen", "when",
                                        "idle", "for", "minutes", "is", "with", "settings"};
    const size_t wordCount = sizeof words / sizeof words[0];
    Bytes text;
    // The seed is fixed, so textBytes(n) is always the same and is a prefix of textBytes(m) for
    // any m > n; the final resize may cut a word in half.
    uint32_t x = 12345;
    while (text.size() < n) {
        x = x * 1103515245u + 12345u;
        const char *word = words[(x >> 16) % wordCount];
        text.insert(text.end(), word, word + std::char_traits<char>::length(word));
        unsigned pick = (x >> 8) % 16;
        // Separators are chosen from four bits of x: 1 in 16 a period, 1 in 16 a comma, 1 in 16 a
        // newline, otherwise a space.
        text.push_back(pick == 0 ? '.' : pick == 1 ? ',' : pick == 2 ? '\n' : ' ');
    }
    text.resize(n);
    return text;
}

Bytes repeatedByte(size_t n, unsigned char value) { return Bytes(n, value); }

Bytes operator+(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes inputWithCodedSize(size_t codedBytes, uint32_t seed)
{
    /* Random bytes code to a little more than a byte each, and the coded
     * size never falls as the input grows: search for the shortest prefix
     * that reaches the target, then try a few around it. */
    Bytes source = randomBytes(codedBytes, seed);
    size_t blocks = codedBytes / (BLOCK_BYTES - BLOCK_HEADER_BYTES) + 1;
    // For codedBytes 10234: blocks = 10234 / 10234 + 1 = 2 and wanted = 10 + 10234 + 2 * 6 =
    // 10256, which is the length block, one full block and a bare header.
    size_t wanted = LENGTH_BLOCK_BYTES + codedBytes + blocks * BLOCK_HEADER_BYTES;
    auto streamSize = [&](size_t n) { return encodeBytes(Bytes(source.begin(), source.begin() + long(n))).size(); };
    size_t lo = 0, hi = source.size();
    // The binary search keeps the stream size for lo below wanted and the one for hi at or above
    // it, taking the whole source as the upper end.
    while (hi - lo > 1) {
        size_t mid = (lo + hi) / 2;
        (streamSize(mid) < wanted ? lo : hi) = mid;
    }
    for (size_t n = hi; n < hi + 8 && n <= source.size(); ++n)
        if (streamSize(n) == wanted)
            return Bytes(source.begin(), source.begin() + long(n));
    throw std::runtime_error("no input with that coded size");
}

/* Both bytes are checked to lie within `bytes` before either is touched. */
uint16_t le16(const Bytes &bytes, size_t at) { return readLe16(&bytes.at(at + 1) - 1); }

void putLe16(Bytes &bytes, size_t at, uint16_t value) { writeLe16(&bytes.at(at + 1) - 1, value); }

std::vector<size_t> blockOffsets(const Bytes &stream)
{
    std::vector<size_t> offsets{0};
    size_t at = LENGTH_BLOCK_BYTES;
    for (;;) {
        offsets.push_back(at);
        uint16_t length = le16(stream, at + BLOCK_LENGTH_AT);
        // A block shorter than BLOCK_BYTES is the last one; le16's checked access throws if a full
        // block has no header after it.
        if (length < BLOCK_BYTES)
            return offsets;
        at += length;
    }
}

void resealBlock(Bytes &stream, size_t at)
{
    uint16_t length = le16(stream, at + BLOCK_LENGTH_AT);
    // The length counts the header, so the data bytes number the length minus BLOCK_HEADER_BYTES.
    uint16_t checksum = framingChecksum(stream.data() + at + BLOCK_HEADER_BYTES, length - BLOCK_HEADER_BYTES);
    putLe16(stream, at + BLOCK_CHECKSUM_AT, checksum);
}

void setDeclaredLength(Bytes &stream, uint32_t length)
{
    // The four bytes ending at the length block's last byte hold the declared length; resealing
    // block 0 keeps its checksum right.
    writeLe32(&stream.at(LENGTH_BLOCK_BYTES - 1) - 3, length);
    resealBlock(stream, 0);
}

Bytes codedData(const Bytes &stream)
{
    Bytes coded;
    std::vector<size_t> offsets = blockOffsets(stream);
    // Starts at index 1 to skip the length block.
    for (size_t i = 1; i < offsets.size(); ++i) {
        size_t at = offsets[i];
        auto first = stream.begin() + long(at + BLOCK_HEADER_BYTES);
        coded.insert(coded.end(), first, stream.begin() + long(at + le16(stream, at + BLOCK_LENGTH_AT)));
    }
    return coded;
}
