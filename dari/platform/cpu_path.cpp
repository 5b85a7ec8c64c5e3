/*
 * Decides which vector code path runs, caching the processor checks and the Auto choice in
 * function statics so each is worked out once. CpuPathFor resolves a request through CpuAutoPath
 * and caps it by enum order at the kernel's widest build.
 */
#include "dari/platform/internal/cpu_path.h"

namespace dari::detail {

bool CpuPathAvailable(TCpuPath Path) {
#ifdef DARI_CPU_X86
  // The processor model may be asked for before the runtime's own start-up
  // code ran (from another file's static initialiser).
  static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
  static const bool avx512 = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f"));
  switch (Path) {
    case TCpuPath::Avx2: return avx2;
    case TCpuPath::Avx512: return avx512;
    // On x86, Auto and Generic need no processor feature.
    default: return true;
  }
#else
  return Path == TCpuPath::Auto || Path == TCpuPath::Generic;
#endif
}

TCpuPath CpuAutoPath() {
  static const TCpuPath path = [] {
#ifdef DARI_CPU_X86
    if (CpuPathAvailable(TCpuPath::Avx512) && __builtin_cpu_is("intel")) return TCpuPath::Avx512;
#endif
    if (CpuPathAvailable(TCpuPath::Avx2)) return TCpuPath::Avx2;
    return TCpuPath::Generic;
  }();
  return path;
}

TCpuPath CpuPathFor(TCpuPath Requested, TCpuPath Widest) {
  if (Requested == TCpuPath::Generic) return TCpuPath::Generic;
  TCpuPath path = Requested;
  if (path == TCpuPath::Auto || !CpuPathAvailable(path)) path = CpuAutoPath();
  // Relies on the enum order Generic < Avx2 < Avx512: Auto on an AVX-512 Intel processor with
  // Widest Avx2 runs Avx2.
  return static_cast<uint8_t>(path) > static_cast<uint8_t>(Widest) ? Widest : path;
}

const char* CpuPathName(TCpuPath Path) {
  if (Path == TCpuPath::Auto) Path = CpuAutoPath();
  switch (Path) {
    case TCpuPath::Avx512: return "avx512";
    case TCpuPath::Avx2: return "avx2";
    default: return "generic";
  }
}

}  // namespace dari::detail
