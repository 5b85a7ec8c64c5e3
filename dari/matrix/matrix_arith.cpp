// Arithmetic of TMatrix: element-wise operations, products, the scaled cross
// product, trace, sums, differences, edge aggregates. Products run on the
// exact-order kernel of internal/gemm.h; their result cells reach the result
// through its element setter only when it has an OnChange handler to see them.
#include <algorithm>
#include <new>
#include <stdexcept>
#include <vector>

#include "dari/base/constants.h"
#include "dari/base/progress.h"
#include "dari/matrix/internal/gemm.h"
#include "dari/matrix/internal/matrix_arith_ops.h"
#include "dari/matrix/matrix.h"
#include "dari/platform/memory.h"

namespace dari {

using detail::ComputeInto;
using detail::StoreVector;

bool TMatrix::Add(const TMatrix* MatB) {
  if (MatB == nullptr || MatB->FNCol != FNCol || MatB->FNRow != FNRow) return false;
  detail::ZipCells(*this, *MatB, [](double a, double b) { return a + b; });
  Changed();
  return true;
}

bool TMatrix::Subtract(const TMatrix* MatB) {
  if (MatB == nullptr || MatB->FNCol != FNCol || MatB->FNRow != FNRow) return false;
  detail::ZipCells(*this, *MatB, [](double a, double b) { return a - b; });
  Changed();
  return true;
}

void TMatrix::SAdd(double Scalar) {
  detail::MapCells(*this, [Scalar](double a) { return a + Scalar; });
  Changed();
}

void TMatrix::SMult(double Scalar) {
  detail::MapCells(*this, [Scalar](double a) { return a * Scalar; });
  Changed();
}

bool TMatrix::Multiply(const TMatrix* MatB, TMatrix* MatRes) {
  if (MatB == nullptr || MatRes == nullptr || FNCol != MatB->FNRow) return false;
  const int m = FNRow;
  const int p = MatB->FNCol;
  const int k = FNCol;
  ComputeInto(*this, MatRes, MatRes == this || MatRes == MatB, p, m, [&](double* C, int64_t ldc) {
    detail::GemmExact(m, p, k, ColPtr(1), Stride(), false, MatB->ColPtr(1), MatB->Stride(), false, C, ldc);
  });
  Changed();
  return true;
}

bool TMatrix::Multiply(const TVector* VecB, TVector* VecRes) {
  if (VecB == nullptr || VecRes == nullptr || FNCol != VecB->NrOfElem()) return false;
  // y[r] is summed over ascending columns.
  const std::vector<double> y = detail::MatVec<double>(*this, VecB->Storage());
  VecRes->SetVecSize(FNRow);
  StoreVector(VecRes, y);
  Changed();
  return true;
}

bool TMatrix::MultiplyTransposed(const TMatrix* MatB, TMatrix* MatRes) {
  if (MatB == nullptr || MatRes == nullptr || FNCol != MatB->FNCol) return false;
  const int m = FNRow;
  const int p = MatB->FNRow;
  const int k = FNCol;
  ComputeInto(*this, MatRes, MatRes == this || MatRes == MatB, p, m, [&](double* C, int64_t ldc) {
    detail::GemmExact(m, p, k, ColPtr(1), Stride(), false, MatB->ColPtr(1), MatB->Stride(), true, C, ldc);
  });
  Changed();
  return true;
}

bool TMatrix::TransposeAndMultiply(const TMatrix* MatB, TMatrix* MatRes) {
  if (MatB == nullptr || MatRes == nullptr || FNRow != MatB->FNRow) return false;
  const int n = FNCol;
  const int p = MatB->FNCol;
  const int k = FNRow;
  ComputeInto(*this, MatRes, MatRes == this || MatRes == MatB, p, n, [&](double* C, int64_t ldc) {
    detail::GemmExact(n, p, k, ColPtr(1), Stride(), true, MatB->ColPtr(1), MatB->Stride(), false, C, ldc);
  });
  Changed();
  return true;
}

bool TMatrix::TransposeAndMultiply(const TVector* VecB, TVector* VecRes) {
  if (VecB == nullptr || VecRes == nullptr || FNRow != VecB->NrOfElem()) return false;
  // y[c] is a dot product over ascending rows.
  const std::vector<double> y = detail::TransposedMatVec<double>(*this, VecB->Storage());
  VecRes->SetVecSize(FNCol);
  StoreVector(VecRes, y);
  Changed();
  return true;
}

bool TMatrix::EMult(const TMatrix* MatB, TMatrix* MatRes) { return detail::EMultOf(*this, MatB, MatRes); }

namespace {
// GemmExact whose scratch allocation failure becomes the matrix error.
template <class... Args>
void GemmCheckedImpl(const std::string& Name, Args... args) {
  detail::RaiseOnAllocFailure([&Name] { detail::RaiseMatrixNoMemory(Name); },
                              [&] { detail::GemmExact(args...); });
}
}  // namespace

bool TMatrix::Square(TMatrix* MatRes, double Norm) {
  if (MatRes == nullptr || Norm == 0.0) return false;
  const auto GemmChecked = [this](auto... args) { GemmCheckedImpl(Name(), args...); };
  const int n = FNCol;
  const int m = FNRow;
  const bool aliased = MatRes == this;
  // The cross product is computed in strips of result rows, upper triangle and
  // diagonal blocks only, straight into the result's storage (or into scratch
  // when the result is this matrix). Progress and abort are handled per column
  // of A, as if the strip's columns were done one by one.
  std::vector<double> scratch;
  double* R = nullptr;
  int64_t ldr = 0;
  if (aliased) {
    scratch = detail::AllocMatrixBlock<double>(Name(), std::max(n, 1), std::max(n, 1));
    R = scratch.data();
    ldr = std::max(n, 1);
  } else {
    MatRes->Resize(n, n);
    R = MatRes->ColPtr(1);
    ldr = MatRes->Stride();
  }
  const double* A = ColPtr(1);
  const int64_t lda = Stride();
  constexpr int kStrip = 64;
  bool result = true;
  for (int i0 = 0; i0 < n && result; i0 += kStrip) {
    const int i1 = std::min(i0 + kStrip, n);
    int stop = i1;
    for (int i = i0; i < i1; ++i) {
      if (AbortMathProc) {
        stop = i;
        result = false;
        break;
      }
      StepProgress();
    }
    if (stop > i0) {
      // Rows i0..stop-1 of A^T A, columns i0..n-1: cell (i, j) = sum over r of
      // A[r][i] A[r][j], ascending r.
      GemmChecked(stop - i0, n - i0, m, A + static_cast<size_t>(i0) * static_cast<size_t>(lda), lda, true,
                  A + static_cast<size_t>(i0) * static_cast<size_t>(lda), lda, false,
                  R + i0 + static_cast<size_t>(i0) * static_cast<size_t>(ldr), ldr);
      for (int i = i0; i < stop; ++i) {
        for (int j = i; j < n; ++j) {
          const double v = R[i + static_cast<size_t>(j) * static_cast<size_t>(ldr)] / Norm;
          R[i + static_cast<size_t>(j) * static_cast<size_t>(ldr)] = v;
          R[j + static_cast<size_t>(i) * static_cast<size_t>(ldr)] = v;
        }
      }
    }
  }
  if (aliased) {
    // The result block replaces the storage, as a resize to n x n would.
    const bool sizeChanged = FNCol != n || FNRow != n;
    MatRes->FData.swap(scratch);
    MatRes->FNCol = n;
    MatRes->FNRow = n;
    MatRes->FAllocCols = std::max(n, 1);
    MatRes->FAllocRows = std::max(n, 1);
    if (sizeChanged) MatRes->Changed();
  }
  return result;
}

double TMatrix::Trace() const { return detail::TraceOf(*this); }

double TMatrix::Sum(int LoC, int LoR, int HiC, int HiR) const { return detail::RangeSum(*this, LoC, LoR, HiC, HiR); }

void TMatrix::Diff(int Order) {
  if (Order < 1 || Order > 10 || Order >= FNRow) return;
  for (int pass = 0; pass < Order; ++pass) {
    for (int c = 1; c <= FNCol; ++c) {
      double* col = ColPtr(c);
      for (int r = 0; r + 1 < FNRow; ++r) col[r] = col[r + 1] - col[r];
    }
  }
  Resize(FNCol, FNRow - Order);
}

void TMatrix::EdgeVector(TOrientation Orient, TEdgeOp EdgeOp, TVector* DestVec) const {
  detail::EdgeVectorOf(*this, Orient, EdgeOp, DestVec);
}

}  // namespace dari
