// Persistence of the dense matrices (TMatrix and the dense TIntMatrix) in the
// three forms of docs/formats.md: the text form (index line, one line per
// row), the binary form (header, little-endian values, element code of the
// type) and the XML form (the tag words of TMatXmlTag). One core per operation
// in TMatrixBase<T> serves both element types. Every loader reads into scratch
// storage and validates sizes against the input before it allocates; the
// matrix changes only when the whole input was good.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <ostream>
#include <type_traits>

#include "dari/base/error.h"
#include "dari/base/strings.h"
#include "dari/math1/internal/real_text.h"
#include "dari/matrix/internal/matrix_formats.h"
#include "dari/matrix/int_matrix.h"
#include "dari/matrix/matrix.h"
#include "dari/platform/memory.h"
#include "dari/vector/internal/persist_io.h"

namespace dari {
namespace {


// An index of the text form's index line: an integer within 32 bits.
bool NextIndex(const char*& p, const char* end, int& Ix) {
  // The token goes through the real-number reader and is then checked as an integer, so "2" and
  // "2.0" both give 2.
  double v = 0;
  bool converted = false;
  // Unlike a cell value, a token that is not a number makes the whole index line fail.
  if (!detail::NextRealToken(p, end, v, converted) || !converted) return false;
  // The negated range test also refuses NaN, whose comparisons are all false; the trunc test
  // refuses fractions, so "1.5" and "2147483648" both make the load fail.
  if (!(v >= -2147483648.0 && v <= 2147483647.0) || v != std::trunc(v)) return false;
  Ix = static_cast<int>(v);
  return true;
}

// A scratch block of Count values, or false when it cannot be had.
template <class T>
bool AllocScratch(std::vector<T>& Block, uint64_t Count) {
  // The count is checked with BlockFits before any allocation, so a size read from a header can be
  // refused without touching memory.
  if (!detail::BlockFits(Count, sizeof(T))) return false;
  // Allocation failures become a false result instead of an exception, so a loader can report
  // failure while its matrix is still untouched; length_error covers counts above the vector's
  // max_size.
  try {
    Block.assign(static_cast<size_t>(Count), T{});
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// The next value token of the text form. False at the end of the text, and for
// an integer matrix also for a number that is not an integer within 32 bits;
// Converted is false for a token that is not a number (its cell is skipped).
bool NextValue(const char*& p, const char* end, double& Value, bool& Converted) {
  return detail::NextRealToken(p, end, Value, Converted);
}
bool NextValue(const char*& p, const char* end, int32_t& Value, bool& Converted) {
  double v = 0;
  if (!detail::NextRealToken(p, end, v, Converted)) return false;
  // A non-number is not an error: the result is true with Converted false, and the caller leaves
  // that cell as it was.
  if (!Converted) return true;
  // Same integer test as NextIndex: a fraction or a value outside int32 ends the load with false
  // rather than being rounded or clipped.
  if (!(v >= -2147483648.0 && v <= 2147483647.0) || v != std::trunc(v)) return false;
  Value = static_cast<int32_t>(v);
  return true;
}

// The element code goes into the binary header and is checked on load, so a file of one element
// type is refused by a matrix of the other.
template <class T>
constexpr uint8_t ElemCode() {
  return std::is_same_v<T, double> ? detail::kElemDouble : detail::kElemInt32;
}

}  // namespace

namespace detail {

template <class T>
void TMatrixBase<T>::AdoptBlock(std::vector<T>& Block, int Nc, int Nr, const std::string& ID) {
  // Only a shape with cells takes the scratch block by swap, without a copy, and its row stride
  // becomes Nr; Block must hold Nc * Nr values in the column-by-column order the binary writer
  // uses. The old storage ends up in Block and is released with the caller's vector.
  if (Nc >= 1 && Nr >= 1) {
    FData.swap(Block);
    FAllocCols = Nc;
    FAllocRows = Nr;
    FNCol = Nc;
    FNRow = Nr;
  } else {
    // An empty shape such as 0 x 5 holds no values, so the storage is rebuilt from the extents
    // alone.
    ReplaceStorage(Nc, Nr);
  }
  // Both branches adopt the ID and raise one change event.
  FDataID = ID;
  Changed();
}

// ---- Text form ----

template <class T>
bool TMatrixBase<T>::StoreTextCore(int LoC, int LoR, int HiC, int HiR, const std::string& FileName) const {
  // The tests show a bound of 0 selecting the full range, reversed bounds exchanged and a high row
  // of 9 cut to 2; the index line records the bounds actually used, so the loader puts the block
  // back in the same place.
  MakeValidColRange(LoC, HiC);
  MakeValidRowRange(LoR, HiR);
  // Rows are lines ended by CRLF with single spaces between values; the round-trip test shows
  // AppendExactText keeping every digit of 2/3 and writing NaN as "NaN".
  std::string out = std::to_string(LoC) + ' ' + std::to_string(LoR) + ' ' + std::to_string(HiC) + ' ' +
                    std::to_string(HiR) + "\r\n";
  for (int r = LoR; r <= HiR; ++r) {
    for (int c = LoC; c <= HiC; ++c) {
      if (c > LoC) out += ' ';
      AppendExactText(out, FData[Index(c, r)]);
    }
    out += "\r\n";
  }
  // The whole text is built in memory and written in one go; the result is false when the file
  // cannot be written.
  return WriteWholeFile(FileName, out);
}

template <class T>
bool TMatrixBase<T>::LoadTextCore(const std::string& FileName, bool AdjustMatrixSize) {
  // Every check and conversion below works on this copy before the matrix is touched.
  std::string text;
  if (!ReadWholeFile(FileName, text)) return false;
  const char* p = text.data();
  const char* const end = p + text.size();
  int loC = 0, loR = 0, hiC = 0, hiR = 0;
  if (!NextIndex(p, end, loC) || !NextIndex(p, end, loR) || !NextIndex(p, end, hiC) || !NextIndex(p, end, hiR))
    return false;
  // Indices start at 1; a high index one below the low one is allowed and gives an empty block,
  // e.g. "1 1 0 1" has zero columns.
  if (loC < 1 || loR < 1 || hiC < loC - 1 || hiR < loR - 1) return false;
  // Without resizing the block must fit inside the present matrix, so a 3 x 3 block into a 2 x 2
  // matrix is refused.
  if (!AdjustMatrixSize && (FNCol < hiC || FNRow < hiR)) return false;
  // Both differences are at least 0 after the checks above, and their product fits in 64 bits.
  const uint64_t nc = static_cast<uint64_t>(hiC - loC + 1);
  const uint64_t nr = static_cast<uint64_t>(hiR - loR + 1);
  // Every value takes a character and a separator: sizes beyond that cannot be
  // in the file and are refused before anything is allocated.
  if (nc * nr > static_cast<uint64_t>(end - p + 1) / 2) return false;
  // For the test file "1 1 50000 50000" followed by only "\r\n1 2\r\n", 2.5e9 cells stand against
  // (7 + 1) / 2 = 4, so the check above fails; the + 1 lets a last value without a separator
  // count.
  std::vector<T> values;
  // stored marks cells whose token was a number; a non-number token keeps its cell's old value, so
  // "x 4" into a row of 9s gives 9 and 4.
  std::vector<uint8_t> stored;
  if (!AllocScratch(values, nc * nr)) return false;
  stored.assign(values.size(), 0);
  // Exactly nc * nr tokens are read in row order; text after them is ignored.
  for (size_t k = 0; k < values.size(); ++k) {  // row by row
    T v{};
    bool converted = false;
    if (!NextValue(p, end, v, converted)) return false;  // the file ends early or the value does not fit
    if (converted) {
      values[k] = v;
      stored[k] = 1;
    }
  }
  // Resizing waits until every value is read, so a short or bad file never changes the size; the
  // target is hiC x hiR, so the block keeps its top-left corner at loC, loR.
  if (AdjustMatrixSize) Resize(hiC, hiR);  // its own OnChange when the size changes
  // k walks the cells in the same row-by-row order used while reading.
  size_t k = 0;
  for (int r = loR; r <= hiR; ++r)
    for (int c = loC; c <= hiC; ++c, ++k)
      if (stored[k]) FData[Index(c, r)] = values[k];
  // One change event for the values, besides any raised by Resize; a load without resizing raises
  // exactly one.
  Changed();
  return true;
}

// ---- Binary form ----

template <class T>
void TMatrixBase<T>::WriteBinaryCore(TStream& Stream, int LoC, int LoR, int HiC, int HiR) const {
  // The same normalisation as the text form, so the header extents are those of the block actually
  // written.
  MakeValidColRange(LoC, HiC);
  MakeValidRowRange(LoR, HiR);
  TBinHeader h;
  h.ElemType = ElemCode<T>();
  h.Rank = 2;
  h.Extent[0] = static_cast<uint32_t>(HiC - LoC + 1);
  h.Extent[1] = static_cast<uint32_t>(HiR - LoR + 1);
  h.DataID = FDataID;
  const std::string header = EncodeBinHeader(h);
  Stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  // Values go out column by column; the rows LoR..HiR of a column are contiguous from ColPtr(c),
  // so each column takes one write. Block (2,1)-(2,2) of the sample writes -2, then NaN.
  for (int c = LoC; c <= HiC; ++c) {
    Stream.WriteBuffer(ColPtr(c) + (LoR - 1), static_cast<int64_t>(HiR - LoR + 1) * static_cast<int64_t>(sizeof(T)));
  }
}

template <class T>
bool TMatrixBase<T>::LoadStreamCore(TStream* InStream, bool AdjustMatrixSize) {
  // A null stream fails without reading anything.
  if (InStream == nullptr) return false;
  TBinHeader h;
  // The header must carry this matrix's element code and rank 2, so integer data and records of
  // other ranks are refused.
  if (!ReadBinHeader(*InStream, ElemCode<T>(), 2, h)) return false;
  const int nc = static_cast<int>(h.Extent[0]);
  const int nr = static_cast<int>(h.Extent[1]);
  if (!AdjustMatrixSize && (FNCol < nc || FNRow < nr)) return false;
  // ReadBinHeader has checked that the stream holds every value.
  const uint64_t count = ValueCount(h);
  std::vector<T> values;
  if (!AllocScratch(values, count)) return false;
  // An empty shape such as 0 x 5 has no value bytes and skips the read.
  const int64_t bytes = static_cast<int64_t>(count * sizeof(T));
  if (bytes != 0 && InStream->Read(values.data(), bytes) != bytes) return false;
  // With resizing, the scratch block is adopted whole, shape and DataID included.
  if (AdjustMatrixSize) {
    AdoptBlock(values, nc, nr, h.DataID);
    return true;
  }
  // Without resizing, the record's column c goes to column c of the matrix from row 1, so a block
  // lands in the top-left corner whatever its origin; nr > 0 skips a record with no rows.
  for (int c = 1; c <= nc && nr > 0; ++c)
    std::memcpy(ColPtr(c), values.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(nr),
                static_cast<size_t>(nr) * sizeof(T));
  // The DataID is taken over here too, then one change event follows.
  FDataID = h.DataID;
  Changed();
  return true;
}

template <class T>
void TMatrixBase<T>::SaveBinaryCore(const std::string& FName) const {
  TBinHeader h;
  h.ElemType = ElemCode<T>();
  h.Rank = 2;
  h.Extent[0] = static_cast<uint32_t>(FNCol);
  h.Extent[1] = static_cast<uint32_t>(FNRow);
  h.DataID = FDataID;
  const std::string header = EncodeBinHeader(h);
  std::FILE* f = std::fopen(FName.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok) {
    // With at least one row the stride is NrOfRows: the cells are one run.
    const size_t count = FNRow > 0 ? static_cast<size_t>(FNCol) * static_cast<size_t>(FNRow) : 0;
    // Header and values are both checked by count; with no values only the header is written.
    ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    ok = ok && (count == 0 || std::fwrite(FData.data(), sizeof(T), count, f) == count);
    // fclose is reached whenever the file opened, and its result counts too, so a failing flush on
    // a full device is still an error.
    ok = (std::fclose(f) == 0) && ok;
  }
  // Unlike the loaders, a failure here raises DARIMatrixError naming the component and the file
  // instead of returning false.
  if (!ok) throw DARIMatrixError(ComponentMessage(Name(), "cannot write binary file \"" + FName + "\""));
}

template <class T>
void TMatrixBase<T>::LoadBinaryCore(const std::string& FName) {
  bool ok = false;
  try {
    TFileStream f(FName, fmOpenRead);
    // Loading a file always resizes to the record's shape.
    ok = LoadStreamCore(&f, true);
  } catch (const EStreamError&) {
    ok = false;
  }
  // The matrix is unchanged when this throws, since LoadStreamCore writes nothing before the
  // record has been read completely.
  if (!ok) throw DARIMatrixError(ComponentMessage(Name(), "cannot load binary file \"" + FName + "\""));
}

template <class T>
bool TMatrixBase<T>::ReadBinaryHeaderCore(const std::string& FName, int& NrColumns, int& NrRows,
                                          std::string& DataID) const {
  try {
    TFileStream f(FName, fmOpenRead);
    TBinHeader h;
    if (!ReadBinHeader(f, ElemCode<T>(), 2, h)) return false;
    // The outputs are written only after the header passed validation, so on failure they keep the
    // caller's values.
    NrColumns = static_cast<int>(h.Extent[0]);
    NrRows = static_cast<int>(h.Extent[1]);
    DataID = h.DataID;
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

// ---- XML form ----

template <class T>
std::string TMatrixBase<T>::XmlText(bool CreateHeader, const std::string& DataID) const {
  // The matrix goes out as a rank-2 array with one layer and one time slot; the lambda ignores the
  // last two indices.
  return XmlArrayText(CreateHeader, DataID, 2, {FNCol, FNRow, 1, 1},
                      [this](int c, int r, int, int) { return FData[Index(c, r)]; });
}

template <class T>
bool TMatrixBase<T>::ReadXmlText(std::string_view Text, const std::string& DataID, size_t& End) {
  std::string_view element;
  // FindXmlMatrix picks the matrix element matching DataID; the tests show an empty DataID
  // selecting the first element in the text.
  if (!FindXmlMatrix(Text, DataID, element)) return false;
  std::array<int, 4> ext;
  std::string id;
  std::vector<T> values;
  // Extents, ID and cells are parsed into locals, and AdoptBlock runs only when the whole element
  // parsed.
  if (!ParseXmlArray(element, 2, 0, ext, id, values)) return false;
  AdoptBlock(values, ext[0], ext[1], id);
  // End is the offset just past the element within Text.
  End = XmlElementEnd(Text, element);
  return true;
}

template <class T>
void TMatrixBase<T>::WriteXmlToFileCore(std::ostream& OutFile, bool CreateHeader, const std::string& DataID) const {
  const std::string text = XmlText(CreateHeader, DataID);
  OutFile.write(text.data(), static_cast<std::streamsize>(text.size()));
}

template <class T>
void TMatrixBase<T>::WriteXmlToStreamCore(TStream* OutStream, bool CreateHeader, const std::string& DataID) const {
  if (OutStream == nullptr) return;
  const std::string text = XmlText(CreateHeader, DataID);
  OutStream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

template <class T>
void TMatrixBase<T>::SaveAsXmlCore(const std::string& FName, const std::string& DataID) const {
  // The file form always includes the XML header line.
  if (!WriteWholeFile(FName, XmlText(true, DataID)))
    throw DARIMatrixError(ComponentMessage(Name(), "cannot write XML file \"" + FName + "\""));
}

template <class T>
bool TMatrixBase<T>::ReadXmlStreamCore(TStream* InStream, const std::string& DataID) {
  if (InStream == nullptr) return false;
  // The rest of the stream is read from the current position, so End counts from start; with two
  // matrices in one stream, selecting the first leaves the position at the first element's end.
  const int64_t start = InStream->Position();
  std::string text;
  size_t end = 0;
  const bool ok = ReadStreamRest(*InStream, text) && ReadXmlText(text, DataID, end);
  // The stream is left after the matrix element, or where it was on failure.
  InStream->SetPosition(ok ? start + static_cast<int64_t>(end) : start);
  return ok;
}

template <class T>
bool TMatrixBase<T>::ReadXmlOpenFileCore(std::istream& InFile, const std::string& DataID) {
  std::string text;
  size_t end = 0;
  // The tests show the line after the element still unread in the open file afterwards.
  return ReadXmlLines(InFile, DataID, text) && ReadXmlText(text, DataID, end);
}

template <class T>
bool TMatrixBase<T>::LoadXmlFileCore(const std::string& FName, const std::string& DataID) {
  std::string text;
  // A missing or unreadable file is a plain false, unlike the binary file loader, which throws.
  if (!ReadWholeFile(FName, text)) return false;
  size_t end = 0;
  return ReadXmlText(text, DataID, end);
}

// The cores are defined only in this file, so they are instantiated here for the element types of
// TMatrix and TIntMatrix; a core missing from this list has no definition for its callers to link
// against.
#define DARI_MATRIX_IO_CORES(T)                                                                                   \
  template void TMatrixBase<T>::AdoptBlock(std::vector<T>&, int, int, const std::string&);                        \
  template bool TMatrixBase<T>::StoreTextCore(int, int, int, int, const std::string&) const;                      \
  template bool TMatrixBase<T>::LoadTextCore(const std::string&, bool);                                           \
  template void TMatrixBase<T>::WriteBinaryCore(TStream&, int, int, int, int) const;                              \
  template bool TMatrixBase<T>::LoadStreamCore(TStream*, bool);                                                   \
  template void TMatrixBase<T>::SaveBinaryCore(const std::string&) const;                                         \
  template void TMatrixBase<T>::LoadBinaryCore(const std::string&);                                               \
  template bool TMatrixBase<T>::ReadBinaryHeaderCore(const std::string&, int&, int&, std::string&) const;         \
  template std::string TMatrixBase<T>::XmlText(bool, const std::string&) const;                                   \
  template bool TMatrixBase<T>::ReadXmlText(std::string_view, const std::string&, size_t&);                       \
  template void TMatrixBase<T>::WriteXmlToFileCore(std::ostream&, bool, const std::string&) const;                \
  template void TMatrixBase<T>::WriteXmlToStreamCore(TStream*, bool, const std::string&) const;                   \
  template void TMatrixBase<T>::SaveAsXmlCore(const std::string&, const std::string&) const;                      \
  template bool TMatrixBase<T>::ReadXmlStreamCore(TStream*, const std::string&);                                  \
  template bool TMatrixBase<T>::ReadXmlOpenFileCore(std::istream&, const std::string&);                           \
  template bool TMatrixBase<T>::LoadXmlFileCore(const std::string&, const std::string&);
DARI_MATRIX_IO_CORES(double)
DARI_MATRIX_IO_CORES(int32_t)
#undef DARI_MATRIX_IO_CORES

}  // namespace detail

// ---- TMatrix ----

bool TMatrix::StoreOnFile(int LoC, int LoR, int HiC, int HiR, const std::string& FileName) const {
  // The TMatrix members forward to the double instantiation of the cores.
  return StoreTextCore(LoC, LoR, HiC, HiR, FileName);
}

bool TMatrix::LoadFromFile(const std::string& FileName, bool AdjustMatrixSize) {
  return LoadTextCore(FileName, AdjustMatrixSize);
}

bool TMatrix::LoadFromFile(const std::string& FileName, bool AdjustMatrixSize, bool AutoDetect) {
  // Without AutoDetect this is the indexed text form.
  if (!AutoDetect) return LoadFromFile(FileName, AdjustMatrixSize);
  std::string text;
  if (!detail::ReadWholeFile(FileName, text)) return false;
  // A headerless table: every line holding a digit is a row; the first one's
  // number of values is the number of columns.
  auto forEachDataLine = [&](auto Visit) {
    size_t start = 0;
    while (start < text.size()) {
      size_t stop = text.find('\n', start);
      if (stop == std::string::npos) stop = text.size();
      const std::string_view line(text.data() + start, stop - start);
      // The StringContains test decides which lines count, so a blank line between rows is passed
      // over.
      if (StringContains(std::string(line), "//dig") && !Visit(line)) return;
      start = stop + 1;
    }
  };
  // First pass: cols < 0 means no data line seen yet; the first data line's tokens are counted
  // whether they convert or not, and both counts stop at INT32_MAX.
  int rows = 0, cols = -1;
  forEachDataLine([&](std::string_view line) {
    if (cols < 0) {
      cols = 0;
      const char* p = line.data();
      double v;
      bool converted;
      while (detail::NextRealToken(p, line.data() + line.size(), v, converted) && cols < INT32_MAX) ++cols;
    }
    if (rows < INT32_MAX) ++rows;
    return true;
  });
  // The size changes only when asked and when a data line exists; otherwise the present shape
  // bounds what is read.
  if (AdjustMatrixSize && rows > 0) Resize(cols, rows);
  int r = 0;
  forEachDataLine([&](std::string_view line) {
    // Second pass: lines beyond FNRow stop the walk and values beyond FNCol are ignored, while a
    // short line keeps its last cells. "1 2 3", "4 5", "7 8 9 10" give 3 x 3 with cell (3, 2) left
    // at 0 and the 10 dropped.
    if (++r > FNRow) return false;
    const char* p = line.data();
    for (int c = 1; c <= FNCol; ++c) {
      double v = 0;
      bool converted = false;
      if (!detail::NextRealToken(p, line.data() + line.size(), v, converted)) break;
      // A non-number keeps its cell but still uses up a column.
      if (converted) FData[Index(c, r)] = v;
    }
    return true;
  });
  // One change event and a true result follow even when no data line was found.
  Changed();
  return true;
}

// With a null pointer a new TMemoryStream is created and handed back through the reference; the
// tests take ownership of it with unique_ptr.
void TMatrix::SaveToStream(TMemoryStream*& OutStream, int LoC, int LoR, int HiC, int HiR) const {
  if (OutStream == nullptr) OutStream = new TMemoryStream();
  WriteBinaryCore(*OutStream, LoC, LoR, HiC, HiR);
}

void TMatrix::SaveToStream(TFileStream* OutStream, int LoC, int LoR, int HiC, int HiR) const {
  if (OutStream != nullptr) WriteBinaryCore(*OutStream, LoC, LoR, HiC, HiR);
}

// Memory and file streams share the same core.
bool TMatrix::LoadFromStream(TMemoryStream* InStream, bool AdjustMatrixSize) {
  return LoadStreamCore(InStream, AdjustMatrixSize);
}

bool TMatrix::LoadFromStream(TFileStream* InStream, bool AdjustMatrixSize) {
  return LoadStreamCore(InStream, AdjustMatrixSize);
}

void TMatrix::SaveBinary(const std::string& FName) const { SaveBinaryCore(FName); }

void TMatrix::LoadBinary(const std::string& FName) { LoadBinaryCore(FName); }

bool TMatrix::ReadBinaryHeader(const std::string& FName, int& NrColumns, int& NrRows, std::string& DataID) const {
  return ReadBinaryHeaderCore(FName, NrColumns, NrRows, DataID);
}

void TMatrix::WriteToOpenXMLFile(std::ostream& OutFile, bool CreateHeader, const std::string& DataID) const {
  WriteXmlToFileCore(OutFile, CreateHeader, DataID);
}

void TMatrix::WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) const {
  WriteXmlToStreamCore(OutStream, CreateHeader, DataID);
}

void TMatrix::SaveAsXMLFile(const std::string& FName, const std::string& DataID) const {
  SaveAsXmlCore(FName, DataID);
}

bool TMatrix::ReadFromXMLStream(TStream* InStream, const std::string& DataID) {
  return ReadXmlStreamCore(InStream, DataID);
}

bool TMatrix::ReadFromOpenXMLFile(std::istream& InFile, const std::string& DataID) {
  return ReadXmlOpenFileCore(InFile, DataID);
}

bool TMatrix::LoadFromXMLFile(const std::string& FName, const std::string& DataID) {
  return LoadXmlFileCore(FName, DataID);
}

}  // namespace dari
