#include "dari/math2/smoothing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dari/math2/internal/scratch.h"
#include "dari/math2/internal/window_sum.h"
#include "dari/math2/math2_error.h"

namespace dari {
namespace {

// Savitzky-Golay tables for window lengths 5, 7, ..., 25 (row (WinLen - 5) / 2):
// the normaliser, then the weights of offsets 0, 1, ..., h.
struct TSgRow {
  int Norm;
  std::array<int, 13> C;
};

constexpr std::array<TSgRow, 11> kSmoothTable{{
    {35, {17, 12, -3}},
    {21, {7, 6, 3, -2}},
    {231, {59, 54, 39, 14, -21}},
    {429, {89, 84, 69, 44, 9, -36}},
    {143, {25, 24, 21, 16, 9, 0, -11}},
    {1105, {167, 162, 147, 122, 87, 42, -13, -78}},
    {323, {43, 42, 39, 34, 27, 18, 7, -6, -21}},
    {2261, {269, 264, 249, 224, 189, 144, 89, 24, -51, -136}},
    {3059, {329, 324, 309, 284, 249, 204, 149, 84, 9, -76, -171}},
    {805, {79, 78, 75, 70, 63, 54, 43, 30, 15, -2, -21, -42}},
    {5175, {467, 462, 447, 422, 387, 342, 287, 222, 147, 62, -33, -138, -253}},
}};

constexpr std::array<TSgRow, 11> kSecondDerivTable{{
    {7, {-2, -1, 2}},
    {42, {-4, -3, 0, 5}},
    {462, {-20, -17, -8, 7, 28}},
    {429, {-10, -9, -6, -1, 6, 15}},
    {1001, {-14, -13, -10, -5, 2, 11, 22}},
    {6188, {-56, -53, -44, -29, -8, 19, 52, 91}},
    {3876, {-24, -23, -20, -15, -8, 1, 12, 25, 40}},
    {6783, {-30, -29, -26, -21, -14, -5, 6, 19, 34, 51}},
    {33649, {-110, -107, -98, -83, -62, -35, -2, 37, 82, 133, 190}},
    {17710, {-44, -43, -40, -35, -28, -19, -8, 5, 20, 37, 56, 77}},
    {26910, {-52, -51, -48, -43, -36, -27, -16, -3, 12, 29, 48, 69, 92}},
}};

// What distinguishes the six functions' validation: their name, the window
// rule (averaging: odd >= 3; Savitzky-Golay: odd 5..25) and the wording of
// their messages.
struct TFilterInfo {
  const char* Name;
  bool SavitzkyGolay;
  const char* RangeWord;  // "smoothing" or "calculation"
};

// The validated stretch: first source index, length M, half-width h.
struct TStretch {
  int First;
  int M;
  int h;
};

TStretch Validate(const TFilterInfo& f, const TVector* src, int first, int last, const TVector* dst,
                  int winLen) {
  const std::string name = f.Name;
  if (src == nullptr || dst == nullptr)
    throw DARIMath2Error(name + ": either SourceVec or DestVec is undefined");
  const int n = src->NrOfElem();
  first = std::clamp(first, 1, n);
  last = std::clamp(last, 1, n);
  if (last < first) std::swap(first, last);
  const char* window = f.SavitzkyGolay ? "polynomial" : "smoothing window";
  if (last - first < winLen)
    throw DARIMath2Error(name + ": specified range for " + f.RangeWord +
                         " is smaller than the length of the " +
                         (f.SavitzkyGolay ? "polynomial" : "smoothing windows"));
  const bool outOfRange = f.SavitzkyGolay ? (winLen < 5 || winLen > 25) : winLen <= 2;
  if (outOfRange) throw DARIMath2Error(name + ": length of " + window + " is out of range");
  if (winLen % 2 == 0) throw DARIMath2Error(name + ": length of " + window + " must be odd");
  return {first, last - first + 1, winLen / 2};
}

// Runs a filter over a validated stretch. Interior(xw, yo, count) computes yo[j]
// for j < count from the window xw[j .. j + 2h]. The stretch is read from a copy
// when source and destination are one vector; results go straight into
// DestVec's storage when it holds all M of them. Then the edges repeat the
// nearest computed value and DestVec notifies once.
template <class Interior>
void RunFilter(const char* name, const TVector* src, TVector* dst, const TStretch& s,
               Interior interior) {
  const size_t m = static_cast<size_t>(s.M);
  const size_t h = static_cast<size_t>(s.h);
  std::vector<double> xCopy, yTemp;
  const double* x = src->Storage().data() + (s.First - 1);
  if (src == dst) {
    xCopy = detail::MakeScratch<double>(m, name);
    std::copy_n(x, m, xCopy.data());
    x = xCopy.data();
  }
  const size_t destCount = static_cast<size_t>(dst->NrOfElem());
  if (destCount < m) yTemp = detail::MakeScratch<double>(m, name);
  double* y = destCount < m ? yTemp.data() : dst->Storage().data();

  interior(x, y + h, m - 2 * h);
  std::fill(y, y + h, y[h]);
  std::fill(y + (m - h), y + m, y[m - h - 1]);

  if (destCount < m) std::copy_n(yTemp.data(), destCount, dst->Storage().data());
  dst->SetIsEmpty(false);
  dst->Changed();
}

constexpr size_t kBlock = detail::kWindowBlock;

// yo[j] = (c0 x(i) + sum over k = 1..h of ck (x(i + k) + x(i - k))) / Norm with
// x(i) = xw[j + h].
void SymmetricSum(const double* xw, double* yo, size_t count, const TSgRow& row, int h) {
  double acc[kBlock];
  const double norm = row.Norm;
  for (size_t b0 = 0; b0 < count; b0 += kBlock) {
    const size_t n = std::min(kBlock, count - b0);
    const double* xc = xw + b0 + h;
    const double c0 = row.C[0];
    for (size_t j = 0; j < n; ++j) acc[j] = c0 * xc[j];
    for (int k = 1; k <= h; ++k) {
      const double ck = row.C[static_cast<size_t>(k)];
      const double* xp = xc + k;
      const double* xm = xc - k;
      for (size_t j = 0; j < n; ++j) acc[j] += ck * (xp[j] + xm[j]);
    }
    for (size_t j = 0; j < n; ++j) yo[b0 + j] = acc[j] / norm;
  }
}

void SavitzkyGolay(const TFilterInfo& f, const std::array<TSgRow, 11>& table,
                   const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec,
                   int WinLen) {
  const TStretch s = Validate(f, SourceVec, FirstIx, LastIx, DestVec, WinLen);
  const TSgRow& row = table[static_cast<size_t>((WinLen - 5) / 2)];
  RunFilter(f.Name, SourceVec, DestVec, s, [&](const double* xw, double* yo, size_t count) {
    SymmetricSum(xw, yo, count, row, s.h);
  });
}

}  // namespace

void MovingAverageSmooth(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec,
                         int WinLen) {
  const TFilterInfo f{"MovingAverageSmooth", false, "smoothing"};
  const TStretch s = Validate(f, SourceVec, FirstIx, LastIx, DestVec, WinLen);
  const std::vector<double> w(static_cast<size_t>(WinLen), 1.0);
  const double len = WinLen;
  RunFilter(f.Name, SourceVec, DestVec, s, [&](const double* xw, double* yo, size_t count) {
    detail::WindowSum(xw, yo, count, w, [len](double a) { return a / len; });
  });
}

void WeightedAverageSmooth(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec,
                           int WinLen) {
  const TFilterInfo f{"WeightedAverageSmooth", false, "smoothing"};
  const TStretch s = Validate(f, SourceVec, FirstIx, LastIx, DestVec, WinLen);
  std::vector<double> w(static_cast<size_t>(WinLen));
  for (int k = -s.h; k <= s.h; ++k) w[static_cast<size_t>(k + s.h)] = s.h + 1 - std::abs(k);
  const double len1 = static_cast<double>(WinLen) + 1.0;
  const double scale = 4.0 / (len1 * len1);
  RunFilter(f.Name, SourceVec, DestVec, s, [&](const double* xw, double* yo, size_t count) {
    detail::WindowSum(xw, yo, count, w, [scale](double a) { return a * scale; });
  });
}

void PolynomialSmooth(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec,
                      int WinLen) {
  SavitzkyGolay({"PolynomialSmooth", true, "smoothing"}, kSmoothTable, SourceVec, FirstIx, LastIx,
                DestVec, WinLen);
}

void SecondDeriv(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec, int WinLen) {
  SavitzkyGolay({"SecondDeriv", true, "smoothing"}, kSecondDerivTable, SourceVec, FirstIx, LastIx,
                DestVec, WinLen);
}

void FirstDeriv(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec, int WinLen) {
  const TFilterInfo f{"FirstDeriv", true, "calculation"};
  const TStretch s = Validate(f, SourceVec, FirstIx, LastIx, DestVec, WinLen);
  std::vector<double> w(static_cast<size_t>(WinLen));
  for (int k = -s.h; k <= s.h; ++k) w[static_cast<size_t>(k + s.h)] = k;
  const double norm = s.h * (s.h + 1) * (2 * s.h + 1) / 3;
  RunFilter(f.Name, SourceVec, DestVec, s, [&](const double* xw, double* yo, size_t count) {
    detail::WindowSum(xw, yo, count, w, [norm](double a) { return a / norm; });
  });
}

void MovingMedianSmooth(const TVector* SourceVec, int FirstIx, int LastIx, TVector* DestVec,
                        int WinLen) {
  const TFilterInfo f{"MovingMedianSmooth", false, "smoothing"};
  const TStretch s = Validate(f, SourceVec, FirstIx, LastIx, DestVec, WinLen);
  const size_t len = static_cast<size_t>(WinLen);
  const size_t mid = len / 2;  // 0-based position of the median in a sorted window

  // The window's values other than NaN, kept sorted as it slides: the median is
  // its middle value. A window holding a NaN has no order and gives NaN, as the
  // median (Quartiles, Percentile) of values holding a NaN does.
  std::vector<double> sorted = detail::MakeScratch<double>(len, f.Name);
  sorted.clear();

  RunFilter(f.Name, SourceVec, DestVec, s, [&](const double* xw, double* yo, size_t count) {
    size_t nanCount = 0;
    for (size_t k = 0; k < len; ++k) {
      if (std::isnan(xw[k]))
        ++nanCount;
      else
        sorted.push_back(xw[k]);
    }
    std::sort(sorted.begin(), sorted.end());
    for (size_t j = 0; j < count; ++j) {
      if (j > 0) {
        const double out = xw[j - 1];
        const double in = xw[j + len - 1];
        if (std::isnan(out))
          --nanCount;
        else
          sorted.erase(std::lower_bound(sorted.begin(), sorted.end(), out));
        if (std::isnan(in))
          ++nanCount;
        else
          sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), in), in);
      }
      // + 0.0 turns a median of -0 into +0, as the quartile's interpolation does.
      yo[j] = nanCount == 0 ? sorted[mid] + 0.0 : std::numeric_limits<double>::quiet_NaN();
    }
  });
}

}  // namespace dari
