// TCrossValidator: leave-k-out cross-validation of a model that the caller builds and
// applies through two events. The rows (objects) of XMat and YMat are split into random
// test sets of SizeTestSet rows; for each set the caller builds a model from the other
// rows (OnModelCreateRequest) and predicts each test row (OnModelApplyRequest). Per
// response column the validator sums the squared prediction errors and counts a
// two-class confusion table (target 1 positive, anything else negative; a prediction
// within 0.001 of the target is correct). It knows nothing about the model.
#pragma once

#include <functional>
#include <string>

#include "dari/base/types.h"
#include "dari/matrix/matrix.h"
#include "dari/platform/component.h"
#include "dari/statis/statis_error.h"
#include "dari/vector/vector.h"

namespace dari {

// Build a model from the rows in ObjectList (1-based, ascending); set Success.
using TOnModelCreateRequestEvent =
    std::function<void(TObject* Sender, int PercentDone, const TIntArray& ObjectList, bool& Success)>;
// Predict one object: Predictors[c - 1] is column c of its XMat row; the handler writes
// Response[c - 1] for each YMat column c (Response arrives sized to the YMat columns).
using TOnModelApplyRequestEvent = std::function<void(TObject* Sender, int PercentDone,
                                                     const TDoubleArray& Predictors, TDoubleArray& Response)>;

class TCrossValidator : public TComponent {
 public:
  // SizeTestSet 2, idle, five empty result vectors, no handlers.
  explicit TCrossValidator(TComponent* AOwner = nullptr);
  ~TCrossValidator() override;
  std::string ClassName() const override { return "TCrossValidator"; }

  // The caller's matrices (not owned): predictors and responses, one row per object.
  TMatrix* XMat() const { return FXMat; }
  void SetXMat(TMatrix* Value) { FXMat = Value; }
  TMatrix* YMat() const { return FYMat; }
  void SetYMat(TMatrix* Value) { FYMat = Value; }

  // Objects per test set; n <= 0 stores 1. Setting it fills every result vector with -1.
  int SizeTestSet() const { return FTestSize; }
  void SetSizeTestSet(int n) { SetTestSize(n); }
  void SetTestSize(int n);

  const TOnModelApplyRequestEvent& OnModelApplyRequest() const { return FOnModelApplyRequest; }
  void SetOnModelApplyRequest(TOnModelApplyRequestEvent Handler) {
    FOnModelApplyRequest = std::move(Handler);
  }
  const TOnModelCreateRequestEvent& OnModelCreateRequest() const { return FOnModelCreateRequest; }
  void SetOnModelCreateRequest(TOnModelCreateRequestEvent Handler) {
    FOnModelCreateRequest = std::move(Handler);
  }
  // Asked after every predicted object; setting Abort stops the run.
  const TOnCheckAbortEvent& OnCheckAbort() const { return FOnCheckAbort; }
  void SetOnCheckAbort(TOnCheckAbortEvent Handler) { FOnCheckAbort = std::move(Handler); }

  // True while Execute runs.
  bool IsExecuting() const { return FIsRunning; }

  // Runs the cross-validation: true when it completed, false when aborted (every result
  // then -1). SizeTestSet above N div 2 + 1 is lowered to it for good. Test rows are
  // drawn with the process-wide generator: a random row, then the next free one upwards
  // (wrapping). When model creation fails, the rows of that test set are not predicted
  // and are not drawn again. Raises DARIStatisError, in this order:
  // "TCrossValidator.Execute: data matrix not assigned", "TCrossValidator.Execute:
  // number of rows of XMat and YMat not equal", "TCrossValidator: OnModelApplyRequest
  // event is not assigned", "TCrossValidator: OnModelCreateRequest event is not
  // assigned". Exceptions of the handlers pass through; IsExecuting is false afterwards.
  bool Execute();

  // Root mean square error of prediction of response column ix, sqrt(PRESS/N) over the N
  // rows of XMat; 0 without data or without a completed run.
  double RMSEP(int ix) const { return GetRMSEP(ix); }
  double GetRMSEP(int ix) const;
  // TP/(TP + FN); 0 when TP + FN = 0.
  double TPRate(int ix) const { return GetTPRate(ix); }
  double GetTPRate(int ix) const;
  // FP/(FP + TN); 1 when FP + TN = 0.
  double FPRate(int ix) const { return GetFPRate(ix); }
  double GetFPRate(int ix) const;

 private:
  void FillResults(double Value);

  int FTestSize = 2;
  TVector* FPress;
  bool FIsRunning = false;
  TVector* FTPCnt;
  TVector* FFPCnt;
  TVector* FTNCnt;
  TVector* FFNCnt;
  TMatrix* FXMat = nullptr;
  TMatrix* FYMat = nullptr;
  TOnModelApplyRequestEvent FOnModelApplyRequest;
  TOnModelCreateRequestEvent FOnModelCreateRequest;
  TOnCheckAbortEvent FOnCheckAbort;
};

}  // namespace dari
