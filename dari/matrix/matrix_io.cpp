// Persistence of TMatrix in the three forms of docs/formats.md: the text form
// (index line, one line per row), the binary form (header, little-endian
// values) and the XML form (the tag words of TMatXmlTag). Every loader reads
// into scratch storage and validates sizes against the input before it
// allocates; the matrix changes only when the whole input was good.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <new>
#include <ostream>

#include "dari/base/error.h"
#include "dari/base/strings.h"
#include "dari/math1/internal/real_text.h"
#include "dari/matrix/internal/matrix_formats.h"
#include "dari/matrix/matrix.h"
#include "dari/platform/memory.h"
#include "dari/vector/internal/persist_io.h"

namespace dari {
namespace {

using detail::TBinHeader;

// An index of the text form's index line: an integer within 32 bits.
bool NextIndex(const char*& p, const char* end, int& Ix) {
  double v = 0;
  bool converted = false;
  if (!detail::NextRealToken(p, end, v, converted) || !converted) return false;
  if (!(v >= -2147483648.0 && v <= 2147483647.0) || v != std::trunc(v)) return false;
  Ix = static_cast<int>(v);
  return true;
}

// A scratch block of Count values, or false when it cannot be had.
bool AllocScratch(std::vector<double>& Block, uint64_t Count) {
  if (!detail::BlockFits(Count, sizeof(double))) return false;
  try {
    Block.assign(static_cast<size_t>(Count), 0.0);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

}  // namespace

void TMatrix::AdoptBlock(std::vector<double>& Block, int Nc, int Nr, const std::string& ID) {
  if (Nc >= 1 && Nr >= 1) {
    FData.swap(Block);
    FAllocCols = Nc;
    FAllocRows = Nr;
    FNCol = Nc;
    FNRow = Nr;
  } else {
    ReplaceStorage(Nc, Nr);
  }
  FDataID = ID;
  Changed();
}

// ---- Text form ----

bool TMatrix::StoreOnFile(int LoC, int LoR, int HiC, int HiR, const std::string& FileName) const {
  MakeValidColRange(LoC, HiC);
  MakeValidRowRange(LoR, HiR);
  std::string out = std::to_string(LoC) + ' ' + std::to_string(LoR) + ' ' + std::to_string(HiC) + ' ' +
                    std::to_string(HiR) + "\r\n";
  for (int r = LoR; r <= HiR; ++r) {
    for (int c = LoC; c <= HiC; ++c) {
      if (c > LoC) out += ' ';
      detail::AppendExactText(out, FData[Index(c, r)]);
    }
    out += "\r\n";
  }
  return detail::WriteWholeFile(FileName, out);
}

bool TMatrix::LoadFromFile(const std::string& FileName, bool AdjustMatrixSize) {
  std::string text;
  if (!detail::ReadWholeFile(FileName, text)) return false;
  const char* p = text.data();
  const char* const end = p + text.size();
  int loC = 0, loR = 0, hiC = 0, hiR = 0;
  if (!NextIndex(p, end, loC) || !NextIndex(p, end, loR) || !NextIndex(p, end, hiC) || !NextIndex(p, end, hiR))
    return false;
  if (loC < 1 || loR < 1 || hiC < loC - 1 || hiR < loR - 1) return false;
  if (!AdjustMatrixSize && (FNCol < hiC || FNRow < hiR)) return false;
  const uint64_t nc = static_cast<uint64_t>(hiC - loC + 1);
  const uint64_t nr = static_cast<uint64_t>(hiR - loR + 1);
  // Every value takes a character and a separator: sizes beyond that cannot be
  // in the file and are refused before anything is allocated.
  if (nc * nr > static_cast<uint64_t>(end - p + 1) / 2) return false;
  std::vector<double> values;
  std::vector<uint8_t> stored;
  if (!AllocScratch(values, nc * nr)) return false;
  stored.assign(values.size(), 0);
  for (size_t k = 0; k < values.size(); ++k) {  // row by row
    double v = 0;
    bool converted = false;
    if (!detail::NextRealToken(p, end, v, converted)) return false;  // the file ends early
    if (converted) {
      values[k] = v;
      stored[k] = 1;
    }
  }
  if (AdjustMatrixSize) Resize(hiC, hiR);  // its own OnChange when the size changes
  size_t k = 0;
  for (int r = loR; r <= hiR; ++r)
    for (int c = loC; c <= hiC; ++c, ++k)
      if (stored[k]) FData[Index(c, r)] = values[k];
  Changed();
  return true;
}

bool TMatrix::LoadFromFile(const std::string& FileName, bool AdjustMatrixSize, bool AutoDetect) {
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
      if (StringContains(std::string(line), "//dig") && !Visit(line)) return;
      start = stop + 1;
    }
  };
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
  if (AdjustMatrixSize && rows > 0) Resize(cols, rows);
  int r = 0;
  forEachDataLine([&](std::string_view line) {
    if (++r > FNRow) return false;
    const char* p = line.data();
    for (int c = 1; c <= FNCol; ++c) {
      double v = 0;
      bool converted = false;
      if (!detail::NextRealToken(p, line.data() + line.size(), v, converted)) break;
      if (converted) FData[Index(c, r)] = v;
    }
    return true;
  });
  Changed();
  return true;
}

// ---- Binary form ----

namespace {

// Writes the binary form of the block to Stream.
void WriteBinaryBlock(const TMatrix& M, TStream& Stream, int LoC, int LoR, int HiC, int HiR) {
  M.MakeValidColRange(LoC, HiC);
  M.MakeValidRowRange(LoR, HiR);
  TBinHeader h;
  h.ElemType = detail::kElemDouble;
  h.Rank = 2;
  h.Extent[0] = static_cast<uint32_t>(HiC - LoC + 1);
  h.Extent[1] = static_cast<uint32_t>(HiR - LoR + 1);
  h.DataID = M.DataID();
  const std::string header = detail::EncodeBinHeader(h);
  Stream.WriteBuffer(header.data(), static_cast<int64_t>(header.size()));
  for (int c = LoC; c <= HiC; ++c) {
    Stream.WriteBuffer(M.ColPtr(c) + (LoR - 1), static_cast<int64_t>(HiR - LoR + 1) * 8);
  }
}

// Reads the values of a binary form whose header has been read.
bool ReadBinaryValues(TStream& Stream, const TBinHeader& h, std::vector<double>& Values) {
  const uint64_t count = detail::ValueCount(h);
  if (!AllocScratch(Values, count)) return false;
  const int64_t bytes = static_cast<int64_t>(count * 8);
  return bytes == 0 || Stream.Read(Values.data(), bytes) == bytes;
}

}  // namespace

void TMatrix::SaveToStream(TMemoryStream*& OutStream, int LoC, int LoR, int HiC, int HiR) const {
  if (OutStream == nullptr) OutStream = new TMemoryStream();
  WriteBinaryBlock(*this, *OutStream, LoC, LoR, HiC, HiR);
}

void TMatrix::SaveToStream(TFileStream* OutStream, int LoC, int LoR, int HiC, int HiR) const {
  if (OutStream != nullptr) WriteBinaryBlock(*this, *OutStream, LoC, LoR, HiC, HiR);
}

bool TMatrix::LoadStreamCore(TStream* InStream, bool AdjustMatrixSize) {
  if (InStream == nullptr) return false;
  TBinHeader h;
  if (!detail::ReadBinHeader(*InStream, detail::kElemDouble, 2, h)) return false;
  const int nc = static_cast<int>(h.Extent[0]);
  const int nr = static_cast<int>(h.Extent[1]);
  if (!AdjustMatrixSize && (FNCol < nc || FNRow < nr)) return false;
  std::vector<double> values;
  if (!ReadBinaryValues(*InStream, h, values)) return false;
  if (AdjustMatrixSize) {
    AdoptBlock(values, nc, nr, h.DataID);
    return true;
  }
  for (int c = 1; c <= nc && nr > 0; ++c)
    std::memcpy(ColPtr(c), values.data() + static_cast<size_t>(c - 1) * static_cast<size_t>(nr),
                static_cast<size_t>(nr) * sizeof(double));
  FDataID = h.DataID;
  Changed();
  return true;
}

bool TMatrix::LoadFromStream(TMemoryStream* InStream, bool AdjustMatrixSize) {
  return LoadStreamCore(InStream, AdjustMatrixSize);
}

bool TMatrix::LoadFromStream(TFileStream* InStream, bool AdjustMatrixSize) {
  return LoadStreamCore(InStream, AdjustMatrixSize);
}

void TMatrix::SaveBinary(const std::string& FName) const {
  TBinHeader h;
  h.ElemType = detail::kElemDouble;
  h.Rank = 2;
  h.Extent[0] = static_cast<uint32_t>(FNCol);
  h.Extent[1] = static_cast<uint32_t>(FNRow);
  h.DataID = FDataID;
  const std::string header = detail::EncodeBinHeader(h);
  std::FILE* f = std::fopen(FName.c_str(), "wb");
  bool ok = f != nullptr;
  if (ok) {
    // With at least one row the stride is NrOfRows: the cells are one run.
    const size_t count = FNRow > 0 ? static_cast<size_t>(FNCol) * static_cast<size_t>(FNRow) : 0;
    ok = std::fwrite(header.data(), 1, header.size(), f) == header.size();
    ok = ok && (count == 0 || std::fwrite(FData.data(), sizeof(double), count, f) == count);
    ok = (std::fclose(f) == 0) && ok;
  }
  if (!ok) throw DARIMatrixError(ComponentMessage(Name(), "cannot write binary file \"" + FName + "\""));
}

void TMatrix::LoadBinary(const std::string& FName) {
  bool ok = false;
  try {
    TFileStream f(FName, fmOpenRead);
    ok = LoadStreamCore(&f, true);
  } catch (const EStreamError&) {
    ok = false;
  }
  if (!ok) throw DARIMatrixError(ComponentMessage(Name(), "cannot load binary file \"" + FName + "\""));
}

bool TMatrix::ReadBinaryHeader(const std::string& FName, int& NrColumns, int& NrRows, std::string& DataID) const {
  try {
    TFileStream f(FName, fmOpenRead);
    TBinHeader h;
    if (!detail::ReadBinHeader(f, detail::kElemDouble, 2, h)) return false;
    NrColumns = static_cast<int>(h.Extent[0]);
    NrRows = static_cast<int>(h.Extent[1]);
    DataID = h.DataID;
    return true;
  } catch (const EStreamError&) {
    return false;
  }
}

// ---- XML form ----

std::string TMatrix::XmlText(bool CreateHeader, const std::string& DataID) const {
  return detail::XmlArrayText(CreateHeader, DataID, 2, {FNCol, FNRow, 1, 1},
                              [this](int c, int r, int, int) { return FData[Index(c, r)]; });
}

bool TMatrix::ReadXmlText(std::string_view Text, const std::string& DataID, size_t& End) {
  std::string_view element;
  if (!detail::FindXmlMatrix(Text, DataID, element)) return false;
  std::array<int, 4> ext;
  std::string id;
  std::vector<double> values;
  if (!detail::ParseXmlArray(element, 2, 0, ext, id, values)) return false;
  AdoptBlock(values, ext[0], ext[1], id);
  End = detail::XmlElementEnd(Text, element);
  return true;
}

void TMatrix::WriteToOpenXMLFile(std::ostream& OutFile, bool CreateHeader, const std::string& DataID) const {
  const std::string text = XmlText(CreateHeader, DataID);
  OutFile.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void TMatrix::WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) const {
  if (OutStream == nullptr) return;
  const std::string text = XmlText(CreateHeader, DataID);
  OutStream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TMatrix::SaveAsXMLFile(const std::string& FName, const std::string& DataID) const {
  if (!detail::WriteWholeFile(FName, XmlText(true, DataID)))
    throw DARIMatrixError(ComponentMessage(Name(), "cannot write XML file \"" + FName + "\""));
}

bool TMatrix::ReadFromXMLStream(TStream* InStream, const std::string& DataID) {
  if (InStream == nullptr) return false;
  const int64_t start = InStream->Position();
  std::string text;
  size_t end = 0;
  const bool ok = detail::ReadStreamRest(*InStream, text) && ReadXmlText(text, DataID, end);
  // The stream is left after the matrix element, or where it was on failure.
  InStream->SetPosition(ok ? start + static_cast<int64_t>(end) : start);
  return ok;
}

bool TMatrix::ReadFromOpenXMLFile(std::istream& InFile, const std::string& DataID) {
  std::string text;
  size_t end = 0;
  return detail::ReadXmlLines(InFile, DataID, text) && ReadXmlText(text, DataID, end);
}

bool TMatrix::LoadFromXMLFile(const std::string& FName, const std::string& DataID) {
  std::string text;
  if (!detail::ReadWholeFile(FName, text)) return false;
  size_t end = 0;
  return ReadXmlText(text, DataID, end);
}

}  // namespace dari
