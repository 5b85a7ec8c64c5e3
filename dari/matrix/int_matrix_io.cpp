// Persistence of TIntMatrix: the dense forms shared with TMatrix (the cores of
// matrix_io.cpp with int32 values) and the sparse form of docs/formats.md
// (header, then the stored entries as (column, row, value) triples). The
// sparse loader checks the whole file before it changes the matrix.
#include <algorithm>
#include <climits>
#include <cstring>
#include <istream>
#include <ostream>

#include "dari/matrix/int_matrix.h"
#include "dari/matrix/internal/matrix_formats.h"
#include "dari/platform/memory.h"
#include "dari/vector/internal/persist_io.h"

namespace dari {

// ---- Dense forms ----

bool TIntMatrix::StoreOnFile(int LoC, int LoR, int HiC, int HiR, const std::string& FileName) const {
  // RequireDense raises the dense-only error before the core runs. The dense cores therefore never
  // work on the storage of a sparse matrix.
  RequireDense("StoreOnFile");
  return StoreTextCore(LoC, LoR, HiC, HiR, FileName);
}

bool TIntMatrix::LoadFromFile(const std::string& FileName, bool AdjustMatrixSize) {
  RequireDense("LoadFromFile");
  return LoadTextCore(FileName, AdjustMatrixSize);
}

void TIntMatrix::SaveToStream(TMemoryStream*& OutStream, int LoC, int LoR, int HiC, int HiR) const {
  RequireDense("SaveToStream");
  // A null pointer is replaced by a new memory stream, and it reaches the caller through the
  // reference parameter.
  if (OutStream == nullptr) OutStream = new TMemoryStream();
  WriteBinaryCore(*OutStream, LoC, LoR, HiC, HiR);
}

void TIntMatrix::SaveToStream(TFileStream* OutStream, int LoC, int LoR, int HiC, int HiR) const {
  RequireDense("SaveToStream");
  // Unlike the memory-stream overload, a null file stream is not replaced, so nothing is written.
  if (OutStream != nullptr) WriteBinaryCore(*OutStream, LoC, LoR, HiC, HiR);
}

bool TIntMatrix::LoadFromStream(TMemoryStream* InStream, bool AdjustMatrixSize) {
  RequireDense("LoadFromStream");
  return LoadStreamCore(InStream, AdjustMatrixSize);
}

bool TIntMatrix::LoadFromStream(TFileStream* InStream, bool AdjustMatrixSize) {
  RequireDense("LoadFromStream");
  return LoadStreamCore(InStream, AdjustMatrixSize);
}

void TIntMatrix::SaveBinary(const std::string& FName) const {
  RequireDense("SaveBinary");
  SaveBinaryCore(FName);
}

void TIntMatrix::LoadBinary(const std::string& FName) {
  RequireDense("LoadBinary");
  LoadBinaryCore(FName);
}

// No RequireDense here: only the file's header is read and the matrix is untouched, so this works
// in both storage modes.
bool TIntMatrix::ReadBinaryHeader(const std::string& FName, int& NrColumns, int& NrRows, std::string& DataID) const {
  return ReadBinaryHeaderCore(FName, NrColumns, NrRows, DataID);
}

void TIntMatrix::WriteToOpenXMLFile(std::ostream& OutFile, bool CreateHeader, const std::string& DataID) const {
  RequireDense("WriteToOpenXMLFile");
  WriteXmlToFileCore(OutFile, CreateHeader, DataID);
}

void TIntMatrix::WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) const {
  RequireDense("WriteToXMLStream");
  WriteXmlToStreamCore(OutStream, CreateHeader, DataID);
}

void TIntMatrix::SaveAsXMLFile(const std::string& FName, const std::string& DataID) const {
  RequireDense("SaveAsXMLFile");
  SaveAsXmlCore(FName, DataID);
}

bool TIntMatrix::ReadFromXMLStream(TStream* InStream, const std::string& DataID) {
  RequireDense("ReadFromXMLStream");
  return ReadXmlStreamCore(InStream, DataID);
}

bool TIntMatrix::ReadFromOpenXMLFile(std::istream& InFile, const std::string& DataID) {
  RequireDense("ReadFromOpenXMLFile");
  return ReadXmlOpenFileCore(InFile, DataID);
}

bool TIntMatrix::LoadFromXMLFile(const std::string& FName, const std::string& DataID) {
  RequireDense("LoadFromXMLFile");
  return LoadXmlFileCore(FName, DataID);
}

// ---- Sparse form ----

namespace {

// The fixed header is laid out as follows. First the magic and four bytes: version low byte,
// version high byte, element code, and 2. Then five 32-bit words: columns, rows, step, entry count
// and id length. That makes 4 + 4 + 20 = 28 bytes.
constexpr char kSparseMagic[4] = {'D', 'A', 'R', 'S'};
constexpr size_t kSparseFixed = 28;  // bytes before the DataID
// Each entry is three 32-bit words: column, row and value.
constexpr size_t kEntryBytes = 12;

// Appends the four bytes produced by detail::PutLE32, so the file's byte order does not depend on
// the host.
void AppendLE32(std::string& Out, uint32_t v) {
  uint8_t word[4];
  detail::PutLE32(word, v);
  Out.append(reinterpret_cast<const char*>(word), 4);
}

// The caller must make sure Offset + 4 does not pass the end of Text. The loader's exact length
// check guarantees this for every read it makes.
uint32_t LE32At(const std::string& Text, size_t Offset) {
  return detail::GetLE32(reinterpret_cast<const uint8_t*>(Text.data() + Offset));
}

// True when a comes before b in (column, row) order.
bool Before(const TSpMatElemInt& a, const TSpMatElemInt& b) {
  // This is strict, so equal positions are not "before" each other, which lets the loader reject
  // repeated entries.
  return a.colidx < b.colidx || (a.colidx == b.colidx && a.rowidx < b.rowidx);
}

}  // namespace

bool TIntMatrix::StoreSparseMat(const std::string& FileName) const {
  // An id the loader would refuse is rejected before anything is written.
  if (FDataID.size() > detail::kMaxDataIDBytes) return false;  // the loader would refuse it
  std::vector<TSpMatElemInt> dense;  // the non-zero cells of a dense matrix
  if (!FIsSparse) {
    // Visiting columns outer and rows inner yields entries already in (column, row) order, as the
    // loader requires.
    for (int c = 1; c <= FNCol; ++c)
      for (int r = 1; r <= FNRow; ++r)
        if (const int32_t v = FData[Index(c, r)]; v != 0) dense.push_back({c, r, v});
    // The entry count must fit the loader's INT32_MAX limit.
    if (dense.size() > static_cast<size_t>(INT32_MAX)) return false;
  }
  // In sparse mode only the FSparseNumElem entries in use are written, not the spare capacity.
  const std::span<const TSpMatElemInt> entries = FIsSparse ? SparseEntries() : std::span<const TSpMatElemInt>(dense);
  std::string out(kSparseMagic, 4);
  const uint8_t fixed[4] = {static_cast<uint8_t>(detail::kBinVersion & 0xFF),
                            static_cast<uint8_t>(detail::kBinVersion >> 8), detail::kElemInt32, 2};
  out.append(reinterpret_cast<const char*>(fixed), 4);
  AppendLE32(out, static_cast<uint32_t>(FNCol));
  AppendLE32(out, static_cast<uint32_t>(FNRow));
  // The growth step is stored so that a reloaded matrix grows its list the same way.
  AppendLE32(out, static_cast<uint32_t>(FAllocBy));
  AppendLE32(out, static_cast<uint32_t>(entries.size()));
  AppendLE32(out, static_cast<uint32_t>(FDataID.size()));
  // The id bytes are written raw, with no terminator; its length word precedes them.
  out += FDataID;
  for (const TSpMatElemInt& e : entries) {
    AppendLE32(out, static_cast<uint32_t>(e.colidx));
    AppendLE32(out, static_cast<uint32_t>(e.rowidx));
    AppendLE32(out, static_cast<uint32_t>(e.value));
  }
  // The whole file is built in memory first, then written in one call.
  return detail::WriteWholeFile(FileName, out);
}

bool TIntMatrix::LoadSparseMat(const std::string& FileName) {
  std::string file;
  if (!detail::ReadWholeFile(FileName, file)) return false;
  // A file shorter than 28 bytes is refused before any header word is read.
  if (file.size() < kSparseFixed || std::memcmp(file.data(), kSparseMagic, 4) != 0) return false;
  const auto* fixed = reinterpret_cast<const uint8_t*>(file.data() + 4);
  if (fixed[0] != (detail::kBinVersion & 0xFF) || fixed[1] != (detail::kBinVersion >> 8) ||
      fixed[2] != detail::kElemInt32 || fixed[3] != 2)
    return false;
  const uint32_t nc = LE32At(file, 8), nr = LE32At(file, 12), allocBy = LE32At(file, 16);
  const uint32_t count = LE32At(file, 20), idLength = LE32At(file, 24);
  // Values above INT32_MAX would turn negative when cast to int below. A step of 0 is refused
  // because the list must grow by at least 1.
  if (nc > INT32_MAX || nr > INT32_MAX || allocBy < 1 || allocBy > INT32_MAX || count > INT32_MAX) return false;
  if (idLength > detail::kMaxDataIDBytes) return false;
  // The file holds exactly the header, the id and the entries: the entry count
  // is checked against its length before the list is allocated.
  const uint64_t expected = kSparseFixed + uint64_t{idLength} + uint64_t{count} * kEntryBytes;
  // Example: a 3-byte id and 2 entries give 28 + 3 + 24 = 55 bytes. The sum is computed in 64 bits
  // so count * 12 cannot overflow.
  if (file.size() != expected) return false;
  std::vector<TSpMatElemInt> list;
  try {
    // A huge count can make resize throw. Either exception is turned into false, with the matrix
    // untouched.
    list.resize(count);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  // These are the empty bounds. A file with no entries keeps them.
  int lowCol = INT_MAX, highCol = 1, lowRow = INT_MAX, highRow = 1;
  size_t at = kSparseFixed + idLength;
  for (uint32_t k = 0; k < count; ++k, at += kEntryBytes) {
    const TSpMatElemInt e{static_cast<int32_t>(LE32At(file, at)), static_cast<int32_t>(LE32At(file, at + 4)),
                          static_cast<int32_t>(LE32At(file, at + 8))};
    // Indices are read as signed, so stored words of 2^31 or more become negative and are refused
    // here as well.
    if (e.colidx < 1 || e.rowidx < 1) return false;
    // For example, (2,5) followed by (2,5) fails, while (3,1) after (2,5) passes.
    if (k > 0 && !Before(list[k - 1], e)) return false;  // out of order or repeated
    list[k] = e;
    lowCol = std::min(lowCol, e.colidx);
    highCol = std::max(highCol, e.colidx);
    lowRow = std::min(lowRow, e.rowidx);
    highRow = std::max(highRow, e.rowidx);
  }
  // Commit: nothing below can fail.
  FIsSparse = true;
  // The dense storage is released, matching ArrayToSparse.
  FData = std::vector<int32_t>();
  FAllocCols = FAllocRows = 0;
  // NrOfColumns and NrOfRows come from the header words, not from the entries' high bounds.
  FNCol = static_cast<int>(nc);
  FNRow = static_cast<int>(nr);
  FAllocBy = static_cast<int>(allocBy);
  SpMat.swap(list);
  // The capacity equals the count exactly, so the next insertion through SparseSet grows the list
  // by FAllocBy.
  FNumAllocated = FSparseNumElem = static_cast<int>(count);
  FSparseLowCol = lowCol;
  FSparseHighCol = highCol;
  FSparseLowRow = lowRow;
  FSparseHighRow = highRow;
  // The id is taken from the idLength bytes that follow the fixed header.
  FDataID.assign(file, kSparseFixed, idLength);
  // OnChange fires once, and only after every field has been set.
  Changed();
  return true;
}

}  // namespace dari
