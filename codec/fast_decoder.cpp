#include "fast_decoder.h"

#include <cstring>

#include "block_stream.h"
#include "huffman_model.h"
#include "stream_decoder.h"

namespace {

BlockStream &bs = blockStream;
HuffModel &m = huffModel;

/* A symbol's code is at most 21 bits: a leaf d levels deep needs a root
 * weight of at least Fibonacci(d + 2), and the root stays below
 * WEIGHT_LIMIT = 32768 < Fibonacci(24). A descent that starts with this
 * many bits in the register never runs dry. */
constexpr unsigned DESCENT_BITS = 32;
constexpr unsigned OFFSET_BITS = 8 + 6;

void countBytes(unsigned n)
{
    bs.byteTicks += n;
    if (bs.byteTicks >= TICK_BYTES) {
        bs.byteTicks -= TICK_BYTES;
        if (onTick)
            onTick();
    }
}

/* `count` valid bits in `bits`, the next one in bit 63, every bit below
 * them zero. The last `endBits` bits appended stand for end markers
 * (zero bits); endBits saturates, as anything past 64 already says that
 * bits were taken that the input did not have. */
struct BitRegister {
    uint64_t bits;
    unsigned count;
    unsigned endBits;
};

inline uint64_t loadBigEndian(const unsigned char *bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return word;
#else
    return __builtin_bswap64(word);
#endif
}

/* Byte at a time, as streamGetByte hands them out: across block ends, and
 * zero bits once the input is exhausted or failed. */
void refillSlow(BitRegister &reg)
{
    while (reg.count <= 56) {
        uint64_t c = 0;
        while (bs.inCur == bs.inEnd && refillInput()) {
        }
        if (bs.inCur != bs.inEnd)
            c = *bs.inCur++;
        else if (reg.endBits < 128)
            reg.endBits += 8;
        countBytes(1);
        reg.bits |= c << (56 - reg.count);
        reg.count += 8;
    }
}

/* Tops the register up to at least 56 bits: one load of eight bytes while
 * the block buffer has them, taking the whole bytes that fit. */
inline void refill(BitRegister &reg)
{
    if (bs.inEnd - bs.inCur < 8) {
        refillSlow(reg);
        return;
    }
    unsigned take = (63 - reg.count) >> 3;
    reg.bits |= loadBigEndian(bs.inCur) >> reg.count;
    reg.count += take * 8;
    reg.bits &= ~(~uint64_t(0) >> reg.count);
    bs.inCur += take;
    countBytes(take);
}

inline unsigned takeBits(BitRegister &reg, unsigned n)
{
    unsigned v = unsigned(reg.bits >> (64 - n));
    reg.bits <<= n;
    reg.count -= n;
    return v;
}

/* As in the plain decoder: bits beyond the coded data end a sound stream
 * there; after a failed block the decoding runs on. */
bool codedDataRanOut(const BitRegister &reg)
{
    if (bs.failed || reg.count >= reg.endBits)
        return false;
    bs.failed = true;
    return true;
}

/* The highest index whose weight is still below k, searching up from
 * `from` (whose weight is below k); the 0xFFFF sentinel ends every search. */
inline unsigned lastIndexBelow(unsigned k, unsigned from)
{
    unsigned lo = from, stride = 1;
    while (lo + stride < NODE_COUNT && m.weight[lo + stride] < k) {
        lo += stride;
        stride *= 2;
    }
    unsigned hi = lo + stride < NODE_COUNT ? lo + stride : NODE_COUNT;
    while (hi - lo > 1) {
        unsigned mid = (lo + hi) / 2;
        if (m.weight[mid] < k)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

inline void adoptChildren(unsigned node)
{
    unsigned c = m.child[node];
    m.parent[c] = uint16_t(node);
    if (c < NODE_COUNT)
        m.parent[c + 1] = uint16_t(node);
}

/* Raises node c to k = weight[c] + 1 by swapping it with the last node
 * below k; returns where c's subtree now is. */
inline unsigned swapUp(unsigned c, unsigned k)
{
    unsigned l = lastIndexBelow(k, c + 1);
    m.weight[c] = m.weight[l];
    m.weight[l] = uint16_t(k);
    uint16_t i = m.child[c];
    m.child[c] = m.child[l];
    m.child[l] = i;
    adoptChildren(c);
    adoptChildren(l);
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

inline uint16_t decodeSymbolFast(BitRegister &reg)
{
    if (reg.count < DESCENT_BITS)
        refill(reg);
    uint16_t path[DESCENT_BITS];
    unsigned depth = 0;
    uint64_t bits = reg.bits;
    unsigned c = m.child[ROOT];
    do {
        c += unsigned(bits >> 63);
        bits <<= 1;
        path[depth++] = uint16_t(c);
        c = m.child[c];
    } while (c < NODE_COUNT);
    reg.bits = bits;
    reg.count -= depth;
    uint16_t s = uint16_t(c - NODE_COUNT);
    bumpAlongPath(s, path, depth);
    return s;
}

inline uint16_t decodeOffsetFast(BitRegister &reg)
{
    if (reg.count < OFFSET_BITS)
        refill(reg);
    unsigned b = unsigned(reg.bits >> 56);
    unsigned v = takeBits(reg, offsetLenByByte[b] + 6u);
    return uint16_t(offsetHighByByte[b] << 6 | (v & 0x3F));
}

/* The plain output path, for a copy that reaches the end of the buffer. */
void putByte(unsigned &r, unsigned char b)
{
    streamPutByte(b);
    window[r] = b;
    r = (r + 1) & WINDOW_MASK;
}

/* Copies `length` bytes from `from` in the window to r and to the output
 * buffer, which has room for more than `length` bytes. Byte by byte where
 * the source overlaps the bytes being written (they repeat); otherwise
 * through the output buffer in two block copies. */
void copyMatch(unsigned &r, unsigned from, unsigned length)
{
    unsigned char *out = bs.outCur;
    if (from + length <= WINDOW_SIZE && r + length <= WINDOW_SIZE) {
        if (from > r || r - from >= length) {
            std::memcpy(out, window + from, length);
            std::memcpy(window + r, out, length);
        } else {
            const unsigned char *src = window + from;
            unsigned char *dst = window + r;
            for (unsigned k = 0; k < length; ++k)
                out[k] = dst[k] = src[k];
        }
    } else {
        for (unsigned k = 0; k < length; ++k)
            out[k] = window[(r + k) & WINDOW_MASK] = window[(from + k) & WINDOW_MASK];
    }
    bs.outCur += length;
    countBytes(length);
    r = (r + length) & WINDOW_MASK;
}

void decodeBodyFast()
{
    uint32_t declaredLength = readDeclaredLength();
    if (declaredLength == 0)
        return;
    initModel();
    resetWindow();
    BitRegister reg = {0, 0, 0};
    unsigned r = WINDOW_START;
    uint32_t count = 0;
    while (count < declaredLength && !bs.writeFailed) {
        uint16_t s = decodeSymbolFast(reg);
        if (codedDataRanOut(reg))
            return;
        if (s < 256) {
            unsigned char b = uint8_t(s);
            window[r] = b;
            r = (r + 1) & WINDOW_MASK;
            *bs.outCur++ = b;
            if (bs.outCur >= bs.outLimit)
                flushOutput();
            else
                countBytes(1);
            ++count;
            continue;
        }
        uint16_t offset = decodeOffsetFast(reg);
        if (codedDataRanOut(reg))
            return;
        uint32_t length = s - matchSymbol(0);
        if (length > declaredLength - count) {
            length = declaredLength - count;
            bs.failed = true;
        }
        unsigned from = (r - offset - 1) & WINDOW_MASK;
        if (uint32_t(bs.outLimit - bs.outCur) > length) {
            copyMatch(r, from, length);
        } else {
            for (uint32_t k = 0; k < length; ++k)
                putByte(r, window[(from + k) & WINDOW_MASK]);
        }
        count += length;
    }
}

} // namespace

bool decodeStreamFast(HANDLE in, HANDLE out)
{
    beginDecode(in, out);
    decodeBodyFast();
    finishInput();
    finishOutput();
    return !bs.failed && !bs.writeFailed;
}
