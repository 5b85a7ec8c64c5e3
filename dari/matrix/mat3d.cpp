/*
 * Stores and processes a three-dimensional array of doubles kept in one contiguous vector, column
 * outermost and layer innermost, so the layers of one (column, row) pair lie side by side. Block
 * operations turn their bounds into a TBlock3 through the MakeValidRange rules and then walk it
 * with ForEachRun. ForEachRun hands each contiguous layer run to a callback and stops if the
 * storage or shape changes between runs. Resize builds the new storage before any count changes. A
 * single layer is exchanged with TMatrix, and TMatrix::CopyFrom reads one layer through a small
 * view.
 */
#include "dari/matrix/mat3d.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "dari/base/constants.h"
#include "dari/base/crc32.h"
#include "dari/base/range.h"
#include "dari/math1/internal/run_stats.h"
#include "dari/math1/random.h"
#include "dari/matrix/internal/array_progress.h"
#include "dari/matrix/internal/matrix_base.h"
#include "dari/platform/memory.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

// A made-valid block of a TMat3D.
struct TBlock3 {
  // Inclusive 1-based bounds per dimension; after MakeBlock each lies inside the array with low
  // not above high, so every extent is at least 1.
  int c0, c1, r0, r1, l0, l1;
  int Cols() const { return c1 - c0 + 1; }
  int Rows() const { return r1 - r0 + 1; }
  int Layers() const { return l1 - l0 + 1; }
  // Taken in 64 bits because three int extents can multiply past the int range, e.g. 2000 x 2000 x
  // 1000 = 4e9 cells.
  int64_t Count() const { return static_cast<int64_t>(Cols()) * Rows() * Layers(); }
};

TBlock3 MakeBlock(const TMat3D& M, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer,
                  int HighLayer) {
  M.MakeValidColRange(LowCol, HighCol);
  M.MakeValidRowRange(LowRow, HighRow);
  M.MakeValidLayerRange(LowLayer, HighLayer);
  return {LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer};
}

// Calls F(run) for the contiguous layer run of every (column, row) of the
// block, in the default order; run points at layer l0. F may step the global
// progress; should a feedback procedure resize the array, the walk stops.
template <class F>
void ForEachRun(const TMat3D& M, const TBlock3& B, F f) {
  const double* base = M.Storage().data();
  const size_t size = M.Storage().size();
  const int64_t ny = M.NrOfRows(), nz = M.NrOfLayers();
  for (int c = B.c0; c <= B.c1; ++c)
    for (int r = B.r0; r <= B.r1; ++r) {
      // Offset of (c, r, l0) in column, row, layer order; for ny = 3, nz = 4 and (2, 3, 2) it is
      // ((1 * 3) + 2) * 4 + 1 = 21.
      f(base + ((c - 1) * ny + (r - 1)) * nz + (B.l0 - 1));
      // Checked after every run: once storage moved or the shape changed, base no longer matches
      // the array, so the walk ends instead of forming further offsets from it.
      if (M.Storage().data() != base || M.Storage().size() != size || M.NrOfRows() != ny || M.NrOfLayers() != nz)
        return;
    }
}

}  // namespace

TMat3D::TMat3D(TComponent* AOwner) : TComponent(AOwner) {
  FData = detail::AllocMatrixBlock<double>(Name(), 1, 1);
}

void TMat3D::RaiseLayerError() const {
  throw DARIMatrixError(ComponentMessage(Name(), "specified layer beyond data range"));
}

// Each setter clamps to at least 1, so unlike a direct Resize call a 0 or negative value still
// shrinks that dimension to 1.
void TMat3D::SetNrOfColumns(int Value) { Resize(std::max(Value, 1), FNumY, FNumZ); }
void TMat3D::SetNrOfRows(int Value) { Resize(FNumX, std::max(Value, 1), FNumZ); }
void TMat3D::SetNrOfLayers(int Value) { Resize(FNumX, FNumY, std::max(Value, 1)); }

bool TMat3D::Resize(int Nc, int Nr, int Nl) {
  if (Nc < 1 || Nr < 1 || Nl < 1) return true;
  if (Nc == FNumX && Nr == FNumY && Nl == FNumZ) return true;
  // The plane and then plane x Nl are size-checked and allocated before FData or any count is
  // touched, so an overflowing or unavailable size raises with the array intact.
  const size_t plane = detail::CheckedMatrixCells(Name(), Nc, Nr, sizeof(double));
  std::vector<double> block = detail::AllocMatrixBlock<double>(Name(), static_cast<int64_t>(plane), Nl);
  const int keepX = std::min(Nc, FNumX), keepY = std::min(Nr, FNumY);
  const size_t keepZ = static_cast<size_t>(std::min(Nl, FNumZ));
  for (int c = 0; c < keepX; ++c)
    for (int r = 0; r < keepY; ++r) {
      // For each kept (column, row) pair the first keepZ layers form one contiguous run in both
      // layouts; 2 x 2 x 2 to 3 x 2 x 2 copies four runs of 2 and leaves column 3 at 0.
      const double* src = FData.data() + (static_cast<size_t>(c) * FNumY + r) * static_cast<size_t>(FNumZ);
      std::copy(src, src + keepZ, block.data() + (static_cast<size_t>(c) * Nr + r) * static_cast<size_t>(Nl));
    }
  FData.swap(block);
  FNumX = Nc;
  FNumY = Nr;
  FNumZ = Nl;
  Changed();
  return true;
}

// Resize returns true on every path, so Fill runs even at the current size and clears the array in
// place.
bool TMat3D::ResizeAndClear(int Nc, int Nr, int Nl) {
  const bool done = Resize(Nc, Nr, Nl);
  if (done) Fill(0.0);
  return done;
}

void TMat3D::Fill(double value) { std::fill(FData.begin(), FData.end(), value); }

void TMat3D::FillDiag(double value) {
  // Only cells whose three indices agree change; a 3 x 4 x 2 array gives n = 2, so (1, 1, 1) and
  // (2, 2, 2).
  const int n = std::min({FNumX, FNumY, FNumZ});
  for (int i = 1; i <= n; ++i) FData[Index(i, i, i)] = value;
  Changed();
}

void TMat3D::FillRandomUniform(double RangeLow, double RangeHigh) {
  for (double& x : FData) x = RangeLow + UniformRandom() * (RangeHigh - RangeLow);
  Changed();
}

void TMat3D::FillRandomGauss(double Mean, double StdDev) {
  for (double& x : FData) x = GRandom() * StdDev + Mean;
  Changed();
}

void TMat3D::MakeValidColRange(int& LowCol, int& HighCol) const { detail::MakeValidRange(LowCol, HighCol, FNumX); }
void TMat3D::MakeValidRowRange(int& LowRow, int& HighRow) const { detail::MakeValidRange(LowRow, HighRow, FNumY); }
void TMat3D::MakeValidLayerRange(int& LowLayer, int& HighLayer) const {
  detail::MakeValidRange(LowLayer, HighLayer, FNumZ);
}

void TMat3D::Find(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer, double Value,
                  int& ColIx, int& RowIx, int& LayerIx) const {
  ColIx = RowIx = LayerIx = 0;
  const TBlock3 B = MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer);
  // Strict < keeps the first of equally close elements in visiting order, and a NaN distance never
  // falls below best.
  double best = static_cast<double>(uc_MaxDouble);
  int64_t pair = 0;
  int bestOffset = -1;
  int64_t bestPair = 0;
  ForEachRun(*this, B, [&](const double* x) {
    for (int i = 0; i < B.Layers(); ++i) {
      const double d = std::abs(x[i] - Value);
      if (d < best) {
        best = d;
        bestPair = pair;
        bestOffset = i;
      }
    }
    ++pair;
  });
  if (bestOffset < 0) return;
  // pair counts runs column outer, row inner; with Rows = 2 and bestPair = 3 the hit is column c0
  // + 1, row r0 + 1, layer l0 + bestOffset.
  ColIx = B.c0 + static_cast<int>(bestPair / B.Rows());
  RowIx = B.r0 + static_cast<int>(bestPair % B.Rows());
  LayerIx = B.l0 + bestOffset;
}

void TMat3D::MinMax(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer,
                    double& Minimum, double& Maximum) const {
  Minimum = static_cast<double>(uc_MaxReal);
  Maximum = -static_cast<double>(uc_MaxReal);
  const TBlock3 B = MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer);
  detail::TPairProgress progress(static_cast<int64_t>(B.Cols()) * B.Rows());
  ForEachRun(*this, B, [&](const double* x) {
    for (int i = 0; i < B.Layers(); ++i) {
      if (x[i] < Minimum) Minimum = x[i];
      if (x[i] > Maximum) Maximum = x[i];
    }
    progress.Advance(1);
  });
}

double TMat3D::Percentile(double prob, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer,
                          int HighLayer) const {
  prob = detail::ClampProb(prob);
  const TBlock3 B = MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer);
  // The selection indexes with int.
  if (B.Count() > std::numeric_limits<int>::max()) detail::RaiseMatrixNoMemory(Name());
  std::vector<double> values =
      detail::ScratchBuffer<double>(static_cast<uint64_t>(B.Count()), [this] { detail::RaiseMatrixNoMemory(Name()); });
  double* out = values.data();
  ForEachRun(*this, B, [&](const double* x) { out = std::copy(x, x + B.Layers(), out); });
  // With 4 values and prob 100 the rank 4 is limited to 3, the largest value.
  return detail::RankSelect(values, prob);
}

double TMat3D::Percentile(double prob, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer,
                          int HighLayer, int SampleSize) const {
  prob = detail::ClampProb(prob);
  const TBlock3 B = MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer);
  if (SampleSize <= 0 || SampleSize >= B.Count())
    return Percentile(prob, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer);
  std::vector<double> drawn =
      detail::ScratchBuffer<double>(static_cast<uint64_t>(SampleSize), [this] { detail::RaiseMatrixNoMemory(Name()); });
  // Reseeding from the clock lets consecutive calls draw different samples and resets the
  // process-wide generator the random fills also use.
  RandomizeFromClock();
  for (double& v : drawn) {
    const int c = B.c0 + UniformRandomInt(B.Cols());
    const int r = B.r0 + UniformRandomInt(B.Rows());
    const int l = B.l0 + UniformRandomInt(B.Layers());
    v = FData[Index(c, r, l)];
  }
  return detail::RankSelect(drawn, prob);
}

void TMat3D::CopyLayerToMatrix(TMatrix* DestMat, int LowCol, int HighCol, int LowRow, int HighRow,
                               int Layer) const {
  // Column and row bounds are made valid, but a bad layer raises; the check precedes the null
  // test, so it raises even without a destination.
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  if (Layer < 1 || Layer > FNumZ) RaiseLayerError();
  if (DestMat == nullptr) return;
  DestMat->Resize(HighCol - LowCol + 1, HighRow - LowRow + 1);
  for (int c = LowCol; c <= HighCol; ++c)
    for (int r = LowRow; r <= HighRow; ++r) DestMat->SetVal(c - LowCol + 1, r - LowRow + 1, GetVal(c, r, Layer));
}

void TMat3D::CopyMatrixToLayer(const TMatrix* SrcMat, int SrcLowCol, int SrcHighCol, int SrcLowRow,
                               int SrcHighRow, int Layer, int LayLowCol, int LayLowRow) {
  if (Layer < 1 || Layer > FNumZ) RaiseLayerError();
  if (SrcMat == nullptr) return;
  // Only the source cells that land inside the array are visited; the rest
  // would be skipped anyway. Positions are formed in 64 bits.
  const int64_t dc = static_cast<int64_t>(LayLowCol) - SrcLowCol;
  const int64_t dr = static_cast<int64_t>(LayLowRow) - SrcLowRow;
  // Clips to sources whose target lies inside the array: source columns 0..2, LayLowCol 2 and 3
  // columns give dc = 2, c0 = 0, c1 = 1, so source column 0 (read as 0) lands in column 2.
  const int64_t c0 = std::max<int64_t>(SrcLowCol, 1 - dc), c1 = std::min<int64_t>(SrcHighCol, FNumX - dc);
  const int64_t r0 = std::max<int64_t>(SrcLowRow, 1 - dr), r1 = std::min<int64_t>(SrcHighRow, FNumY - dr);
  for (int64_t c = c0; c <= c1; ++c)
    for (int64_t r = r0; r <= r1; ++r)
      FData[Index(static_cast<int>(c + dc), static_cast<int>(r + dr), Layer)] =
          SrcMat->GetVal(static_cast<int>(c), static_cast<int>(r));
}

void TMat3D::Clone(const TMat3D* MatSource) {
  if (MatSource == nullptr) return;
  if (MatSource != this) {
    Resize(MatSource->FNumX, MatSource->FNumY, MatSource->FNumZ);
    std::copy(MatSource->FData.begin(), MatSource->FData.end(), FData.begin());
  }
  // Fires even for a self-clone, which copies nothing; for another source OnChange may fire twice,
  // once from Resize.
  Changed();
}

std::string TMat3D::CRCofData() const {
  detail::TCrc8Registers regs;
  for (double x : FData) {
    uint64_t bits;
    // memcpy takes the double's bit pattern, so 0.0 and -0.0 feed different words and give
    // different checksums.
    std::memcpy(&bits, &x, sizeof bits);
    regs.FeedWord64(bits);
  }
  return regs.Result();
}

// TMatrix::CopyFrom over one layer of a 3-D array: the layer is presented to the
// matrix's block copy as a matrix of its own.
namespace {
struct TLayerView {
  const TMat3D* M;
  int Layer;
  int NrOfColumns() const { return M->NrOfColumns(); }
  int NrOfRows() const { return M->NrOfRows(); }
  double GetVal(int c, int r) const { return M->GetVal(c, r, Layer); }
};
}  // namespace

void TMatrix::CopyFrom(const TMat3D* MatSource, int SourceColLo, int SourceRowLo, int SourceColHi,
                       int SourceRowHi, int SourceLayer, int DestCol, int DestRow) {
  if (MatSource == nullptr) return;
  // An out-of-range layer is clamped, not raised: 0 reads layer 1, and 9 on a two-layer array
  // reads layer 2.
  const TLayerView view{MatSource, std::clamp(SourceLayer, 1, MatSource->NrOfLayers())};
  CopyBlockFrom(&view, SourceColLo, SourceRowLo, SourceColHi, SourceRowHi, DestCol, DestRow);
}

}  // namespace dari
