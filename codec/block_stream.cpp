#include "block_stream.h"

#include "block_framing.h"
#include "little_endian.h"

BlockStream blockStream;
void (*onTick)() = nullptr;
void (*onProgress)(uint32_t byteCount) = nullptr;

namespace {

BlockStream &bs = blockStream;

void tick()
{
    if (onTick)
        onTick();
}

void countByte() { countBytes(1); }

void beginTransfer()
{
    bs.inCur = bs.inEnd = bs.inBuf;
    bs.outCur = bs.outBuf;
    bs.lastBlockRead = false;
    bs.atEnd = false;
    bs.failed = false;
    bs.writeFailed = false;
    bs.byteTicks = 0;
}

/* Encoding: fills in the header of the block in outBuf. Either way, a block
 * boundary is a tick. */
void sealBlockHeader()
{
    if (bs.encoding) {
        uint32_t length = uint32_t(bs.outCur - bs.outBuf);
        writeLe16(bs.outBuf, BLOCK_MAGIC);
        uint16_t checksum = framingChecksum(bs.outBuf + BLOCK_HEADER_BYTES, length - BLOCK_HEADER_BYTES);
        writeLe16(bs.outBuf + BLOCK_CHECKSUM_AT, checksum);
        writeLe16(bs.outBuf + BLOCK_LENGTH_AT, uint16_t(length));
    }
    tick();
}

/* A short write means a full disk: the transfer must not count as done. */
void writeOut(uint32_t n)
{
    if (bs.sink.write(bs.sink.context, bs.outBuf, n) != n)
        bs.writeFailed = true;
}

/* Decoding: checks the block just read (`got` bytes in inBuf) and adds its
 * length to `consumed`. Encoding: always true. */
bool checkBlock(uint32_t got)
{
    tick();
    if (bs.encoding)
        return true;
    if (got < BLOCK_HEADER_BYTES || readLe16(bs.inBuf) != BLOCK_MAGIC)
        return false;
    /* Counted only when all of it was read, so `consumed` never runs past
     * the input. */
    uint32_t length = readLe16(bs.inBuf + BLOCK_LENGTH_AT);
    if (length < BLOCK_HEADER_BYTES || length > got)
        return false;
    bs.consumed += length;
    /* The length block carries exactly the four bytes of the declared length. */
    if (bs.readSize == LENGTH_BLOCK_BYTES && length != LENGTH_BLOCK_BYTES)
        return false;
    uint16_t checksum = framingChecksum(bs.inBuf + BLOCK_HEADER_BYTES, length - BLOCK_HEADER_BYTES);
    return checksum == readLe16(bs.inBuf + BLOCK_CHECKSUM_AT);
}

} // namespace

void beginDecode(CodecSource in, CodecSink out)
{
    bs.source = in;
    bs.sink = out;
    beginTransfer();
    bs.remaining = 0x7FFFFFFF;
    bs.consumed = 0;
    bs.encoding = false;
    bs.outLimit = bs.outBuf + BLOCK_BYTES;
    bs.readSize = LENGTH_BLOCK_BYTES;
}

void beginEncode(CodecSource in, CodecSink out, uint32_t length)
{
    bs.source = in;
    bs.sink = out;
    beginTransfer();
    bs.remaining = int32_t(length);
    bs.encoding = true;
    /* The first block holds exactly the four bytes of the declared length. */
    bs.outCur = bs.outBuf + BLOCK_HEADER_BYTES;
    bs.outLimit = bs.outBuf + LENGTH_BLOCK_BYTES;
    bs.readSize = BLOCK_BYTES;
}

uint16_t streamGetByte()
{
    /* A header-only block leaves nothing to hand out, so refill again; it is
     * always a stream's last block, so the next refill ends the input. */
    while (bs.inCur == bs.inEnd) {
        if (!refillInput()) {
            countByte();
            return END_MARKER;
        }
    }
    countByte();
    return *bs.inCur++;
}

bool refillInput()
{
    if (bs.atEnd || bs.failed)
        return false;
    if (bs.lastBlockRead) {
        bs.atEnd = true;
        return false;
    }
    uint32_t got = bs.source.read(bs.source.context, bs.inBuf, bs.readSize);
    if (!checkBlock(got)) {
        bs.failed = true;
        bs.remaining = 0;
        return false;
    }
    if (bs.encoding) {
        bs.inCur = bs.inBuf;
        bs.inEnd = bs.inBuf + got;
        bs.atEnd = got == 0;
        return !bs.atEnd;
    }
    /* Bytes read past the block's length belong to whatever follows the
     * stream; they are left alone. */
    uint32_t length = readLe16(bs.inBuf + BLOCK_LENGTH_AT);
    bs.inCur = bs.inBuf + BLOCK_HEADER_BYTES;
    bs.inEnd = bs.inBuf + length;
    if (bs.readSize == BLOCK_BYTES && length < BLOCK_BYTES)
        bs.lastBlockRead = true;
    return true;
}

void streamPutByte(uint8_t byte)
{
    *bs.outCur++ = byte;
    if (bs.outCur >= bs.outLimit)
        flushOutput();
    else
        countByte();
}

uint32_t readDeclaredLength()
{
    uint32_t length = 0;
    for (unsigned i = 0; i < 4; ++i)
        length |= uint32_t(streamGetByte() & 0xFF) << (8 * i);
    if (bs.failed)
        length = 0;
    bs.readSize = BLOCK_BYTES;
    bs.remaining = int32_t(length);
    return length;
}

uint32_t writeDeclaredLength()
{
    uint32_t length = uint32_t(bs.remaining);
    for (unsigned i = 0; i < 4; ++i)
        streamPutByte(uint8_t(length >> (8 * i)));
    bs.outLimit = bs.outBuf + BLOCK_BYTES;
    return length;
}

void finishInput()
{
    while (refillInput()) {
    }
}

void flushOutput()
{
    sealBlockHeader();
    uint32_t n = uint32_t(bs.outCur - bs.outBuf);
    if (onProgress)
        onProgress(n);
    writeOut(n);
    bs.remaining = int32_t(uint32_t(bs.remaining) - n);
    bs.outCur = bs.outBuf + (bs.encoding ? BLOCK_HEADER_BYTES : 0);
}

void finishOutput()
{
    sealBlockHeader();
    writeOut(uint32_t(bs.outCur - bs.outBuf));
}
