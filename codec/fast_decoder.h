/* The fast decoder: the same stream in, the same bytes, result and
 * `consumed` out as decodeStream, which stays the plain statement of the
 * decoding that this one is tested against. Inside a block it reads bits
 * from a 64-bit register filled eight bytes at a time, takes the top of
 * the tree from a table and descends the rest without a check per bit,
 * walks back up the descent's own path while updating weights, finds swap
 * partners several weights at a time and copies matches in words; near a
 * block's end it takes decodeStream's own steps. */
#ifndef QUORBELL_FAST_DECODER_H
#define QUORBELL_FAST_DECODER_H

#include "codec_io.h"

/* As decodeStream(in, out): the same contract, the same blockStream state
 * afterwards (failed, writeFailed, consumed), and onTick/onProgress called
 * at the same points. */
bool decodeStreamFast(CodecSource in, CodecSink out);

#endif
