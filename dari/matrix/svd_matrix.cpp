// The TMatrix-level singular value decomposition (internal/svd_matrix.h) on
// top of the storage kernel of internal/svd.cpp.
#include "dari/matrix/internal/svd_matrix.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dari/matrix/internal/svd.h"
#include "dari/platform/memory.h"

namespace dari::detail {

bool SingValDecompCore(TMatrix* A, TMatrix* V, TVector* W) {
  if (A == nullptr || V == nullptr || W == nullptr) return false;
  const int m = A->NrOfRows();
  const int n = A->NrOfColumns();
  if (n == 0) {
    A->Changed();
    return true;
  }
  // V and W of the caller's size receive the result directly; any other size
  // works in scratch and receives what fits.
  const bool directV = V->NrOfColumns() == n && V->NrOfRows() == n;
  const bool directW = W->NrOfElem() == n;
  const auto noMemory = [A] { RaiseMatrixNoMemory(A->Name()); };
  std::vector<double> vScratch, wScratch;
  double* vp;
  int64_t ldv;
  double* wp;
  if (directV) {
    vp = V->ColPtr(1);
    ldv = V->Stride();
  } else {
    vScratch = AllocMatrixBlock<double>(A->Name(), n, n);
    vp = vScratch.data();
    ldv = n;
  }
  if (directW) {
    wp = W->Storage().data();
  } else {
    wScratch = ScratchBuffer<double>(static_cast<uint64_t>(n), noMemory);
    wp = wScratch.data();
  }
  const bool ok = RaiseOnAllocFailure(
      noMemory, [&] { return SingValDecompStorage(A->ColPtr(1), A->Stride(), m, n, vp, ldv, wp); });
  if (!directV) {
    const int vc = std::min(n, V->NrOfColumns());
    const int vr = std::min(n, V->NrOfRows());
    for (int c = 0; c < vc; ++c)
      std::memcpy(V->ColPtr(c + 1), vp + static_cast<int64_t>(c) * n,
                  static_cast<size_t>(vr) * sizeof(double));
  }
  if (!directW) {
    auto ws = W->Storage();
    const size_t cnt = std::min(ws.size(), static_cast<size_t>(n));
    std::copy(wp, wp + cnt, ws.begin());
  }
  W->SetIsEmpty(false);
  A->Changed();
  V->Changed();
  W->Changed();
  return ok;
}

}  // namespace dari::detail
