/*
 * Keeps the process-wide ceiling that every checked allocation size is measured against, by
 * default the physical memory read once from sysconf. BlockFits and CheckedCellCount reject sizes
 * that overflow, exceed ptrdiff_t or pass the ceiling.
 */
#include "dari/platform/memory.h"

#include <unistd.h>

#include <atomic>
#include <limits>

namespace dari::detail {
namespace {

size_t PhysicalMemoryBytes() {
  static const size_t bytes = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // When the memory size is unknown, this source sets no limit.
    if (pages <= 0 || pageSize <= 0) return std::numeric_limits<size_t>::max();
    size_t total = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(pages), static_cast<size_t>(pageSize), &total))
      return std::numeric_limits<size_t>::max();
    return total;
  }();
  return bytes;
}

std::atomic<size_t> gCeiling{0};  // 0: the physical memory

}  // namespace

size_t AllocationCeiling() {
  const size_t ceiling = gCeiling.load(std::memory_order_relaxed);
  return ceiling != 0 ? ceiling : PhysicalMemoryBytes();
}

void SetAllocationCeiling(size_t Bytes) {
  gCeiling.store(Bytes, std::memory_order_relaxed);
}

bool BlockFits(uint64_t Count, size_t ElemSize) {
  uint64_t bytes = 0;
  if (__builtin_mul_overflow(Count, static_cast<uint64_t>(ElemSize), &bytes)) return false;
  if (bytes > static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max())) return false;
  return bytes <= AllocationCeiling();
}

bool CheckedCellCount(int64_t A, int64_t B, size_t ElemSize, uint64_t& Cells) {
  Cells = 0;
  uint64_t cells = 0;
  // A negative side, an overflowing product or an oversize block all fail with Cells left 0; 2^20
  // by 2^20 doubles is 2^43 bytes, compared against the ceiling.
  if (A < 0 || B < 0 || __builtin_mul_overflow(static_cast<uint64_t>(A), static_cast<uint64_t>(B), &cells) ||
      !BlockFits(cells, ElemSize))
    return false;
  Cells = cells;
  return true;
}

}  // namespace dari::detail
