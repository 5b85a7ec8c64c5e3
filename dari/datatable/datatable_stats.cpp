// TDataTable: statistics over selected cells, the covariance-type matrix of
// columns, the in-place transforms and the bulk cell-state operations.
#include <algorithm>
#include <climits>
#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "dari/base/constants.h"
#include "dari/base/progress.h"
#include "dari/base/strings.h"
#include "dari/datatable/datatable.h"
#include "dari/datatable/internal/cell_select.h"
#include "dari/datatable/internal/cells_view.h"
#include "dari/math1/internal/run_stats.h"
#include "dari/math1/sorting.h"
#include "dari/matrix/matrix_error.h"
#include "dari/platform/memory.h"
#include "dari/platform/numeric.h"

namespace dari {
namespace {

// A cell with bit 1 or bit 2 is not a number cell; bit 2 alone is what CountEmptyCells counts.
constexpr uint8_t kNoNumber = 1 | 2;  // bit values that make a cell no number cell
// 252 is 4 + 8 + 16 + 32 + 64 + 128.
constexpr uint8_t kMarkFlags = 252;   // bit values 4..128, the flags a marking mask may test

detail::TCellSelection NumCells() {
  // NumCells and ValidCells differ only in the last flag, which MarkedCells takes from
  // NumericOnly; the third flag is true exactly where no marking bit is requested.
  return {kNoNumber, 0, true, true};
}
detail::TCellSelection ValidCells() {
  return {kNoNumber, 0, true, false};
}
detail::TCellSelection MarkedCells(uint8_t Mask, bool NumericOnly) {
  // Clears bits 1 and 2 from the mask, so a mask of 255 becomes 252 and can never select cells by
  // their no-number bits.
  return {kNoNumber, static_cast<uint8_t>(Mask & kMarkFlags), false, NumericOnly};
}
detail::TCellSelection HavingState(uint8_t Mask) {
  // Excludes nothing, so cells are chosen purely by sharing a bit with Mask, empty cells included.
  return {0, Mask, false, false};
}

int SaturatedCount(int64_t n) {
  // Scans count in 64 bits; results above INT_MAX are reported as INT_MAX.
  return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

// The mean and variance rule of every table evaluation (no clamping).
constexpr detail::TMeanVarRule kTableMeanVar{};

}  // namespace

// ---- Counts, sums, extremes, mean and variance ----

namespace {

struct TBlock {
  // Inclusive bounds, 1-based, already narrowed to the table by ValidBlock.
  int LowCol, LowRow, HighCol, HighRow;
};

TBlock ValidBlock(const TDataTable& T, int LowCol, int LowRow, int HighCol, int HighRow) {
  // Both calls adjust the copied bounds in place; the caller's arguments are not changed.
  T.MakeValidColRange(LowCol, HighCol);
  T.MakeValidRowRange(LowRow, HighRow);
  return {LowCol, LowRow, HighCol, HighRow};
}

int64_t Count(const TDataTable& T, const detail::TCellSelection& Sel, const TBlock& B) {
  return detail::CountTaken(TTableCellsView{T}, Sel, B.LowCol, B.LowRow, B.HighCol, B.HighRow);
}

double Sum(const TDataTable& T, const detail::TCellSelection& Sel, const TBlock& B, int& NumData) {
  int64_t n = 0;
  // A single-lane sum of the taken values; n receives the number of cells taken.
  const auto s = detail::TakenLaneSums<1>(TTableCellsView{T}, Sel, B.LowCol, B.LowRow, B.HighCol, B.HighRow,
                                          n, [](double x) { return std::array<double, 1>{x}; });
  NumData = SaturatedCount(n);
  return s[0];
}

int MeanVar(const TDataTable& T, const detail::TCellSelection& Sel, const TBlock& B, double& Mean,
            double& Variance) {
  // The sums are shifted by the first finite taken value (see MeanVarFromSums).
  double shift = 0.0;
  bool found = false;
  detail::ForEachBlockColumn(TTableCellsView{T}, Sel, B.LowCol, B.LowRow, B.HighCol, B.HighRow,
                             [&](const detail::TCellColumn& col) {
                               // Stops at the first taken finite value; later columns are still
                               // visited, but their loops end at once because found is set.
                               for (std::ptrdiff_t i = 0; i < col.Rows && !found; ++i)
                                 if (Sel.Take(col.States[i]) && std::isfinite(col.Values[i])) {
                                   shift = col.Values[i];
                                   found = true;
                                 }
                             });
  int64_t n = 0;
  // Accumulates x, x minus the shift, and its square; the shift keeps squares small when values
  // are large and close together, so with 1e9+1 and 1e9+2 the deviations are 0 and 1.
  const auto s = detail::TakenLaneSums<3>(TTableCellsView{T}, Sel, B.LowCol, B.LowRow, B.HighCol, B.HighRow,
                                          n, [shift](double x) {
                                            const double d = x - shift;
                                            return std::array<double, 3>{x, d, d * d};
                                          });
  // With no taken cell, the results stay at mean 0 and variance 1.
  Mean = 0.0;
  Variance = 1.0;
  if (n > 0) detail::MeanVarFromSums(n, s[0], s[1], s[2], kTableMeanVar, Mean, Variance);
  return SaturatedCount(n);
}

// Extremes with strict replacement from the documented start values; Round
// rounds the values of categorical columns.
int MinMax(const TDataTable& T, const detail::TCellSelection& Sel, const TBlock& B, bool RoundCategorical,
           double& Minimum, double& Maximum) {
  // Starting at plus and minus uc_MaxReal means an empty selection returns Minimum above Maximum;
  // a NaN never replaces either, because both comparisons are false for it.
  double lo = static_cast<double>(uc_MaxReal);
  double hi = -static_cast<double>(uc_MaxReal);
  int64_t n = 0;
  detail::ForEachTakenCell(TTableCellsView{T}, Sel, B.LowCol, B.LowRow, B.HighCol, B.HighRow,
                           [&](double x, bool categorical) {
                             // Only MinMaxOfValidCells asks for rounding, so categorical columns
                             // report their whole-number levels.
                             if (RoundCategorical && categorical) x = Round(x);
                             if (x < lo) lo = x;
                             if (x > hi) hi = x;
                             ++n;
                           });
  Minimum = lo;
  Maximum = hi;
  return SaturatedCount(n);
}

// The taken raw values in visiting order, in a buffer of exactly their number;
// RaiseNoMemory() throws the caller's memory error.
template <class Raise>
std::vector<double> TakenValues(const TDataTable& T, const detail::TCellSelection& Sel, const TBlock& B,
                                Raise&& RaiseNoMemory) {
  // Counting first sizes the buffer exactly; the second scan uses the same selection and block, so
  // it writes exactly n values.
  const int64_t n = Count(T, Sel, B);
  std::vector<double> values = detail::ScratchBuffer<double>(static_cast<uint64_t>(n), RaiseNoMemory);
  double* out = values.data();
  detail::ForEachTakenCell(TTableCellsView{T}, Sel, B.LowCol, B.LowRow, B.HighCol, B.HighRow,
                           [&](double x, bool) { *out++ = x; });
  return values;
}

double Percentile(const TDataTable& T, const detail::TCellSelection& Sel, double prob, const TBlock& B,
                  int& NumData) {
  // A failed allocation is reported as a matrix error carrying the table's name.
  std::vector<double> values = TakenValues(
      T, Sel, B, [&] { throw DARIMatrixError(ComponentMessage(T.Name(), "not enough memory on heap")); });
  NumData = SaturatedCount(static_cast<int64_t>(values.size()));
  // Sorts ascending; the interpolation below relies on that order.
  SortArray(std::span<double>(values), true);
  // The probability is clamped to its valid range before the interpolation.
  return detail::InterpolatedPercentileOfSorted(std::span<const double>(values), detail::ClampProb(prob));
}

}  // namespace

int TDataTable::CountNumCells(int LowCol, int LowRow, int HighCol, int HighRow) const {
  return SaturatedCount(Count(*this, NumCells(), ValidBlock(*this, LowCol, LowRow, HighCol, HighRow)));
}

int TDataTable::CountValidCells(int LowCol, int LowRow, int HighCol, int HighRow) const {
  return SaturatedCount(Count(*this, ValidCells(), ValidBlock(*this, LowCol, LowRow, HighCol, HighRow)));
}

int TDataTable::CountEmptyCells(int LowCol, int LowRow, int HighCol, int HighRow) const {
  // Counts cells with state bit 2 set.
  return SaturatedCount(Count(*this, HavingState(2), ValidBlock(*this, LowCol, LowRow, HighCol, HighRow)));
}

int TDataTable::CountImputedCells(int LowCol, int LowRow, int HighCol, int HighRow) const {
  // Counts cells with state bit 32 set.
  return SaturatedCount(Count(*this, HavingState(32), ValidBlock(*this, LowCol, LowRow, HighCol, HighRow)));
}

double TDataTable::SumOfNumCells(int LowCol, int LowRow, int HighCol, int HighRow, int& NumData) const {
  return Sum(*this, NumCells(), ValidBlock(*this, LowCol, LowRow, HighCol, HighRow), NumData);
}

double TDataTable::SumOfMarkedCells(int LowCol, int LowRow, int HighCol, int HighRow, uint8_t CellState,
                                    int& NumData) const {
  // Marked sums, like marked means and percentiles, take only number cells in numeric columns.
  return Sum(*this, MarkedCells(CellState, true), ValidBlock(*this, LowCol, LowRow, HighCol, HighRow),
             NumData);
}

int TDataTable::MinMaxOfNumCells(int LowCol, int LowRow, int HighCol, int HighRow, double& Minimum,
                                 double& Maximum) const {
  return MinMax(*this, NumCells(), ValidBlock(*this, LowCol, LowRow, HighCol, HighRow), false, Minimum,
                Maximum);
}

int TDataTable::MinMaxOfMarkedCells(int LowCol, int LowRow, int HighCol, int HighRow, uint8_t CellState,
                                    double& Minimum, double& Maximum) const {
  // Unlike the marked sum, the marked extremes pass false for NumericOnly.
  return MinMax(*this, MarkedCells(CellState, false), ValidBlock(*this, LowCol, LowRow, HighCol, HighRow),
                false, Minimum, Maximum);
}

int TDataTable::MinMaxOfValidCells(int LowCol, int LowRow, int HighCol, int HighRow, double& Minimum,
                                   double& Maximum) const {
  return MinMax(*this, ValidCells(), ValidBlock(*this, LowCol, LowRow, HighCol, HighRow), true, Minimum,
                Maximum);
}

int TDataTable::MeanVarOfNumCells(int LowCol, int LowRow, int HighCol, int HighRow, double& Mean,
                                  double& Variance) const {
  return MeanVar(*this, NumCells(), ValidBlock(*this, LowCol, LowRow, HighCol, HighRow), Mean, Variance);
}

int TDataTable::MeanVarOfMarkedCells(int LowCol, int LowRow, int HighCol, int HighRow, uint8_t CellState,
                                     double& Mean, double& Variance) const {
  return MeanVar(*this, MarkedCells(CellState, true), ValidBlock(*this, LowCol, LowRow, HighCol, HighRow),
                 Mean, Variance);
}

double TDataTable::GeometricMeanOfNumCells(int LowCol, int LowRow, int HighCol, int HighRow,
                                           int& NumData) const {
  // A first pass throws on any negative value before any sum is formed, so an error leaves no
  // partial result.
  const TBlock b = ValidBlock(*this, LowCol, LowRow, HighCol, HighRow);
  const TTableCellsView view{*this};
  bool zero = false;
  detail::ForEachTakenCell(view, NumCells(), b.LowCol, b.LowRow, b.HighCol, b.HighRow, [&](double x, bool) {
    if (x < 0.0) throw DARIMatrixError(ComponentMessage(Name(), "negative argument passed to GeometricMean"));
    if (x == 0.0) zero = true;
  });
  // Zeros are not counted; a zero makes the result 0.
  int64_t n = 0;
  if (zero) {
    // A zero makes the result 0, and NumData counts only the positive cells: for 2, 0 and 8 it is
    // 2.
    detail::ForEachTakenCell(view, NumCells(), b.LowCol, b.LowRow, b.HighCol, b.HighRow,
                             [&](double x, bool) { n += x > 0.0 ? 1 : 0; });
    NumData = SaturatedCount(n);
    return 0.0;
  }
  const double sumLn =
      detail::TakenLaneSums<1>(view, NumCells(), b.LowCol, b.LowRow, b.HighCol, b.HighRow, n,
                               [](double x) { return std::array<double, 1>{std::log(x)}; })[0];
  NumData = SaturatedCount(n);
  // The exponential of the mean logarithm: for 2 and 8, ln 16 / 2 gives exp(ln 4) = 4.
  return n > 0 ? std::exp(sumLn / static_cast<double>(n)) : 0.0;
}

double TDataTable::HarmonicMeanOfNumCells(int LowCol, int LowRow, int HighCol, int HighRow,
                                          int& NumData) const {
  const TBlock b = ValidBlock(*this, LowCol, LowRow, HighCol, HighRow);
  const TTableCellsView view{*this};
  detail::ForEachTakenCell(view, NumCells(), b.LowCol, b.LowRow, b.HighCol, b.HighRow, [&](double x, bool) {
    // Zero and negative values both throw, checked before anything is summed.
    if (x <= 0.0)
      throw DARIMatrixError(ComponentMessage(Name(), "negative or zero argument passed to HarmonicMean"));
  });
  int64_t n = 0;
  const double sumInv =
      detail::TakenLaneSums<1>(view, NumCells(), b.LowCol, b.LowRow, b.HighCol, b.HighRow, n,
                               [](double x) { return std::array<double, 1>{1.0 / x}; })[0];
  NumData = SaturatedCount(n);
  // The count divided by the sum of reciprocals: for 2 and 6, 2 / (1/2 + 1/6) = 3.
  return n > 0 ? static_cast<double>(n) / sumInv : 0.0;
}

double TDataTable::PercentileOfNumCells(double prob, int LowCol, int LowRow, int HighCol, int HighRow,
                                        int& NumData) const {
  return Percentile(*this, NumCells(), prob, ValidBlock(*this, LowCol, LowRow, HighCol, HighRow), NumData);
}

double TDataTable::PercentileOfMarkedCells(double prob, int LowCol, int LowRow, int HighCol, int HighRow,
                                           uint8_t CellState, int& NumData) const {
  return Percentile(*this, MarkedCells(CellState, true), prob,
                    ValidBlock(*this, LowCol, LowRow, HighCol, HighRow), NumData);
}

bool TDataTable::QuartilesOfNumCells(int LowCol, int LowRow, int HighCol, int HighRow, double& Q1, double& Q2,
                                     double& Q3, int& NumData) const {
  std::vector<double> values = TakenValues(
      *this, NumCells(), ValidBlock(*this, LowCol, LowRow, HighCol, HighRow), [&] { RaiseNoMemory(); });
  NumData = SaturatedCount(static_cast<int64_t>(values.size()));
  SortArray(std::span<double>(values), true);
  // The quartiles are reset to 0 before computing, and the method always reports success.
  Q1 = Q2 = Q3 = 0.0;
  // Before the first value: x1 + (x2 - x1) 0; beyond x(n-1): xn.
  detail::QuartilesOfSorted(std::span<const double>(values),
                            detail::TQuartileRule{.InterpolateBeforeFirst = true}, Q1, Q2, Q3);
  return true;
}

int TDataTable::CopyCellsToVector(int LowCol, int LowRow, int HighCol, int HighRow, uint8_t CellState,
                                  TVector* DestVect) const {
  // A null destination yields 0 and nothing is written.
  if (DestVect == nullptr) return 0;
  const TBlock b = ValidBlock(*this, LowCol, LowRow, HighCol, HighRow);
  // Number cells of any column; unless CellState is 255 only those sharing a bit with it.
  const detail::TCellSelection taken{kNoNumber, CellState, CellState == 255, false};
  const int64_t n = Count(*this, taken, b);
  const int count = SaturatedCount(n);
  // The vector keeps at least one element, so an empty selection leaves it as a single 0 while the
  // return value is 0.
  DestVect->Resize(std::max(count, 1));
  const std::span<double> out = DestVect->Storage();
  out[0] = 0.0;
  size_t k = 0;
  detail::ForEachTakenCell(TTableCellsView{*this}, taken, b.LowCol, b.LowRow, b.HighCol, b.HighRow,
                           [&](double x, bool) {
                             // The bound check keeps writes inside the vector when the count
                             // saturated at INT_MAX.
                             if (k < out.size()) out[k++] = x;
                           });
  DestVect->SetIsEmpty(false);
  DestVect->Changed();
  return count;
}

// ---- Column and row tests ----

int TDataTable::CountMarkedCellsInColumn(int Col, uint8_t StateMask) const {
  if (!ValidCol(Col)) return 0;
  // Points to the states of column Col, indexed from row 0.
  const uint8_t* s = StateColumn(Col);
  int n = 0;
  for (int r = 0; r < FNrOfRows; ++r) n += (s[r] & StateMask) != 0 ? 1 : 0;
  return n;
}

int TDataTable::CountMarkedCellsInRow(int Row, uint8_t StateMask) const {
  if (!ValidRow(Row)) return 0;
  int n = 0;
  // A row runs across the column-wise state storage, so each cell is found through StateIndex.
  for (int c = 1; c <= FNrOfCols; ++c) n += (FCState[StateIndex(c, Row)] & StateMask) != 0 ? 1 : 0;
  return n;
}

bool TDataTable::IfColHasCellState(int col, uint8_t CellState) const {
  if (!ValidCol(col)) return false;
  const uint8_t* s = StateColumn(col);
  uint8_t all = 0;
  // All states are ORed together, and the result is true if any cell has any bit of CellState.
  for (int r = 0; r < FNrOfRows; ++r) all |= s[r];
  return (all & CellState) != 0;
}

bool TDataTable::IfRowHasCellState(int row, uint8_t CellState) const {
  if (!ValidRow(row)) return false;
  uint8_t all = 0;
  for (int c = 1; c <= FNrOfCols; ++c) all |= FCState[StateIndex(c, row)];
  return (all & CellState) != 0;
}

bool TDataTable::IsConstantColumn(int ColIx) const {
  if (!ValidCol(ColIx)) return false;
  const std::span<const double> x = std::as_const(*NumericData).Column(ColIx);
  // Compares the raw values with the first one, ignoring cell states; a column without rows counts
  // as constant, and a NaN makes it non-constant.
  return std::all_of(x.begin(), x.end(), [&](double v) { return v == x[0]; });
}

bool TDataTable::CheckDichotomousColumn(int col, double& v1, double& v2) const {
  v1 = 0.0;
  v2 = 0.0;
  // Fewer than two rows can never be dichotomous; v1 and v2 are then 0.
  if (!ValidCol(col) || FNrOfRows < 2) return false;
  const std::span<const double> x = std::as_const(*NumericData).Column(col);
  if (x.size() < 2) return false;
  v1 = x[0];
  size_t i = 1;
  while (i < x.size() && x[i] == v1) ++i;
  if (i == x.size()) return false;
  v2 = x[i];
  for (++i; i < x.size(); ++i)
    if (x[i] != v1 && x[i] != v2) return false;
  return true;
}

// ---- Covariance-type matrix ----

bool TDataTable::CalcCovar(TMatrix* CovarMat, int LoC, int HiC, int LoR, int HiR, int Mode) {
  // Clears any earlier abort request before the checks, so a stale one cannot end this run.
  AbortMathProc = false;
  if (CovarMat == nullptr) return false;
  // The width is formed in 64 bits, so extreme column bounds cannot overflow; the matrix must be
  // at least m by m.
  const int64_t m64 = static_cast<int64_t>(HiC) - LoC + 1;
  if (CovarMat->NrOfColumns() < m64 || CovarMat->NrOfRows() < m64) return false;
  // An empty column range succeeds without writing to the matrix.
  if (m64 <= 0) return true;
  const int m = static_cast<int>(m64);
  // The row bounds are narrowed once, so the means and the pair sums use the same rows.
  MakeValidRowRange(LoR, HiR);  // once, for both passes

  // Column LoC + i - 1 of the pass: values as Elem reads them, states; a column
  // outside the table has no rows.
  struct TCol {
    const double* x = nullptr;
    const uint8_t* s = nullptr;
    bool round = false;
  };
  const int64_t rows = HiR >= LoR ? HiR - LoR + 1 : 0;
  std::vector<TCol> cols = detail::ScratchBuffer<TCol>(static_cast<uint64_t>(m), [&] { RaiseNoMemory(); });
  std::vector<double> means =
      detail::ScratchBuffer<double>(static_cast<uint64_t>(m), [&] { RaiseNoMemory(); });
  std::vector<double> result = detail::ScratchBuffer<double>(
      static_cast<uint64_t>(m) * static_cast<uint64_t>(m), [&] { RaiseNoMemory(); });
  for (int i = 0; i < m; ++i) {
    const int c = LoC + i;
    if (!ValidCol(c)) continue;
    const std::span<const double> v = std::as_const(*NumericData).Column(c);
    // A column whose storage ends before HiR keeps null pointers and later gives 0 for every pair.
    if (rows == 0 || v.size() < static_cast<size_t>(HiR)) continue;
    // The pointers are offset by LoR - 1, so index 0 is row LoR.
    cols[static_cast<size_t>(i)] = {v.data() + (LoR - 1), StateColumn(c) + (LoR - 1), IsCategorical(c)};
  }

  // The means are computed for every mode from 1 on, but only mode 1's sums subtract them.
  if (Mode >= 1) {
    for (int i = 0; i < m; ++i) {
      const int c = LoC + i;
      double mean = 0.0, var = 1.0;
      if (ValidCol(c) && rows > 0) {
        const TTableCellsView view{*this};
        // A non-numeric column keeps mean 0.
        if (view.NumericColumn(c)) MeanVar(*this, NumCells(), TBlock{c, LoR, c, HiR}, mean, var);
      }
      means[static_cast<size_t>(i)] = mean;
      StepProgress();
    }
  }

  bool aborted = false;
  int done = 0;
  for (int i = 0; i < m; ++i) {
    // The abort request is checked before each row of the lower triangle; done counts only
    // completed rows, and only those are written out.
    if (AbortMathProc) {
      aborted = true;
      break;
    }
    StepProgress();
    const TCol& a = cols[static_cast<size_t>(i)];
    for (int j = 0; j <= i; ++j) {
      const TCol& b = cols[static_cast<size_t>(j)];
      double v = 0.0;
      if (a.x != nullptr && b.x != nullptr) {
        const double mi = means[static_cast<size_t>(i)];
        const double mj = means[static_cast<size_t>(j)];
        // Sums over the rows where both cells are number cells: n, then the mode's sums.
        auto pair = [&](std::ptrdiff_t r, double& x, double& y) {
          // A row enters a pair's sums only if neither cell has bit 1 or bit 2.
          if (((a.s[r] | b.s[r]) & kNoNumber) != 0) return false;
          x = a.round ? Round(a.x[r]) : a.x[r];
          y = b.round ? Round(b.x[r]) : b.x[r];
          return true;
        };
        const auto s = detail::LaneSums<double, 6>(rows, [&](std::ptrdiff_t r) {
          double x = 0.0, y = 0.0;
          if (!pair(r, x, y)) return std::array<double, 6>{};
          switch (Mode) {
            // Mode 0 sums raw products, mode 1 centred products and mode 4 squared differences;
            // the default lane layout feeds modes 2 and 3.
            case 0: return std::array<double, 6>{1.0, x * y};
            case 1: return std::array<double, 6>{1.0, (x - mi) * (y - mj)};
            case 4: return std::array<double, 6>{1.0, (x - y) * (x - y)};
            default: return std::array<double, 6>{1.0, x, y, x * x, y * y, x * y};
          }
        });
        const double n = s[0];
        if (Mode == 0 || Mode == 1 || Mode == 4) {
          // These modes divide by n - 1, and fewer than two shared rows give 0.
          v = n >= 2.0 ? s[1] / (n - 1.0) : 0.0;
        } else if (Mode == 2 || Mode == 3) {
          const double sx = s[1], sy = s[2], sxx = s[3], syy = s[4], sxy = s[5];
          // Pearson's r; for x = 1, 2, 3 and y = 2, 4, 6, qx = 2, qy = 8 and the numerator is 4,
          // giving 4 / sqrt(16) = 1.
          if (n >= 3.0 && sxx > 0.0 && syy > 0.0) {
            const double qx = sxx - sx * sx / n;
            const double qy = syy - sy * sy / n;
            if (qx != 0.0 && qy != 0.0) v = (sxy - sx * sy / n) / std::sqrt(std::fabs(qx * qy));
          }
          // Mode 3 reports r squared.
          if (Mode == 3) v *= v;
        }
      }
      // For modes 2 and 3, the diagonal is 1 even for columns that had no data.
      if ((Mode == 2 || Mode == 3) && i == j) v = 1.0;
      result[static_cast<size_t>(i) * static_cast<size_t>(m) + static_cast<size_t>(j)] = v;
    }
    done = i + 1;
  }

  // Written at the end, so CovarMat may be NumericData itself.
  for (int i = 0; i < done; ++i)
    for (int j = 0; j <= i; ++j) {
      const double v = result[static_cast<size_t>(i) * static_cast<size_t>(m) + static_cast<size_t>(j)];
      // Both triangles are filled: ColPtr(j + 1)[i] is row i + 1 of column j + 1.
      CovarMat->ColPtr(j + 1)[i] = v;
      CovarMat->ColPtr(i + 1)[j] = v;
    }
  // Changed is raised even after an abort, with only the finished rows written.
  CovarMat->Changed();
  return !aborted;
}

// ---- Transforms ----

void TDataTable::TransformColumns(TVector* Means, TVector* StdDevs, bool Scale) {
  // Each numeric column uses its own mean and variance over the number cells of all rows.
  bool changed = false;
  const TTableCellsView view{*this};
  for (int c = 1; c <= FNrOfCols; ++c) {
    if (!view.NumericColumn(c)) continue;
    double mean = 0.0, var = 1.0;
    MeanVar(*this, NumCells(), TBlock{c, 1, c, FNrOfRows}, mean, var);
    // Negative variances from rounding are treated as 0.
    const double sd = std::sqrt(std::max(var, 0.0));
    // Scaling skips columns with zero variance, which would divide by 0, while centring always
    // applies.
    const bool apply = Scale ? var > 0.0 : true;
    if (apply) {
      const std::span<double> x = NumericData->Column(c);
      const uint8_t* s = StateColumn(c);
      const size_t rows = std::min(x.size(), static_cast<size_t>(FNrOfRows));
      for (size_t r = 0; r < rows; ++r)
        if ((s[r] & kNoNumber) == 0) x[r] = Scale ? (x[r] - mean) / sd : x[r] - mean;
      changed = true;
    }
    // Means and deviations are reported even for a column left unscaled.
    if (Means != nullptr) Means->SetVal(c, mean);
    if (Scale && StdDevs != nullptr) StdDevs->SetVal(c, sd);
  }
  // Centring always notifies, while scaling notifies only if some column was changed.
  if (changed || !Scale) ChangedData();
}

void TDataTable::TransformRows(TVector* Means, TVector* StdDevs, bool Scale) {
  // Any categorical column refuses the whole call before any value is changed.
  for (int c = 1; c <= FNrOfCols; ++c)
    if (IsCategorical(c))
      throw DARIDataTableError(
          Scale ? "standardization of rows is not possible with nominal or ordinal variables"
                : "mean centering of rows is not possible with nominal or ordinal variables");
  // Each row's sums are formed column by column in column order, the order of
  // MeanVarOfNumCells over a one-row block, while the storage is read column-wise.
  const auto rows = static_cast<uint64_t>(std::max(FNrOfRows, 0));
  auto raise = [&] { RaiseNoMemory(); };
  std::vector<double> sum = detail::ScratchBuffer<double>(rows, raise);
  std::vector<double> sumSq = detail::ScratchBuffer<double>(rows, raise);
  std::vector<int64_t> count = detail::ScratchBuffer<int64_t>(rows, raise);
  // Each row's sums are shifted by its first finite value (see MeanVarFromSums);
  // values before it are not finite and make the row's sums non-finite anyway.
  std::vector<double> shift = detail::ScratchBuffer<double>(rows, raise);
  std::vector<double> sumDev = detail::ScratchBuffer<double>(rows, raise);
  std::vector<uint8_t> shifted = detail::ScratchBuffer<uint8_t>(rows, raise);
  const TTableCellsView view{*this};
  for (int c = 1; c <= FNrOfCols; ++c) {
    if (!view.NumericColumn(c)) continue;
    const std::span<const double> x = std::as_const(*NumericData).Column(c);
    const uint8_t* s = StateColumn(c);
    const size_t n = std::min(x.size(), static_cast<size_t>(rows));
    for (size_t r = 0; r < n; ++r)
      if ((s[r] & kNoNumber) == 0) {
        // The first finite number cell in each row becomes that row's shift.
        if (shifted[r] == 0 && std::isfinite(x[r])) {
          shift[r] = x[r];
          shifted[r] = 1;
        }
        const double d = x[r] - shift[r];
        sum[r] += x[r];
        sumDev[r] += d;
        sumSq[r] += d * d;
        ++count[r];
      }
  }
  std::vector<double>& mean = sum;     // reused: sum becomes the mean,
  // The reused buffers are overwritten only after row r's sums have been read.
  std::vector<double>& scale = sumSq;  // sumSq the divisor (1 when a row stays as it is)
  std::vector<int64_t>& apply = count;
  for (size_t r = 0; r < rows; ++r) {
    double mu = 0.0, var = 1.0;
    // A row without number cells gets mean 0 and variance 1.
    if (count[r] > 0) detail::MeanVarFromSums(count[r], sum[r], sumDev[r], sumSq[r], kTableMeanVar, mu, var);
    const double sd = std::sqrt(std::max(var, 0.0));
    const int row = static_cast<int>(r) + 1;
    if (Means != nullptr) Means->SetVal(row, mu);
    if (Scale && StdDevs != nullptr) StdDevs->SetVal(row, sd);
    mean[r] = mu;
    scale[r] = sd;
    // When scaling, a row with zero variance is left as it is.
    apply[r] = Scale ? (var > 0.0 ? 1 : 0) : 1;
  }
  for (int c = 1; c <= FNrOfCols; ++c) {
    const std::span<double> x = NumericData->Column(c);
    const uint8_t* s = StateColumn(c);
    const size_t n = std::min(x.size(), static_cast<size_t>(rows));
    for (size_t r = 0; r < n; ++r)
      if ((s[r] & kNoNumber) == 0 && apply[r] != 0)
        x[r] = Scale ? (x[r] - mean[r]) / scale[r] : x[r] - mean[r];
  }
  // Notifies after every call, whatever was changed.
  ChangedData();
}

void TDataTable::StandardizeNumCellColumns(TVector* Means, TVector* StdDevs) {
  // Scales each column to mean 0 and standard deviation 1.
  TransformColumns(Means, StdDevs, true);
}
void TDataTable::StandardizeNumCellRows(TVector* Means, TVector* StdDevs) {
  // Scales each row to mean 0 and standard deviation 1.
  TransformRows(Means, StdDevs, true);
}
void TDataTable::MeanCenterNumCellColumns(TVector* Means) {
  // Centres each column on its mean without scaling.
  TransformColumns(Means, nullptr, false);
}
void TDataTable::MeanCenterNumCellRows(TVector* Means) {
  // Centres each row on its mean without scaling.
  TransformRows(Means, nullptr, false);
}

// ---- Bulk cell states ----

int TDataTable::FillMarkedCells(double Value, uint8_t StateMask) {
  // Selects cells by their states; each SetVal goes through the matrix, and one ChangedData
  // follows only if any cell was filled.
  int64_t n = 0;
  for (int c = 1; c <= FNrOfCols; ++c) {
    const uint8_t* s = StateColumn(c);
    for (int r = 1; r <= FNrOfRows; ++r)
      if ((s[r - 1] & StateMask) != 0) {
        NumericData->SetVal(c, r, Value);  // forwarded as OnChange
        ++n;
      }
  }
  if (n > 0) ChangedData();
  return SaturatedCount(n);
}

void TDataTable::SetAllCellStates(uint8_t CellState) {
  // Replaces every state, marking and no-number bits alike.
  std::fill(FCState.begin(), FCState.end(), CellState);
  ChangedCellStates();
}

void TDataTable::InvertCellStates(uint8_t StateMask) {
  // XOR toggles exactly the bits in StateMask: state 5 with mask 4 becomes 1.
  for (uint8_t& s : FCState) s = static_cast<uint8_t>(s ^ StateMask);
  ChangedCellStates();
}

void TDataTable::UnmarkAllCells() {
  // Keeps bits 1 to 32 and clears the marking bits 64 and 128.
  for (uint8_t& s : FCState) s = static_cast<uint8_t>(s & 63u);
  ChangedCellStates();
}

void TDataTable::ExchangeMarkings() {
  // Swaps bits 64 and 128 and keeps the rest, so state 65 becomes 129.
  for (uint8_t& s : FCState) s = static_cast<uint8_t>((s & 63u) | ((s & 64u) << 1) | ((s & 128u) >> 1));
  ChangedCellStates();
}

}  // namespace dari
