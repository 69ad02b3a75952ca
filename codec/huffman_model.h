/* The coder inside a packed stream: an adaptive Huffman tree over 314
 * symbols (256 literal bytes, then match lengths 3 to 60), a fixed prefix
 * code for the upper six bits of a match offset, and the bit reader and
 * writer over streamGetByte and streamPutByte. Bits go most significant
 * first. Encoder and decoder stay in step because both call bumpSymbol
 * after every symbol, with the same rebuild rule. */
#ifndef QUORBELL_HUFFMAN_MODEL_H
#define QUORBELL_HUFFMAN_MODEL_H

#include <cstdint>

constexpr uint16_t WINDOW_SIZE = 4096;   /* offsets are 12-bit */
constexpr uint16_t LOOKAHEAD = 60;       /* longest match */
constexpr uint16_t MATCH_THRESHOLD = 2;  /* matches are longer than this */
constexpr uint16_t SYMBOL_COUNT = 256 + LOOKAHEAD - MATCH_THRESHOLD;
constexpr uint16_t NODE_COUNT = 2 * SYMBOL_COUNT - 1;
constexpr uint16_t ROOT = NODE_COUNT - 1;
constexpr uint16_t WEIGHT_LIMIT = 0x8000;  /* root weight that triggers a rebuild */

/* Symbol of a match of `length` bytes: 256 for length 3, up to 313. */
constexpr uint16_t matchSymbol(uint16_t length) { return uint16_t(256 - MATCH_THRESHOLD - 1 + length); }

/* Nodes are kept in non-decreasing weight order by index; that order is
 * what makes the tree a Huffman tree, and what lets bumpSymbol find a swap
 * partner by binary search. */
struct HuffModel {
    uint16_t weight[NODE_COUNT + 1];  /* weight[NODE_COUNT] is a 0xFFFF sentinel */
    /* Internal node: index of its first child, the second being the next
     * index (an odd index stands for bit 1). Leaf: NODE_COUNT + symbol. */
    uint16_t child[NODE_COUNT];
    /* 0..ROOT: a node's parent (parent[ROOT] = 0); NODE_COUNT + s: the node
     * that is symbol s's leaf. */
    uint16_t parent[NODE_COUNT + SYMBOL_COUNT];
};

extern HuffModel huffModel;

/* Where a node of weight k-1, just raised to k, must move to keep the order:
 * the highest index whose weight is still below k. The caller knows the
 * weight at `from` is below k; the sentinel ends every search. Runs of
 * equal weight are mostly short, so the search gallops out from `from`
 * and then halves the last stride. */
inline unsigned lastIndexBelow(unsigned k, unsigned from)
{
    unsigned lo = from, stride = 1;
    while (lo + stride < NODE_COUNT && huffModel.weight[lo + stride] < k) {
        lo += stride;
        stride *= 2;
    }
    unsigned hi = lo + stride < NODE_COUNT ? lo + stride : NODE_COUNT;
    while (hi - lo > 1) {
        unsigned mid = (lo + hi) / 2;
        if (huffModel.weight[mid] < k)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

/* Points the children of the subtree now at `node` back at it. */
inline void adoptChildren(unsigned node)
{
    unsigned c = huffModel.child[node];
    huffModel.parent[c] = uint16_t(node);
    if (c < NODE_COUNT)
        huffModel.parent[c + 1] = uint16_t(node);
}

/* Raises node c to weight k, keeping the order: c trades places with
 * l = lastIndexBelow(k, c + 1), whose subtree moves to c while c's, now of
 * weight k, moves to l. */
inline void swapNodes(unsigned c, unsigned l, unsigned k)
{
    huffModel.weight[c] = huffModel.weight[l];
    huffModel.weight[l] = uint16_t(k);
    uint16_t i = huffModel.child[c];
    huffModel.child[c] = huffModel.child[l];
    huffModel.child[l] = i;
    adoptChildren(c);
    adoptChildren(l);
}

/* The offset prefix code, canonical, by value of an offset's upper six bits
 * (code lengths 3 to 8, codes left-aligned in a byte), and its inverse by
 * any byte that starts with a code. Built by initModel. */
extern uint8_t offsetHighLen[64];
extern uint8_t offsetHighCode[64];
extern uint8_t offsetHighByByte[256];
extern uint8_t offsetLenByByte[256];

void initModel();
void rebuildModel();
void bumpSymbol(uint16_t s);

void encodeSymbol(uint16_t s);
uint16_t decodeSymbol();
void encodeOffset(uint16_t offset);
uint16_t decodeOffset();

/* The bit reader: `count` valid bits in `bits`, the next one in bit 31,
 * every bit below them zero; the lowest `endBits` of them stand for end
 * markers rather than input. Open to the fast decoder, which reads the same
 * bits its own way inside a block and hands them back here before a block
 * boundary, so that blocks are read exactly when this reader reads them. */
struct BitReader {
    uint32_t bits;
    uint8_t count;
    uint8_t endBits;
};
extern BitReader bitReader;

/* Clears the bit reader and writer; at the start of every transfer. */
void resetBits();
uint16_t readBit();
uint16_t readByte();
/* Writes the top n bits of `code` (1 <= n <= 16). */
void writeBits(uint8_t n, uint16_t code);
/* Writes out a partly filled last byte, padded with zero bits. */
void flushBits();

/* True once the reader has handed out bits that did not come from the
 * input: the coded data ran out before the coder was done with it. */
bool readPastEnd();
/* True while the reader holds eight or more bits that came from the input:
 * at a sound stream's end only the padding of its last byte is left. */
bool wholeBytesUnread();

#endif
