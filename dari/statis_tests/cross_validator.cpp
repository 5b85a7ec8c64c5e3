/*
 * Runs leave-k-out cross-validation. Execute checks the matrices and handlers, then repeatedly
 * draws a disjoint random test set of rows, asks the create handler for a model over the remaining
 * rows, and asks the apply handler for one prediction per test row. Squared errors and confusion
 * counts accumulate per response column in five vectors that the component owns. The RMSEP and
 * rate getters read those vectors later; SetTestSize and an aborted run both fill them with -1,
 * which the getters map to fixed values. A scoped guard keeps FIsRunning true only while Execute
 * runs.
 */
#include "dari/statis_tests/cross_validator.h"

#include <cmath>
#include <memory>

#include "dari/base/bitfield.h"
#include "dari/platform/uniform_random.h"

namespace dari {

TCrossValidator::TCrossValidator(TComponent* AOwner) : TComponent(AOwner) {
  // Owned by this component, so its destructor frees them, last created first.
  FPress = new TVector(this);
  FTPCnt = new TVector(this);
  FFPCnt = new TVector(this);
  FTNCnt = new TVector(this);
  FFNCnt = new TVector(this);
}

TCrossValidator::~TCrossValidator() = default;

void TCrossValidator::FillResults(double Value) {
  // These five vectors are the whole result state; the getters read nothing else.
  for (TVector* v : {FPress, FTPCnt, FFPCnt, FTNCnt, FFNCnt}) v->Fill(Value);
}

void TCrossValidator::SetTestSize(int n) {
  // Zero or negative sizes become 1, so every round in Execute takes at least one row and the loop
  // progresses.
  FTestSize = n <= 0 ? 1 : n;
  // Earlier results no longer match the new size. The -1 counts make TPRate and FPRate 0.5 (-1/-2)
  // and RMSEP 0.
  FillResults(-1.0);
}

namespace {
// Clears the running flag on every way out of Execute.
struct TRunningFlag {
  bool& Flag;
  // The flag is set on construction, so IsExecuting is already true inside every handler call.
  explicit TRunningFlag(bool& F) : Flag(F) { Flag = true; }
  ~TRunningFlag() { Flag = false; }
  // Copying is deleted so that no second destructor can clear the flag while Execute still runs.
  TRunningFlag(const TRunningFlag&) = delete;
  TRunningFlag& operator=(const TRunningFlag&) = delete;
};
}  // namespace

bool TCrossValidator::Execute() {
  if (!FXMat || !FYMat) throw DARIStatisError("TCrossValidator.Execute: data matrix not assigned");
  if (FXMat->NrOfRows() != FYMat->NrOfRows())
    throw DARIStatisError("TCrossValidator.Execute: number of rows of XMat and YMat not equal");
  if (!FOnModelApplyRequest)
    throw DARIStatisError("TCrossValidator: OnModelApplyRequest event is not assigned");
  if (!FOnModelCreateRequest)
    throw DARIStatisError("TCrossValidator: OnModelCreateRequest event is not assigned");

  const int N = FXMat->NrOfRows();
  // FTestSize itself is lowered and keeps the new value after the run. Example: N = 10 caps the
  // size at 6, so a requested 20 stays 6.
  if (FTestSize > N / 2 + 1) FTestSize = N / 2 + 1;
  const int nx = FXMat->NrOfColumns();
  const int ny = FYMat->NrOfColumns();

  // used marks every row already given to some test set during the run; current marks only this
  // round's set. Both are indexed by row numbers 1..N.
  TBitFld used, current;
  used.SetSize(N);
  current.SetSize(N);
  // Accumulators are resized to the YMat column count and zeroed, so sums from a previous run or a
  // -1 fill never carry over.
  for (TVector* v : {FPress, FTPCnt, FFPCnt, FTNCnt, FFNCnt}) {
    v->Resize(ny);
    v->Fill(0.0);
  }
  int done = 0;
  int usedCount = 0;
  bool Abort = false;
  TRunningFlag running(FIsRunning);
  // Progress is predicted rows over N, rounded; 3 of 7 gives 42.86, reported as 43. Rows of failed
  // models are never counted, so the value can stay below 100.
  auto percent = [&] { return static_cast<int>(std::nearbyint(static_cast<double>(done) / N * 100.0)); };

  TIntArray testIdx, trainIdx;
  TDoubleArray predictors(static_cast<size_t>(nx)), response;
  while (usedCount < N && !Abort) {
    current.Clear();
    // When no more free rows remain than the test size, this round takes all of them and ends the
    // loop. Example: N = 10, size 6: the first round draws 6 rows, the second takes the last 4.
    if (FTestSize >= N - usedCount) {
      for (int p = 1; p <= N; ++p)
        if (!used.GetBit(p)) {
          current.SetBit(p, true);
          used.SetBit(p, true);
        }
      usedCount = N;
    } else {
      for (int t = 0; t < FTestSize; ++t) {
        // A random start, then the scan below moves up to the next unused row, wrapping from N to
        // 1. A free row always exists because fewer than N - usedCount rows are drawn here.
        int p = UniformRandomInt(N) + 1;
        while (used.GetBit(p)) p = p == N ? 1 : p + 1;
        used.SetBit(p, true);
        current.SetBit(p, true);
        ++usedCount;
      }
    }
    testIdx.clear();
    trainIdx.clear();
    // Scanning rows in order keeps both lists ascending; only the training list goes to the create
    // handler.
    for (int p = 1; p <= N; ++p) (current.GetBit(p) ? testIdx : trainIdx).push_back(p);

    // A failed model leaves its test rows marked as used: they are not predicted and
    // not drawn again, so a handler that never succeeds still ends the run.
    bool Success = false;
    FOnModelCreateRequest(this, percent(), trainIdx, Success);
    if (!Success) continue;
    for (const int p : testIdx) {
      if (Abort) break;
      ++done;
      for (int c = 1; c <= nx; ++c) predictors[static_cast<size_t>(c - 1)] = FXMat->GetVal(c, p);
      // Resetting to ny zeros before each call means any entry the handler leaves unset counts as
      // a prediction of 0.
      response.assign(static_cast<size_t>(ny), 0.0);
      FOnModelApplyRequest(this, percent(), predictors, response);
      response.resize(static_cast<size_t>(ny), 0.0);  // a handler may have shortened it
      for (int c = 1; c <= ny; ++c) {
        const double y = FYMat->GetVal(c, p);
        const double e = response[static_cast<size_t>(c - 1)] - y;
        FPress->SetVal(c, FPress->GetVal(c) + e * e);
        // Target 1 is positive and any other target negative; a prediction within 0.001 of the
        // target is a hit. Example: y = 1 predicted 0 adds to FN; y = 0 predicted 1 adds to FP.
        const bool hit = std::fabs(e) < 0.001;
        TVector* counter = y != 1.0 ? (hit ? FTNCnt : FFPCnt) : (hit ? FTPCnt : FFNCnt);
        counter->SetVal(c, counter->GetVal(c) + 1.0);
      }
      // Abort is polled only after a predicted row, so at least one apply call happens before an
      // abort can take effect.
      if (FOnCheckAbort) FOnCheckAbort(this, Abort);
    }
  }
  // Partial sums of an aborted run are replaced by -1.
  if (Abort) FillResults(-1.0);
  return !Abort;
}

double TCrossValidator::GetRMSEP(int ix) const {
  const int N = FXMat ? FXMat->NrOfRows() : 0;
  const double press = FPress->GetVal(ix);
  // PRESS is divided by all N rows, including rows of failed models. The negated test also turns
  // the -1 fill or a NaN into 0.
  if (N <= 0 || !(press >= 0.0)) return 0.0;
  return std::sqrt(press / N);
}

double TCrossValidator::GetTPRate(int ix) const {
  const double tp = FTPCnt->GetVal(ix), fn = FFNCnt->GetVal(ix);
  // With no positive targets counted, the rate is 0.
  return tp + fn == 0.0 ? 0.0 : tp / (tp + fn);
}

double TCrossValidator::GetFPRate(int ix) const {
  const double fp = FFPCnt->GetVal(ix), tn = FTNCnt->GetVal(ix);
  // With no negative targets counted, the rate is 1.
  return fp + tn == 0.0 ? 1.0 : fp / (fp + tn);
}

}  // namespace dari
