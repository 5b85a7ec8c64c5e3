// Scratch buffers of the math2 free functions: a failed allocation becomes the
// module's "<Function>: not enough memory" error.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "dari/math2/math2_error.h"
#include "dari/platform/memory.h"

namespace dari::detail {

// A vector of Count value-initialised elements, or DARIMath2Error
// "<Func>: not enough memory".
template <class T>
std::vector<T> MakeScratch(uint64_t Count, const char* Func) {
  if (!BlockFits(Count, sizeof(T))) throw DARIMath2Error(std::string(Func) + ": not enough memory");
  try {
    return std::vector<T>(static_cast<size_t>(Count));
  } catch (const std::bad_alloc&) {
    throw DARIMath2Error(std::string(Func) + ": not enough memory");
  }
}

}  // namespace dari::detail
