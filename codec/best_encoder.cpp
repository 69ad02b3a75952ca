#include "best_encoder.h"

#include <cmath>
#include <cstring>

#include "block_stream.h"
#include "huffman_model.h"
#include "stream_decoder.h"

namespace {

/* The input is parsed in pieces of PIECE bytes. For each piece the
 * matches at every position are found once; a shortest-path search over
 * the piece's positions then finds the cheapest sequence of literals and
 * matches that covers it, first under the model's symbol costs at its
 * start, then (PASSES in all) under the costs the previous parse's symbols
 * would lead the model to. Coding the last parse moves the model on for
 * the next piece. Smaller pieces, larger ones and more passes were all
 * measured no better. */
constexpr unsigned PIECE = 4096;
constexpr int PASSES = 2;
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

/* The matches found at each position of the piece, kept for the repeated
 * parses: runs of (longest length, offset) in increasing length, each
 * standing for every length above the previous run's up to its own, with
 * its offset the nearest source of those lengths. matchStart[i] indexes
 * position i's first run; matchStart[n] ends the last. */
struct MatchRun {
    uint8_t length;
    uint16_t offset;
};
constexpr unsigned RUNS_PER_POSITION = LOOKAHEAD - MATCH_THRESHOLD;
MatchRun matchRuns[PIECE * RUNS_PER_POSITION];
uint32_t matchStart[PIECE + 1];

/* Per position of a piece: the cheapest cost of reaching it and the last
 * step of that path (length 1 is a literal). */
uint32_t pathCost[PIECE + 1];
uint8_t stepLength[PIECE + 1];
uint16_t stepOffset[PIECE + 1];

/* Costs in sixteenths of a bit: a symbol's is the information of its
 * weight under the model, log2(root weight / leaf weight), which the
 * adaptive tree's code lengths follow as it moves; an offset's is its
 * fixed code length. */
constexpr uint32_t COST_SCALE = 16;
uint32_t symbolCost[SYMBOL_COUNT];
uint32_t offsetCost[WINDOW_SIZE];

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

void takeSymbolCosts()
{
    double root = huffModel.weight[ROOT];
    for (unsigned s = 0; s < SYMBOL_COUNT; ++s) {
        double leaf = huffModel.weight[huffModel.parent[s + NODE_COUNT]];
        symbolCost[s] = uint32_t(std::lround(COST_SCALE * std::log2(root / leaf)));
    }
}

void takeOffsetCosts()
{
    for (unsigned o = 0; o < WINDOW_SIZE; ++o)
        offsetCost[o] = COST_SCALE * (offsetHighLen[o >> 6] + 6u);
}

inline unsigned commonLength(const unsigned char *a, const unsigned char *b, unsigned limit)
{
    unsigned n = 0;
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

/* Records the matches from `position`, at most `limit` bytes long, as runs
 * after `next`; returns the end of the runs. Nearer sources come first on
 * the chain, and a farther one is kept only if it is longer. */
uint32_t findMatches(uint32_t position, unsigned limit, uint32_t next)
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
        matchRuns[next++] = MatchRun{uint8_t(n), uint16_t(distance - 1)};
        reached = n;
        if (reached == limit)
            break;
    }
    return next;
}

/* Finds the matches at every position from `start` to `end`. */
void findPieceMatches(uint32_t start, uint32_t end)
{
    unsigned n = end - start;
    uint32_t next = 0;
    for (unsigned i = 0; i < n; ++i) {
        uint32_t position = start + i;
        matchStart[i] = next;
        if (position + 2 >= textEnd)
            continue;
        unsigned limit = n - i < LOOKAHEAD ? n - i : LOOKAHEAD;
        if (limit > MATCH_THRESHOLD)
            next = findMatches(position, limit, next);
        insertPosition(position);
    }
    matchStart[n] = next;
}

/* The cheapest path over the piece's n positions under the current costs;
 * leaves its steps, from the end backwards, in stepLength/stepOffset. */
void parsePiece(uint32_t start, unsigned n)
{
    pathCost[0] = 0;
    for (unsigned i = 1; i <= n; ++i)
        pathCost[i] = UINT32_MAX;
    for (unsigned i = 0; i < n; ++i) {
        uint32_t literal = pathCost[i] + symbolCost[*at(start + i)];
        if (literal < pathCost[i + 1]) {
            pathCost[i + 1] = literal;
            stepLength[i + 1] = 1;
        }
        unsigned length = MATCH_THRESHOLD + 1;
        for (uint32_t r = matchStart[i]; r < matchStart[i + 1]; ++r) {
            uint32_t base = pathCost[i] + offsetCost[matchRuns[r].offset];
            for (; length <= matchRuns[r].length; ++length) {
                uint32_t cost = base + symbolCost[matchSymbol(uint16_t(length))];
                if (cost < pathCost[i + length]) {
                    pathCost[i + length] = cost;
                    stepLength[i + length] = uint8_t(length);
                    stepOffset[i + length] = matchRuns[r].offset;
                }
            }
        }
    }
}

/* The chosen path, in coding order, as the positions its steps end at. */
uint16_t pathEnds[PIECE];
unsigned pathStepCount;

void takePath(unsigned n)
{
    static uint16_t backwards[PIECE];
    unsigned count = 0;
    for (unsigned i = n; i > 0; i -= stepLength[i])
        backwards[count++] = uint16_t(i);
    pathStepCount = count;
    for (unsigned k = 0; k < count; ++k)
        pathEnds[k] = backwards[count - 1 - k];
}

inline uint16_t stepSymbol(uint32_t start, unsigned i)
{
    unsigned length = stepLength[i];
    return length == 1 ? *at(start + i - 1) : matchSymbol(uint16_t(length));
}

/* Costs as the model will stand once it has taken the chosen path's
 * symbols: the model is moved on over them and put back. */
void takeCostsAfterPath(uint32_t start)
{
    static HuffModel saved;
    saved = huffModel;
    for (unsigned k = 0; k < pathStepCount; ++k)
        bumpSymbol(stepSymbol(start, pathEnds[k]));
    takeSymbolCosts();
    huffModel = saved;
}

/* Parses and codes the positions from `start` to `end`: a first parse
 * under the model's costs at the start, then a second under the costs its
 * symbols lead the model to, which are closer to what the piece's coding
 * meets. */
void codePiece(uint32_t start, uint32_t end)
{
    unsigned n = end - start;
    findPieceMatches(start, end);
    takeSymbolCosts();
    parsePiece(start, n);
    takePath(n);
    for (int pass = 1; pass < PASSES; ++pass) {
        takeCostsAfterPath(start);
        parsePiece(start, n);
        takePath(n);
    }
    for (unsigned k = 0; k < pathStepCount; ++k) {
        unsigned i = pathEnds[k];
        encodeSymbol(stepSymbol(start, i));
        if (stepLength[i] > 1)
            encodeOffset(stepOffset[i]);
    }
}

void encodeBodyBest()
{
    if (writeDeclaredLength() == 0)
        return;
    initModel();
    takeOffsetCosts();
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
    flushBits();
}

} // namespace

bool encodeStreamBest(CodecSource in, CodecSink out, uint32_t length)
{
    resetBits();
    beginEncode(in, out, length);
    encodeBodyBest();
    finishOutput();
    return !blockStream.writeFailed;
}
