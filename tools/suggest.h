/* "did you mean ...?" for mistyped subcommands and options. */
#ifndef QUORBELL_SUGGEST_H
#define QUORBELL_SUGGEST_H

#include <string>
#include <vector>

/* Levenshtein distance: insertions, deletions, substitutions, plus the swap
 * of two adjacent characters ("biuld"/"build" is 1). */
size_t editDistance(const std::string &a, const std::string &b);

/* The candidate closest to `typed`, or empty when none is close enough to
 * be a likely typo (at most a third of its length, and at least 1, away). */
std::string closestMatch(const std::string &typed, const std::vector<std::string> &candidates);

/* "; did you mean 'NAME'?" for closestMatch's answer, or empty when it has
 * none: the tail of an "unknown ..." message. */
std::string didYouMean(const std::string &typed, const std::vector<std::string> &candidates);

#endif
