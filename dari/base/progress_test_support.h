// The progress/abort guard shared by the tests (not installed).
#pragma once

#include "dari/base/progress.h"

namespace dari::testing_support {

// For a test that watches or sets the progress hooks: on construction it saves
// ProcStat, MathFeedBackProc and AbortMathProc and starts the test from the
// neutral state (ProcStat 0, no feedback, no abort request); on destruction it
// puts the saved values back, so no test leaves a hook behind.
class ProgressGuard {
 public:
  ProgressGuard() : FStat(ProcStat), FProc(MathFeedBackProc), FAbort(AbortMathProc.load()) {
    ProcStat = 0.0;
    MathFeedBackProc = nullptr;
    AbortMathProc = false;
  }
  ~ProgressGuard() {
    ProcStat = FStat;
    MathFeedBackProc = FProc;
    AbortMathProc = FAbort;
  }
  ProgressGuard(const ProgressGuard&) = delete;
  ProgressGuard& operator=(const ProgressGuard&) = delete;

 private:
  double FStat;
  TMathFeedBackProc FProc;
  bool FAbort;
};

}  // namespace dari::testing_support
