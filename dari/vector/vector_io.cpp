// Persistence of TVector and TIntVector: the binary stream record (first index,
// last index, values) and the text file (index line, one value per line, CR LF).
// Loaders read into scratch storage first and change the vector only when the
// whole record was read, so a failed load leaves it as it was.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "dari/base/stream_helpers.h"
#include "dari/base/strings.h"
#include "dari/math1/internal/real_text.h"
#include "dari/platform/numeric.h"
#include "dari/vector/int_vector.h"
#include "dari/vector/internal/persist_io.h"
#include "dari/vector/vector.h"

namespace dari {
namespace {

// The item of the binary record: a 10-byte extended for TVector, a 32-bit
// integer for TIntVector, both little-endian.
template <class T>
struct RecordItem;

template <>
struct RecordItem<double> {
  static constexpr size_t Size = 10;
  static void Put(uint8_t* p, double v) {
    const auto b = detail::EncodeExtended(v);
    std::copy(b.begin(), b.end(), p);
  }
  static Extended Get(const uint8_t* p) {
    std::array<uint8_t, 10> b;
    std::copy(p, p + 10, b.begin());
    return detail::DecodeExtended(b);
  }
  // An index item: an integral value within 32 bits after rounding, else false.
  static bool Index(const uint8_t* p, int& Ix) {
    const Extended v = std::nearbyint(Get(p));
    if (!(v >= -2147483648.0L && v <= 2147483647.0L)) return false;  // NaN fails too
    Ix = static_cast<int>(v);
    return true;
  }
  static double Value(const uint8_t* p) { return static_cast<double>(Get(p)); }
};

template <>
struct RecordItem<int32_t> {
  static constexpr size_t Size = 4;
  static void Put(uint8_t* p, int32_t v) { detail::PutLE32(p, static_cast<uint32_t>(v)); }
  static bool Index(const uint8_t* p, int& Ix) {
    Ix = static_cast<int32_t>(detail::GetLE32(p));
    return true;
  }
  static int32_t Value(const uint8_t* p) { return static_cast<int32_t>(detail::GetLE32(p)); }
};

template <class V>
void SaveRecord(const V& Vec, TStream& Stream, int LowElem, int HighElem) {
  using T = std::remove_cv_t<std::remove_reference_t<decltype(Vec.Storage()[0])>>;
  using Item = RecordItem<T>;
  Vec.MakeValidElemRange(LowElem, HighElem);
  const size_t count = static_cast<size_t>(HighElem - LowElem + 1);
  std::vector<uint8_t> buffer((count + 2) * Item::Size);
  uint8_t* p = buffer.data();
  Item::Put(p, LowElem);
  Item::Put(p + Item::Size, HighElem);
  p += 2 * Item::Size;
  const auto values = Vec.Storage();
  for (int i = LowElem; i <= HighElem; ++i, p += Item::Size) Item::Put(p, values[static_cast<size_t>(i - 1)]);
  Stream.WriteBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
}

// Stores Values[k] (when Stored[k], or always when Stored is empty) at
// First + k: through SetVal when an OnChange handler listens, so it sees one
// call per element, else straight into the storage.
template <class V, class T>
void CommitValues(V& Vec, int First, const std::vector<T>& Values, const std::vector<uint8_t>& Stored) {
  const bool all = Stored.empty();
  if (Vec.OnChange()) {
    for (size_t k = 0; k < Values.size(); ++k)
      if (all || Stored[k]) Vec.SetVal(First + static_cast<int>(k), Values[k]);
    return;
  }
  auto storage = Vec.Storage();
  bool any = false;
  for (size_t k = 0; k < Values.size(); ++k) {
    const int64_t ix = static_cast<int64_t>(First) + static_cast<int64_t>(k);
    if ((all || Stored[k]) && ix >= 1 && ix <= Vec.NrOfElem()) {
      storage[static_cast<size_t>(ix - 1)] = Values[k];
      any = true;
    }
  }
  if (any) Vec.SetIsEmpty(false);
}

template <class V>
bool LoadRecord(V& Vec, TStream* Stream, bool AdjustVectorSize) {
  using T = std::remove_cv_t<std::remove_reference_t<decltype(Vec.Storage()[0])>>;
  using Item = RecordItem<T>;
  if (Stream == nullptr) return false;
  uint8_t head[2 * Item::Size];
  if (Stream->Read(head, sizeof head) != static_cast<int64_t>(sizeof head)) return false;
  int first = 0, last = 0;
  if (!Item::Index(head, first) || !Item::Index(head + Item::Size, last) || first < 1) return false;
  const int64_t count = last >= first ? static_cast<int64_t>(last) - first + 1 : 0;
  bool ok = AdjustVectorSize || Vec.NrOfElem() >= last;
  std::vector<T> values;
  if (ok && count > 0) {
    // The stream must hold every value before anything is allocated or stored.
    if (detail::RemainingBytes(*Stream) < count * static_cast<int64_t>(Item::Size)) {
      ok = false;
    } else {
      std::vector<uint8_t> bytes(static_cast<size_t>(count) * Item::Size);
      ok = Stream->Read(bytes.data(), static_cast<int64_t>(bytes.size())) == static_cast<int64_t>(bytes.size());
      if (ok) {
        values.resize(static_cast<size_t>(count));
        for (size_t k = 0; k < values.size(); ++k) values[k] = Item::Value(bytes.data() + k * Item::Size);
      }
    }
  }
  if (ok) {
    if (AdjustVectorSize) Vec.Resize(last);
    CommitValues(Vec, first, values, {});
  }
  Vec.Changed();
  return ok;
}

// One value of a text file converted to the element type: a real for TVector,
// a real rounded to the nearest integer (halves to even) within 32 bits for
// TIntVector.
bool ToElement(double v, double& out) {
  out = v;
  return true;
}
bool ToElement(double v, int32_t& out) {
  const double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  out = static_cast<int32_t>(r);
  return true;
}

// An index of the index line: an integral number within 32 bits.
bool NextIndex(const char*& p, const char* end, int& Ix) {
  double v = 0;
  bool converted = false;
  if (!detail::NextRealToken(p, end, v, converted) || !converted) return false;
  if (!(v >= -2147483648.0 && v <= 2147483647.0) || v != std::trunc(v)) return false;
  Ix = static_cast<int>(v);
  return true;
}

template <class V>
bool LoadText(V& Vec, const std::string& FileName, bool AdjustVectorSize) {
  using T = std::remove_cv_t<std::remove_reference_t<decltype(Vec.Storage()[0])>>;
  std::string text;
  if (!detail::ReadWholeFile(FileName, text)) return false;
  const char* p = text.data();
  const char* const end = p + text.size();
  int first = 0, last = 0;
  if (!NextIndex(p, end, first) || !NextIndex(p, end, last) || first < 1) return false;
  const int64_t count = last >= first ? static_cast<int64_t>(last) - first + 1 : 0;
  bool ok = AdjustVectorSize || Vec.NrOfElem() >= last;
  // Every value takes a character and a separator: a count beyond that cannot
  // be in the file and is refused before anything is allocated.
  if (ok && count > (end - p + 1) / 2) ok = false;
  std::vector<T> values;
  std::vector<uint8_t> stored;
  if (ok && count > 0) {
    values.resize(static_cast<size_t>(count));
    stored.resize(static_cast<size_t>(count));
    for (size_t k = 0; k < values.size() && ok; ++k) {
      double v = 0;
      bool converted = false;
      if (!detail::NextRealToken(p, end, v, converted)) {
        ok = false;  // the file ends before the last value
      } else {
        stored[k] = converted && ToElement(v, values[k]);
      }
    }
  }
  if (ok) {
    if (AdjustVectorSize) Vec.Resize(last);
    CommitValues(Vec, first, values, stored);
  }
  Vec.Changed();
  return ok;
}

// The index line and the range of StoreOnFile: bounds exchanged when reversed,
// then the first raised to 1 and the last lowered to NrOfElem.
void StoreRange(int NrOfElem, int& FirstElem, int& LastElem, std::string& Out) {
  if (LastElem < FirstElem) std::swap(FirstElem, LastElem);
  FirstElem = std::max(FirstElem, 1);
  LastElem = std::min(LastElem, NrOfElem);
  Out += std::to_string(FirstElem);
  Out += ' ';
  Out += std::to_string(LastElem);
  Out += "\r\n";
}

}  // namespace

// ---- TVector ----

void TVector::SaveToStream(TMemoryStream*& OutStream, int LowElem, int HighElem) const {
  if (OutStream == nullptr) OutStream = new TMemoryStream();
  SaveRecord(*this, *OutStream, LowElem, HighElem);
}

void TVector::SaveToStream(TFileStream* OutStream, int LowElem, int HighElem) const {
  if (OutStream != nullptr) SaveRecord(*this, *OutStream, LowElem, HighElem);
}

bool TVector::LoadFromStream(TMemoryStream* InStream, bool AdjustVectorSize) {
  return LoadRecord(*this, InStream, AdjustVectorSize);
}

bool TVector::LoadFromStream(TFileStream* InStream, bool AdjustVectorSize) {
  return LoadRecord(*this, InStream, AdjustVectorSize);
}

bool TVector::StoreOnFile(int FirstElem, int LastElem, int Precision, const std::string& FileName) const {
  if (Precision < -2) Precision = 2;
  if (Precision > 20) Precision = 20;
  const int width = Precision == -2 ? 26 : Precision == -1 ? 13 : 1;
  std::string out;
  StoreRange(NrOfElem(), FirstElem, LastElem, out);
  if (LastElem >= FirstElem) out.reserve(out.size() + static_cast<size_t>(LastElem - FirstElem + 1) * 28);
  const auto values = Storage();
  for (int i = FirstElem; i <= LastElem; ++i) {
    detail::AppendRealText(out, values[static_cast<size_t>(i - 1)], width, Precision);
    out += "\r\n";
  }
  return detail::WriteWholeFile(FileName, out);
}

bool TVector::LoadFromFile(const std::string& FileName, bool AdjustVectorSize) {
  return LoadText(*this, FileName, AdjustVectorSize);
}

bool TVector::LoadFromFile(const std::string& FileName, bool AdjustVectorSize, bool AutoDetect) {
  if (!AutoDetect) return LoadText(*this, FileName, AdjustVectorSize);
  std::string text;
  if (!detail::ReadWholeFile(FileName, text)) return false;
  // The number of values is the number of lines holding a digit.
  int lines = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string::npos) stop = text.size();
    if (StringContains(text.substr(start, stop - start), "//dig") && lines < std::numeric_limits<int>::max()) ++lines;
    start = stop + 1;
  }
  if (AdjustVectorSize) Resize(lines);
  const char* p = text.data();
  const char* const end = p + text.size();
  for (int i = 1; i <= NrOfElem(); ++i) {
    double v = 0;
    bool converted = false;
    if (!detail::NextRealToken(p, end, v, converted)) break;
    if (converted) SetVal(i, v);
  }
  Changed();
  return true;
}

// ---- TIntVector ----

void TIntVector::SaveToStream(TMemoryStream*& OutStream, int LowElem, int HighElem) const {
  if (OutStream == nullptr) OutStream = new TMemoryStream();
  SaveRecord(*this, *OutStream, LowElem, HighElem);
}

void TIntVector::SaveToStream(TFileStream* OutStream, int LowElem, int HighElem) const {
  if (OutStream != nullptr) SaveRecord(*this, *OutStream, LowElem, HighElem);
}

bool TIntVector::LoadFromStream(TMemoryStream* InStream, bool AdjustVectorSize) {
  return LoadRecord(*this, InStream, AdjustVectorSize);
}

bool TIntVector::LoadFromStream(TFileStream* InStream, bool AdjustVectorSize) {
  return LoadRecord(*this, InStream, AdjustVectorSize);
}

bool TIntVector::StoreOnFile(int FirstElem, int LastElem, const std::string& FileName) const {
  std::string out;
  StoreRange(NrOfElem(), FirstElem, LastElem, out);
  if (LastElem >= FirstElem) out.reserve(out.size() + static_cast<size_t>(LastElem - FirstElem + 1) * 13);
  const auto values = Storage();
  char buffer[16];
  for (int i = FirstElem; i <= LastElem; ++i) {
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, values[static_cast<size_t>(i - 1)]);
    out.append(buffer, res.ptr);
    out += "\r\n";
  }
  return detail::WriteWholeFile(FileName, out);
}

bool TIntVector::LoadFromFile(const std::string& FileName, bool AdjustVectorSize) {
  return LoadText(*this, FileName, AdjustVectorSize);
}

}  // namespace dari
