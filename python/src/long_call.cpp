// The progress, abort and GIL helper of long computations (see long_call.h).
#include "long_call.h"

#include <mutex>

#include "dari/base/progress.h"

namespace dari::python {

namespace {

// Serialises long calls: the library's progress state is process-wide.
std::mutex& LongCallLock() {
  static std::mutex lock;
  return lock;
}

// True on the thread that is inside a long call (so a progress callable that
// starts another one gets an error instead of a deadlock).
thread_local bool InsideLongCall = false;

constexpr auto kFeedbackInterval = std::chrono::milliseconds(50);

}  // namespace

struct TLongCall::TScope::TSaved {
  std::unique_lock<std::mutex> Lock;
  double ProcStat;
  TMathFeedBackProc Hook;
};

TProgressStateLock::TProgressStateLock() {
  if (InsideLongCall) throw std::runtime_error("this dari function cannot be called from a progress callable");
  if (!LongCallLock().try_lock()) {
    py::gil_scoped_release release;  // never wait for the lock while holding the GIL
    LongCallLock().lock();
  }
  FOwned = true;
}

TProgressStateLock::~TProgressStateLock() {
  if (FOwned) LongCallLock().unlock();
}

TLongCall::TLongCall(py::object Progress) : FProgress(std::move(Progress)) {
  if (!FProgress.is_none() && !PyCallable_Check(FProgress.ptr()))
    throw py::type_error("progress must be a callable or None");
  if (InsideLongCall) throw std::runtime_error("a long dari computation cannot be started from a progress callable");
}

TLongCall::TScope::TScope(TLongCall& Call) : FSaved(new TSaved{std::unique_lock<std::mutex>(LongCallLock()), 0.0, {}}) {
  InsideLongCall = true;
  FSaved->ProcStat = dari::ProcStat;
  FSaved->Hook = std::move(dari::MathFeedBackProc);
  dari::AbortMathProc = false;
  dari::MathFeedBackProc = [&Call](double Stat) { Call.Feedback(Stat); };
}

TLongCall::TScope::~TScope() {
  dari::MathFeedBackProc = std::move(FSaved->Hook);
  dari::ProcStat = FSaved->ProcStat;
  dari::AbortMathProc = false;
  InsideLongCall = false;
  delete FSaved;
}

void TLongCall::Feedback(double Stat) {
  if (FPending) return;  // already stopping
  const auto now = std::chrono::steady_clock::now();
  if (!FFirstFeedback && now - FLastFeedback < kFeedbackInterval) return;
  FFirstFeedback = false;
  FLastFeedback = now;
  py::gil_scoped_acquire acquire;
  if (!FProgress.is_none()) {
    try {
      FProgress(Stat);
    } catch (py::error_already_set& e) {
      FPending.emplace(std::move(e));
      dari::AbortMathProc = true;
      return;
    } catch (const std::exception& e) {  // e.g. a result pybind11 could not convert
      PyErr_SetString(PyExc_RuntimeError, e.what());
      FPending.emplace();
      dari::AbortMathProc = true;
      return;
    }
  }
  if (PyErr_CheckSignals() != 0) {
    FPending.emplace();  // fetches the error the signal handler set (KeyboardInterrupt)
    dari::AbortMathProc = true;
  }
}

void TLongCall::Finish(std::exception_ptr Failure) {
  if (FPending) {
    py::error_already_set e = std::move(*FPending);
    FPending.reset();
    throw e;
  }
  if (Failure) std::rethrow_exception(Failure);
}

}  // namespace dari::python
