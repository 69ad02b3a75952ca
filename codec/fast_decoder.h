/* The fast decoder: the same stream in, the same bytes, result and
 * `consumed` out as decodeStream, which stays the plain statement of the
 * decoding that this one is tested against. It reads bits from a 64-bit
 * register filled eight bytes at a time from the block buffer, descends the
 * tree without a check per bit, walks back up the descent's own path while
 * updating weights, and copies matches without a call per byte. */
#ifndef QUORBELL_FAST_DECODER_H
#define QUORBELL_FAST_DECODER_H

#include "platform.h"

/* As decodeStream(in, out): the same contract, the same blockStream state
 * afterwards (failed, writeFailed, consumed), and onTick/onProgress called
 * at the same rates. */
bool decodeStreamFast(HANDLE in, HANDLE out);

#endif
