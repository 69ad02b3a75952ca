/* Helpers for the codec tests: temporary files (for the tool), whole-stream
 * encode and decode in memory, inputs, and stream surgery. */
#ifndef QUORBELL_CODEC_TEST_SUPPORT_H
#define QUORBELL_CODEC_TEST_SUPPORT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codec_io.h"
#include "memory_io.h"

using Bytes = std::vector<unsigned char>;

/* A path in this process's own temporary folder (removed at exit). */
std::string tempPath(const std::string &name);
/* file_bytes.h over Bytes: writing throws when it fails; a file that
 * cannot be read reads as empty. */
void writeBytes(const std::string &path, const Bytes &bytes);
Bytes readBytes(const std::string &path);

/* The codec's endpoints over test buffers: `bytes` from `offset` on, and a
 * sink appending to `bytes` that never runs out of room. Both keep a pointer
 * to their argument for the transfer. */
MemoryInput memoryInput(const Bytes &bytes, size_t offset = 0);
CodecSink appendingSink(Bytes &bytes);

/* encodeStream over `plain`, declaring its size or `declared`. */
Bytes encodeBytes(const Bytes &plain);
Bytes encodeBytes(const Bytes &plain, uint32_t declared);

struct Decoded {
    bool ok;
    uint32_t consumed;
    Bytes output;
};
/* A whole-stream decoder: decodeStream or decodeStreamFast. */
using StreamDecoder = bool (*)(CodecSource in, CodecSink out);
/* `decoder` (decodeStream by default) over `file`, starting at `offset`. */
Decoded decodeBytes(const Bytes &file, uint32_t offset = 0, StreamDecoder decoder = nullptr);

/* The coder at symbol level, under the block framing. symbolStream runs
 * `code` (calls to encodeSymbol, encodeOffset, writeBits) with a fresh model
 * after a length block declaring `declared`, and returns the whole stream.
 * beginSymbolRead starts a decode of `in` up to the coded data, with a fresh
 * model, and returns the declared length. */
Bytes symbolStream(uint32_t declared, const std::function<void()> &code);
uint32_t beginSymbolRead(MemoryInput &in);

Bytes randomBytes(size_t n, uint32_t seed);
/* English-like words and punctuation, deterministic. */
Bytes textBytes(size_t n);
Bytes repeatedByte(size_t n, unsigned char value);
Bytes operator+(Bytes a, const Bytes &b);

/* A prefix of randomBytes(.., seed) whose stream holds exactly
 * `codedBytes` of coded data. */
Bytes inputWithCodedSize(size_t codedBytes, uint32_t seed);

/* Stream surgery. Block offsets follow the reader's rule: a 10-byte length
 * block, then blocks while the previous one was full. */
uint16_t le16(const Bytes &bytes, size_t at);
void putLe16(Bytes &bytes, size_t at, uint16_t value);
std::vector<size_t> blockOffsets(const Bytes &stream);
/* Recomputes the checksum of the block at `at` from its data bytes. */
void resealBlock(Bytes &stream, size_t at);
void setDeclaredLength(Bytes &stream, uint32_t length);
/* The coded bitstream: the data bytes of all blocks after the first. */
Bytes codedData(const Bytes &stream);

#endif
