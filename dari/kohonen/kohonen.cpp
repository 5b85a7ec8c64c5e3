/*
 * Trains and applies a Kohonen map whose weights sit in FKohMat, one contiguous run of inputs per
 * cell, in x-outer, y-inner order. The size and input setters and SetTrainData rebuild the weights
 * as zeros, so they belong before training. StandardizeData fills MeanVec and StdDevVec, which
 * Weights and ApplyIt use to convert between data units and stored units. Trainit randomises the
 * weights and hands over to ContinueTraining, which runs TrainEpoch from FCurStep until the last
 * step or an abort request in FAbort.
 */
#include "dari/kohonen/kohonen.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "dari/base/constants.h"
#include "dari/platform/numeric.h"
#include "dari/platform/uniform_random.h"

namespace dari {

namespace {

// Squared Euclidean distance of two runs of n values, summed in input order.
inline double SquaredDistance(const double* w, const double* x, size_t n) {
  double d = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double diff = w[i] - x[i];
    d += diff * diff;
  }
  return d;
}

// Clears the abort request when training ends, also by an exception from the
// feedback handler.
class AbortReset {
 public:
  explicit AbortReset(std::atomic<bool>& Flag) : flag_(Flag) {}
  AbortReset(const AbortReset&) = delete;
  AbortReset& operator=(const AbortReset&) = delete;
  ~AbortReset() { flag_ = false; }

 private:
  std::atomic<bool>& flag_;
};

}  // namespace

// The default 1 x 1 x 1 weight array starts random, not zero.
TKohonen::TKohonen(TComponent* AOwner) : TComponent(AOwner) { SetWeigtsToRandom(); }

void TKohonen::ClearWeights(int Nx, int Ny, int Ni) { FKohMat.ResizeAndClear(Nx, Ny, Ni); }

void TKohonen::ClearScaling(int Ni) {
  MeanVec.Resize(Ni);
  MeanVec.Clear();
  StdDevVec.Resize(Ni);
  StdDevVec.Clear();
}

void TKohonen::SetSizeX(int Value) {
  if (Value <= 0) return;
  ClearWeights(Value, FSizeY, FNrInSens);
  FSizeX = Value;
}

void TKohonen::SetSizeY(int Value) {
  if (Value <= 0) return;
  ClearWeights(FSizeX, Value, FNrInSens);
  FSizeY = Value;
}

void TKohonen::SetNrOfInSens(int Value) {
  if (Value <= 0) return;
  ClearWeights(FSizeX, FSizeY, Value);
  FDataMat.ResizeAndClear(Value, FNrTrnObj);
  ClearScaling(Value);
  FNrInSens = Value;
}

void TKohonen::SetTrainData(const TMatrix* Value) {
  if (Value == nullptr || Value->NrOfColumns() < 1) return;
  const int inputs = Value->NrOfColumns();
  const int objects = Value->NrOfRows();
  ClearWeights(FSizeX, FSizeY, inputs);
  // The training matrix itself already holds the data: copying it onto itself
  // is nothing to do.
  if (Value != &FDataMat) FDataMat.Clone(Value);
  ClearScaling(inputs);
  FNrInSens = inputs;
  FNrTrnObj = objects;
}

double TKohonen::Weights(int ix, int iy, int wi) const {
  return FKohMat.GetVal(ix, iy, wi) * StdDevVec.GetVal(wi) + MeanVec.GetVal(wi);
}

void TKohonen::StandardizeData() { FDataMat.StandardizeColumns(&MeanVec, &StdDevVec); }

void TKohonen::SetWeigtsToRandom() {
  for (double& w : FKohMat.Storage()) w = (UniformRandom() - 0.5) * 0.2;
}

void TKohonen::Trainit() {
  FCurStep = 1;
  SetWeigtsToRandom();
  ContinueTraining();
}

void TKohonen::DoFeedback(int Percent) {
  if (FOnFeedback) FOnFeedback(this, Percent);
}

void TKohonen::ContinueTraining() {
  // Clears a request made while no training ran, which would otherwise end this training after its
  // first epoch.
  FAbort = false;
  // Leaves FAbort false on return, also when the feedback handler throws.
  const AbortReset reset(FAbort);
  // A step count of 0 or below would divide by zero: train as one step.
  const int steps = FMaxSteps > 0 ? FMaxSteps : 1;
  do {
    const int s = FCurStep;
    TrainEpoch(steps);
    // The percentage uses the step just run: s = 199 of 200 gives 99.5, which RoundToIntSaturated
    // turns into an int.
    DoFeedback(RoundToIntSaturated(static_cast<double>(s) * 100.0 / steps));
    // Saturating keeps the increment from overflowing; at INT_MAX the loop condition fails for any
    // step count.
    FCurStep = s < INT_MAX ? s + 1 : s;
  } while (!FAbort && FCurStep < steps);
}

void TKohonen::TrainEpoch(int Steps) {
  // Subtracting in 64 bits cannot overflow. For example, with Steps 200 at step 1, q = 0.995, the
  // rate is 0.990025 InitialAlpha and the default radius is round(0.990025 (2 - 1) + 1) = 2.
  const double q = static_cast<double>(Steps - static_cast<int64_t>(FCurStep)) / Steps;
  FCurNeighb = RoundToIntSaturated(q * q * (static_cast<double>(FMaxNeighb) - 1.0) + 1.0);
  FCurAlpha = q * q * FMaxAlpha;

  // The weight array's own counts bound every access.
  const int nx = FKohMat.NrOfColumns();
  const int ny = FKohMat.NrOfRows();
  const size_t ni = static_cast<size_t>(FKohMat.NrOfLayers());
  const size_t cells = static_cast<size_t>(nx) * static_cast<size_t>(ny);
  double* weights = FKohMat.Storage().data();
  const int rows = FDataMat.NrOfRows();
  const int cols = FDataMat.NrOfColumns();
  FRow.assign(ni, 0.0);

  int64_t rx = FCurNeighb;
  int64_t ry = FCurNeighb;
  if (FCyclic) {
    // Capping the radius below half the size keeps the 2r + 1 window from reaching a cell twice.
    // For nx = 4 or 5, hx = 2 and rx is at most 1; for nx = 1 it becomes 0.
    const int64_t hx = nx / 2;
    const int64_t hy = ny / 2;
    if (rx >= hx) rx = hx - 1;
    if (ry >= hy) ry = hy - 1;
    if (rx < 0) rx = 0;
    if (ry < 0) ry = 0;
  }

  // Storage index of the winner, not reset per row. A row with no distance below uc_MaxDouble,
  // such as one with NaN inputs, keeps the previous row's winner, or cell (1, 1) for the first
  // row.
  size_t winner = 0;  // cell (1, 1)
  for (int r = 1; r <= rows; ++r) {
    // Row r of the training matrix, cut or widened to the weights' input count; missing columns
    // read 0.
    for (size_t i = 0; i < ni; ++i)
      FRow[i] = static_cast<int>(i) < cols ? FDataMat.ColPtr(static_cast<int>(i) + 1)[r - 1] : 0.0;

    // Winner search: cells in storage order, x outermost, y inner.
    double best = static_cast<double>(uc_MaxDouble);
    for (size_t k = 0; k < cells; ++k) {
      const double d = SquaredDistance(weights + k * ni, FRow.data(), ni);
      if (d < best) {
        best = d;
        winner = k;
      }
    }
    // Inverts k = (x - 1) ny + (y - 1); with ny = 3, k = 4 gives cell (2, 2).
    const int64_t wx = static_cast<int64_t>(winner / static_cast<size_t>(ny)) + 1;
    const int64_t wy = static_cast<int64_t>(winner % static_cast<size_t>(ny)) + 1;

    // The bounds are 64-bit so a radius near INT_MAX cannot overflow. Off the cyclic map, the
    // window is clipped to 1..nx and 1..ny.
    int64_t xLo = wx - rx, xHi = wx + rx, yLo = wy - ry, yHi = wy + ry;
    if (!FCyclic) {
      if (xLo < 1) xLo = 1;
      if (xHi > nx) xHi = nx;
      if (yLo < 1) yLo = 1;
      if (yHi > ny) yHi = ny;
    }
    for (int64_t x = xLo; x <= xHi; ++x) {
      int64_t cx = x;
      // One wrap by the size suffices because the cyclic radius stays below half the size.
      if (cx < 1) cx += nx;
      if (cx > nx) cx -= nx;
      if (cx < 1 || cx > nx) continue;
      for (int64_t y = yLo; y <= yHi; ++y) {
        int64_t cy = y;
        if (cy < 1) cy += ny;
        if (cy > ny) cy -= ny;
        if (cy < 1 || cy > ny) continue;
        const size_t k = static_cast<size_t>(cx - 1) * static_cast<size_t>(ny) + static_cast<size_t>(cy - 1);
        double* w = weights + k * ni;
        double h = FCurAlpha;
        // Cells farther than the winner take less. For example, with rate a = 0.990025, D_win = 1
        // and D = (a + 1)^2, the excess is 2.9602 and h = a / 2.7205 ≈ 0.364.
        if (k != winner) {
          // A rounding-level negative difference must not reach the root.
          double excess = SquaredDistance(w, FRow.data(), ni) - best;
          if (!(excess > 0)) excess = 0;
          h = FCurAlpha / (1.0 + std::sqrt(excess));
        }
        for (size_t i = 0; i < ni; ++i) w[i] += (FRow[i] - w[i]) * h;
      }
    }
  }
}

void TKohonen::ApplyIt(const TVector* InData, int& BestIx, int& BestIy, double& Distance) const {
  // Starting at the largest double leaves BestIx and BestIy untouched when no cell is nearer.
  Distance = static_cast<double>(uc_MaxDouble);
  if (InData == nullptr) return;
  const int nx = FKohMat.NrOfColumns();
  const int ny = FKohMat.NrOfRows();
  const int ni = FKohMat.NrOfLayers();
  std::vector<double> z(static_cast<size_t>(ni));
  for (int i = 1; i <= ni; ++i) {
    const double centred = InData->GetVal(i) - MeanVec.GetVal(i);
    const double sd = StdDevVec.GetVal(i);
    // A zero deviation would divide by zero, so such an input is only centred.
    z[static_cast<size_t>(i - 1)] = sd != 0 ? centred / sd : centred;
  }
  const double* w = FKohMat.Storage().data();
  for (int x = 1; x <= nx; ++x) {
    for (int y = 1; y <= ny; ++y) {
      const double d = SquaredDistance(w, z.data(), z.size());
      if (d < Distance) {
        Distance = d;
        BestIx = x;
        BestIy = y;
      }
      w += ni;
    }
  }
}

}  // namespace dari
