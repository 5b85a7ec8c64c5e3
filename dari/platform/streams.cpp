#include "dari/platform/streams.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

#include "dari/platform/exceptions.h"
#include "dari/platform/memory.h"

namespace dari {

namespace {

// The memory stream's error when its storage cannot grow.
[[noreturn]] void RaiseExpandFailure() { throw EStreamError("Out of memory while expanding memory stream"); }

}  // namespace

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count > 0 && Read(Buffer, Count) != Count) throw EStreamError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EStreamError("Stream write error");
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0 || FPosition >= Size()) return 0;
  const int64_t n = std::min(Count, Size() - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
  FPosition += n;
  return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  if (FPosition > std::numeric_limits<int64_t>::max() - Count) return 0;
  const int64_t end = FPosition + Count;
  if (end > Size()) detail::RaiseOnAllocFailure(RaiseExpandFailure, [&] { FData.resize(static_cast<size_t>(end)); });
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition = end;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = 0;
  if (Origin == soCurrent) base = FPosition;
  if (Origin == soEnd) base = Size();
  // Saturate rather than overflow; a position before the start becomes 0.
  int64_t pos;
  if (__builtin_add_overflow(base, Offset, &pos)) {
    pos = Offset > 0 ? std::numeric_limits<int64_t>::max() : 0;
  }
  FPosition = std::max<int64_t>(pos, 0);
  return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  detail::RaiseOnAllocFailure(RaiseExpandFailure, [&] { FData.resize(static_cast<size_t>(NewSize)); });
}

void TMemoryStream::Clear() {
  FData.clear();
  FPosition = 0;
}

void TMemoryStream::SaveToFile(const std::string& FileName) const {
  TFileStream file(FileName, fmCreate);
  if (!FData.empty()) file.WriteBuffer(FData.data(), Size());
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  // Only a regular file is loaded. A directory, FIFO, socket or device has no size
  // to trust (and opening a FIFO would wait for a writer), so it is refused before
  // it is opened.
  struct stat info;
  if (::stat(FileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    throw EFOpenError("Cannot open file \"" + FileName + "\"");
  TFileStream file(FileName, fmOpenRead);
  // The file is read to its end: files of /proc report the size 0 and a file may
  // grow while it is read, so the size found is only the first block to ask for.
  // No block beyond the allocation ceiling is asked for.
  constexpr int64_t kChunk = 1 << 16;
  const int64_t hint = info.st_size;
  if (hint < 0 || !detail::BlockFits(static_cast<uint64_t>(hint) + 1, 1))
    throw EStreamError("Out of memory while expanding memory stream");
  std::vector<uint8_t> data;
  int64_t used = 0;
  int64_t want = hint + 1;  // one byte more, to see the end at once
  for (;;) {
    detail::ResizeScratch(data, static_cast<uint64_t>(used) + static_cast<uint64_t>(want), RaiseExpandFailure);
    const int64_t got = file.Read(data.data() + used, want);
    used += got;
    if (got < want) break;
    want = std::max(kChunk, used);  // doubling keeps the copies linear
  }
  data.resize(static_cast<size_t>(used));
  FData.swap(data);
  FPosition = 0;
}

TFileStream::TFileStream(const std::string& FileName, TFileMode Mode) : FFileName(FileName) {
  const char* mode = "rb";
  switch (Mode) {
    case fmCreate: mode = "w+b"; FCanRead = FCanWrite = true; break;
    case fmOpenRead: mode = "rb"; FCanRead = true; break;
    case fmOpenWrite: mode = "r+b"; FCanWrite = true; break;
    case fmOpenReadWrite: mode = "r+b"; FCanRead = FCanWrite = true; break;
  }
  FFile = std::fopen(FileName.c_str(), mode);
  // A directory opens for reading on some systems but holds no bytes: refused.
  struct stat info;
  if (FFile != nullptr && ::fstat(fileno(FFile), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(FFile);
    FFile = nullptr;
  }
  if (FFile == nullptr) {
    if (Mode == fmCreate) throw EFOpenError("Cannot create file \"" + FileName + "\"");
    throw EFOpenError("Cannot open file \"" + FileName + "\"");
  }
}

TFileStream::~TFileStream() {
  if (FFile != nullptr) std::fclose(FFile);
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (!FCanRead || Count <= 0) return 0;
  return static_cast<int64_t>(std::fread(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (!FCanWrite || Count <= 0) return 0;
  return static_cast<int64_t>(std::fwrite(Buffer, 1, static_cast<size_t>(Count), FFile));
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int whence = Origin == soBeginning ? SEEK_SET : (Origin == soCurrent ? SEEK_CUR : SEEK_END);
  if (std::fseek(FFile, static_cast<long>(Offset), whence) != 0) {
    if (Origin == soBeginning || Offset < 0) std::fseek(FFile, 0, SEEK_SET);
  }
  return static_cast<int64_t>(std::ftell(FFile));
}

int64_t TFileStream::Size() const {
  const long here = std::ftell(FFile);
  std::fseek(FFile, 0, SEEK_END);
  const long end = std::ftell(FFile);
  std::fseek(FFile, here, SEEK_SET);
  return static_cast<int64_t>(end);
}

}  // namespace dari
