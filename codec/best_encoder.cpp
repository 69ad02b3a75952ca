#include "best_encoder.h"

#include <cstring>

#include "block_stream.h"
#include "huffman_model.h"
#include "stream_decoder.h"
#include "stream_encoder.h"

namespace {

/* The input is parsed in pieces of PIECE bytes. For each piece the code
 * lengths of the model are taken as they stand at its start, and a
 * shortest-path search over the piece's positions finds the cheapest
 * sequence of literals and matches that covers it; coding that sequence
 * then moves the model on for the next piece. */
constexpr unsigned PIECE = 4096;
/* How many earlier positions with the same three leading bytes are tried
 * per position, nearest first. */
constexpr unsigned CHAIN_LIMIT = 256;
/* The farthest match source: as the plain encoder, never the position
 * about to be overwritten. */
constexpr unsigned MAX_DISTANCE = WINDOW_SIZE - 1;

/* Input positions are absolute: the first input byte is at WINDOW_SIZE,
 * so that the decoder's initial spaces lie at their own positions
 * (positions FIRST_SPACE to WINDOW_SIZE - 1; nothing before them is a
 * source). `text` holds HISTORY bytes before the piece being parsed, the
 * piece and LOOKAHEAD bytes beyond it; textBase is the position of
 * text[0]. */
constexpr uint32_t FIRST_SPACE = WINDOW_SIZE - WINDOW_START;
constexpr uint32_t HISTORY = WINDOW_SIZE;
unsigned char text[HISTORY + PIECE + LOOKAHEAD];
uint32_t textBase, textEnd;
bool inputDone;

/* Hash chains over three leading bytes; 0 is "none" (no source lies
 * there). chainPrev is indexed by position modulo CHAIN_SPAN, which covers
 * every position a search can still reach. */
constexpr unsigned HASH_BITS = 15;
constexpr uint32_t CHAIN_SPAN = 8192;
uint32_t chainHead[1u << HASH_BITS];
uint32_t chainPrev[CHAIN_SPAN];

/* Per position of a piece: the cheapest cost of reaching it and the last
 * step of that path (length 1 is a literal). */
uint32_t pathCost[PIECE + 1];
uint8_t stepLength[PIECE + 1];
uint16_t stepOffset[PIECE + 1];

/* Code lengths, in bits, under the model as it stands. */
uint8_t symbolBits[SYMBOL_COUNT];

inline const unsigned char *at(uint32_t position) { return text + (position - textBase); }

inline unsigned hashAt(uint32_t position)
{
    const unsigned char *p = at(position);
    uint32_t v = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    return (v * 2654435761u) >> (32 - HASH_BITS);
}

void readInput(uint32_t until)
{
    while (!inputDone && textEnd < until) {
        uint16_t c = streamGetByte();
        if (c == END_MARKER) {
            inputDone = true;
            break;
        }
        text[textEnd++ - textBase] = uint8_t(c);
    }
}

void insertPosition(uint32_t position)
{
    unsigned h = hashAt(position);
    chainPrev[position % CHAIN_SPAN] = chainHead[h];
    chainHead[h] = position;
}

/* Code lengths from the tree: a node's depth is one more than its
 * parent's, and a parent always has the higher index (its weight is the
 * greater), so one pass downwards from the root settles them all. */
void takeCodeLengths()
{
    static uint8_t depth[NODE_COUNT];
    depth[ROOT] = 0;
    for (unsigned i = ROOT; i-- > 0;)
        depth[i] = uint8_t(depth[huffModel.parent[i]] + 1);
    for (unsigned s = 0; s < SYMBOL_COUNT; ++s)
        symbolBits[s] = depth[huffModel.parent[s + NODE_COUNT]];
}

/* An offset's code: the prefix code of its upper six bits, then the six
 * lower bits as they are. */
inline unsigned offsetBits(unsigned offset) { return offsetHighLen[offset >> 6] + 6u; }

inline unsigned commonLength(const unsigned char *a, const unsigned char *b, unsigned limit)
{
    unsigned n = 0;
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

/* Relaxes every match from `position` (index i of the piece), at most
 * `limit` bytes long: for each length, the nearest source that reaches it,
 * as nearer offsets never cost more bits. */
void relaxMatches(uint32_t position, unsigned i, unsigned limit)
{
    const unsigned char *here = at(position);
    unsigned reached = MATCH_THRESHOLD;
    unsigned tries = CHAIN_LIMIT;
    for (uint32_t p = chainHead[hashAt(position)]; p != 0 && tries-- > 0; p = chainPrev[p % CHAIN_SPAN]) {
        uint32_t distance = position - p;
        if (distance > MAX_DISTANCE)
            break;
        if (here[reached] != at(p)[reached])
            continue;
        unsigned n = commonLength(here, at(p), limit);
        if (n <= reached)
            continue;
        unsigned offset = distance - 1;
        uint32_t base = pathCost[i] + offsetBits(offset);
        for (unsigned length = reached + 1; length <= n; ++length) {
            uint32_t cost = base + symbolBits[matchSymbol(uint16_t(length))];
            if (cost < pathCost[i + length]) {
                pathCost[i + length] = cost;
                stepLength[i + length] = uint8_t(length);
                stepOffset[i + length] = uint16_t(offset);
            }
        }
        reached = n;
        if (reached == limit)
            break;
    }
}

/* Parses and codes the positions from `start` to `end`. */
void codePiece(uint32_t start, uint32_t end)
{
    unsigned n = end - start;
    takeCodeLengths();
    pathCost[0] = 0;
    for (unsigned i = 1; i <= n; ++i)
        pathCost[i] = UINT32_MAX;
    for (unsigned i = 0; i < n; ++i) {
        uint32_t position = start + i;
        uint32_t literal = pathCost[i] + symbolBits[*at(position)];
        if (literal < pathCost[i + 1]) {
            pathCost[i + 1] = literal;
            stepLength[i + 1] = 1;
        }
        if (position + 2 >= textEnd)
            continue;
        unsigned limit = n - i < LOOKAHEAD ? n - i : LOOKAHEAD;
        if (limit > MATCH_THRESHOLD)
            relaxMatches(position, i, limit);
        insertPosition(position);
    }
    /* The path back from the end, turned round into stepLength order. */
    static uint16_t steps[PIECE];
    unsigned count = 0;
    for (unsigned i = n; i > 0; i -= stepLength[i])
        steps[count++] = uint16_t(i);
    while (count > 0) {
        unsigned i = steps[--count];
        unsigned length = stepLength[i];
        if (length == 1) {
            encodeSymbol(*at(start + i - 1));
        } else {
            encodeSymbol(matchSymbol(uint16_t(length)));
            encodeOffset(stepOffset[i]);
        }
    }
}

void encodeBest()
{
    std::memset(chainHead, 0, sizeof chainHead);
    textBase = 0;
    std::memset(text, ' ', WINDOW_SIZE);
    textEnd = WINDOW_SIZE;
    inputDone = false;
    readInput(WINDOW_SIZE + PIECE + LOOKAHEAD);
    /* Like the plain encoder, the last LOOKAHEAD spaces are sources. */
    for (uint32_t p = WINDOW_SIZE - LOOKAHEAD; p < WINDOW_SIZE && p + 2 < textEnd; ++p)
        insertPosition(p);
    static_assert(FIRST_SPACE <= WINDOW_SIZE - LOOKAHEAD, "sources lie among the spaces");
    uint32_t position = WINDOW_SIZE;
    while (position < textEnd) {
        uint32_t end = textEnd - position < PIECE ? textEnd : position + PIECE;
        codePiece(position, end);
        position = end;
        uint32_t keep = position - HISTORY;
        std::memmove(text, at(keep), textEnd - keep);
        textBase = keep;
        readInput(position + PIECE + LOOKAHEAD);
    }
}

} // namespace

bool encodeStreamBest(CodecSource in, CodecSink out, uint32_t length)
{
    return encodeStreamWith(in, out, length, encodeBest);
}
