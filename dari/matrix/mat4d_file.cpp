// The binary record files of TMat4D. Every integer and value is encoded
// little-endian byte by byte, so files are the same on every host; positions
// are byte offsets in 64 bits. Since the file order of the values is the
// storage order of the array, whole time slots move in large chunks.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <span>

#include "dari/matrix/internal/array_progress.h"
#include "dari/matrix/internal/matrix_base.h"
#include "dari/matrix/mat4d.h"
#include "dari/platform/memory.h"
#include "dari/platform/streams.h"

namespace dari {
namespace {

constexpr int64_t kRecordSize = 4096;
constexpr int64_t kValuesPerRecord = kRecordSize / 8;
constexpr int kIdOffset = 16;
constexpr int kMaxIdLength = 255;
// Values moved per read or write call: 256 records.
constexpr int64_t kChunkValues = 256 * kValuesPerRecord;
// On a little-endian host the file bytes of a run of values are the bytes of
// the values in memory, so whole chunks move between file and storage without
// an encoding copy; every other host encodes and decodes byte by byte.
constexpr bool kHostLittleEndian = std::endian::native == std::endian::little;

void PutLE32(uint8_t* p, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
int32_t GetLE32(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
  return static_cast<int32_t>(u);
}
void PutLE64(uint8_t* p, double v) {
  uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(u >> (8 * i));
}
double GetLE64(const uint8_t* p) {
  uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(p[i]) << (8 * i);
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

// UTF-8 text as Latin-1 bytes, at most kMaxIdLength of them; characters beyond
// Latin-1 and malformed bytes become '?'.
std::string ToLatin1(const std::string& Text) {
  std::string out;
  size_t i = 0;
  while (i < Text.size() && out.size() < static_cast<size_t>(kMaxIdLength)) {
    const uint8_t b = static_cast<uint8_t>(Text[i]);
    const size_t len = b < 0x80 ? 1 : (b >= 0xC0 && b < 0xE0) ? 2 : (b >= 0xE0 && b < 0xF0) ? 3 : (b >= 0xF0 && b < 0xF8) ? 4 : 1;
    size_t got = 1;
    while (got < len && i + got < Text.size() && (static_cast<uint8_t>(Text[i + got]) & 0xC0) == 0x80) ++got;
    if (len == 1 && b < 0x80) {
      out.push_back(static_cast<char>(b));
    } else if (len == 2 && got == 2 && b <= 0xC3) {
      out.push_back(static_cast<char>(((b & 0x1F) << 6) | (static_cast<uint8_t>(Text[i + 1]) & 0x3F)));
    } else {
      out.push_back('?');
    }
    i += got;
  }
  return out;
}

std::string FromLatin1(const uint8_t* p, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    if (p[i] < 0x80) {
      out.push_back(static_cast<char>(p[i]));
    } else {
      out.push_back(static_cast<char>(0xC0 | (p[i] >> 6)));
      out.push_back(static_cast<char>(0x80 | (p[i] & 0x3F)));
    }
  }
  return out;
}

struct THeader {
  int32_t X = 0, Y = 0, Z = 0, T = 0;
  std::string DataID;
  int64_t Values = 0;  // X Y Z T, once validated
};

// The header record of X, Y, Z, T and the identifier; every other byte is 0.
std::vector<uint8_t> EncodeHeader(int X, int Y, int Z, int T, const std::string& DataID) {
  std::vector<uint8_t> rec(static_cast<size_t>(kRecordSize), 0);
  PutLE32(&rec[0], X);
  PutLE32(&rec[4], Y);
  PutLE32(&rec[8], Z);
  PutLE32(&rec[12], T);
  const std::string id = ToLatin1(DataID);
  rec[kIdOffset] = static_cast<uint8_t>(id.size());
  std::memcpy(&rec[kIdOffset + 1], id.data(), id.size());
  return rec;
}

THeader DecodeHeader(const std::vector<uint8_t>& rec) {
  THeader h;
  h.X = GetLE32(&rec[0]);
  h.Y = GetLE32(&rec[4]);
  h.Z = GetLE32(&rec[8]);
  h.T = GetLE32(&rec[12]);
  h.DataID = FromLatin1(&rec[kIdOffset + 1], rec[kIdOffset]);
  return h;
}

// Byte offset of value number v (0-based) of the data sequence.
int64_t ValuePos(int64_t v) { return kRecordSize + v * 8; }

// Number of records a file of Values values occupies, header included.
int64_t RecordsFor(int64_t Values) { return 1 + (Values + kValuesPerRecord - 1) / kValuesPerRecord; }

// Scratch bytes for Values encoded values, or the memory error.
std::vector<uint8_t> ByteBuffer(const std::string& Name, int64_t Values) {
  return detail::ScratchBuffer<uint8_t>(static_cast<uint64_t>(Values) * 8, [&Name] { detail::RaiseMatrixNoMemory(Name); });
}

}  // namespace

namespace {

// The header of an open file, checked: counts of at least 1, a value count that
// fits in 64 bits together with its byte positions, and a file long enough to
// hold every record the counts imply. Anything else raises the file error.
THeader ReadCheckedHeader(TFileStream& F, const std::string& Name) {
  auto bad = [&]() { throw DARIMatrixError(ComponentMessage(Name, "invalid or truncated binary file")); };
  const int64_t size = F.Size();
  if (size < kRecordSize) bad();
  std::vector<uint8_t> rec(static_cast<size_t>(kRecordSize));
  F.Seek(0, soBeginning);
  F.ReadBuffer(rec.data(), kRecordSize);
  THeader h = DecodeHeader(rec);
  if (h.X < 1 || h.Y < 1 || h.Z < 1 || h.T < 1) bad();
  int64_t v = 0;
  if (__builtin_mul_overflow(static_cast<int64_t>(h.X), static_cast<int64_t>(h.Y), &v) ||
      __builtin_mul_overflow(v, static_cast<int64_t>(h.Z), &v) || __builtin_mul_overflow(v, static_cast<int64_t>(h.T), &v) ||
      v > (std::numeric_limits<int64_t>::max() - 2 * kRecordSize) / 8)
    bad();
  if (size / kRecordSize < RecordsFor(v)) bad();
  h.Values = v;
  return h;
}

// A time-slot range over 1..N: a start beyond N raises the time slot error, the
// end is limited to N, a bound of 0 or below selects everything, reversed
// bounds are exchanged.
void SelectSlots(const std::string& Name, int& Start, int& End, int N) {
  if (Start > N) throw DARIMatrixError(ComponentMessage(Name, "specified time slot beyond data range"));
  End = std::min(End, N);
  if (Start <= 0 || End <= 0) {
    Start = 1;
    End = N;
  }
  if (End < Start) std::swap(Start, End);
}

// Writes Count values of M's storage from offset From on as records starting
// at record First, the first Lead values of that record being Head[0..Lead-1];
// the tail of the last record is 0. Percent steps per value written from M.
// The storage is looked up again after every step, so a handler that resizes
// M cannot make the writer read outside it (values it no longer has are 0).
void WriteValues(TFileStream& F, const TMat4D& M, int64_t First, const double* Head, int64_t Lead, int64_t From,
                 int64_t Count, detail::TPercentSteps& Percent) {
  std::vector<uint8_t> buf = ByteBuffer(M.Name(), kChunkValues);
  F.Seek(First * kRecordSize, soBeginning);
  int64_t pos = 0;  // values of the sequence (Head then M's values) encoded so far
  const int64_t total = Lead + Count;
  while (pos < total) {
    const int64_t n = std::min(kChunkValues, total - pos);
    const std::span<const double> src = M.Storage();
    const int64_t have = std::max<int64_t>(static_cast<int64_t>(src.size()) - From, 0);  // values of M still there
    // This chunk holds sequence values pos..pos+n-1: first from Head, then from
    // M, then zeros for values M no longer has.
    const int64_t headEnd = std::clamp(Lead, pos, pos + n);
    const int64_t srcEnd = std::clamp(Lead + have, headEnd, pos + n);
    if (kHostLittleEndian && headEnd == pos && srcEnd == pos + n && n % kValuesPerRecord == 0) {
      F.WriteBuffer(src.data() + (From + pos - Lead), n * 8);
      Percent.Advance(n);
      pos += n;
      continue;
    }
    uint8_t* out = buf.data();
    for (int64_t v = pos; v < headEnd; ++v, out += 8) PutLE64(out, Head[v]);
    if (srcEnd > headEnd) {
      const double* x = src.data() + (From + headEnd - Lead);
      for (int64_t i = 0; i < srcEnd - headEnd; ++i) PutLE64(out + 8 * i, x[i]);
    }
    std::fill(out + 8 * (srcEnd - headEnd), buf.data() + 8 * n, uint8_t{0});
    // The last chunk is padded with zeros to a whole record.
    const int64_t whole = (n + kValuesPerRecord - 1) / kValuesPerRecord * kValuesPerRecord;
    std::fill(buf.begin() + n * 8, buf.begin() + whole * 8, uint8_t{0});
    F.WriteBuffer(buf.data(), whole * 8);
    Percent.Advance(std::max(pos + n, Lead) - std::max(pos, Lead));
    pos += n;
  }
}

}  // namespace

void TMat4D::SaveBinary(const std::string& FName, int TSlotStart, int TSlotEnd) const {
  SelectSlots(Name(), TSlotStart, TSlotEnd, FNumT);
  const int slots = TSlotEnd - TSlotStart + 1;
  const int64_t count = static_cast<int64_t>(FNumX) * FNumY * FNumZ * slots;
  TFileStream F(FName, fmCreate);
  const std::vector<uint8_t> header = EncodeHeader(FNumX, FNumY, FNumZ, slots, FDataID);
  F.WriteBuffer(header.data(), kRecordSize);
  detail::TPercentSteps percent(FOnPercentDone, const_cast<TMat4D*>(this), count);
  WriteValues(F, *this, 1, nullptr, 0, static_cast<int64_t>(Index(1, 1, 1, TSlotStart)), count, percent);
}

void TMat4D::AppendToBinaryFile(const std::string& FName, int TSlotStart, int TSlotEnd) const {
  TFileStream F(FName, fmOpenReadWrite);
  const THeader h = ReadCheckedHeader(F, Name());
  if (h.X != FNumX || h.Y != FNumY || h.Z != FNumZ) RaiseError("X,Y,Z of matrices do not match");
  SelectSlots(Name(), TSlotStart, TSlotEnd, FNumT);
  const int slots = TSlotEnd - TSlotStart + 1;
  if (h.T > std::numeric_limits<int32_t>::max() - slots) RaiseError("specified time slot beyond data range");
  const int64_t count = static_cast<int64_t>(FNumX) * FNumY * FNumZ * slots;
  if (h.Values > (std::numeric_limits<int64_t>::max() - 2 * kRecordSize) / 8 - count)
    RaiseError("specified time slot beyond data range");
  // The header keeps every byte as read except T.
  std::vector<uint8_t> rec(static_cast<size_t>(kRecordSize));
  F.Seek(0, soBeginning);
  F.ReadBuffer(rec.data(), kRecordSize);
  PutLE32(&rec[12], h.T + slots);
  F.Seek(0, soBeginning);
  F.WriteBuffer(rec.data(), kRecordSize);
  // The values already in the partly filled last record are written again in front.
  const int64_t full = h.Values / kValuesPerRecord, lead = h.Values % kValuesPerRecord;
  std::vector<double> head = detail::ScratchBuffer<double>(static_cast<uint64_t>(lead), [this] {
    detail::RaiseMatrixNoMemory(Name());
  });
  if (lead > 0) {
    std::vector<uint8_t> bytes = ByteBuffer(Name(), lead);
    F.Seek((1 + full) * kRecordSize, soBeginning);
    F.ReadBuffer(bytes.data(), lead * 8);
    for (int64_t i = 0; i < lead; ++i) head[static_cast<size_t>(i)] = GetLE64(&bytes[static_cast<size_t>(i) * 8]);
  }
  detail::TPercentSteps percent(FOnPercentDone, const_cast<TMat4D*>(this), count);
  WriteValues(F, *this, 1 + full, head.data(), lead, static_cast<int64_t>(Index(1, 1, 1, TSlotStart)), count,
              percent);
}

void TMat4D::LoadBinary(const std::string& FName, int TSlotStart, int TSlotEnd) {
  TFileStream F(FName, fmOpenRead);
  const THeader h = ReadCheckedHeader(F, Name());
  SelectSlots(Name(), TSlotStart, TSlotEnd, h.T);
  const int slots = TSlotEnd - TSlotStart + 1;
  const int64_t volume = static_cast<int64_t>(h.X) * h.Y * h.Z;
  const int64_t count = volume * slots;
  std::vector<double> block;
  try {
    block = detail::AllocMatrixBlock<double>(Name(), count, 1);
    std::vector<uint8_t> buf = kHostLittleEndian ? std::vector<uint8_t>() : ByteBuffer(Name(), kChunkValues);
    detail::TPercentSteps percent(FOnPercentDone, this, count);
    F.Seek(ValuePos(volume * (TSlotStart - 1)), soBeginning);
    for (int64_t pos = 0; pos < count; pos += kChunkValues) {
      const int64_t n = std::min(kChunkValues, count - pos);
      double* out = block.data() + pos;
      if (kHostLittleEndian) {
        F.ReadBuffer(out, n * 8);
      } else {
        F.ReadBuffer(buf.data(), n * 8);
        for (int64_t i = 0; i < n; ++i) out[i] = GetLE64(&buf[static_cast<size_t>(i) * 8]);
      }
      percent.Advance(n);
    }
  } catch (const DARIMatrixError&) {
    RaiseError("cannot resize, memory low");
  } catch (const EStreamError&) {
    RaiseError("cannot resize, memory low");
  }
  Install(block, h.X, h.Y, h.Z, slots);
  FDataID = h.DataID;
  Changed();
}

void TMat4D::ReadBinary(const std::string& FName, int TSlotStart, int TSlotEnd) {
  TFileStream F(FName, fmOpenRead);
  const THeader h = ReadCheckedHeader(F, Name());
  SelectSlots(Name(), TSlotStart, TSlotEnd, h.T);
  const int64_t volume = static_cast<int64_t>(h.X) * h.Y * h.Z;
  const int64_t count = volume * (TSlotEnd - TSlotStart + 1);
  std::vector<uint8_t> buf = ByteBuffer(Name(), kChunkValues);
  detail::TPercentSteps percent(FOnPercentDone, this, count);
  F.Seek(ValuePos(volume * (TSlotStart - 1)), soBeginning);
  int ix = 1, iy = 1, il = 1, it = 1;
  for (int64_t pos = 0; pos < count; pos += kChunkValues) {
    const int64_t n = std::min(kChunkValues, count - pos);
    F.ReadBuffer(buf.data(), n * 8);
    for (int64_t i = 0; i < n; ++i) {
      ReadElement(this, ix, iy, il, it, GetLE64(&buf[static_cast<size_t>(i) * 8]));
      if (++ix > h.X) {
        ix = 1;
        if (++iy > h.Y) {
          iy = 1;
          if (++il > h.Z) {
            il = 1;
            ++it;
          }
        }
      }
    }
    percent.Advance(n);
  }
}

bool TMat4D::ReadBinaryHeader(const std::string& FName, int& NrColumns, int& NrRows, int& NrLayers,
                              int& NrTimeSlots, std::string& DataID) const {
  NrColumns = NrRows = NrLayers = NrTimeSlots = 0;
  DataID.clear();
  TFileStream F(FName, fmOpenRead);
  if (F.Size() < kRecordSize) return false;
  std::vector<uint8_t> rec(static_cast<size_t>(kRecordSize));
  F.ReadBuffer(rec.data(), kRecordSize);
  const THeader h = DecodeHeader(rec);
  NrColumns = h.X;
  NrRows = h.Y;
  NrLayers = h.Z;
  NrTimeSlots = h.T;
  DataID = h.DataID;
  return h.X >= 1 && h.Y >= 1 && h.Z >= 1 && h.T >= 1;
}

namespace {

// Opens FName, checks its header and the layer and time slot, and reads the
// X Y values of layer Layer of time slot TSlot (row outer, column inner).
// Extra checks against the caller run after the header is known.
template <class Check>
std::vector<double> ReadLayerValues(const std::string& FName, const std::string& Name, int Layer, int TSlot,
                                    THeader& h, Check check, const TOnPercentDoneEvent* Percent, TObject* Sender) {
  TFileStream F(FName, fmOpenRead);
  h = ReadCheckedHeader(F, Name);
  if (TSlot < 1 || TSlot > h.T) throw DARIMatrixError(ComponentMessage(Name, "specified time slot beyond data range"));
  if (Layer < 1 || Layer > h.Z) throw DARIMatrixError(ComponentMessage(Name, "specified layer beyond data range"));
  check(h);
  const int64_t plane = static_cast<int64_t>(h.X) * h.Y;
  std::vector<double> values =
      detail::ScratchBuffer<double>(static_cast<uint64_t>(plane), [&Name] { detail::RaiseMatrixNoMemory(Name); });
  std::vector<uint8_t> buf = ByteBuffer(Name, std::min(kChunkValues, plane));
  const TOnPercentDoneEvent none;
  detail::TPercentSteps percent(Percent != nullptr ? *Percent : none, Sender, plane);
  F.Seek(ValuePos((static_cast<int64_t>(TSlot - 1) * h.Z + (Layer - 1)) * plane), soBeginning);
  for (int64_t pos = 0; pos < plane; pos += kChunkValues) {
    const int64_t n = std::min(kChunkValues, plane - pos);
    F.ReadBuffer(buf.data(), n * 8);
    for (int64_t i = 0; i < n; ++i) values[static_cast<size_t>(pos + i)] = GetLE64(&buf[static_cast<size_t>(i) * 8]);
    percent.Advance(n);
  }
  return values;
}

}  // namespace

void TMat4D::ReadLayer(const std::string& FName, int Layer, int TSlot) {
  THeader h;
  auto fits = [&](const THeader& hd) {
    if (Layer > FNumZ) RaiseError("specified layer beyond data range");
    if (TSlot > FNumT) RaiseError("specified time slot beyond data range");
    if (hd.X > FNumX || hd.Y > FNumY) RaiseError("X,Y,Z of matrices do not match");
  };
  const std::vector<double> values = ReadLayerValues(FName, Name(), Layer, TSlot, h, fits, &FOnPercentDone, this);
  fits(h);  // again: a percent handler may have resized the array
  for (int r = 1; r <= h.Y; ++r) {
    const double* src = values.data() + static_cast<int64_t>(r - 1) * h.X;
    std::copy(src, src + h.X, FData.data() + Index(1, r, Layer, TSlot));
  }
}

void TMat4D::ReadLayer(const std::string& FName, int Layer, int TSlot, TDouble2DArray& Data) const {
  THeader h;
  const std::vector<double> values =
      ReadLayerValues(FName, Name(), Layer, TSlot, h, [](const THeader&) {}, nullptr, nullptr);
  TDouble2DArray out = detail::RaiseOnAllocFailure([this] { detail::RaiseMatrixNoMemory(Name()); }, [&] {
    return TDouble2DArray(static_cast<size_t>(h.X), std::vector<double>(static_cast<size_t>(h.Y)));
  });
  for (int r = 0; r < h.Y; ++r)
    for (int c = 0; c < h.X; ++c)
      out[static_cast<size_t>(c)][static_cast<size_t>(r)] =
          values[static_cast<size_t>(r) * static_cast<size_t>(h.X) + static_cast<size_t>(c)];
  Data.swap(out);
}

}  // namespace dari
