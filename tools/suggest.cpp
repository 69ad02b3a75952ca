/*
 * Ranks candidate names by edit distance to the typed word and turns the nearest one within a
 * length-based limit into the tail of an error message.
 */
#include "suggest.h"

#include <algorithm>

size_t editDistance(const std::string &a, const std::string &b)
{
    /* Three rows of the distance table: two back for the swap. */
    std::vector<size_t> older(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], older[j - 2] + 1);
        }
        // Rotates the rows without reallocating; after the last rotation `previous` holds the
        // final row, so the result is read from it, or from row zero when `a` is empty.
        older.swap(previous);
        previous.swap(current);
    }
    return previous[b.size()];
}

std::string closestMatch(const std::string &typed, const std::vector<std::string> &candidates)
{
    std::string best;
    // One past the allowed distance: 9 typed characters allow 3, 2 allow 1; the strict comparison
    // keeps the first of equally close candidates.
    size_t bestDistance = std::max<size_t>(1, typed.size() / 3) + 1;
    for (const std::string &candidate : candidates) {
        size_t distance = editDistance(typed, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::string didYouMean(const std::string &typed, const std::vector<std::string> &candidates)
{
    std::string match = closestMatch(typed, candidates);
    return match.empty() ? std::string() : "; did you mean '" + match + "'?";
}
