// The two progress reports of the multi-dimensional arrays, counted so that a
// loop may advance them by many steps at once: the reports fired are exactly
// those of a counter stepped one by one, and a loop without a handler pays one
// addition per call. Not part of the installed interface.
#pragma once

#include <cstdint>

#include "dari/base/progress.h"
#include "dari/base/types.h"
#include "dari/platform/numeric.h"

namespace dari::detail {

// Percent events: a counter over Total steps reports Round(counter * 100 / Total)
// (halves to even) whenever it reaches a multiple of P = max(Total div 100, 1).
class TPercentSteps {
 public:
  TPercentSteps(const TOnPercentDoneEvent& Handler, TObject* Sender, int64_t Total)
      : FHandler(Handler), FSender(Sender), FTotal(Total), FP(Total / 100 > 1 ? Total / 100 : 1) {}

  void Advance(int64_t Steps) {
    if (!FHandler || FTotal <= 0) {
      FCount += Steps;
      return;
    }
    const int64_t end = FCount + Steps;
    for (int64_t m = (FCount / FP + 1) * FP; m <= end; m += FP) {
      const double pct = Round(static_cast<double>(m) * 100.0 / static_cast<double>(FTotal));
      FHandler(FSender, static_cast<int>(pct));
    }
    FCount = end;
  }

 private:
  const TOnPercentDoneEvent& FHandler;
  TObject* FSender;
  int64_t FTotal;
  int64_t FP;
  int64_t FCount = 0;
};

// Global progress: a counter per (column, row) pair of a block steps ProcStat
// (and calls MathFeedBackProc) whenever it reaches a multiple of
// P = Pairs div 100 + 1.
class TPairProgress {
 public:
  explicit TPairProgress(int64_t Pairs) : FP(Pairs / 100 + 1) {}

  void Advance(int64_t Steps) {
    const int64_t end = FCount + Steps;
    for (int64_t k = end / FP - FCount / FP; k > 0; --k) StepProgress();
    FCount = end;
  }
  // Advances to the share Done / Of of Pairs (the last call with Done = Of
  // reaches Pairs exactly), for loops that run plane by plane instead of pair
  // by pair.
  void AdvanceShare(int64_t Pairs, int64_t Done, int64_t Of) {
    const int64_t target =
        Done >= Of ? Pairs
                   : static_cast<int64_t>(static_cast<double>(Pairs) * static_cast<double>(Done) /
                                          static_cast<double>(Of));
    if (target > FCount) Advance(target - FCount);
  }

 private:
  int64_t FP;
  int64_t FCount = 0;
};

}  // namespace dari::detail
