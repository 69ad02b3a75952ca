#include "fast_decoder.h"

#include <cstddef>
#include <cstring>

#include "block_stream.h"
#include "byte_order.h"
#include "huffman_model.h"
#include "stream_decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

BlockStream &bs = blockStream;
HuffModel &m = huffModel;

/* A symbol's code is at most 21 bits: a leaf d levels deep needs a root
 * weight of at least Fibonacci(d + 2), and the root stays below
 * WEIGHT_LIMIT = 32768 < Fibonacci(24). A descent that starts with this
 * many bits in the register never runs dry. */
constexpr unsigned DESCENT_BITS = 32;
constexpr unsigned OFFSET_BITS = 8 + 6;
/* The plain reader's fill: from empty it takes four bytes; it takes bytes
 * while it holds 24 bits or fewer. */
constexpr unsigned READER_BITS = 32;

/* A step (a symbol and its offset) runs here only with this many bytes
 * left in the block buffer: the register's two loads of eight bytes need
 * 15, and the plain reader, whose fills are counted along, would by the
 * step's end have asked for at most 8 bytes past where the step began (up
 * to 32 bits beyond the 35 a step takes at most). So no block is ever read
 * here: blocks are read by the plain reader alone, at the very symbol at
 * which decodeStream reads them, and a damaged stream stops alike. */
constexpr ptrdiff_t STEP_MARGIN = 16;

/* `count` valid bits in `bits`, the next one in bit 63, every bit below
 * them zero. `readerCount` is what bitReader.count would be had the plain
 * reader taken the same bits: it decides where the bits are handed back,
 * and the byte counts for onTick follow its fills, so ticks come as with
 * decodeStream. */
struct FastReader {
    uint64_t bits;
    unsigned count;
    unsigned readerCount;
};

/* Tops the register up to at least 56 bits with one load of eight bytes,
 * taking the whole bytes that fit; STEP_MARGIN keeps the load inside the
 * block buffer. */
inline void refill(FastReader &f)
{
    unsigned take = (63 - f.count) >> 3;
    f.bits |= loadBigEndian(bs.inCur) >> f.count;
    f.count += take * 8;
    f.bits &= ~(~uint64_t(0) >> f.count);
    bs.inCur += take;
}

void takeOverReader(FastReader &f)
{
    f.bits = uint64_t(bitReader.bits) << 32;
    f.count = f.readerCount = bitReader.count;
}

/* Leaves bitReader and the block buffer as the plain reader would have
 * them: the register's bits past the reader's are put back (they are still
 * in the buffer), bits the reader would already hold are loaded. */
void handBackReader(FastReader &f)
{
    while (f.count < f.readerCount) {
        f.bits |= uint64_t(*bs.inCur++) << (56 - f.count);
        f.count += 8;
    }
    unsigned n = f.readerCount;
    bitReader.bits = uint32_t((f.bits & ~(~uint64_t(0) >> n)) >> 32);
    bitReader.count = uint8_t(n);
    bitReader.endBits = 0;
    bs.inCur -= (f.count - n) / 8;
}

/* The top of the tree as a table: for every TOP_BITS-bit prefix of a code,
 * the descent's first steps (its path and where it goes on from). The
 * table stays right while no node it passed through changes its child
 * link, which happens only when such a node swaps or the tree is rebuilt;
 * then it is marked stale and built anew before the next descent. Four
 * levels pay best: the nodes of deeper levels swap so often that
 * rebuilding costs more than the lookup saves. */
constexpr unsigned TOP_BITS = 4;
struct TopStep {
    uint16_t path[TOP_BITS];
    uint16_t next;  /* as `c` in the descent: a child index or a leaf code */
    uint8_t depth;
};
TopStep top[1u << TOP_BITS];
bool onTop[NODE_COUNT];
bool topStale = true;

void buildTop()
{
    std::memset(onTop, 0, sizeof onTop);
    for (unsigned prefix = 0; prefix < (1u << TOP_BITS); ++prefix) {
        TopStep &t = top[prefix];
        unsigned c = m.child[ROOT], depth = 0;
        while (depth < TOP_BITS && c < NODE_COUNT) {
            c += (prefix >> (TOP_BITS - 1 - depth)) & 1;
            t.path[depth++] = uint16_t(c);
            onTop[c] = true;
            c = m.child[c];
        }
        t.next = uint16_t(c);
        t.depth = uint8_t(depth);
    }
    topStale = false;
}

#if defined(__SSE2__)
/* lastIndexBelow for the swaps here, eight weights to a compare: most
 * partners lie within a few nodes, where the search's halvings would
 * mispredict. Scans SCAN_NODES nodes on, then leaves long runs of equal
 * weights to the search. Loads may reach past the weights into the rest of
 * huffModel (read through its bytes); the sentinel ends the scan before any
 * of that counts. */
constexpr unsigned SCAN_NODES = 32;

inline unsigned swapPartner(unsigned k, unsigned from)
{
    const unsigned char *weights = reinterpret_cast<const unsigned char *>(&m) + offsetof(HuffModel, weight);
    const __m128i below = _mm_set1_epi16(short(k));
    for (unsigned lo = from; lo < from + SCAN_NODES; lo += 8) {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(weights + 2 * lo));
        /* k - w saturates to zero where w >= k */
        __m128i reached = _mm_cmpeq_epi16(_mm_subs_epu16(below, w), _mm_setzero_si128());
        unsigned lanes = unsigned(_mm_movemask_epi8(reached));
        if (lanes != 0)
            return lo + unsigned(__builtin_ctz(lanes)) / 2 - 1;
    }
    return lastIndexBelow(k, from + SCAN_NODES - 1);
}
#else
inline unsigned swapPartner(unsigned k, unsigned from) { return lastIndexBelow(k, from); }
#endif

/* Raises node c to k = weight[c] + 1 by swapping it with the last node
 * below k; returns where c's subtree now is. */
inline unsigned swapUp(unsigned c, unsigned k)
{
    unsigned l = swapPartner(k, c + 1);
    topStale |= onTop[c] | onTop[l];
    swapNodes(c, l, k);
    return l;
}

/* bumpSymbol for the symbol just decoded, whose leaf hangs off path[depth
 * - 1]; path[0] is a child of the root. Up to the first swap the nodes to
 * raise are the descent's own, so no parent link is read; after it the
 * walk goes on by parent links as in bumpSymbol. */
inline void bumpAlongPath(uint16_t s, const uint16_t *path, unsigned depth)
{
    if (m.weight[ROOT] == WEIGHT_LIMIT) {
        bumpSymbol(s);
        topStale = true;
        return;
    }
    for (unsigned i = depth; i-- > 0;) {
        unsigned c = path[i];
        unsigned k = ++m.weight[c];
        if (k > m.weight[c + 1]) {
            c = m.parent[swapUp(c, k)];
            while (c != 0) {
                k = ++m.weight[c];
                if (k > m.weight[c + 1])
                    c = swapUp(c, k);
                c = m.parent[c];
            }
            return;
        }
    }
    ++m.weight[ROOT];
}

inline uint16_t decodeSymbolFast(FastReader &f)
{
    if (f.count < DESCENT_BITS)
        refill(f);
    if (topStale)
        buildTop();
    const TopStep &t = top[f.bits >> (64 - TOP_BITS)];
    uint16_t path[DESCENT_BITS];
    std::memcpy(path, t.path, sizeof t.path);
    unsigned depth = t.depth;
    uint64_t bits = f.bits << depth;
    unsigned c = t.next;
    while (c < NODE_COUNT) {
        c += unsigned(bits >> 63);
        bits <<= 1;
        path[depth++] = uint16_t(c);
        c = m.child[c];
    }
    f.bits = bits;
    f.count -= depth;
    /* The plain reader fills once it is empty and wants a bit. */
    if (depth > f.readerCount) {
        f.readerCount += READER_BITS;
        countBytes(READER_BITS / 8);
    }
    f.readerCount -= depth;
    uint16_t s = uint16_t(c - NODE_COUNT);
    bumpAlongPath(s, path, depth);
    return s;
}

inline uint16_t decodeOffsetFast(FastReader &f)
{
    if (f.count < OFFSET_BITS)
        refill(f);
    unsigned b = unsigned(f.bits >> 56);
    unsigned n = offsetLenByByte[b] + 6u;
    unsigned v = unsigned(f.bits >> (64 - n));
    f.bits <<= n;
    f.count -= n;
    /* The plain reader fills to more than 24 bits when it holds fewer than
     * OFFSET_BITS. */
    if (f.readerCount < OFFSET_BITS) {
        unsigned bytes = (READER_BITS - f.readerCount) / 8;
        f.readerCount += 8 * bytes;
        countBytes(bytes);
    }
    f.readerCount -= n;
    return uint16_t(offsetHighByByte[b] << 6 | (v & 0x3F));
}

/* Room copyMatch needs in the output buffer beyond the match: it copies
 * in whole words and may write up to a word minus one byte past it. */
constexpr unsigned COPY_SLACK = 8;

inline void copyWord(unsigned char *dst, const unsigned char *src) { std::memcpy(dst, src, 8); }

/* Exactly n bytes, in words where n allows: the last word ends at n and
 * overlaps the one before. The two ranges do not overlap. */
inline void copyExact(unsigned char *dst, const unsigned char *src, unsigned n)
{
    if (n >= 8) {
        for (unsigned k = 0; k + 8 < n; k += 8)
            copyWord(dst + k, src + k);
        copyWord(dst + n - 8, src + n - 8);
    } else if (n >= 4) {
        std::memcpy(dst, src, 4);
        std::memcpy(dst + n - 4, src + n - 4, 4);
    } else {
        for (unsigned k = 0; k < n; ++k)
            dst[k] = src[k];
    }
}

/* Writes into `out` the n bytes of a match `distance` bytes back that
 * overlaps itself: they repeat with that period. The first `period` bytes
 * (a multiple of the distance, at least a word) go byte by byte, the rest
 * in words from `period` bytes back, which hold the same bytes. Writes up
 * to COPY_SLACK - 1 bytes past n. */
inline void repeatInto(unsigned char *out, const unsigned char *src, unsigned distance, unsigned n)
{
    unsigned period = distance >= 8 ? distance : distance * ((8 + distance - 1) / distance);
    unsigned k = 0;
    for (; k < period && k < n; ++k)
        out[k] = k < distance ? src[k] : out[k - distance];
    for (; k < n; k += 8)
        copyWord(out + k, out + k - period);
}

/* Copies `length` bytes from `from` in the window to r and to the output
 * buffer, which has room for `length` + COPY_SLACK bytes. The output gets
 * them first, in words (a match that reads bytes it writes itself
 * repeats them; one a whole window back, from == r, reads each byte before
 * it is overwritten); the window then takes exactly `length` of them, since
 * the bytes past r's run are still history. A match that wraps round the
 * window goes byte by byte. */
void copyMatch(uint16_t &r, unsigned from, unsigned length)
{
    unsigned char *out = bs.outCur;
    if (from + length <= WINDOW_SIZE && r + length <= WINDOW_SIZE) {
        if (from >= r || r - from >= length) {
            for (unsigned k = 0; k < length; k += 8)
                copyWord(out + k, window + from + k);
        } else {
            repeatInto(out, window + from, r - from, length);
        }
        copyExact(window + r, out, length);
    } else {
        for (unsigned k = 0; k < length; ++k)
            out[k] = window[(r + k) & WINDOW_MASK] = window[(from + k) & WINDOW_MASK];
    }
    bs.outCur += length;
    countBytes(length);
    r = uint16_t((r + length) & WINDOW_MASK);
}

void putByte(uint16_t &r, unsigned char b)
{
    window[r] = b;
    r = (r + 1) & WINDOW_MASK;
    *bs.outCur++ = b;
    if (bs.outCur >= bs.outLimit)
        flushOutput();
    else
        countBytes(1);
}

/* decodeStep's work, step after step, while the block buffer has
 * STEP_MARGIN bytes; none of these steps can break the stream but a match
 * past the declared length, which ends the steps with count at `length`. */
void decodeFastSteps(uint16_t &r, uint32_t &count, uint32_t length)
{
    FastReader f;
    takeOverReader(f);
    topStale = true;
    do {
        uint16_t s = decodeSymbolFast(f);
        if (s < 256) {
            putByte(r, uint8_t(s));
            ++count;
            continue;
        }
        uint16_t offset = decodeOffsetFast(f);
        uint32_t n = clampMatch(s - matchSymbol(0), count, length);
        unsigned from = (r - offset - 1) & WINDOW_MASK;
        if (uint32_t(bs.outLimit - bs.outCur) > n + COPY_SLACK) {
            copyMatch(r, from, n);
        } else {
            for (uint32_t k = 0; k < n; ++k)
                putByte(r, window[(from + k) & WINDOW_MASK]);
        }
        count += n;
    } while (count < length && !bs.writeFailed && bs.inEnd - bs.inCur >= STEP_MARGIN);
    handBackReader(f);
}

/* Many steps at once inside a block, decodeStream's own near its end. */
bool decodeRunFast(uint16_t &r, uint32_t &count, uint32_t length)
{
    if (bitReader.endBits != 0 || bs.inEnd - bs.inCur < STEP_MARGIN)
        return decodeStep(r, count, length);
    decodeFastSteps(r, count, length);
    return true;
}

} // namespace

bool decodeStreamFast(CodecSource in, CodecSink out) { return decodeStreamWith(in, out, decodeRunFast); }
