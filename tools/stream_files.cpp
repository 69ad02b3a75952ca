#include "stream_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "best_encoder.h"
#include "block_stream.h"
#include "fast_decoder.h"
#include "stream_encoder.h"

namespace {

#ifdef _WIN32
constexpr int BINARY = O_BINARY;
int64_t seekFile(int fd, int64_t offset, int whence) { return _lseeki64(fd, offset, whence); }
#else
constexpr int BINARY = 0;
int64_t seekFile(int fd, int64_t offset, int whence) { return lseek(fd, off_t(offset), whence); }
#endif

/* Each call moves at most this much, so counts fit every platform's int. */
constexpr uint32_t MAX_CALL_BYTES = 1u << 30;

int openRegular(const std::string &path, int flags)
{
    int fd = ::open(path.c_str(), flags | BINARY, 0666);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info) != 0) {
        int reason = errno;
        ::close(fd);
        errno = reason;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        /* Callers report errno: say why a device or a folder is refused. */
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd;
}

/* Moves all of `n` bytes through `call` (read or write) in pieces of at
 * most MAX_CALL_BYTES; a short count only at the file's end or on an error. */
template <typename Buffer, typename Call>
uint32_t transfer(void *context, Buffer *buf, uint32_t n, Call call)
{
    int fd = int(reinterpret_cast<intptr_t>(context));
    uint32_t done = 0;
    while (done < n) {
        uint32_t chunk = n - done < MAX_CALL_BYTES ? n - done : MAX_CALL_BYTES;
        auto moved = call(fd, buf + done, chunk);
        if (moved <= 0)
            break;
        done += uint32_t(moved);
    }
    return done;
}

/* As much of `n` as the file holds from its position. */
uint32_t readFd(void *context, unsigned char *buf, uint32_t n)
{
    return transfer(context, buf, n, [](int fd, unsigned char *at, uint32_t count) { return ::read(fd, at, count); });
}

uint32_t writeFd(void *context, const unsigned char *bytes, uint32_t n)
{
    return transfer(context, bytes, n,
                    [](int fd, const unsigned char *at, uint32_t count) { return ::write(fd, at, count); });
}

void *contextOf(int fd) { return reinterpret_cast<void *>(intptr_t(fd)); }

} // namespace

PlatformFile PlatformFile::openForReading(const std::string &path)
{
    return PlatformFile(openRegular(path, O_RDONLY));
}

PlatformFile PlatformFile::create(const std::string &path)
{
    return PlatformFile(openRegular(path, O_WRONLY | O_CREAT | O_TRUNC));
}

PlatformFile::PlatformFile(PlatformFile &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

PlatformFile::~PlatformFile()
{
    if (valid())
        ::close(fd_);
}

bool PlatformFile::seek(uint64_t offset) { return offset <= uint64_t(INT32_MAX) && seekFar(offset); }

bool PlatformFile::seekFar(uint64_t offset)
{
    return offset <= uint64_t(INT64_MAX) && seekFile(fd_, int64_t(offset), SEEK_SET) >= 0;
}

uint64_t PlatformFile::position() const { return uint64_t(seekFile(fd_, 0, SEEK_CUR)); }

bool PlatformFile::writeAll(const void *bytes, size_t count)
{
    /* writeFd takes a uint32_t count and moves it all or fails. */
    const unsigned char *at = static_cast<const unsigned char *>(bytes);
    while (count > 0) {
        uint32_t piece = count > UINT32_MAX ? UINT32_MAX : uint32_t(count);
        if (writeFd(contextOf(fd_), at, piece) != piece)
            return false;
        at += piece;
        count -= piece;
    }
    return true;
}

CodecSource PlatformFile::source() { return CodecSource{readFd, contextOf(fd_)}; }

CodecSink PlatformFile::sink() { return CodecSink{writeFd, contextOf(fd_)}; }

bool encodeToFile(PlatformFile &in, PlatformFile &out, uint32_t length, bool best)
{
    return (best ? encodeStreamBest : encodeStream)(in.source(), out.sink(), length);
}

DecodeOutcome decodeToFile(PlatformFile &package, PlatformFile &out)
{
    DecodeOutcome outcome;
    outcome.ok = decodeStreamFast(package.source(), out.sink());
    outcome.blockFailed = blockStream.failed;
    outcome.consumed = blockStream.consumed;
    return outcome;
}
