// Arithmetic of the dense matrix core written once for the double and the int32
// matrix: cell-wise and scalar operations, range sums, the trace, edge
// aggregates, matrix-vector products and the rule that stores a computed block
// into a result matrix. What differs between the element types is the cell
// arithmetic of TCellArith: doubles add and multiply as usual, int32 values wrap
// in two's complement (through unsigned arithmetic, never signed overflow).
// Not part of the installed interface.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "dari/base/constants.h"
#include "dari/base/types.h"
#include "dari/matrix/internal/matrix_base.h"
#include "dari/matrix/matrix_error.h"
#include "dari/platform/numeric.h"
#include "dari/vector/vector.h"

namespace dari::detail {

template <class T>
struct TCellArith;

template <>
struct TCellArith<double> {
  static double Add(double a, double b) { return a + b; }
  static double Sub(double a, double b) { return a - b; }
  static double Mul(double a, double b) { return a * b; }
};

template <>
struct TCellArith<int32_t> {
  static int32_t Add(int32_t a, int32_t b) { return WrapAdd(a, b); }
  static int32_t Sub(int32_t a, int32_t b) { return WrapSub(a, b); }
  static int32_t Mul(int32_t a, int32_t b) { return WrapMul(a, b); }
};

// Number of valid cells. With at least one row the column stride equals the
// row count, so these cells are one contiguous run from ColPtr(1) on.
template <class T>
size_t CellCount(const TMatrixBase<T>& M) {
  return static_cast<size_t>(M.NrOfColumns()) * static_cast<size_t>(M.NrOfRows());
}

// A[i] := Op(A[i], B[i]) over the valid cells of two matrices of equal size.
template <class T, class Op>
void ZipCells(TMatrixBase<T>& A, const TMatrixBase<T>& B, Op op) {
  const size_t n = CellCount(A);
  if (n == 0) return;
  T* a = A.ColPtr(1);
  const T* b = B.ColPtr(1);
  for (size_t i = 0; i < n; ++i) a[i] = op(a[i], b[i]);
}

// A[i] := Op(A[i]) over the valid cells.
template <class T, class Op>
void MapCells(TMatrixBase<T>& A, Op op) {
  const size_t n = CellCount(A);
  if (n == 0) return;
  T* a = A.ColPtr(1);
  for (size_t i = 0; i < n; ++i) a[i] = op(a[i]);
}

// Sum over the valid range, columns outer, rows inner, from 0.
template <class T>
T RangeSum(const TMatrixBase<T>& M, int LoC, int LoR, int HiC, int HiR) {
  M.MakeValidColRange(LoC, HiC);
  M.MakeValidRowRange(LoR, HiR);
  T sum{};
  for (int c = LoC; c <= HiC; ++c) {
    const T* col = M.ColPtr(c);
    for (int r = LoR; r <= HiR; ++r) sum = TCellArith<T>::Add(sum, col[r - 1]);
  }
  return sum;
}

// Diagonal sum of a non-empty square matrix, else 0.
template <class T>
T TraceOf(const TMatrixBase<T>& M) {
  if (M.NrOfColumns() != M.NrOfRows() || M.NrOfColumns() < 1) return T{};
  T sum{};
  for (int i = 1; i <= M.NrOfColumns(); ++i) sum = TCellArith<T>::Add(sum, M.ColPtr(i)[i - 1]);
  return sum;
}

// Stores Values into VecRes (already sized) through its element setter when it
// has a handler, else straight into its storage.
template <class V, class T>
void StoreVector(V* VecRes, const std::vector<T>& Values) {
  const int n = std::min(static_cast<int>(Values.size()), VecRes->NrOfElem());
  if (n <= 0) return;
  if (VecRes->OnChange()) {
    for (int i = 1; i <= n; ++i) VecRes->SetVal(i, Values[static_cast<size_t>(i - 1)]);
  } else {
    std::copy(Values.begin(), Values.begin() + n, VecRes->Storage().begin());
    VecRes->SetIsEmpty(false);
  }
}

// One aggregate per row (Orient ordinal 0) or per column (other values) into
// DestVec as doubles; each result folds its elements in ascending index order.
// eopMin starts at uc_MaxDouble, eopMax at -uc_MaxDouble; eopMean of nothing is 0.
template <class T>
void EdgeVectorOf(const TMatrixBase<T>& M, TOrientation Orient, TEdgeOp EdgeOp, TVector* DestVec) {
  if (DestVec == nullptr) return;
  const bool perRow = static_cast<uint8_t>(Orient) == 0;
  const int count = perRow ? M.NrOfRows() : M.NrOfColumns();   // one result each
  const int length = perRow ? M.NrOfColumns() : M.NrOfRows();  // elements folded into each
  double start = 0.0;
  if (EdgeOp == eopMin) start = static_cast<double>(uc_MaxDouble);
  if (EdgeOp == eopMax) start = -static_cast<double>(uc_MaxDouble);
  std::vector<double> acc;
  try {
    acc.assign(static_cast<size_t>(count), start);
  } catch (const std::bad_alloc&) {
    RaiseMatrixNoMemory(M.Name());
  }
  for (int c = 1; c <= M.NrOfColumns(); ++c) {
    const T* col = M.ColPtr(c);
    for (int r = 1; r <= M.NrOfRows(); ++r) {
      const double x = static_cast<double>(col[r - 1]);
      double& a = acc[static_cast<size_t>(perRow ? r - 1 : c - 1)];
      switch (EdgeOp) {
        case eopMin:
          if (x < a) a = x;
          break;
        case eopMax:
          if (x > a) a = x;
          break;
        default: a += x; break;
      }
    }
  }
  if (EdgeOp == eopMean)
    for (double& a : acc) a = length > 0 ? a / length : 0.0;
  DestVec->SetVecSize(count);
  StoreVector(DestVec, acc);
}

// y := A x (NrOfRows values); x holds NrOfColumns values. Each y[r] is summed
// over ascending columns; the inner loop runs down a column, across results.
template <class T>
std::vector<T> MatVec(const TMatrixBase<T>& A, std::span<const T> x) {
  std::vector<T> y;
  try {
    y.assign(static_cast<size_t>(A.NrOfRows()), T{});
  } catch (const std::bad_alloc&) {
    RaiseMatrixNoMemory(A.Name());
  }
  for (int i = 1; i <= A.NrOfColumns(); ++i) {
    const T xi = x[static_cast<size_t>(i - 1)];
    const T* col = A.ColPtr(i);
    for (size_t r = 0; r < y.size(); ++r) y[r] = TCellArith<T>::Add(y[r], TCellArith<T>::Mul(col[r], xi));
  }
  return y;
}

// y := A^T b (NrOfColumns values); b holds NrOfRows values. Each y[c] is a dot
// product over ascending rows; four columns at a time keep four sums in flight.
template <class T>
std::vector<T> TransposedMatVec(const TMatrixBase<T>& A, std::span<const T> b) {
  using Ar = TCellArith<T>;
  const size_t m = static_cast<size_t>(A.NrOfRows());
  const int n = A.NrOfColumns();
  std::vector<T> y;
  try {
    y.assign(static_cast<size_t>(n), T{});
  } catch (const std::bad_alloc&) {
    RaiseMatrixNoMemory(A.Name());
  }
  int c = 1;
  for (; c + 3 <= n; c += 4) {
    const T* c0 = A.ColPtr(c);
    const T* c1 = A.ColPtr(c + 1);
    const T* c2 = A.ColPtr(c + 2);
    const T* c3 = A.ColPtr(c + 3);
    T s0{}, s1{}, s2{}, s3{};
    for (size_t r = 0; r < m; ++r) {
      const T br = b[r];
      s0 = Ar::Add(s0, Ar::Mul(c0[r], br));
      s1 = Ar::Add(s1, Ar::Mul(c1[r], br));
      s2 = Ar::Add(s2, Ar::Mul(c2[r], br));
      s3 = Ar::Add(s3, Ar::Mul(c3[r], br));
    }
    y[static_cast<size_t>(c - 1)] = s0;
    y[static_cast<size_t>(c)] = s1;
    y[static_cast<size_t>(c + 1)] = s2;
    y[static_cast<size_t>(c + 2)] = s3;
  }
  for (; c <= n; ++c) {
    const T* col = A.ColPtr(c);
    T s{};
    for (size_t r = 0; r < m; ++r) s = Ar::Add(s, Ar::Mul(col[r], b[r]));
    y[static_cast<size_t>(c - 1)] = s;
  }
  return y;
}

// Stores a computed Cols x Rows block (column stride Stride) into Res, which was
// resized to that size: through SetVal cell by cell (columns outer) when Res has
// an OnChange handler, else straight into its storage.
template <class M, class T>
void StoreBlock(M* Res, const T* Block, int64_t Stride) {
  const int cols = Res->NrOfColumns();
  const int rows = Res->NrOfRows();
  if (Res->OnChange()) {
    for (int c = 1; c <= cols; ++c)
      for (int r = 1; r <= rows; ++r)
        Res->SetVal(
            c, r,
            Block[static_cast<size_t>(c - 1) * static_cast<size_t>(Stride) + static_cast<size_t>(r - 1)]);
  } else {
    for (int c = 1; c <= cols; ++c) {
      const T* src = Block + static_cast<size_t>(c - 1) * static_cast<size_t>(Stride);
      std::copy(src, src + rows, Res->ColPtr(c));
    }
  }
}

// Sizes Res to Cols x Rows and fills it by Compute(C, ldc), which writes the
// Cols x Rows block at C with column stride ldc. When Res is an operand or has a
// handler, the block is computed into scratch storage first (so operands are
// read before Res changes, and the handler sees one event per cell).
template <class M, class Fn>
void ComputeInto(const M& Owner, M* Res, bool Aliased, int Cols, int Rows, Fn Compute) {
  using T = typename M::ElemType;
  if (!Aliased && !Res->OnChange()) {
    Res->Resize(Cols, Rows);
    try {
      Compute(Res->ColPtr(1), Res->Stride());
    } catch (const std::bad_alloc&) {
      RaiseMatrixNoMemory(Owner.Name());
    }
    return;
  }
  const int64_t stride = std::max(Rows, 1);
  std::vector<T> scratch = AllocMatrixBlock<T>(Owner.Name(), std::max(Cols, 1), stride);
  try {
    Compute(scratch.data(), stride);
  } catch (const std::bad_alloc&) {
    RaiseMatrixNoMemory(Owner.Name());
  }
  Res->Resize(Cols, Rows);
  StoreBlock(Res, scratch.data(), stride);
}

// MatRes := A * B cell by cell (same size as A); false, nothing changed, for a
// null object or a size mismatch. MatRes may be A or B. A notifies.
template <class M>
bool EMultOf(M& A, const M* MatB, M* MatRes) {
  using T = typename M::ElemType;
  if (MatB == nullptr || MatRes == nullptr || MatB->NrOfColumns() != A.NrOfColumns() ||
      MatB->NrOfRows() != A.NrOfRows())
    return false;
  const size_t count = CellCount(A);
  ComputeInto(A, MatRes, MatRes == &A || MatRes == MatB, A.NrOfColumns(), A.NrOfRows(),
              [&](T* C, int64_t /*ldc equals the operands' stride*/) {
                if (count == 0) return;
                const T* a = A.ColPtr(1);
                const T* b = MatB->ColPtr(1);
                for (size_t i = 0; i < count; ++i) C[i] = TCellArith<T>::Mul(a[i], b[i]);
              });
  A.Changed();
  return true;
}

}  // namespace dari::detail
