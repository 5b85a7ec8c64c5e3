// Kendall's pair counts of a bivariate sample in O(N log N). Not part of the
// installed interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dari::detail {

struct TKendallCounts {
  int64_t Concord = 0;  // both differences of the same sign
  int64_t Discord = 0;  // differences of opposite signs
  int64_t Ties1 = 0;    // tied in y only
  int64_t Ties2 = 0;    // tied in x only
};

// Classifies every pair of indices i < j of (x[k], y[k]), k < n, by the signs of
// x[i] - x[j] and y[i] - y[j]; a pair tied in both, or with a NaN among its four
// values, counts nowhere. Equal values (0 and -0 included) are ties; the signs
// are those of the comparisons, so a difference that underflows or overflows
// does not change a pair's class. Sorting by (x, y) and counting the inversions
// of y with a merge sort gives the discordant pairs; the ties come from runs of
// equal values, and the concordant pairs are the rest. Throws std::bad_alloc.
TKendallCounts KendallCounts(const double* x, const double* y, size_t n);

}  // namespace dari::detail
