// Helpers of the fuzz targets: a per-process scratch file for the loaders that
// read files, and a hard stop when an invariant does not hold.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dari/platform/memory.h"

namespace dari_fuzz {

// Writes the input to a file of its own for this process and returns its path.
inline const std::string& InputFile(const uint8_t* Data, size_t Size) {
  static const std::string path = "/tmp/dari_fuzz_" + std::to_string(::getpid()) + ".in";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (Size > 0 && std::fwrite(Data, 1, Size, f) != Size) std::abort();
  std::fclose(f);
  return path;
}

inline void Check(bool Condition) {
  if (!Condition) std::abort();
}

}  // namespace dari_fuzz

// A record may legitimately ask for a container of billions of elements; the
// fuzzer lowers the allocation ceiling so that such a request becomes the
// container's memory error instead of a multi-gigabyte allocation.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dari::detail::SetAllocationCeiling(size_t{256} << 20);
  return 0;
}
