/* The smaller-output encoding of a stream: instead of taking the longest
 * match at each position, it chooses the sequence of literals and matches
 * that costs the fewest bits under the adaptive model's current code
 * lengths. The stream is in the same format and decodes with the same
 * decoder; only the choice of symbols differs. Slower than encodeStream. */
#ifndef QUORBELL_BEST_ENCODER_H
#define QUORBELL_BEST_ENCODER_H

#include <cstdint>

#include "codec_io.h"

/* As encodeStream(in, out, length), with the cheaper parse. */
bool encodeStreamBest(CodecSource in, CodecSink out, uint32_t length);

#endif
