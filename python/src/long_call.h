// TLongCall: how a wrapper runs a long library computation.
//
//   TLongCall call(progress);               // with the GIL held
//   bool ok = call.Run([&] { return Mat->Invert(); });
//
// Run releases the GIL, takes the process-wide lock of long calls (the
// library's ProcStat, MathFeedBackProc and AbortMathProc are process-wide, so
// only one long call runs at a time; others wait with the GIL released), saves
// those three, installs its own feedback hook and runs the computation. The
// hook re-acquires the GIL at most every 50 ms (the first step always), calls
// progress(value) when a callable was given and checks for pending signals
// (Ctrl-C). An exception from the callable or a pending signal raises
// AbortMathProc, so the computation stops at its next abort test. Afterwards
// the saved state is restored (AbortMathProc cleared) and, with the GIL held
// again, the pending Python exception (KeyboardInterrupt, the callable's error)
// is raised instead of the result; otherwise a C++ exception of the library
// travels on, and the result is returned.
//
// A long call started from within a progress callable raises RuntimeError
// instead of waiting for itself.
#pragma once

#include <pybind11/pybind11.h>

#include <chrono>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace dari::python {

namespace py = pybind11;

class TLongCall {
 public:
  // Progress: None or a callable taking one float.
  explicit TLongCall(py::object Progress);
  TLongCall(const TLongCall&) = delete;
  TLongCall& operator=(const TLongCall&) = delete;

  template <class F>
  auto Run(F&& Work) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    std::exception_ptr failure;
    if constexpr (std::is_void_v<R>) {
      {
        py::gil_scoped_release release;
        TScope scope(*this);
        try {
          Work();
        } catch (...) {
          failure = std::current_exception();
        }
      }
      Finish(failure);
    } else {
      std::optional<R> result;
      {
        py::gil_scoped_release release;
        TScope scope(*this);
        try {
          result.emplace(Work());
        } catch (...) {
          failure = std::current_exception();
        }
      }
      Finish(failure);
      return std::move(*result);
    }
  }

 private:
  // Holds the lock and the installed hook for the duration of a Run (no GIL).
  class TScope {
   public:
    explicit TScope(TLongCall& Call);
    ~TScope();
    TScope(const TScope&) = delete;
    TScope& operator=(const TScope&) = delete;

   private:
    struct TSaved;
    TSaved* FSaved;
  };

  // The feedback hook (called by the library without the GIL).
  void Feedback(double Stat);
  // With the GIL: raise the pending Python error, else rethrow Failure.
  void Finish(std::exception_ptr Failure);

  py::object FProgress;
  std::optional<py::error_already_set> FPending;
  std::chrono::steady_clock::time_point FLastFeedback{};
  bool FFirstFeedback = true;
};

// TProgressStateLock: for short calls that do not report progress but may
// still step the library's process-wide progress counter (every sort does).
// Holds the lock of long calls for its lifetime so that such a call never
// races with a long call running in another thread. Take it with the GIL held
// and after the arguments are converted (a conversion may run Python code):
// when the lock is free it is taken at once; otherwise the GIL is released
// while waiting. From inside a progress callable it raises RuntimeError.
class TProgressStateLock {
 public:
  TProgressStateLock();
  ~TProgressStateLock();
  TProgressStateLock(const TProgressStateLock&) = delete;
  TProgressStateLock& operator=(const TProgressStateLock&) = delete;

 private:
  bool FOwned = false;
};

}  // namespace dari::python
