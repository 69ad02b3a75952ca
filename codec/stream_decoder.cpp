#include "stream_decoder.h"

#include <cstring>

#include "block_stream.h"

unsigned char window[WINDOW_SIZE + LOOKAHEAD - 1];

namespace {

/* Once the framing is exhausted the bit reader gets zero bits. A sound
 * stream never needs them; taking them as data would make up bytes, so the
 * stream fails there. A failed block, or coded data that ran out, stops the
 * stream at once: nothing more is produced. */
bool streamBroken()
{
    if (readPastEnd())
        blockStream.failed = true;
    return blockStream.failed;
}

void putByte(uint16_t &r, unsigned char b)
{
    streamPutByte(b);
    window[r] = b;
    r = (r + 1) & WINDOW_MASK;
}

/* The encoder pads only the last byte, so a sound stream ends with less
 * than a byte unread, and no block after it carries data. Coded data left
 * over means the declared length is not the one the stream was made with. */
void requireCodedDataUsedUp()
{
    if (wholeBytesUnread())
        blockStream.failed = true;
    while (!blockStream.failed && blockStream.inCur == blockStream.inEnd && refillInput()) {
    }
    if (blockStream.inCur != blockStream.inEnd)
        blockStream.failed = true;
}

void decodeBody(DecodeRun run)
{
    uint32_t declaredLength = readDeclaredLength();
    if (declaredLength == 0)
        return;
    initModel();
    resetWindow();
    uint16_t r = WINDOW_START;
    uint32_t count = 0;
    while (count < declaredLength && !blockStream.writeFailed) {
        if (!run(r, count, declaredLength))
            return;
    }
    if (!blockStream.writeFailed)
        requireCodedDataUsedUp();
}

} // namespace

bool decodeStep(uint16_t &r, uint32_t &count, uint32_t declaredLength)
{
    uint16_t s = decodeSymbol();
    if (streamBroken())
        return false;
    if (s < 256) {
        putByte(r, uint8_t(s));
        ++count;
        return true;
    }
    uint16_t offset = decodeOffset();
    if (streamBroken())
        return false;
    uint32_t length = clampMatch(s - matchSymbol(0), count, declaredLength);
    /* Byte by byte: a source overlapping the write position repeats
     * what was just written. */
    uint16_t from = (r - offset - 1) & WINDOW_MASK;
    for (uint32_t k = 0; k < length; ++k)
        putByte(r, window[(from + k) & WINDOW_MASK]);
    count += length;
    return true;
}

void resetWindow()
{
    std::memset(window, ' ', WINDOW_START);
    std::memset(window + WINDOW_START, 0, sizeof window - WINDOW_START);
}

bool decodeStreamWith(CodecSource in, CodecSink out, DecodeRun run)
{
    resetBits();
    beginDecode(in, out);
    decodeBody(run);
    finishInput();
    /* The output of a damaged stream is discarded; none of it is written. */
    if (!blockStream.failed)
        finishOutput();
    return !blockStream.failed && !blockStream.writeFailed;
}

bool decodeStream(CodecSource in, CodecSink out) { return decodeStreamWith(in, out, decodeStep); }
