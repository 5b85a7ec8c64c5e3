// TIntMatrix: storage modes, sparse list, conversions, copies and arithmetic.
// Dense members run the templates shared with TMatrix; this file holds the
// sparse storage and what differs for integers.
#include "dari/matrix/int_matrix.h"

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

#include "dari/base/crc32.h"
#include "dari/math1/internal/comb_sort.h"
#include "dari/matrix/internal/matrix_arith_ops.h"
#include "dari/matrix/internal/matrix_stats_impl.h"
#include "dari/platform/memory.h"

namespace dari {
namespace {

// An entry ordered by its position only: the comb sort of a sparse Transpose
// exchanges a pair when the later entry has a smaller column, or the same
// column and a smaller row. Same layout as TSpMatElemInt.
struct TSpEntryByPos {
  // Key puts the column in the high 32 bits and the row, as unsigned, in the low 32 bits, so
  // comparing keys compares column first and then row. For example, (col 2, row 1) gives 2*2^32 +
  // 1, which is above (col 1, row 5) at 2^32 + 5.
  int32_t colidx, rowidx, value;
  int64_t Key() const { return (static_cast<int64_t>(colidx) << 32) | static_cast<uint32_t>(rowidx); }
  friend bool operator>(const TSpEntryByPos& a, const TSpEntryByPos& b) { return a.Key() > b.Key(); }
  friend bool operator<(const TSpEntryByPos& a, const TSpEntryByPos& b) { return a.Key() < b.Key(); }
};
// Transpose reinterprets the SpMat bytes as this type, so both types need the same size and the
// field order colidx, rowidx, value used by the TSpMatElemInt initializers.
static_assert(sizeof(TSpEntryByPos) == sizeof(TSpMatElemInt));

// Cell (r, c) of C := op(A) op(B) for an m x p result over k, op transposing when
// asked, summed in wrapping 32-bit arithmetic (exact modulo 2^32 in any order).
void IntGemm(int m, int p, int k, const int32_t* A, int64_t lda, bool transA, const int32_t* B, int64_t ldb,
             bool transB, int32_t* C, int64_t ldc) {
  // Storage is column-major. Column c of C starts at C + c*ldc, and op(B)(i, c) is B[i*ldb + c]
  // when transposed and B[c*ldb + i] otherwise. Products and sums are done in uint32_t, where
  // overflow wraps instead of being undefined; for example, 65536 * 65536 gives 0.
  for (int c = 0; c < p; ++c) {
    uint32_t* out = reinterpret_cast<uint32_t*>(C + c * ldc);
    std::fill(out, out + m, 0u);
    for (int i = 0; i < k; ++i) {
      const uint32_t b = static_cast<uint32_t>(transB ? B[i * ldb + c] : B[c * ldb + i]);
      if (!transA) {
        const int32_t* a = A + i * lda;  // column i of A: op(A)(r, i) for all r
        for (int r = 0; r < m; ++r) out[r] += static_cast<uint32_t>(a[r]) * b;
      } else {
        for (int r = 0; r < m; ++r) out[r] += static_cast<uint32_t>(A[r * lda + i]) * b;
      }
    }
  }
}

}  // namespace

// ---- Storage mode ----

TIntMatrix::TIntMatrix(TComponent* AOwner, TSparseTag, int AllocBy) : TMatrixBase(AOwner) {
  // An AllocBy below 1 becomes 1; it is the step by which the sparse list grows. The matrix starts
  // sparse, with no cells and no dense data.
  FAllocBy = std::max(AllocBy, 1);
  ResetSparseList();
  FIsSparse = true;
  FData = std::vector<int32_t>();
  FNCol = FNRow = 0;
  FAllocCols = FAllocRows = 0;
}

void TIntMatrix::ResetSparseList() {
  // The new list is allocated before the swap, so a failed allocation raises through RaiseNoMemory
  // with the old list still in place.
  std::vector<TSpMatElemInt> list =
      detail::ScratchBuffer<TSpMatElemInt>(static_cast<uint64_t>(FAllocBy), [this] { RaiseNoMemory(); });
  SpMat.swap(list);
  FNumAllocated = FAllocBy;
  FSparseNumElem = 0;
  // The low bounds start at INT_MAX and the high bounds at 1, so the first stored entry sets the
  // lows through std::min and the highs can only rise. While the list is empty, SparseGet's bounds
  // test rejects every cell.
  FSparseLowCol = INT_MAX;
  FSparseHighCol = 1;
  FSparseLowRow = INT_MAX;
  FSparseHighRow = 1;
}

void TIntMatrix::GrowSparseList() {
  // The sum is formed in 64 bits so that a capacity above INT_MAX is caught instead of wrapping.
  const int64_t capacity = static_cast<int64_t>(FNumAllocated) + FAllocBy;
  if (capacity > INT_MAX) RaiseNoMemory();
  // The capacity steps by FAllocBy; the vector reserves geometrically, so a
  // run of insertions with a small step does not copy the list each time.
  detail::ResizeScratch(SpMat, static_cast<uint64_t>(capacity), [this] { RaiseNoMemory(); });
  FNumAllocated = static_cast<int>(capacity);
}

void TIntMatrix::ArrayToSparse(int AllocBy) {
  // Walking columns in the outer loop and rows in the inner loop appends entries already in
  // (column, row) order, which SparseLowerBound needs, so no sort is required.
  if (FIsSparse) return;
  const int saveAllocBy = FAllocBy;
  FAllocBy = std::max(AllocBy, 1);
  try {
    ResetSparseList();
    for (int c = 1; c <= FNCol; ++c) {
      const int32_t* col = ColPtr(c);
      for (int r = 1; r <= FNRow; ++r) {
        if (FSparseNumElem == FNumAllocated) GrowSparseList();
        const int32_t v = col[r - 1];
        // Only nonzero cells become entries, and only they move the bounds.
        if (v == 0) continue;
        SpMat[static_cast<size_t>(FSparseNumElem++)] = TSpMatElemInt{c, r, v};
        FSparseLowCol = std::min(FSparseLowCol, c);
        FSparseHighCol = std::max(FSparseHighCol, c);
        FSparseLowRow = std::min(FSparseLowRow, r);
        FSparseHighRow = std::max(FSparseHighRow, r);
      }
    }
  } catch (...) {
    // Stay dense and unchanged.
    FAllocBy = saveAllocBy;
    SpMat = std::vector<TSpMatElemInt>();
    FNumAllocated = FSparseNumElem = 0;
    throw;
  }
  // The mode switch and the release of the dense block come only after the whole list is built.
  // FNCol and FNRow keep the dense size.
  FIsSparse = true;
  FData = std::vector<int32_t>();
  FAllocCols = FAllocRows = 0;
}

void TIntMatrix::SparseToArray() {
  if (!FIsSparse) return;
  // The dense size comes from the high bounds, not from FNCol and FNRow. After a sparse Resize(10,
  // 10) with entries only up to column 3 and row 3, the block is 3 x 3. An empty list, whose high
  // bounds are 1, gives a 1 x 1 block.
  const int nc = std::max(FSparseHighCol, 0);
  const int nr = std::max(FSparseHighRow, 0);
  // At least one cell is allocated even when a bound is 0, and the block is filled before any
  // member changes.
  std::vector<int32_t> block = detail::AllocMatrixBlock<int32_t>(Name(), std::max(nc, 1), std::max(nr, 1));
  const size_t stride = static_cast<size_t>(std::max(nr, 1));
  for (const TSpMatElemInt& e : SparseEntries())
    if (e.colidx >= 1 && e.colidx <= nc && e.rowidx >= 1 && e.rowidx <= nr)
      block[static_cast<size_t>(e.colidx - 1) * stride + static_cast<size_t>(e.rowidx - 1)] = e.value;
  FData.swap(block);
  FNCol = nc;
  FNRow = nr;
  FAllocCols = std::max(nc, 1);
  FAllocRows = std::max(nr, 1);
  FIsSparse = false;
  SpMat = std::vector<TSpMatElemInt>();
  FNumAllocated = 0;
  FSparseNumElem = 0;
}

// ---- Sparse element access ----

int32_t TIntMatrix::SparseLowerBound(int Nc, int Nr) const {
  // This is a binary search for the first entry not ordered before (Nc, Nr), returning
  // FSparseNumElem when all entries are. With entries (1, 2), (1, 5), (3, 1), the query (1, 4)
  // returns 1. The list must be sorted by column and then by row.
  int32_t lo = 0;
  int32_t hi = FSparseNumElem;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    const TSpMatElemInt& e = SpMat[static_cast<size_t>(mid)];
    if (e.colidx < Nc || (e.colidx == Nc && e.rowidx < Nr)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

int32_t TIntMatrix::SparseGet(int Nc, int Nr) const {
  // Cells outside the stored bounds are 0 without a search.
  if (Nc < FSparseLowCol || Nc > FSparseHighCol || Nr < FSparseLowRow || Nr > FSparseHighRow) return 0;
  const int32_t k = SparseLowerBound(Nc, Nr);
  if (k >= FSparseNumElem) return 0;
  const TSpMatElemInt& e = SpMat[static_cast<size_t>(k)];
  return e.colidx == Nc && e.rowidx == Nr ? e.value : 0;
}

void TIntMatrix::SparseSet(int Nc, int Nr, int32_t Value) {
  // Indices below 1 are ignored, and OnChange does not fire.
  if (Nc < 1 || Nr < 1) return;
  const int32_t k = SparseLowerBound(Nc, Nr);
  if (k < FSparseNumElem) {
    TSpMatElemInt& e = SpMat[static_cast<size_t>(k)];
    // An existing entry is overwritten in place, even with 0. Otherwise a new entry is inserted at
    // k, so a Value of 0 is also stored as an entry.
    if (e.colidx == Nc && e.rowidx == Nr) {
      e.value = Value;
      Changed();
      return;
    }
  }
  if (FSparseNumElem == FNumAllocated) GrowSparseList();
  // copy_backward shifts the tail one slot to the right; a forward copy would overwrite entries of
  // the overlapping range before moving them.
  std::copy_backward(SpMat.begin() + k, SpMat.begin() + FSparseNumElem, SpMat.begin() + FSparseNumElem + 1);
  SpMat[static_cast<size_t>(k)] = TSpMatElemInt{Nc, Nr, Value};
  ++FSparseNumElem;
  FSparseLowCol = std::min(FSparseLowCol, Nc);
  FSparseHighCol = std::max(FSparseHighCol, Nc);
  FSparseLowRow = std::min(FSparseLowRow, Nr);
  FSparseHighRow = std::max(FSparseHighRow, Nr);
  // After an insertion the size follows the high bounds.
  FNCol = FSparseHighCol;
  FNRow = FSparseHighRow;
  Changed();
}

void TIntMatrix::RequireDense(const char* Member) const {
  if (FIsSparse)
    throw DARIMatrixError(ComponentMessage(Name(), std::string(Member) + ": not available for a sparse matrix"));
}

// ---- Size ----

bool TIntMatrix::Resize(int Nc, int Nr) {
  // A dense resize returns false when the size is unchanged and otherwise returns the base class's
  // result. A sparse resize always returns false, so ResizeAndClear never clears a sparse matrix.
  if (!FIsSparse) {
    if (Nc == FNCol && Nr == FNRow) return false;
    return TMatrixBase::Resize(Nc, Nr);
  }
  if (Nc == FNCol && Nr == FNRow) return false;
  Nc = std::max(Nc, 0);
  Nr = std::max(Nr, 0);
  FNCol = Nc;
  FNRow = Nr;
  // The bounds are cut to the new size with the lows kept no higher than the highs, and entries
  // beyond the size are removed. remove_if keeps the order of the entries it keeps, so the list
  // stays sorted. For example, highs (5, 4) and Resize(3, 3) give highs (3, 3) and drop every
  // entry in column 4 or 5 or in row 4. The capacity and FNumAllocated stay as they were.
  FSparseHighCol = std::min(FSparseHighCol, Nc);
  FSparseHighRow = std::min(FSparseHighRow, Nr);
  FSparseLowCol = std::min(FSparseLowCol, FSparseHighCol);
  FSparseLowRow = std::min(FSparseLowRow, FSparseHighRow);
  const auto last = std::remove_if(SpMat.begin(), SpMat.begin() + FSparseNumElem,
                                   [Nc, Nr](const TSpMatElemInt& e) { return e.colidx > Nc || e.rowidx > Nr; });
  FSparseNumElem = static_cast<int>(last - SpMat.begin());
  return false;
}

bool TIntMatrix::ResizeAndClear(int Nc, int Nr) {
  // Clearing happens only when Resize reports a change.
  const bool ok = Resize(Nc, Nr);
  if (ok) Fill(0);
  return ok;
}

void TIntMatrix::PercDone(TObject* /*Sender*/, int Percent) {
  // The event is forwarded with this matrix as sender, whatever Sender was.
  if (FOnPercentDone) FOnPercentDone(this, Percent);
}

// ---- Copies ----

void TIntMatrix::Clone(const TIntMatrix* MatSource) {
  // A null source, or one in the other storage mode, is ignored without firing OnChange.
  if (MatSource == nullptr || MatSource->FIsSparse != FIsSparse) return;
  if (!FIsSparse) {
    CloneCore(MatSource);
    return;
  }
  if (MatSource != this) {
    // The source list is copied in full, including slots beyond FSparseNumElem, before any member
    // changes. A failed copy raises through RaiseNoMemory. Cloning the matrix onto itself only
    // fires OnChange.
    std::vector<TSpMatElemInt> list =
        detail::RaiseOnAllocFailure([this] { RaiseNoMemory(); }, [MatSource] { return MatSource->SpMat; });
    SpMat.swap(list);
    FNumAllocated = MatSource->FNumAllocated;
    FAllocBy = MatSource->FAllocBy;
    FSparseNumElem = MatSource->FSparseNumElem;
    FSparseLowCol = MatSource->FSparseLowCol;
    FSparseHighCol = MatSource->FSparseHighCol;
    FSparseLowRow = MatSource->FSparseLowRow;
    FSparseHighRow = MatSource->FSparseHighRow;
    // The sizes travel with the entries, so range operations of the clone see
    // every one of them.
    FNCol = MatSource->FNCol;
    FNRow = MatSource->FNRow;
  }
  Changed();
}

void TIntMatrix::CopyFrom(const TIntMatrix* MatSource, int SourceColLo, int SourceRowLo, int SourceColHi,
                          int SourceRowHi, int DestCol, int DestRow) {
  // The flag is true only for a dense matrix with no OnChange handler.
  detail::CopyBlock(MatSource, *this, !FIsSparse && !FOnChange, SourceColLo, SourceRowLo, SourceColHi,
                    SourceRowHi, DestCol, DestRow);
}

void TIntMatrix::CopyRowToVec(TIntVector* DestVec, int Row, int FirstCol, int LastCol) const {
  detail::CopyLineToVec(*this, DestVec, true, Row, FirstCol, LastCol);
}

void TIntMatrix::CopyColToVec(TIntVector* DestVec, int Col, int FirstRow, int LastRow) const {
  detail::CopyLineToVec(*this, DestVec, false, Col, FirstRow, LastRow);
}

bool TIntMatrix::Transpose() {
  if (!FIsSparse) return TMatrixBase::Transpose();
  // Every slot is swapped, unused ones too, and the sizes and bounds swap with them.
  for (TSpMatElemInt& e : SpMat) std::swap(e.colidx, e.rowidx);
  std::swap(FSparseLowCol, FSparseLowRow);
  std::swap(FSparseHighCol, FSparseHighRow);
  std::swap(FNCol, FNRow);
  // Restore the (column, row) order: gaps from the entry count down, no
  // progress steps.
  detail::NoSortExchange silent;
  // Swapping breaks the order, so the list is sorted again as TSpEntryByPos. For example, entries
  // (1, 3), (2, 1) become (3, 1), (1, 2) and then sort to (1, 2), (3, 1).
  detail::CombSortDispatch<TSpEntryByPos>(reinterpret_cast<unsigned char*>(SpMat.data()), FSparseNumElem, true,
                                          FSparseNumElem, false, silent);
  Changed();
  return true;
}

// ---- Arithmetic (both modes) ----

int32_t TIntMatrix::Sum(int LoC, int LoR, int HiC, int HiR) const {
  // In sparse mode, only stored entries inside the range left by MakeValidColRange and
  // MakeValidRowRange are added; unstored cells are 0 and add nothing.
  if (!FIsSparse) return detail::RangeSum(*this, LoC, LoR, HiC, HiR);
  MakeValidColRange(LoC, HiC);
  MakeValidRowRange(LoR, HiR);
  int32_t sum = 0;
  for (const TSpMatElemInt& e : SparseEntries())
    if (InRange(e, LoC, HiC, LoR, HiR)) sum = WrapAdd(sum, e.value);
  return sum;
}

int32_t TIntMatrix::Trace() const {
  if (!FIsSparse) return detail::TraceOf(*this);
  // The square test uses the stored high bounds, not FNCol and FNRow; when they differ the trace
  // is 0.
  if (FSparseHighRow != FSparseHighCol) return 0;
  int32_t sum = 0;
  for (const TSpMatElemInt& e : SparseEntries())
    if (e.colidx == e.rowidx) sum = WrapAdd(sum, e.value);
  return sum;
}

void TIntMatrix::Fill(int32_t value) {
  if (!FIsSparse) {
    TMatrixBase::Fill(value);
    return;
  }
  // A nonzero value overwrites only the stored entries, so unstored cells stay 0. For example,
  // entries at (1, 1) and (2, 3) with Fill(7) give two cells of 7. Filling with zero empties the
  // list and resets the bounds, while FNCol and FNRow stay.
  if (value != 0) {
    for (int i = 0; i < FSparseNumElem; ++i) SpMat[static_cast<size_t>(i)].value = value;
  } else {
    ResetSparseList();
  }
  Changed();
}

bool TIntMatrix::Add(const TIntMatrix* MatB) {
  // A sparse receiver is refused; the sum is only taken into dense storage.
  if (MatB == nullptr || FIsSparse) return false;
  if (MatB->FIsSparse) {
    if (FNCol < MatB->FSparseHighCol || FNRow < MatB->FSparseHighRow) return false;
    // Every entry of B lies within its high bounds, so within A.
    for (const TSpMatElemInt& e : MatB->SparseEntries()) {
      if (e.colidx < 1 || e.rowidx < 1) continue;
      int32_t& cell = FData[Index(e.colidx, e.rowidx)];
      cell = WrapAdd(cell, e.value);
    }
  } else {
    // A dense B must match in size exactly. OnChange fires only when something was added.
    if (MatB->FNCol != FNCol || MatB->FNRow != FNRow) return false;
    detail::ZipCells(*this, *MatB, [](int32_t a, int32_t b) { return WrapAdd(a, b); });
  }
  Changed();
  return true;
}

// ---- Statistics (both modes) ----

std::vector<int32_t> TIntMatrix::SparseRangeBlock(int LowCol, int LowRow, int HighCol, int HighRow) const {
  uint64_t cells = 0;
  // When CheckedCellCount refuses the range's cell count for 4-byte cells, the no-memory error is
  // raised before any allocation.
  if (!detail::CheckedCellCount(HighCol - LowCol + 1, HighRow - LowRow + 1, sizeof(int32_t), cells))
    RaiseNoMemory();
  std::vector<int32_t> block = detail::ScratchBuffer<int32_t>(cells, [this] { RaiseNoMemory(); });
  const size_t rows = static_cast<size_t>(HighRow - LowRow + 1);
  for (const TSpMatElemInt& e : SparseEntries())
    if (InRange(e, LowCol, HighCol, LowRow, HighRow))
      block[static_cast<size_t>(e.colidx - LowCol) * rows + static_cast<size_t>(e.rowidx - LowRow)] = e.value;
  return block;
}

void TIntMatrix::MeanVar(int LowCol, int LowRow, int HighCol, int HighRow, double& Mean, double& Variance) const {
  if (!FIsSparse) {
    detail::MatrixMeanVar(*this, LowCol, LowRow, HighCol, HighRow, Mean, Variance);
    return;
  }
  Mean = 0.0;
  Variance = 0.0;
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // An empty range after clamping returns a mean and a variance of 0.
  if (LowCol > HighCol || LowRow > HighRow) return;
  // The sums of the dense matrix (see MeanVarFromSums), shifted by the range's
  // first value, the cell (LowCol, LowRow), in the lanes of the dense sums (lane
  // = row offset in the range mod 8, columns in order). An unstored cell would
  // add 0 to its lane of the plain sum, so the mean is the dense matrix's to the
  // bit; so is the variance when that first cell is not stored (shift 0).
  // Otherwise the unstored cells' terms -shift and shift^2 are added at the end
  // (then the variance may differ from the dense one in the last bits).
  const double shift = static_cast<double>(GetVal(LowCol, LowRow));
  double s[detail::kSumLanes] = {}, d[detail::kSumLanes] = {}, q[detail::kSumLanes] = {};
  int64_t stored = 0;
  for (const TSpMatElemInt& e : SparseEntries()) {
    if (!InRange(e, LowCol, HighCol, LowRow, HighRow)) continue;
    const int lane = (e.rowidx - LowRow) % detail::kSumLanes;
    const double v = static_cast<double>(e.value);
    s[lane] += v;
    d[lane] += v - shift;
    q[lane] += (v - shift) * (v - shift);
    ++stored;
  }
  // n counts every cell of the range, stored or not, in 64 bits.
  const int64_t n = static_cast<int64_t>(HighCol - LowCol + 1) * (HighRow - LowRow + 1);
  double D = detail::CombineLanes(d), Q = detail::CombineLanes(q);
  // Take a 2 x 2 range with only its first cell stored, as 4. The shift is 4, the stored
  // deviations give D 0 and Q 0, and the three unstored cells add -12 and 48. These match the
  // deviations 0, -4, -4, -4 exactly, and S is 4 over n = 4 cells.
  if (shift != 0.0) {
    const double unstored = static_cast<double>(n - stored);
    D += unstored * -shift;
    Q += unstored * (shift * shift);
  }
  detail::MeanVarFromSums(n, detail::CombineLanes(s), D, Q, detail::TMeanVarRule{}, Mean, Variance);
}

void TIntMatrix::SkewKurt(int LowCol, int LowRow, int HighCol, int HighRow, double& Skewness,
                          double& Kurtosis) const {
  if (!FIsSparse) {
    detail::RunMatrixSkewKurt(detail::MatrixRun(*this, LowCol, LowRow, HighCol, HighRow), Skewness, Kurtosis);
    return;
  }
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // An empty range is handed on as an empty run, so the skewness and kurtosis still come from the
  // same routine.
  if (LowCol > HighCol || LowRow > HighRow) {
    detail::RunMatrixSkewKurt(detail::ContiguousRun<int32_t>(nullptr, 0), Skewness, Kurtosis);
    return;
  }
  // Every cell counts, unstored ones as 0: the range is read into a block.
  const std::vector<int32_t> block = SparseRangeBlock(LowCol, LowRow, HighCol, HighRow);
  const int rows = HighRow - LowRow + 1;
  detail::RunMatrixSkewKurt(detail::ColumnBlockRun<int32_t>(block.data(), rows, HighCol - LowCol + 1, rows),
                            Skewness, Kurtosis);
}

void TIntMatrix::SkewKurtSample(int LowCol, int LowRow, int HighCol, int HighRow, double& Skewness,
                                double& Kurtosis) const {
  if (!FIsSparse) {
    detail::RunMatrixSkewKurtSample(detail::MatrixRun(*this, LowCol, LowRow, HighCol, HighRow), Skewness,
                                    Kurtosis);
    return;
  }
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // Empty ranges and unstored cells are handled here as in SkewKurt.
  if (LowCol > HighCol || LowRow > HighRow) {
    detail::RunMatrixSkewKurtSample(detail::ContiguousRun<int32_t>(nullptr, 0), Skewness, Kurtosis);
    return;
  }
  const std::vector<int32_t> block = SparseRangeBlock(LowCol, LowRow, HighCol, HighRow);
  const int rows = HighRow - LowRow + 1;
  detail::RunMatrixSkewKurtSample(
      detail::ColumnBlockRun<int32_t>(block.data(), rows, HighCol - LowCol + 1, rows), Skewness, Kurtosis);
}

void TIntMatrix::MinMax(int LowCol, int LowRow, int HighCol, int HighRow, int32_t& Minimum,
                        int32_t& Maximum) const {
  // In sparse mode only stored entries inside the range are folded in; when there are none, the
  // start values come back.
  Minimum = MinMaxStartMin;
  Maximum = MinMaxStartMax;
  if (!FIsSparse) {
    detail::MatrixMinMax(*this, LowCol, LowRow, HighCol, HighRow, Minimum, Maximum);
    return;
  }
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  for (const TSpMatElemInt& e : SparseEntries()) {
    if (!InRange(e, LowCol, HighCol, LowRow, HighRow)) continue;
    Minimum = std::min(Minimum, e.value);
    Maximum = std::max(Maximum, e.value);
  }
}

// ---- Dense mode only ----

int TIntMatrix::CountValues(int LowCol, int HighCol, int LowRow, int HighRow, int32_t RangeLow,
                            int32_t RangeHigh) const {
  // Each member of this group calls RequireDense first, so a sparse matrix raises DARIMatrixError
  // before any data is touched.
  RequireDense("CountValues");
  return detail::MatrixCountValues(*this, LowCol, HighCol, LowRow, HighRow, RangeLow, RangeHigh);
}

void TIntMatrix::MeanVec(TDims Dim, TVector* Means) const {
  RequireDense("MeanVec");
  detail::MatrixMeanVec(*this, Dim, Means);
}

double TIntMatrix::GeometricMean(int LowCol, int LowRow, int HighCol, int HighRow) const {
  RequireDense("GeometricMean");
  return detail::MatrixGeometricMean(*this, LowCol, LowRow, HighCol, HighRow);
}

double TIntMatrix::HarmonicMean(int LowCol, int LowRow, int HighCol, int HighRow) const {
  RequireDense("HarmonicMean");
  return detail::MatrixHarmonicMean(*this, LowCol, LowRow, HighCol, HighRow);
}

bool TIntMatrix::Quartiles(int LowCol, int LowRow, int HighCol, int HighRow, double& Q1, double& Q2,
                           double& Q3) const {
  RequireDense("Quartiles");
  return detail::MatrixQuartiles(*this, LowCol, LowRow, HighCol, HighRow, Q1, Q2, Q3);
}

double TIntMatrix::Percentile(double prob, int LowCol, int LowRow, int HighCol, int HighRow) const {
  RequireDense("Percentile");
  return detail::MatrixPercentile(*this, prob, LowCol, LowRow, HighCol, HighRow);
}

double TIntMatrix::Percentile(double prob, int LowCol, int LowRow, int HighCol, int HighRow,
                              int SampleSize) const {
  RequireDense("Percentile");
  return detail::MatrixPercentileSampled(*this, prob, LowCol, LowRow, HighCol, HighRow, SampleSize);
}

std::string TIntMatrix::CRCofData() const {
  RequireDense("CRCofData");
  detail::TCrc8Registers regs;
  // Each column's words are fed in column order, and the first 32 characters of the result are
  // returned.
  for (int c = 1; c <= FNCol; ++c)
    for (int32_t x : TMatrixBase::Column(c)) regs.FeedWord32(static_cast<uint32_t>(x), 0);
  return regs.Result().substr(0, 32);
}

int TIntMatrix::CountMaskedZeros(int LowCol, int HighCol, int LowRow, int HighRow, uint32_t Bitmask) const {
  RequireDense("CountMaskedZeros");
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  int64_t count = 0;
  for (int c = LowCol; c <= HighCol; ++c) {
    const int32_t* x = ColPtr(c);
    // A cell counts when all of its bits selected by Bitmask are 0; with a Bitmask of 1, that is
    // each even value. The count is kept in 64 bits and capped at INT_MAX.
    for (int r = LowRow; r <= HighRow; ++r) count += (static_cast<uint32_t>(x[r - 1]) & Bitmask) == 0 ? 1 : 0;
  }
  return static_cast<int>(std::min<int64_t>(count, INT_MAX));
}

void TIntMatrix::FillDiag(int32_t value) {
  RequireDense("FillDiag");
  TMatrixBase::FillDiag(value);
}

void TIntMatrix::Find(int LowCol, int HighCol, int LowRow, int HighRow, int32_t Value, int& ColIx,
                      int& RowIx) const {
  RequireDense("Find");
  detail::FindNearest(*this, LowCol, HighCol, LowRow, HighRow, Value, ColIx, RowIx);
}

int TIntMatrix::FindInSortedColumn(int Col, bool ColIsAscending, int32_t Value) const {
  RequireDense("FindInSortedColumn");
  return detail::FindInSortedColumnOf(*this, Col, ColIsAscending, Value);
}

bool TIntMatrix::Subtract(const TIntMatrix* MatB) {
  RequireDense("Subtract");
  if (MatB == nullptr || MatB->FIsSparse || MatB->FNCol != FNCol || MatB->FNRow != FNRow) return false;
  detail::ZipCells(*this, *MatB, [](int32_t a, int32_t b) { return WrapSub(a, b); });
  Changed();
  return true;
}

void TIntMatrix::SAdd(int32_t Scalar) {
  RequireDense("SAdd");
  detail::MapCells(*this, [Scalar](int32_t a) { return WrapAdd(a, Scalar); });
  Changed();
}

void TIntMatrix::SMult(int32_t Scalar) {
  RequireDense("SMult");
  detail::MapCells(*this, [Scalar](int32_t a) { return WrapMul(a, Scalar); });
  Changed();
}

bool TIntMatrix::Multiply(const TIntMatrix* MatB, TIntMatrix* MatRes) {
  RequireDense("Multiply");
  if (MatB == nullptr || MatRes == nullptr || FNCol != MatB->FNRow) return false;
  MatB->RequireDense("Multiply");
  MatRes->RequireDense("Multiply");
  // For A with m rows and k columns and B with k rows and p columns, the result has m rows and p
  // columns. The flag passed to ComputeInto is true when the result is one of the inputs that
  // IntGemm still reads.
  const int m = FNRow, p = MatB->FNCol, k = FNCol;
  detail::ComputeInto(*this, MatRes, MatRes == this || MatRes == MatB, p, m, [&](int32_t* C, int64_t ldc) {
    IntGemm(m, p, k, ColPtr(1), Stride(), false, MatB->ColPtr(1), MatB->Stride(), false, C, ldc);
  });
  Changed();
  return true;
}

bool TIntMatrix::MultiplyTransposed(const TIntMatrix* MatB, TIntMatrix* MatRes) {
  RequireDense("MultiplyTransposed");
  if (MatB == nullptr || MatRes == nullptr || FNCol != MatB->FNCol) return false;
  MatB->RequireDense("MultiplyTransposed");
  MatRes->RequireDense("MultiplyTransposed");
  // A times B transposed needs equal column counts. For example, A with 2 rows and 3 columns and B
  // with 4 rows and 3 columns give 2 rows by 4 columns.
  const int m = FNRow, p = MatB->FNRow, k = FNCol;
  detail::ComputeInto(*this, MatRes, MatRes == this || MatRes == MatB, p, m, [&](int32_t* C, int64_t ldc) {
    IntGemm(m, p, k, ColPtr(1), Stride(), false, MatB->ColPtr(1), MatB->Stride(), true, C, ldc);
  });
  Changed();
  return true;
}

bool TIntMatrix::TransposeAndMultiply(const TIntMatrix* MatB, TIntMatrix* MatRes) {
  RequireDense("TransposeAndMultiply");
  if (MatB == nullptr || MatRes == nullptr || FNRow != MatB->FNRow) return false;
  MatB->RequireDense("TransposeAndMultiply");
  MatRes->RequireDense("TransposeAndMultiply");
  // A transposed times B needs equal row counts; the result has A's column count as its rows and
  // B's column count as its columns.
  const int n = FNCol, p = MatB->FNCol, k = FNRow;
  detail::ComputeInto(*this, MatRes, MatRes == this || MatRes == MatB, p, n, [&](int32_t* C, int64_t ldc) {
    IntGemm(n, p, k, ColPtr(1), Stride(), true, MatB->ColPtr(1), MatB->Stride(), false, C, ldc);
  });
  Changed();
  return true;
}

bool TIntMatrix::Multiply(const TIntVector* VecB, TIntVector* VecRes) {
  RequireDense("Multiply");
  if (VecB == nullptr || VecRes == nullptr || FNCol != VecB->NrOfElem()) return false;
  // The product is finished before VecRes is resized and filled.
  const std::vector<int32_t> y = detail::MatVec<int32_t>(*this, VecB->Storage());
  VecRes->SetIntVecSize(FNRow);
  detail::StoreVector(VecRes, y);
  Changed();
  return true;
}

bool TIntMatrix::TransposeAndMultiply(const TIntVector* VecB, TIntVector* VecRes) {
  RequireDense("TransposeAndMultiply");
  if (VecB == nullptr || VecRes == nullptr || FNRow != VecB->NrOfElem()) return false;
  const std::vector<int32_t> y = detail::TransposedMatVec<int32_t>(*this, VecB->Storage());
  VecRes->SetIntVecSize(FNCol);
  detail::StoreVector(VecRes, y);
  Changed();
  return true;
}

bool TIntMatrix::EMult(const TIntMatrix* MatB, TIntMatrix* MatRes) {
  RequireDense("EMult");
  // B and the result are checked only when they are given; a null pointer is left to EMultOf.
  if (MatB != nullptr) MatB->RequireDense("EMult");
  if (MatRes != nullptr) MatRes->RequireDense("EMult");
  return detail::EMultOf(*this, MatB, MatRes);
}

void TIntMatrix::SortRows(int SortColIx, bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow) {
  RequireDense("SortRows");
  detail::SortRowsOf(*this, SortColIx, Ascending, LowCol, LowRow, HighCol, HighRow);
}

void TIntMatrix::SortCols(int SortRowIx, bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow) {
  RequireDense("SortCols");
  detail::SortColsOf(*this, SortRowIx, Ascending, LowCol, LowRow, HighCol, HighRow);
}

void TIntMatrix::MirrorColumns() {
  RequireDense("MirrorColumns");
  TMatrixBase::MirrorColumns();
}

void TIntMatrix::MirrorRows() {
  RequireDense("MirrorRows");
  TMatrixBase::MirrorRows();
}

void TIntMatrix::ExchangeColumns(int c1, int c2) {
  RequireDense("ExchangeColumns");
  TMatrixBase::ExchangeColumns(c1, c2);
}

void TIntMatrix::ExchangeRows(int r1, int r2) {
  RequireDense("ExchangeRows");
  TMatrixBase::ExchangeRows(r1, r2);
}

void TIntMatrix::EdgeVector(TOrientation Orient, TEdgeOp EdgeOp, TVector* DestVec) const {
  RequireDense("EdgeVector");
  detail::EdgeVectorOf(*this, Orient, EdgeOp, DestVec);
}

}  // namespace dari
