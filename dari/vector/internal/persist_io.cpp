/*
 * Implements the whole-file helpers and RemainingBytes. A read sizes Text from the file length and
 * then fills it with one fread. A write reports a failed close as well as a short write.
 */
#include "dari/vector/internal/persist_io.h"

#include <bit>
#include <cstdio>
#include <memory>
#include <new>

#include "dari/platform/memory.h"

namespace dari::detail {

// PutLE32 and GetLE32 copy native bytes, so their images are little-endian only on such hosts.
static_assert(std::endian::native == std::endian::little, "the binary images assume a little-endian host");

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

bool ReadWholeFile(const std::string& FileName, std::string& Text) {
  // FileCloser closes the file on every early return.
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(FileName.c_str(), "rb"));
  if (!f) return false;
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return false;
  const long size = std::ftell(f.get());
  if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return false;
  // Sizes the allocation ceiling rejects give false before any resize is tried.
  if (!BlockFits(static_cast<uint64_t>(size), 1)) return false;
  try {
    Text.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return std::fread(Text.data(), 1, Text.size(), f.get()) == Text.size();
}

bool WriteWholeFile(const std::string& FileName, std::string_view Text) {
  std::FILE* f = std::fopen(FileName.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(Text.data(), 1, Text.size(), f) == Text.size();
  // fclose flushes buffered data, so its failure also counts as a failed write.
  const bool closed = std::fclose(f) == 0;
  return written && closed;
}

int64_t RemainingBytes(TStream& Stream) {
  const int64_t rest = Stream.Size() - Stream.Position();
  return rest > 0 ? rest : 0;
}

}  // namespace dari::detail
