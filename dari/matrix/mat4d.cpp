// TMat4D: container, fills, block statistics, reductions into a matrix,
// reshaping and the exchanges with TMatrix and TMat3D. The binary record files
// are in mat4d_file.cpp.
#include "dari/matrix/mat4d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include "dari/base/constants.h"
#include "dari/base/crc32.h"
#include "dari/base/progress.h"
#include "dari/base/range.h"
#include "dari/math1/internal/run_stats.h"
#include "dari/math1/random.h"
#include "dari/matrix/internal/array_progress.h"
#include "dari/matrix/internal/matrix_base.h"
#include "dari/platform/memory.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

// A made-valid block of a TMat4D.
struct TBlock4 {
  // Inclusive 1-based bounds per dimension, made valid against the array so each extent is at
  // least 1.
  int c0, c1, r0, r1, l0, l1, t0, t1;
  int Cols() const { return c1 - c0 + 1; }
  int Rows() const { return r1 - r0 + 1; }
  int Layers() const { return l1 - l0 + 1; }
  int Slots() const { return t1 - t0 + 1; }
  // Pairs counts (column, row) pixels and Planes (layer, time slot) planes in 64 bits; a 100 x 100
  // x 50 x 20 block has 10000 pairs, 1000 planes and Count 1e7.
  int64_t Pairs() const { return static_cast<int64_t>(Cols()) * Rows(); }
  int64_t Planes() const { return static_cast<int64_t>(Layers()) * Slots(); }
  int64_t Count() const { return Pairs() * Planes(); }
};

// Bounds are taken by value and adjusted against M's counts; (0, 0) in a dimension becomes its
// whole extent.
TBlock4 MakeBlock(const TMat4D& M, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer,
                  int LowTSlot, int HighTSlot) {
  M.MakeValidColRange(LowCol, HighCol);
  M.MakeValidRowRange(LowRow, HighRow);
  M.MakeValidLayerRange(LowLayer, HighLayer);
  M.MakeValidTSlotRange(LowTSlot, HighTSlot);
  return {LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTSlot, HighTSlot};
}

// Offset of element (c, r, l, t) in the storage of an Nx x Ny x Nz array.
inline int64_t Offset(int64_t nx, int64_t ny, int64_t nz, int c, int r, int l, int t) {
  // Column runs fastest, then row, layer and time slot; for nx = 4, ny = 3, nz = 2 element (2, 3,
  // 2, 1) sits at ((0 * 2 + 1) * 3 + 2) * 4 + 1 = 21. TMat3D's layout differs, with the layer
  // fastest there.
  return ((static_cast<int64_t>(t - 1) * nz + (l - 1)) * ny + (r - 1)) * nx + (c - 1);
}

// Stops a walk when a handler has resized the array (its storage moved or changed).
struct TStorageWatch {
  const TMat4D& M;
  // The default initialisers read M, so M must stay the first member; the snapshot is taken when
  // the watch is built, before the walk starts.
  const double* Base = M.Storage().data();
  size_t Size = M.Storage().size();
  int Nx = M.NrOfColumns(), Ny = M.NrOfRows(), Nz = M.NrOfLayers();
  // A time-slot change always alters Size when the other three counts stay equal, so it is caught
  // without its own comparison.
  bool Changed() const {
    return M.Storage().data() != Base || M.Storage().size() != Size || M.NrOfColumns() != Nx ||
           M.NrOfRows() != Ny || M.NrOfLayers() != Nz;
  }
};

// Calls f(run, l, t, r) for the contiguous run of B.Cols() values of every row
// of the block, in storage order (time slot, layer, row), and then
// plane(doneIndex) after each (time slot, layer) plane. plane may call event
// handlers; should one of them resize the array, the walk stops there.
template <class F, class P>
void ForEachRun(const TMat4D& M, const TBlock4& B, F f, P plane) {
  // Offsets below are formed from this base and these counts, which is why the walk ends as soon
  // as the watch reports a change.
  const TStorageWatch watch{M};
  const double* base = M.Storage().data();
  const int64_t nx = M.NrOfColumns(), ny = M.NrOfRows(), nz = M.NrOfLayers();
  int64_t done = 0;
  for (int t = B.t0; t <= B.t1; ++t)
    for (int l = B.l0; l <= B.l1; ++l) {
      // f receives the row's run starting at column c0 of the block, followed by l, t and r in
      // that argument order.
      for (int r = B.r0; r <= B.r1; ++r) f(base + Offset(nx, ny, nz, B.c0, r, l, t), l, t, r);
      plane(++done);
      // Checked after each plane callback, so a resize from a handler ends the walk before base is
      // used again.
      if (watch.Changed()) return;
    }
}

// Calls f(run) for every (time slot, layer) plane of the block, in storage
// order: a run of B.Rows() pieces of B.Cols() contiguous values, NrOfColumns
// apart. after(doneIndex) follows each plane and may call event handlers.
template <class F, class P>
void ForEachPlane(const TMat4D& M, const TBlock4& B, F f, P after) {
  const TStorageWatch watch{M};
  const int64_t nx = M.NrOfColumns(), ny = M.NrOfRows(), nz = M.NrOfLayers();
  int64_t done = 0;
  for (int t = B.t0; t <= B.t1; ++t)
    for (int l = B.l0; l <= B.l1; ++l) {
      // The plane's start is re-read from Storage() each time; it holds B.Rows() pieces of
      // B.Cols() values, nx apart.
      f(detail::TRun<double>{M.Storage().data() + Offset(nx, ny, nz, B.c0, B.r0, l, t), B.Cols(), 1, B.Rows(), nx});
      after(++done);
      if (watch.Changed()) return;
    }
}

// Sum S of the block's values x, sum D of (x - Shift) and sum Q of
// (x - Shift)^2, plane by plane (eight lanes within a plane, the planes added in
// storage order). Global progress as planes are done.
void BlockSumSq(const TMat4D& M, const TBlock4& B, double Shift, double& S, double& D, double& Q) {
  S = 0.0;
  D = 0.0;
  Q = 0.0;
  // Progress is counted in (column, row) pairs; after d of the planes, AdvanceShare brings it to
  // the matching share d / Planes of those pairs.
  detail::TPairProgress progress(B.Pairs());
  ForEachPlane(
      M, B,
      [&](const detail::TRun<double>& plane) {
        // Plane totals are added in storage order, so the result depends only on the block and not
        // on scheduling.
        const std::array<double, 3> sq = detail::RunSumSq(plane, Shift);
        S += sq[0];
        D += sq[1];
        Q += sq[2];
      },
      [&](int64_t done) { progress.AdvanceShare(B.Pairs(), done, B.Planes()); });
}

// Raises the array's "not enough memory on heap".
auto NoMemory(const TMat4D& M) {
  // Captures M by reference; the returned callable must not outlive M.
  return [&M] { detail::RaiseMatrixNoMemory(M.Name()); };
}

// The block's values in storage order; the memory error when they cannot be held.
std::vector<double> CopyBlock(const TMat4D& M, const TBlock4& B) {
  // The selection later indexes with int (see Percentile), so a block above INT_MAX cells raises
  // the memory error instead of being copied.
  if (B.Count() > std::numeric_limits<int>::max()) detail::RaiseMatrixNoMemory(M.Name());
  std::vector<double> values = detail::ScratchBuffer<double>(static_cast<uint64_t>(B.Count()), NoMemory(M));
  double* out = values.data();
  // Rows are appended in storage order, B.Cols() values at a time; the empty plane callback steps
  // no progress.
  ForEachRun(
      M, B, [&](const double* x, int, int, int) { out = std::copy(x, x + B.Cols(), out); }, [](int64_t) {});
  return values;
}

// The 0-based rank detail::RankSelect selects among n values (prob already
// clamped), needed before the selection to test the frequent-value shortcut.
int RankOf(int64_t n, double prob) {
  // Rounded with saturation so a huge product cannot overflow, then clamped into 0..n - 1; n = 4
  // and prob 100 give 4, clamped to 3.
  int64_t k = RoundToInt64Saturated(static_cast<double>(n) * prob / 100.0);
  return static_cast<int>(std::clamp<int64_t>(k, 0, n - 1));
}

// Picks ReduceLayers' accumulator rule; only lrStdDev needs the second sum of squares.
enum TLayerReduction { lrMean, lrMax, lrMin, lrStdDev };

}  // namespace

TMat4D::TMat4D(TComponent* AOwner) : TComponent(AOwner) {
  FData = detail::AllocMatrixBlock<double>(Name(), 1, 1);
}

// Throws DARIMatrixError with the component's message built from its name and Text; never returns.
void TMat4D::RaiseError(const char* Text) const { throw DARIMatrixError(ComponentMessage(Name(), Text)); }

// Each setter clamps to at least 1 and keeps the other three counts.
void TMat4D::SetNrOfColumns(int Value) { Resize(std::max(Value, 1), FNumY, FNumZ, FNumT); }
void TMat4D::SetNrOfRows(int Value) { Resize(FNumX, std::max(Value, 1), FNumZ, FNumT); }
void TMat4D::SetNrOfLayers(int Value) { Resize(FNumX, FNumY, std::max(Value, 1), FNumT); }
void TMat4D::SetNrOfTimeSlots(int Value) { Resize(FNumX, FNumY, FNumZ, std::max(Value, 1)); }

// Swaps Block into FData, so the caller's vector receives the old storage; the caller must supply
// Nc x Nr x Nl x Nt cells. No event fires here.
void TMat4D::Install(std::vector<double>& Block, int Nc, int Nr, int Nl, int Nt) {
  FData.swap(Block);
  FNumX = Nc;
  FNumY = Nr;
  FNumZ = Nl;
  FNumT = Nt;
}

// The new storage exists before any count changes, so a failed allocation
// leaves the array as it was.
bool TMat4D::Resize(int Nc, int Nr, int Nl, int Nt) {
  // Counts below 1 or the current shape return true with no allocation and no event.
  if (Nc < 1 || Nr < 1 || Nl < 1 || Nt < 1) return true;
  if (Nc == FNumX && Nr == FNumY && Nl == FNumZ && Nt == FNumT) return true;
  // Cell counts are checked stepwise (plane, plane x layers, then x time slots), so an overflowing
  // product raises before anything changes.
  const size_t plane = detail::CheckedMatrixCells(Name(), Nc, Nr, sizeof(double));
  const size_t slot = detail::CheckedMatrixCells(Name(), static_cast<int64_t>(plane), Nl, sizeof(double));
  std::vector<double> block = detail::AllocMatrixBlock<double>(Name(), static_cast<int64_t>(slot), Nt);
  const int keepX = std::min(Nc, FNumX);
  // The overlap is copied a row at a time: keepX contiguous columns for each (row, layer, slot),
  // since the column is the fastest index in both layouts.
  for (int t = 1; t <= std::min(Nt, FNumT); ++t)
    for (int l = 1; l <= std::min(Nl, FNumZ); ++l)
      for (int r = 1; r <= std::min(Nr, FNumY); ++r) {
        const double* src = FData.data() + Offset(FNumX, FNumY, FNumZ, 1, r, l, t);
        std::copy(src, src + keepX, block.data() + Offset(Nc, Nr, Nl, 1, r, l, t));
      }
  // Installed only after the copy, so the old values were readable throughout; the old storage is
  // released with block.
  Install(block, Nc, Nr, Nl, Nt);
  Changed();
  return true;
}

// Resize returns true on every path, so Fill always runs; as Fill fires OnChange, a real resize
// fires it twice.
bool TMat4D::ResizeAndClear(int Nc, int Nr, int Nl, int Nt) {
  const bool done = Resize(Nc, Nr, Nl, Nt);
  if (done) Fill(0.0);
  return done;
}

// Unlike TMat3D::Fill, this fires OnChange.
void TMat4D::Fill(double value) {
  std::fill(FData.begin(), FData.end(), value);
  Changed();
}

// For 3 x 4 x 2 x 5 the count is 2, so only (1, 1, 1, 1) and (2, 2, 2, 2) change.
void TMat4D::FillDiag(double value) {
  const int n = std::min({FNumX, FNumY, FNumZ, FNumT});
  for (int i = 1; i <= n; ++i) FData[Index(i, i, i, i)] = value;
  Changed();
}

// An out-of-range layer is ignored and no event fires; in each time slot the layer is one
// contiguous plane of FNumX x FNumY cells starting at (1, 1, Layer, t).
void TMat4D::FillLayer(int Layer, double value) {
  if (Layer < 1 || Layer > FNumZ) return;
  const size_t plane = static_cast<size_t>(FNumX) * static_cast<size_t>(FNumY);
  for (int t = 1; t <= FNumT; ++t) {
    double* p = FData.data() + Index(1, 1, Layer, t);
    std::fill(p, p + plane, value);
  }
}

// Cells are visited column, row, layer, time slot rather than in storage order, so each generator
// draw goes to a cell in that nesting.
void TMat4D::FillRandomUniform(double RangeLow, double RangeHigh) {
  for (int c = 1; c <= FNumX; ++c)
    for (int r = 1; r <= FNumY; ++r)
      for (int l = 1; l <= FNumZ; ++l)
        for (int t = 1; t <= FNumT; ++t) FData[Index(c, r, l, t)] = RangeLow + UniformRandom() * (RangeHigh - RangeLow);
  Changed();
}

void TMat4D::FillRandomGauss(double Mean, double StdDev) {
  for (int c = 1; c <= FNumX; ++c)
    for (int r = 1; r <= FNumY; ++r)
      for (int l = 1; l <= FNumZ; ++l)
        for (int t = 1; t <= FNumT; ++t) FData[Index(c, r, l, t)] = GRandom() * StdDev + Mean;
  Changed();
}

void TMat4D::MakeValidColRange(int& LowCol, int& HighCol) const { detail::MakeValidRange(LowCol, HighCol, FNumX); }
void TMat4D::MakeValidRowRange(int& LowRow, int& HighRow) const { detail::MakeValidRange(LowRow, HighRow, FNumY); }
void TMat4D::MakeValidLayerRange(int& LowLayer, int& HighLayer) const {
  detail::MakeValidRange(LowLayer, HighLayer, FNumZ);
}
void TMat4D::MakeValidTSlotRange(int& LowTSlot, int& HighTSlot) const {
  detail::MakeValidRange(LowTSlot, HighTSlot, FNumT);
}

void TMat4D::Find(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer, int LowTimeSlot,
                  int HighTimeSlot, double Value, int& ColIx, int& RowIx, int& LayerIx, int& TimeSlotIx) const {
  // Zeroed first, so a block with no element closer than uc_MaxDouble leaves all four outputs at
  // 0.
  ColIx = RowIx = LayerIx = TimeSlotIx = 0;
  const TBlock4 B = MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  // Scanned in storage order; of equally close elements the one first in the
  // visiting order (column, row, layer, time slot) is kept.
  double best = static_cast<double>(uc_MaxDouble);
  ForEachRun(
      *this, B,
      [&](const double* x, int l, int t, int r) {
        for (int i = 0; i < B.Cols(); ++i) {
          const double d = std::abs(x[i] - Value);
          const int c = B.c0 + i;
          // Runs arrive time slot first, so a later element can precede the current best in
          // (column, row, layer, slot) order; the tuple test lets it win ties. Equal distances at
          // (2, 1, 1, 1) seen first and (1, 1, 1, 2) seen later end at (1, 1, 1, 2). ColIx != 0
          // keeps a distance equal to the start value from counting as a tie before any hit.
          if (d < best || (d == best && ColIx != 0 &&
                           std::tie(c, r, l, t) < std::tie(ColIx, RowIx, LayerIx, TimeSlotIx))) {
            best = d;
            ColIx = c;
            RowIx = r;
            LayerIx = l;
            TimeSlotIx = t;
          }
        }
      },
      [](int64_t) {});
}

void TMat4D::MinMax(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer, int LowTimeSlot,
                    int HighTimeSlot, double& Minimum, double& Maximum) const {
  Minimum = static_cast<double>(uc_MaxReal);
  Maximum = -static_cast<double>(uc_MaxReal);
  const TBlock4 B = MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  detail::TPairProgress progress(B.Pairs());
  // Extremes are kept in locals and start at +-uc_MaxReal; only elements beyond them move them.
  double lo = Minimum, hi = Maximum;
  ForEachPlane(
      *this, B,
      [&](const detail::TRun<double>& plane) {
        detail::ForEachInRun(plane, [&](double x) {
          if (x < lo) lo = x;
          if (x > hi) hi = x;
        });
      },
      [&](int64_t done) { progress.AdvanceShare(B.Pairs(), done, B.Planes()); });
  Minimum = lo;
  Maximum = hi;
}

void TMat4D::MeanVar(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer,
                     int LowTimeSlot, int HighTimeSlot, double& Mean, double& Variance) const {
  const TBlock4 B = MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  // Shifted by the block's first finite value in storage order (see MeanVarFromSums).
  double shift = 0.0;
  // Searched plane by plane in storage order until a finite value appears; if the block holds
  // none, shift stays 0.
  bool found = false;
  const int64_t nx = NrOfColumns(), ny = NrOfRows(), nz = NrOfLayers();
  for (int t = B.t0; t <= B.t1 && !found; ++t)
    for (int l = B.l0; l <= B.l1 && !found; ++l) {
      const detail::TRun<double> plane{Storage().data() + Offset(nx, ny, nz, B.c0, B.r0, l, t), B.Cols(), 1,
                                       B.Rows(), nx};
      found = detail::FindFirstFinite(plane, shift);
    }
  double S, D, Q;
  // One pass yields S, D and Q around shift; for values 1e9 + 1 and 1e9 + 3 with shift 1e9 + 1, D
  // = 2 and Q = 4 while S = 2e9 + 4.
  BlockSumSq(*this, B, shift, S, D, Q);
  // MeanVarFromSums, with the default rule, turns the element count and the three sums into Mean
  // and Variance.
  detail::MeanVarFromSums(B.Count(), S, D, Q, detail::TMeanVarRule{}, Mean, Variance);
}

double TMat4D::Sum(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer, int LowTimeSlot,
                   int HighTimeSlot) const {
  double S, D, Q;
  // With shift 0, S is the plain sum and Q the sum of squares; D repeats S and is dropped.
  BlockSumSq(*this, MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot), 0.0,
             S, D, Q);
  return S;
}

double TMat4D::SquaredSum(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer,
                          int LowTimeSlot, int HighTimeSlot) const {
  double S, D, Q;
  BlockSumSq(*this, MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot), 0.0,
             S, D, Q);
  return Q;
}

int TMat4D::CountValues(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer,
                        int LowTimeslot, int HighTimeslot, double RangeLow, double RangeHigh) const {
  const TBlock4 B = MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeslot, HighTimeslot);
  int64_t count = 0;
  ForEachPlane(
      *this, B,
      [&](const detail::TRun<double>& plane) {
        // Both bounds are inclusive and a NaN compares false, so NaNs are never counted and
        // RangeLow above RangeHigh counts nothing.
        detail::ForEachInRun(plane, [&](double x) { count += (x >= RangeLow && x <= RangeHigh) ? 1 : 0; });
      },
      [](int64_t) {});
  // Saturates at INT_MAX rather than wrapping.
  return static_cast<int>(std::min<int64_t>(count, std::numeric_limits<int>::max()));
}

double TMat4D::Percentile(double prob, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer,
                          int HighLayer, int LowTimeSlot, int HighTimeSlot) const {
  prob = detail::ClampProb(prob);
  const TBlock4 B = MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  // Five random elements propose a value that is likely to be frequent (a
  // background level); the first one drawn twice, else 0.
  double drawn[5];
  // The draws consume the process-wide generator without reseeding; they only decide whether the
  // shortcut applies, not the value returned.
  for (double& v : drawn) {
    const int c = B.c0 + UniformRandomInt(B.Cols());
    const int r = B.r0 + UniformRandomInt(B.Rows());
    const int l = B.l0 + UniformRandomInt(B.Layers());
    const int t = B.t0 + UniformRandomInt(B.Slots());
    v = FData[Index(c, r, l, t)];
  }
  double candidate = 0.0;
  // Takes the first drawn value that has a duplicate among the five; if all five differ, the
  // candidate stays 0.
  for (int i = 0; i < 5; ++i)
    if (std::count(drawn, drawn + 5, drawn[i]) >= 2) {
      candidate = drawn[i];
      break;
    }
  // The block copy comes after the draws and raises the memory error when it cannot be held.
  std::vector<double> values = CopyBlock(*this, B);
  // A NaN has no rank: the percentile of values holding one is NaN.
  if (detail::AnyNaN(std::span<const double>(values))) return std::numeric_limits<double>::quiet_NaN();
  int64_t below = 0, equal = 0;
  for (double x : values) {
    below += x < candidate ? 1 : 0;
    equal += x == candidate ? 1 : 0;
  }
  // The candidate is the answer exactly when the rank falls among its copies.
  const int k = RankOf(static_cast<int64_t>(values.size()), prob);
  // Sorted, the copies of candidate fill ranks below to below + equal - 1; values 0, 0, 0, 5 with
  // candidate 0 give below 0, equal 3, and k = 2 lies among them, so no selection runs.
  if (k >= below && k < below + equal) return candidate;
  // Otherwise a full selection of rank k over indices 0..n - 1; the int bounds hold because
  // CopyBlock refused blocks above INT_MAX.
  return QuickSelect(std::span<double>(values), k, 0, static_cast<int>(values.size()) - 1);
}

double TMat4D::Percentile(double prob, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer,
                          int HighLayer, int LowTimeSlot, int HighTimeSlot, int SampleSize) const {
  prob = detail::ClampProb(prob);
  const TBlock4 B = MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  // The unsampled call rebuilds the block from the same raw bounds, so it covers the same cells;
  // sampling is used only when SampleSize is below Count.
  if (SampleSize <= 0 || SampleSize >= B.Count())
    return Percentile(prob, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot);
  std::vector<double> drawn = detail::ScratchBuffer<double>(static_cast<uint64_t>(SampleSize), NoMemory(*this));
  // Reseeding from the clock makes consecutive sampled calls differ, and it also resets the
  // generator for every other user.
  RandomizeFromClock();
  for (double& v : drawn) {
    const int c = B.c0 + UniformRandomInt(B.Cols());
    const int r = B.r0 + UniformRandomInt(B.Rows());
    const int l = B.l0 + UniformRandomInt(B.Layers());
    const int t = B.t0 + UniformRandomInt(B.Slots());
    v = FData[Index(c, r, l, t)];
  }
  return detail::RankSelect(drawn, prob);
}

namespace {

// The four reductions along layers and time slots. The block is read once in
// storage order into per-pixel accumulators (pixel (c, r) at (r - r0) cols +
// (c - c0)), then DestMat receives the results column by column.
void ReduceLayers(const TMat4D& M, TLayerReduction Kind, TMatrix* DestMat, const TBlock4& B) {
  // With no destination nothing is read or allocated.
  if (DestMat == nullptr) return;
  const int cols = B.Cols(), rows = B.Rows();
  const int64_t pixels = B.Pairs();
  // Max starts at -uc_MaxReal, min at +uc_MaxReal, and the two summing kinds at 0.
  const double start = Kind == lrMax ? -static_cast<double>(uc_MaxReal)
                                     : (Kind == lrMin ? static_cast<double>(uc_MaxReal) : 0.0);
  // One cell per pixel; pixel (c, r) sits at (r - r0) * cols + (c - c0), which matches a run's
  // column order, so x[i] folds into a[i].
  std::vector<double> acc = detail::ScratchBuffer<double>(static_cast<uint64_t>(pixels), NoMemory(M), start);
  std::vector<double> acc2;
  // Only the standard deviation needs the second per-pixel sum, of squares.
  if (Kind == lrStdDev) acc2 = detail::ScratchBuffer<double>(static_cast<uint64_t>(pixels), NoMemory(M));
  detail::TPairProgress progress(pixels);
  ForEachRun(
      M, B,
      [&](const double* x, int, int, int r) {
        // Points at the accumulators of row r; the run's layer and time slot are irrelevant, since
        // every plane folds into the same pixel.
        double* a = acc.data() + static_cast<int64_t>(r - B.r0) * cols;
        switch (Kind) {
          case lrMean:
            for (int i = 0; i < cols; ++i) a[i] += x[i];
            break;
          case lrMax:
            for (int i = 0; i < cols; ++i) a[i] = x[i] > a[i] ? x[i] : a[i];
            break;
          case lrMin:
            for (int i = 0; i < cols; ++i) a[i] = x[i] < a[i] ? x[i] : a[i];
            break;
          case lrStdDev: {
            double* q = acc2.data() + static_cast<int64_t>(r - B.r0) * cols;
            for (int i = 0; i < cols; ++i) {
              a[i] += x[i];
              q[i] += x[i] * x[i];
            }
            break;
          }
        }
      },
      [&](int64_t done) { progress.AdvanceShare(pixels, done, B.Planes()); });
  // DestMat's own handlers run while it is resized; no handler runs after the
  // size check, so the writes stay inside it.
  DestMat->ResizeAndClear(cols, rows);
  // If a handler on DestMat changed its shape during ResizeAndClear, nothing is written, because
  // the ColPtr writes below assume cols x rows.
  if (DestMat->NrOfColumns() != cols || DestMat->NrOfRows() != rows) return;
  // Every pixel saw the same number of planes, Layers x Slots.
  const double n = static_cast<double>(B.Planes());
  for (int c = 0; c < cols; ++c) {
    double* dest = DestMat->ColPtr(c + 1);
    for (int r = 0; r < rows; ++r) {
      // Back from the row-major accumulator to column-by-column output: pixel (c, r) is at r *
      // cols + c.
      const size_t p = static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
      double v = acc[p];
      if (Kind == lrMean) {
        v = v / n;
      } else if (Kind == lrStdDev) {
        const double mean = v / n;
        const double radicand = acc2[p] / n - mean * mean;
        // Population variance as mean of squares minus squared mean; values 1 and 3 give 5 - 4 = 1
        // and a deviation of 1. A radicand at or below 0, e.g. from rounding, gives 0.
        v = radicand > 0.0 ? std::sqrt(radicand) : 0.0;
      }
      // dest[r] is row r + 1 of column c + 1 of DestMat.
      dest[r] = v;
    }
  }
  // One OnChange covers all writes, after the events ResizeAndClear raised itself.
  DestMat->Changed();
}

}  // namespace

void TMat4D::MeanOfLayersToMatrix(TMatrix* DestMat, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer,
                                  int HighLayer, int LowTimeSlot, int HighTimeSlot) const {
  ReduceLayers(*this, lrMean, DestMat,
               MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot));
}
void TMat4D::MaximumOfLayersToMatrix(TMatrix* DestMat, int LowCol, int HighCol, int LowRow, int HighRow,
                                     int LowLayer, int HighLayer, int LowTimeSlot, int HighTimeSlot) const {
  ReduceLayers(*this, lrMax, DestMat,
               MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot));
}
void TMat4D::MinimumOfLayersToMatrix(TMatrix* DestMat, int LowCol, int HighCol, int LowRow, int HighRow,
                                     int LowLayer, int HighLayer, int LowTimeSlot, int HighTimeSlot) const {
  ReduceLayers(*this, lrMin, DestMat,
               MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot));
}
void TMat4D::StdDevOfLayersToMatrix(TMatrix* DestMat, int LowCol, int HighCol, int LowRow, int HighRow,
                                    int LowLayer, int HighLayer, int LowTimeSlot, int HighTimeSlot) const {
  ReduceLayers(*this, lrStdDev, DestMat,
               MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeSlot, HighTimeSlot));
}

void TMat4D::Cut(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer, int LowTimeslot,
                 int HighTimeslot) {
  const TBlock4 B = MakeBlock(*this, LowCol, HighCol, LowRow, HighRow, LowLayer, HighLayer, LowTimeslot, HighTimeslot);
  // The whole kept block is allocated before anything changes, so a failed allocation leaves the
  // array intact.
  std::vector<double> block = detail::AllocMatrixBlock<double>(Name(), B.Count(), 1);
  // One copy serves both passes of the progress count (out, then back).
  detail::TPercentSteps percent(FOnPercentDone, this, 2 * B.Planes());
  double* out = block.data();
  // Rows are appended in storage order, which is already the layout of the smaller array; each
  // plane counts two steps of the 2 x Planes total, covering copy and install together.
  ForEachRun(
      *this, B, [&](const double* x, int, int, int) { out = std::copy(x, x + B.Cols(), out); },
      [&](int64_t) { percent.Advance(2); });
  // The kept block becomes the whole array and OnChange fires once.
  Install(block, B.Cols(), B.Rows(), B.Layers(), B.Slots());
  Changed();
}

void TMat4D::Resample(int XDiv, int XOffset, int YDiv, int YOffset, int ZDiv, int ZOffset, int TDiv, int TOffset,
                      bool Average) {
  // Per dimension: divisor (at least 1), offset reduced modulo it, new extent.
  struct TAxis {
    int64_t div, off, n;
  };
  // Per axis the divisor is at least 1 and the new extent covers every start from off + 1 on;
  // Count 10, Div 3, Off 1 give n = (10 - 1 - 1) / 3 + 1 = 3, with starts at 2, 5 and 8.
  auto axis = [](int Div, int Off, int Count) {
    const int64_t d = std::max(Div, 1);
    // C++ % keeps the sign, so a negative offset gives a first start at or below 0; the bounds
    // checks below then skip those cells.
    const int64_t o = Off % d;
    return TAxis{d, o, (Count - o - 1) / d + 1};
  };
  const TAxis ax = axis(XDiv, XOffset, FNumX), ay = axis(YDiv, YOffset, FNumY), az = axis(ZDiv, ZOffset, FNumZ),
              at = axis(TDiv, TOffset, FNumT);
  const size_t plane = detail::CheckedMatrixCells(Name(), ax.n, ay.n, sizeof(double));
  const size_t slot = detail::CheckedMatrixCells(Name(), static_cast<int64_t>(plane), az.n, sizeof(double));
  std::vector<double> block = detail::AllocMatrixBlock<double>(Name(), static_cast<int64_t>(slot), at.n);
  // The full product of the four divisors, used as the divisor even where a block is cut short at
  // an edge.
  const double blockSize = static_cast<double>(ax.div) * static_cast<double>(ay.div) *
                           static_cast<double>(az.div) * static_cast<double>(at.div);
  // First covered old index (1-based) of new index k along an axis, and the
  // covered range clipped into 1..Count.
  auto first = [](const TAxis& a, int64_t k) { return (k - 1) * a.div + a.off + 1; };
  // One progress step per new (layer, time slot) plane.
  detail::TPercentSteps percent(FOnPercentDone, this, at.n * az.n);
  double* out = block.data();
  for (int64_t t = 1; t <= at.n; ++t)
    for (int64_t l = 1; l <= az.n; ++l) {
      for (int64_t r = 1; r <= ay.n; ++r)
        for (int64_t c = 1; c <= ax.n; ++c) {
          // Old 1-based start of the cell block that maps onto new element (c, r, l, t).
          const int64_t x0 = first(ax, c), y0 = first(ay, r), z0 = first(az, l), t0 = first(at, t);
          double v = 0.0;
          if (!Average) {
            // Without averaging the block's first cell is taken, or 0 when it lies outside the old
            // array.
            if (x0 >= 1 && x0 <= FNumX && y0 >= 1 && y0 <= FNumY && z0 >= 1 && z0 <= FNumZ && t0 >= 1 && t0 <= FNumT)
              v = FData[static_cast<size_t>(Offset(FNumX, FNumY, FNumZ, static_cast<int>(x0), static_cast<int>(y0),
                                                   static_cast<int>(z0), static_cast<int>(t0)))];
          } else {
            double s = 0.0;
            // Each range is clipped into 1..count, so only existing cells add to s.
            for (int64_t tt = std::max<int64_t>(t0, 1); tt <= std::min<int64_t>(t0 + at.div - 1, FNumT); ++tt)
              for (int64_t zz = std::max<int64_t>(z0, 1); zz <= std::min<int64_t>(z0 + az.div - 1, FNumZ); ++zz)
                for (int64_t yy = std::max<int64_t>(y0, 1); yy <= std::min<int64_t>(y0 + ay.div - 1, FNumY); ++yy)
                  for (int64_t xx = std::max<int64_t>(x0, 1); xx <= std::min<int64_t>(x0 + ax.div - 1, FNumX); ++xx)
                    s += FData[static_cast<size_t>(Offset(FNumX, FNumY, FNumZ, static_cast<int>(xx),
                                                          static_cast<int>(yy), static_cast<int>(zz),
                                                          static_cast<int>(tt)))];
            // Dividing by blockSize rather than the number of summed cells counts missing edge
            // cells as 0: Div 3 with only 2 cells left divides their sum by 3.
            v = s / blockSize;
          }
          *out++ = v;
        }
      percent.Advance(1);
    }
  // The new extents come from ints, so the casts keep their values; OnChange follows.
  Install(block, static_cast<int>(ax.n), static_cast<int>(ay.n), static_cast<int>(az.n), static_cast<int>(at.n));
  Changed();
}

bool TMat4D::Transpose() {
  // A second block of equal size is allocated up front; a failure raises before anything changes.
  std::vector<double> block = detail::AllocMatrixBlock<double>(Name(), static_cast<int64_t>(FData.size()), 1);
  const int nx = FNumX, ny = FNumY;
  const size_t planeSize = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  const size_t planes = static_cast<size_t>(FNumZ) * static_cast<size_t>(FNumT);
  // The total covers both passes, nx x ny steps each.
  detail::TPercentSteps percent(FOnPercentDone, this, 2 * static_cast<int64_t>(nx) * ny);
  // First pass: old column c becomes new row c in every plane.
  for (int c = 0; c < nx; ++c) {
    // An abort returns false with the array unchanged, since block is not yet installed.
    if (AbortMathProc) return false;
    for (size_t p = 0; p < planes; ++p) {
      const double* src = FData.data() + p * planeSize + static_cast<size_t>(c);
      double* dst = block.data() + p * planeSize + static_cast<size_t>(c) * static_cast<size_t>(ny);
      // Within each (layer, slot) plane, element (c, r) at r * nx + c moves to c * ny + r, i.e. to
      // column r, row c of an ny-column array.
      for (int r = 0; r < ny; ++r) dst[r] = src[static_cast<size_t>(r) * static_cast<size_t>(nx)];
    }
    percent.Advance(ny);
    // A progress handler may resize the array; then the half-built transpose is dropped and false
    // returned.
    if (FData.size() != block.size() || FNumX != nx || FNumY != ny) return false;  // resized by a handler
  }
  // Second pass over the new columns: the copy is complete, the array is
  // replaced only when no abort arrives here either.
  for (int c = 0; c < ny; ++c) {
    if (AbortMathProc) return false;
    percent.Advance(nx);
  }
  // Checked again after the second pass's handlers, right before installation.
  if (FData.size() != block.size() || FNumX != nx || FNumY != ny) return false;
  // Columns and rows swap counts; layers and time slots stay.
  Install(block, ny, nx, FNumZ, FNumT);
  Changed();
  return true;
}

void TMat4D::MirrorColumns() {
  // Each group of FNumX cells is one row of one plane, so reversing it mirrors the columns.
  for (size_t i = 0; i < FData.size(); i += static_cast<size_t>(FNumX))
    std::reverse(FData.begin() + static_cast<std::ptrdiff_t>(i),
                 FData.begin() + static_cast<std::ptrdiff_t>(i) + FNumX);
  Changed();
}

namespace {
// Reverses the order of Count consecutive blocks of Size elements inside every
// group of Count * Size elements of Data.
void MirrorBlocks(std::vector<double>& Data, size_t Size, size_t Count) {
  // A group is one enclosing unit, e.g. a plane for rows; swapping block a with block Count - 1 -
  // a reverses their order. Count 1 makes b 0, so nothing swaps.
  const size_t group = Size * Count;
  for (size_t g = 0; g < Data.size(); g += group)
    for (size_t a = 0, b = Count - 1; a < b; ++a, --b)
      std::swap_ranges(Data.begin() + static_cast<std::ptrdiff_t>(g + a * Size),
                       Data.begin() + static_cast<std::ptrdiff_t>(g + (a + 1) * Size),
                       Data.begin() + static_cast<std::ptrdiff_t>(g + b * Size));
}
}  // namespace

void TMat4D::MirrorRows() {
  MirrorBlocks(FData, static_cast<size_t>(FNumX), static_cast<size_t>(FNumY));
  Changed();
}

void TMat4D::MirrorLayers() {
  MirrorBlocks(FData, static_cast<size_t>(FNumX) * static_cast<size_t>(FNumY), static_cast<size_t>(FNumZ));
  Changed();
}

void TMat4D::MirrorTimeSlots() {
  MirrorBlocks(FData, static_cast<size_t>(FNumX) * static_cast<size_t>(FNumY) * static_cast<size_t>(FNumZ),
               static_cast<size_t>(FNumT));
  Changed();
}

void TMat4D::CopyFrom(const TMat4D* MatSource, int SrcLowCol, int SrcHighCol, int SrcLowRow, int SrcHighRow,
                      int SrcLowLayer, int SrcHighLayer, int SrcLowTSlot, int SrcHighTSlot, int DestCol, int DestRow,
                      int DestLayer, int DestTSlot) {
  if (MatSource == nullptr) return;
  const TBlock4 B = MakeBlock(*MatSource, SrcLowCol, SrcHighCol, SrcLowRow, SrcHighRow, SrcLowLayer, SrcHighLayer,
                              SrcLowTSlot, SrcHighTSlot);
  // Shift from source to target index per dimension, in 64 bits; the part of
  // the block landing inside this array is copied, the rest skipped.
  const int64_t dc = static_cast<int64_t>(DestCol) - B.c0, dr = static_cast<int64_t>(DestRow) - B.r0;
  const int64_t dl = static_cast<int64_t>(DestLayer) - B.l0, dt = static_cast<int64_t>(DestTSlot) - B.t0;
  // Clipped to targets inside this array; source columns 1..5 with DestCol -1 give dc = -2 and c0
  // = max(1, 3) = 3, so columns 3..5 land at 1..3 when FNumX allows.
  const int64_t c0 = std::max<int64_t>(B.c0, 1 - dc), c1 = std::min<int64_t>(B.c1, FNumX - dc);
  const int64_t r0 = std::max<int64_t>(B.r0, 1 - dr), r1 = std::min<int64_t>(B.r1, FNumY - dr);
  const int64_t l0 = std::max<int64_t>(B.l0, 1 - dl), l1 = std::min<int64_t>(B.l1, FNumZ - dl);
  const int64_t t0 = std::max<int64_t>(B.t0, 1 - dt), t1 = std::min<int64_t>(B.t1, FNumT - dt);
  detail::TPairProgress progress(B.Pairs());
  if (c0 <= c1 && r0 <= r1 && l0 <= l1 && t0 <= t1) {
    // A copy onto itself reads a snapshot, so every value is the one from
    // before the copy.
    std::vector<double> snapshot;
    const double* src = MatSource->FData.data();
    if (MatSource == this) {
      // A self-copy reads from a snapshot so overlapping source and target give pre-copy values; a
      // failed snapshot raises before anything is written.
      snapshot = detail::RaiseOnAllocFailure(NoMemory(*this), [&] { return FData; });
      src = snapshot.data();
    }
    const int64_t sx = MatSource->FNumX, sy = MatSource->FNumY, sz = MatSource->FNumZ;
    // Columns of a row are contiguous in both arrays, so each row of the overlap moves with one
    // std::copy.
    const size_t run = static_cast<size_t>(c1 - c0 + 1);
    for (int64_t t = t0; t <= t1; ++t)
      for (int64_t l = l0; l <= l1; ++l)
        for (int64_t r = r0; r <= r1; ++r) {
          const double* from = src + Offset(sx, sy, sz, static_cast<int>(c0), static_cast<int>(r),
                                            static_cast<int>(l), static_cast<int>(t));
          std::copy(from, from + run,
                    FData.data() + Index(static_cast<int>(c0 + dc), static_cast<int>(r + dr),
                                         static_cast<int>(l + dl), static_cast<int>(t + dt)));
        }
  }
  // The steps come after the copy: a feedback procedure may then do anything.
  progress.Advance(B.Pairs());
  // OnChange fires even when the clipped range was empty and nothing was copied.
  Changed();
}

void TMat4D::Clone(const TMat4D* MatSource) {
  if (MatSource == nullptr) return;
  if (MatSource != this) {
    // Resize is a no-op when the counts already match, so FData has exactly the source's size
    // before the copy.
    Resize(MatSource->FNumX, MatSource->FNumY, MatSource->FNumZ, MatSource->FNumT);
    std::copy(MatSource->FData.begin(), MatSource->FData.end(), FData.begin());
  }
  // A temporary progress over the column x row pairs is advanced by its whole count at once.
  detail::TPairProgress(static_cast<int64_t>(FNumX) * FNumY).Advance(static_cast<int64_t>(FNumX) * FNumY);
  Changed();
}

void TMat4D::Assign(const TPersistent* Source) {
  const auto* src = dynamic_cast<const TMat4D*>(Source);
  if (src == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  // Self-assignment does nothing, not even firing an event.
  if (src == this) return;
  // The copy is made into a fresh block before installation, so a failed allocation leaves the
  // array unchanged.
  std::vector<double> block = detail::AllocMatrixBlock<double>(Name(), static_cast<int64_t>(src->FData.size()), 1);
  std::copy(src->FData.begin(), src->FData.end(), block.begin());
  Install(block, src->FNumX, src->FNumY, src->FNumZ, src->FNumT);
  FDataID = src->FDataID;
  // Event handlers are copied along with the data, so the target afterwards notifies the source's
  // handlers.
  FOnChange = src->FOnChange;
  FOnPercentDone = src->FOnPercentDone;
  FOnReadElement = src->FOnReadElement;
}

void TMat4D::AssignTo(TPersistent* Dest) const {
  // Another TMat4D is served by its own Assign; any other target goes to the base class.
  if (auto* d = dynamic_cast<TMat4D*>(Dest)) {
    d->Assign(this);
    return;
  }
  TPersistent::AssignTo(Dest);
}

void TMat4D::CopyTimeSlotToMat3D(TMat3D* DestMat, int LowCol, int HighCol, int LowRow, int HighRow, int LowLay,
                                 int HighLay, int TimeSlot) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  MakeValidLayerRange(LowLay, HighLay);
  // The time slot is checked before the null destination, so a bad slot raises either way.
  if (TimeSlot < 1 || TimeSlot > FNumT) RaiseError("specified time slot beyond data range");
  if (DestMat == nullptr) return;
  // DestMat takes the made-valid extents, and each element is written through its SetVal.
  DestMat->Resize(HighCol - LowCol + 1, HighRow - LowRow + 1, HighLay - LowLay + 1);
  for (int c = LowCol; c <= HighCol; ++c)
    for (int r = LowRow; r <= HighRow; ++r)
      for (int l = LowLay; l <= HighLay; ++l)
        DestMat->SetVal(c - LowCol + 1, r - LowRow + 1, l - LowLay + 1, GetVal(c, r, l, TimeSlot));
}

void TMat4D::CopyMat3DToTimeSlot(const TMat3D* SrcMat, int SrcLowCol, int SrcHighCol, int SrcLowRow, int SrcHighRow,
                                 int SrcLowLay, int SrcHighLay, int TimeSlot, int DestCol, int DestRow,
                                 int DestLayer) {
  if (TimeSlot < 1 || TimeSlot > FNumT) RaiseError("specified time slot beyond data range");
  if (SrcMat == nullptr) return;
  // The source bounds are made valid against this array's counts; GetVal reads 0 for cells outside
  // SrcMat.
  MakeValidColRange(SrcLowCol, SrcHighCol);
  MakeValidRowRange(SrcLowRow, SrcHighRow);
  MakeValidLayerRange(SrcLowLay, SrcHighLay);
  for (int c = SrcLowCol; c <= SrcHighCol; ++c)
    for (int r = SrcLowRow; r <= SrcHighRow; ++r)
      for (int l = SrcLowLay; l <= SrcHighLay; ++l) {
        const int64_t x = static_cast<int64_t>(c) - SrcLowCol + DestCol;
        const int64_t y = static_cast<int64_t>(r) - SrcLowRow + DestRow;
        const int64_t z = static_cast<int64_t>(l) - SrcLowLay + DestLayer;
        // Targets outside this array are skipped one by one; positions are formed in 64 bits so
        // extreme offsets cannot overflow.
        if (x >= 1 && x <= FNumX && y >= 1 && y <= FNumY && z >= 1 && z <= FNumZ)
          FData[Index(static_cast<int>(x), static_cast<int>(y), static_cast<int>(z), TimeSlot)] =
              SrcMat->GetVal(c, r, l);
      }
}

void TMat4D::CopyLayerToMatrix(TMatrix* DestMat, int LowCol, int HighCol, int LowRow, int HighRow, int Layer,
                               int TimeSlot) const {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // Layer, then time slot, is checked before the null test.
  if (Layer < 1 || Layer > FNumZ) RaiseError("specified layer beyond data range");
  if (TimeSlot < 1 || TimeSlot > FNumT) RaiseError("specified time slot beyond data range");
  if (DestMat == nullptr) return;
  DestMat->Resize(HighCol - LowCol + 1, HighRow - LowRow + 1);
  for (int c = LowCol; c <= HighCol; ++c)
    for (int r = LowRow; r <= HighRow; ++r)
      DestMat->SetVal(c - LowCol + 1, r - LowRow + 1, GetVal(c, r, Layer, TimeSlot));
}

void TMat4D::CopyMatrixToLayer(const TMatrix* SrcMat, int SrcLowCol, int SrcHighCol, int SrcLowRow, int SrcHighRow,
                               int Layer, int TimeSlot, int LayLowCol, int LayLowRow) {
  if (Layer < 1 || Layer > FNumZ) RaiseError("specified layer beyond data range");
  if (TimeSlot < 1 || TimeSlot > FNumT) RaiseError("specified time slot beyond data range");
  if (SrcMat == nullptr) return;
  // As above, source bounds are made valid against this array's counts.
  MakeValidColRange(SrcLowCol, SrcHighCol);
  MakeValidRowRange(SrcLowRow, SrcHighRow);
  for (int c = SrcLowCol; c <= SrcHighCol; ++c)
    for (int r = SrcLowRow; r <= SrcHighRow; ++r) {
      const int64_t x = static_cast<int64_t>(c) - SrcLowCol + LayLowCol;
      const int64_t y = static_cast<int64_t>(r) - SrcLowRow + LayLowRow;
      // Only targets inside the layer's column and row range are written.
      if (x >= 1 && x <= FNumX && y >= 1 && y <= FNumY)
        FData[Index(static_cast<int>(x), static_cast<int>(y), Layer, TimeSlot)] = SrcMat->GetVal(c, r);
    }
}

void TMat4D::Copy1DArrayToPixel(const TDoubleArray& Src, int Col, int Row, int FirstLayer, int TimeSlot) {
  // Each index raises its own error; after these, FirstLayer..FNumZ is a valid range.
  if (Col < 1 || Col > FNumX) RaiseError("specified column beyond data range");
  if (Row < 1 || Row > FNumY) RaiseError("specified row beyond data range");
  if (FirstLayer < 1 || FirstLayer > FNumZ) RaiseError("specified layer beyond data range");
  if (TimeSlot < 1 || TimeSlot > FNumT) RaiseError("specified time slot beyond data range");
  // At most the layers from FirstLayer to the end are filled; FNumZ 10 and FirstLayer 8 take up to
  // 3 values, and any extra values are ignored.
  const size_t n = std::min(Src.size(), static_cast<size_t>(FNumZ - FirstLayer + 1));
  for (size_t i = 0; i < n; ++i) FData[Index(Col, Row, FirstLayer + static_cast<int>(i), TimeSlot)] = Src[i];
}

int TMat4D::Lin3DAddr(int ix, int iy, int il) const {
  // The product is taken in double so it cannot overflow; -2 marks a three-dimensional extent
  // beyond the int range, -1 an index outside.
  if (static_cast<double>(FNumX) * static_cast<double>(FNumY) * static_cast<double>(FNumZ) > 2147483647.0) return -2;
  if (ix < 1 || ix > FNumX || iy < 1 || iy > FNumY || il < 1 || il > FNumZ) return -1;
  // Layer fastest, then column, then row: FNumX 4, FNumZ 3 map (2, 3, 1) to ((2 * 4) + 1) * 3 + 0
  // = 27.
  return static_cast<int>((static_cast<int64_t>(iy - 1) * FNumX + (ix - 1)) * FNumZ + (il - 1));
}

bool TMat4D::ConvertLinTo3DAddr(int LinAddr, int& ix, int& iy, int& il) const {
  if (LinAddr < 0 || static_cast<int64_t>(LinAddr) >= static_cast<int64_t>(FNumX) * FNumY * FNumZ) return false;
  // Inverse of Lin3DAddr: 27 gives il = 27 % 3 + 1 = 1, ix = 9 % 4 + 1 = 2, iy = 9 / 4 + 1 = 3.
  il = LinAddr % FNumZ + 1;
  ix = (LinAddr / FNumZ) % FNumX + 1;
  iy = LinAddr / FNumZ / FNumX + 1;
  return true;
}

double TMat4D::MemoryConsumed() const {
  // Size of the storage in units of 1048576 bytes at 8 bytes per cell; dividing first keeps the
  // whole product in double.
  return static_cast<double>(FNumX) / 1048576.0 * FNumY * FNumZ * FNumT * 8.0;
}

std::string TMat4D::CRCofData() const {
  detail::TCrc8Registers regs;
  // const_cast only supplies the sender for progress events; one step per (column, row) pair.
  detail::TPercentSteps percent(FOnPercentDone, const_cast<TMat4D*>(this), static_cast<int64_t>(FNumX) * FNumY);
  // Cells are fed in (column, row, layer, time slot) order, not storage order, so the result
  // depends on that nesting.
  for (int c = 1; c <= FNumX; ++c)
    for (int r = 1; r <= FNumY; ++r) {
      for (int l = 1; l <= FNumZ; ++l)
        for (int t = 1; t <= FNumT; ++t) {
          uint64_t bits;
          std::memcpy(&bits, &FData[Index(c, r, l, t)], sizeof bits);
          regs.FeedWord64(bits);
        }
      percent.Advance(1);
    }
  return regs.Result();
}

}  // namespace dari
