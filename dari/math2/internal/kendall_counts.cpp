#include "dari/math2/internal/kendall_counts.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace dari::detail {
namespace {

// Number of pairs among t equal values.
int64_t PairsOf(int64_t t) {
  return t * (t - 1) / 2;
}

// Sum of PairsOf over the runs of equal neighbours in [first, last).
template <class It, class Eq>
int64_t TiedPairs(It first, It last, Eq eq) {
  int64_t total = 0;
  while (first != last) {
    It run = first + 1;
    while (run != last && eq(*run, *first)) ++run;
    total += PairsOf(run - first);
    first = run;
  }
  return total;
}

// Sorts v ascending by bottom-up merge sort and returns the number of pairs
// i < j with v[i] > v[j] (equal values are no inversion).
int64_t SortCountingInversions(std::vector<double>& v) {
  const size_t n = v.size();
  std::vector<double> buf(n);
  int64_t inversions = 0;
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        if (v[j] < v[i]) {
          inversions += static_cast<int64_t>(mid - i);
          buf[k++] = v[j++];
        } else {
          buf[k++] = v[i++];
        }
      }
      while (i < mid) buf[k++] = v[i++];
      while (j < hi) buf[k++] = v[j++];
    }
    v.swap(buf);
  }
  return inversions;
}

}  // namespace

TKendallCounts KendallCounts(const double* x, const double* y, size_t n) {
  std::vector<std::pair<double, double>> p;
  p.reserve(n);
  for (size_t k = 0; k < n; ++k)
    if (!std::isnan(x[k]) && !std::isnan(y[k])) p.emplace_back(x[k], y[k]);
  std::sort(p.begin(), p.end());
  const int64_t all = PairsOf(static_cast<int64_t>(p.size()));
  const int64_t tiedX =
      TiedPairs(p.begin(), p.end(), [](const auto& a, const auto& b) { return a.first == b.first; });
  const int64_t tiedXY = TiedPairs(p.begin(), p.end(), [](const auto& a, const auto& b) {
    return a.first == b.first && a.second == b.second;
  });
  std::vector<double> ys(p.size());
  for (size_t k = 0; k < p.size(); ++k) ys[k] = p[k].second;
  p.clear();
  p.shrink_to_fit();
  TKendallCounts c;
  c.Discord = SortCountingInversions(ys);
  const int64_t tiedY = TiedPairs(ys.begin(), ys.end(), [](double a, double b) { return a == b; });
  c.Ties1 = tiedY - tiedXY;
  c.Ties2 = tiedX - tiedXY;
  c.Concord = all - c.Discord - c.Ties1 - c.Ties2 - tiedXY;
  return c;
}

}  // namespace dari::detail
