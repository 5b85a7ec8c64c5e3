// The one place that picks a CPU code path.
//
// Kernels that are compiled several times for wider vector instructions (GCC
// target attributes) ask here which version runs. Every path of a kernel must
// give the same bits: the library is built without contraction, so no path uses
// fused multiply-add, and vectors run across independent results only.
//
//   TCpuPath           the paths: Auto, Generic, Avx2, Avx512
//   CpuPathAvailable   whether the processor can run a path
//   CpuAutoPath        the path Auto resolves to (AVX-512 on Intel only)
//   CpuPathFor         the path to run for a requested one, capped at the
//                      widest path the kernel was compiled for
//   VecOf<W>           a vector of W doubles for the GCC vector extension
//   DARI_CPU_X86, DARI_TARGET_AVX2, DARI_TARGET_AVX512, DARI_CPU_CLONES
//                      macros to compile a function for a path
//
// Not part of the installed interface.
#pragma once

#include <cstdint>

namespace dari::detail {

// Code paths. Auto picks the widest one the processor supports.
enum class TCpuPath : uint8_t { Auto, Generic, Avx2, Avx512 };

// True when Path can run on this processor (Auto and Generic always can).
bool CpuPathAvailable(TCpuPath Path);

// The path Auto resolves to: AVX-512 on Intel processors, else AVX2 when
// present, else Generic. Processors that execute 512-bit operations as two
// 256-bit halves ran the AVX2 kernels faster in our measurements; as all paths
// give the same bits, the choice affects speed only.
TCpuPath CpuAutoPath();

// The path a kernel compiled up to Widest runs for the requested path: Generic
// stays Generic; Auto and a path the processor lacks resolve to CpuAutoPath();
// the result is capped at Widest.
TCpuPath CpuPathFor(TCpuPath Requested, TCpuPath Widest);

// "generic", "avx2", "avx512" (Auto: the name of the path it resolves to).
const char* CpuPathName(TCpuPath Path);

// A vector of W doubles (GCC vector extension); loads and stores go through memcpy.
template <int W>
struct VecOf {
  typedef double type __attribute__((vector_size(W * sizeof(double))));
};

}  // namespace dari::detail

#if defined(__x86_64__) || defined(__i386__)
// Defined when the x86 paths are compiled.
#define DARI_CPU_X86 1
// A function compiled for AVX2 (or AVX-512F): call it only on a path that
// CpuPathFor chose.
#define DARI_TARGET_AVX2 __attribute__((target("avx2")))
#define DARI_TARGET_AVX512 __attribute__((target("avx512f")))
#endif

// A function compiled for AVX-512F, AVX2 and baseline x86-64, the version picked
// by the loader from the processor (for loops whose paths are selected per call
// site rather than through CpuPathFor).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DARI_CPU_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define DARI_CPU_CLONES
#endif
