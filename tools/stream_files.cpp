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
#include "stream_decoder.h"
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

/* As much of `n` as the file holds from its position: a short count only
 * at its end or on an error. */
uint32_t readFd(void *context, unsigned char *buf, uint32_t n)
{
    int fd = int(reinterpret_cast<intptr_t>(context));
    uint32_t done = 0;
    while (done < n) {
        uint32_t chunk = n - done < MAX_CALL_BYTES ? n - done : MAX_CALL_BYTES;
        auto got = ::read(fd, buf + done, chunk);
        if (got <= 0)
            break;
        done += uint32_t(got);
    }
    return done;
}

uint32_t writeFd(void *context, const unsigned char *bytes, uint32_t n)
{
    int fd = int(reinterpret_cast<intptr_t>(context));
    uint32_t done = 0;
    while (done < n) {
        uint32_t chunk = n - done < MAX_CALL_BYTES ? n - done : MAX_CALL_BYTES;
        auto put = ::write(fd, bytes + done, chunk);
        if (put <= 0)
            break;
        done += uint32_t(put);
    }
    return done;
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
    const unsigned char *at = static_cast<const unsigned char *>(bytes);
    while (count > 0) {
        uint32_t chunk = count > MAX_CALL_BYTES ? MAX_CALL_BYTES : uint32_t(count);
        uint32_t written = writeFd(contextOf(fd_), at, chunk);
        if (written == 0)
            return false;
        at += written;
        count -= written;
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
