/* The tool's files, and the codec's two directions between them. A file is
 * read and written unbuffered, in the calls' own chunks, so a short write
 * (a full disk) shows at the write that fell short, as in the installer. */
#ifndef QUORBELL_STREAM_FILES_H
#define QUORBELL_STREAM_FILES_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec_io.h"

/* A regular file of the system the tool runs on, closing itself. */
class PlatformFile {
public:
    /* Both fail (valid() false) for anything but a regular file. */
    static PlatformFile openForReading(const std::string &path);
    /* Creates or truncates. */
    static PlatformFile create(const std::string &path);
    PlatformFile(PlatformFile &&other) noexcept;
    PlatformFile &operator=(PlatformFile &&other) = delete;
    ~PlatformFile();
    bool valid() const { return fd_ >= 0; }
    /* Packages stay below 2 GiB (every member offset is a signed 32-bit
     * value for the installer): seek refuses offsets beyond, seekFar not. */
    bool seek(uint64_t offset);
    bool seekFar(uint64_t offset);
    uint64_t position() const;
    bool writeAll(const void *bytes, size_t count);
    /* The codec's endpoints at the file's current position. */
    CodecSource source();
    CodecSink sink();

private:
    explicit PlatformFile(int fd) : fd_(fd) {}
    int fd_;
};

/* Appends the packed stream of `length` bytes read from `in` to `out`;
 * `best`: with the cheaper parse of encodeStreamBest. */
bool encodeToFile(PlatformFile &in, PlatformFile &out, uint32_t length, bool best = false);

struct DecodeOutcome {
    bool ok;            /* the decoder's result (decodeStreamFast, alike) */
    bool blockFailed;   /* a block failed its check */
    uint32_t consumed;  /* the framed bytes the stream was measured at */
};

/* Decodes the stream at the current position of `package` onto `out`. */
DecodeOutcome decodeToFile(PlatformFile &package, PlatformFile &out);

#endif
