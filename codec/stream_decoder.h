/* Decoding of one packed stream: the only codec entry the installer uses.
 * The coded symbols are an LZSS sequence of literals and back-references
 * of 3 to 60 bytes into the last 4096 bytes produced. */
#ifndef QUORBELL_STREAM_DECODER_H
#define QUORBELL_STREAM_DECODER_H

#include <cstdint>

#include "block_stream.h"
#include "codec_io.h"
#include "huffman_model.h"

/* Where a stream's first byte goes in the ring; every position below it
 * starts as a space, so early matches can copy runs of spaces. */
constexpr uint16_t WINDOW_START = WINDOW_SIZE - LOOKAHEAD;
constexpr uint16_t WINDOW_MASK = WINDOW_SIZE - 1;

/* The ring of recent bytes, WINDOW_SIZE long, followed by the encoder's
 * copy of its first LOOKAHEAD - 1 positions (so that its comparisons never
 * wrap). Decoder and encoder share it, one transfer at a time. */
extern unsigned char window[WINDOW_SIZE + LOOKAHEAD - 1];

/* Sets up the window for a new stream: spaces below WINDOW_START, zeros
 * from there on, whatever an earlier transfer left. */
void resetWindow();

/* Decodes the stream at the current position of `in`, appending its plain
 * bytes at the current position of `out`. True when the stream is sound:
 * every block passed its check, the coded data produced exactly the
 * declared length and was used up by it, and every write was whole. A
 * damaged stream stops at the damage: nothing more is written, the output
 * so far is to be discarded. Afterwards
 * blockStream.consumed is the stream's size in `in`; `in` itself may be
 * positioned past it (reads come in whole blocks). */
bool decodeStream(CodecSource in, CodecSink out);

/* The steps of decodeStream, shared with the fast decoder so that both stop
 * at the same place. A DecodeRun decodes at least one symbol at window
 * position `r`, with `count` of the declared `length` bytes produced, and
 * moves both on; false when the stream broke there (blockStream.failed).
 * decodeStep is the plain one, a symbol at a time. decodeStreamWith is
 * decodeStream driven by `run` instead. */
typedef bool (*DecodeRun)(uint16_t &r, uint32_t &count, uint32_t length);
bool decodeStep(uint16_t &r, uint32_t &count, uint32_t length);
bool decodeStreamWith(CodecSource in, CodecSink out, DecodeRun run);

/* How much of a match of n bytes to copy with `count` of the declared
 * `length` bytes produced: a match never carries the output past the
 * declared length; one that would is cut there and breaks the stream. */
inline uint32_t clampMatch(uint32_t n, uint32_t count, uint32_t length)
{
    if (n > length - count) {
        blockStream.failed = true;
        return length - count;
    }
    return n;
}

#endif
