// The size check every container runs before it allocates a block, the checked
// cell count of a two-dimensional block, and scratch buffers whose failure
// becomes the calling container's own memory error.
//
// On a system that overcommits memory, a block larger than the machine can hold
// may be handed out and then kill the process on first touch. Containers
// therefore refuse, before allocating, any block beyond a ceiling: the machine's
// physical memory unless a test lowers it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace dari::detail {

// True when Count elements of ElemSize bytes can be asked for: the byte count
// does not overflow, fits a ptrdiff_t and stays within the allocation ceiling.
bool BlockFits(uint64_t Count, size_t ElemSize);

// The ceiling in bytes (the physical memory; SIZE_MAX when unknown).
size_t AllocationCeiling();

// Lowers the ceiling, so tests can reach the out-of-memory paths with small
// sizes; 0 restores the default.
void SetAllocationCeiling(size_t Bytes);

// Cells of an A x B block (two extents, e.g. columns and rows) formed in 64
// bits: false when an extent is negative, the product overflows or a block of
// Cells elements of ElemSize bytes would not fit (BlockFits). Cells is 0 then.
bool CheckedCellCount(int64_t A, int64_t B, size_t ElemSize, uint64_t& Cells);

// Runs Work() and turns an allocation failure inside it (std::bad_alloc,
// std::length_error) into RaiseNoMemory(), which throws the caller's own error,
// e.g. [&] { RaiseNoMemory(); } or [&] { throw DARIMath2Error("...: not enough memory"); }.
template <class Raise, class Work>
decltype(auto) RaiseOnAllocFailure(Raise&& RaiseNoMemory, Work&& work) {
  try {
    return work();
  } catch (const std::bad_alloc&) {
    RaiseNoMemory();
  } catch (const std::length_error&) {
    RaiseNoMemory();
  }
  throw std::bad_alloc();  // only when RaiseNoMemory returned
}

// A scratch buffer of Count elements, each Init: RaiseNoMemory() (which throws
// the caller's error) when the block does not fit (BlockFits) or its allocation
// fails.
template <class T, class Raise>
std::vector<T> ScratchBuffer(uint64_t Count, Raise&& RaiseNoMemory, const T& Init = T{}) {
  if (!BlockFits(Count, sizeof(T))) {
    RaiseNoMemory();
    throw std::bad_alloc();  // only when RaiseNoMemory returned
  }
  return RaiseOnAllocFailure(RaiseNoMemory, [&] { return std::vector<T>(static_cast<size_t>(Count), Init); });
}

// Buffer resized to Count elements (new ones Init) under the same checks;
// on failure Buffer is unchanged.
template <class T, class Raise>
void ResizeScratch(std::vector<T>& Buffer, uint64_t Count, Raise&& RaiseNoMemory, const T& Init = T{}) {
  if (!BlockFits(Count, sizeof(T))) {
    RaiseNoMemory();
    throw std::bad_alloc();  // only when RaiseNoMemory returned
  }
  RaiseOnAllocFailure(RaiseNoMemory, [&] { Buffer.resize(static_cast<size_t>(Count), Init); });
}

}  // namespace dari::detail
