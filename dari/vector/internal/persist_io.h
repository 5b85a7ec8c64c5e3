// File and stream plumbing shared by the loaders and writers of the vectors and
// matrices: whole-file reads with a size check, whole-file writes that report
// every failure, and the little-endian item images of the binary records.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dari/platform/streams.h"

namespace dari::detail {

// Reads the whole file into Text. False when the file cannot be opened or
// read, or is larger than a block the allocation ceiling allows.
bool ReadWholeFile(const std::string& FileName, std::string& Text);

// Creates (replaces) the file and writes Text. False when the file cannot be
// created, a write fails or closing it fails.
bool WriteWholeFile(const std::string& FileName, std::string_view Text);

// Bytes between the stream's position and its end (0 when the position lies
// beyond the end).
int64_t RemainingBytes(TStream& Stream);

// Little-endian images of 32-bit integers and doubles (the library targets
// little-endian hosts, checked at compile time in persist_io.cpp).
inline void PutLE32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t GetLE32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace dari::detail
