/*
 * Tests how TVector and TIntVector are saved and loaded: text files written by StoreOnFile and
 * read back by LoadFromFile, and binary records written by SaveToStream and read by
 * LoadFromStream. Most tests are table-driven. Each case writes its input to a temporary file or
 * memory stream and makes one call. It then checks the returned flag, the element values and the
 * number of OnChange events. A refused load must leave the values as they were, and a load that
 * gets past the index check still fires the final Changed, which is why the event counts differ
 * between cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

#include "dari/base/stream_helpers.h"
#include "dari/vector/vector_test_support.h"

namespace dari {
namespace {

using testing_support::SetValues;
using testing_support::Values;

std::string TempPath(const std::string& Name) { return ::testing::TempDir() + "dari_vector_io_" + Name; }

// Binary mode keeps every "\r\n" as written, so the whole file can be compared byte for byte. A
// missing file gives an empty string.
std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode writes the text unchanged, so the loader sees exactly the CR LF or LF line ends each
// case spells out.
void WriteFile(const std::string& Path, const std::string& Text) {
  std::ofstream out(Path, std::ios::binary);
  out << Text;
}

// The vector is 1.5, 2, 3. Reversed bounds are exchanged, so 3..2 becomes 2..3, and out-of-range
// bounds are clamped, so -5..99 becomes 1..3. The pair 0, 0 gives first 1 and last 0, which writes
// only the index line. Precisions -1 and -2 give the exponent forms, precision 0 rounds 1.5 to 2,
// and 25 is lowered to 20 decimals.
TEST(VectorStoreOnFile, LinesForEachPrecisionAndRange) {
  struct Case {
    int first, last, precision;
    const char* text;
  } cases[] = {
      {1, 3, 2, "1 3\r\n1.50\r\n2.00\r\n3.00\r\n"},
      {1, 3, -1, "1 3\r\n 1.5000E+0000\r\n 2.0000E+0000\r\n 3.0000E+0000\r\n"},
      {2, 2, -2, "2 2\r\n 2.00000000000000000E+0000\r\n"},
      {3, 3, -5, "3 3\r\n3.00\r\n"},  // below -2 means 2, not -2
      {1, 1, 25, "1 1\r\n1.50000000000000000000\r\n"},
      {1, 1, 0, "1 1\r\n2\r\n"},  // 1.5 to even
      {0, 0, 2, "1 0\r\n"},       // not the whole vector
      {3, 2, 1, "2 3\r\n2.0\r\n3.0\r\n"},
      {-5, 99, 1, "1 3\r\n1.5\r\n2.0\r\n3.0\r\n"},
  };
  TVector v;
  SetValues(v, {1.5, 2, 3});
  const std::string path = TempPath("store.txt");
  for (const auto& c : cases) {
    ASSERT_TRUE(v.StoreOnFile(c.first, c.last, c.precision, path));
    EXPECT_EQ(ReadFile(path), c.text) << c.first << " " << c.last << " " << c.precision;
  }
  TIntVector iv;
  // The third value is the smallest int32, so this checks that to_chars keeps its sign and all ten
  // digits.
  SetValues(iv, {7, -8, -2147483648.0});
  ASSERT_TRUE(iv.StoreOnFile(0, 3, path));
  EXPECT_EQ(ReadFile(path), "1 3\r\n7\r\n-8\r\n-2147483648\r\n");
  std::remove(path.c_str());
}

TEST(VectorStoreOnFile, FailedCreateWriteOrCloseIsReported) {
  TVector v;
  // The directory does not exist, so creating the file fails and StoreOnFile returns false.
  EXPECT_FALSE(v.StoreOnFile(1, 1, 2, TempPath("no_such_dir/x.txt")));
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full != nullptr) {  // a device whose writes fail with "no space left"
    std::fclose(full);
    // With 1000 elements there is text to write after the open succeeds, so the failure is
    // reported by the write or the close.
    v.Resize(1000);
    EXPECT_FALSE(v.StoreOnFile(1, 1000, 2, "/dev/full"));
    TIntVector iv;
    EXPECT_FALSE(iv.StoreOnFile(1, 1, "/dev/full"));
  }
}

TEST(VectorLoadFromFile, RoundTripsExactlyAndAdjustsTheSize) {
  TVector v;
  SetValues(v, {0.1, -1e-300, 1.7976931348623157e308, 2.0 / 3});
  const std::string path = TempPath("roundtrip.txt");
  // Precision -2 writes the 18-significant-digit form that the check below needs to restore every
  // double exactly.
  ASSERT_TRUE(v.StoreOnFile(1, 4, -2, path));
  TVector w;
  int events = 0;
  w.SetOnChange([&](TObject*) { ++events; });
  EXPECT_TRUE(w.LoadFromFile(path, true));
  EXPECT_EQ(Values(w), Values(v));  // 18 significant digits restore every double
  EXPECT_EQ(events, 1 + 4 + 1);     // resize, one per element, the final one

  TVector shortOne;
  SetValues(shortOne, {9});
  events = 0;
  shortOne.SetOnChange([&](TObject*) { ++events; });
  // Without AdjustVectorSize, a one-element vector is shorter than the last index 4. The load is
  // refused before any value is read, the element keeps 9, and only the final Changed fires.
  EXPECT_FALSE(shortOne.LoadFromFile(path, false));
  EXPECT_EQ(Values(shortOne), std::vector<double>{9});
  EXPECT_EQ(events, 1);
  std::remove(path.c_str());
}

// Index-line failures (empty file, first index below 1, beyond 32 bits, not an integer, NaN)
// return before Changed and count 0 events. Later failures count the final event only. For "1
// 99999999" the count exceeds (remaining bytes + 1) / 2 and is refused before any allocation. For
// "abc", element 1 goes through SetVal and Changed follows, giving 2 events. "1 0" has a count of
// 0 and succeeds with a single event.
TEST(VectorLoadFromFile, HostileFilesLeaveTheVectorAlone) {
  struct Case {
    const char* text;
    bool adjust;
    bool result;
    int events;
    std::vector<double> after;
  } cases[] = {
      {"", true, false, 0, {9, 9}},
      {"0 2\r\n1\r\n2\r\n", true, false, 0, {9, 9}},           // first index below 1
      {"1 2147483648\r\n1\r\n", true, false, 0, {9, 9}},       // beyond 32 bits
      {"1.5 2\r\n1\r\n2\r\n", true, false, 0, {9, 9}},         // not an integer
      {"nan 2\r\n1\r\n2\r\n", true, false, 0, {9, 9}},
      {"1 3\r\n1\r\n2", true, false, 1, {9, 9}},               // ends before the last value
      {"1 99999999\r\n1\r\n", true, false, 1, {9, 9}},         // count beyond the file: nothing allocated
      {"1 2\r\n1\r\nabc\r\n", false, true, 2, {1, 9}},         // a bad value is skipped
      {"2 2\r\n+Inf\r\n", false, true, 2, {9, INFINITY}},      // the formatter's own texts read back
      {"1 0\r\n", false, true, 1, {9, 9}},
  };
  const std::string path = TempPath("hostile.txt");
  for (const auto& c : cases) {
    WriteFile(path, c.text);
    TVector v;
    SetValues(v, {9, 9});
    int events = 0;
    v.SetOnChange([&](TObject*) { ++events; });
    EXPECT_EQ(v.LoadFromFile(path, c.adjust), c.result) << c.text;
    EXPECT_EQ(Values(v), c.after) << c.text;
    EXPECT_EQ(events, c.events) << c.text;
  }
  TVector v;
  EXPECT_FALSE(v.LoadFromFile(TempPath("missing.txt"), true));
  std::remove(path.c_str());
}

TEST(VectorLoadFromFile, IntegerVectorRoundsHalvesToEven) {
  const std::string path = TempPath("int.txt");
  // With the default halves-to-even rounding, 2.5 becomes 2, 3.5 becomes 4 and -2.5 becomes -2.
  // The values 1e10 and nan fail the 32-bit range test in ToElement, so elements 4 and 5 keep 4
  // and 5.
  WriteFile(path, "1 5\r\n2.5\r\n3.5\r\n-2.5\r\n1e10\r\nnan\r\n");
  TIntVector v;
  SetValues(v, {0, 0, 0, 4, 5});
  EXPECT_TRUE(v.LoadFromFile(path, false));
  EXPECT_EQ(Values(v), (std::vector<double>{2, 4, -2, 4, 5}));  // out of range and NaN skipped
  std::remove(path.c_str());
}

TEST(VectorLoadFromFile, HeaderlessListCountsLinesWithDigits) {
  const std::string path = TempPath("list.txt");
  // Five lines with mixed CR LF and LF ends, of which three hold a number. With AdjustVectorSize
  // the vector is resized to 3.
  WriteFile(path, "1.5\r\n\r\n2.5\n  \r\n3e1\r\n");
  TVector v;
  EXPECT_TRUE(v.LoadFromFile(path, true, true));
  EXPECT_EQ(Values(v), (std::vector<double>{1.5, 2.5, 30}));
  TVector longer;
  SetValues(longer, {9, 9, 9, 9});
  // The loop runs up to NrOfElem, which is 4, but the tokens run out after three values, so
  // element 4 keeps 9.
  EXPECT_TRUE(longer.LoadFromFile(path, false, true));  // the rest stays
  EXPECT_EQ(Values(longer), (std::vector<double>{1.5, 2.5, 30, 9}));
  std::remove(path.c_str());
}

TEST(VectorStream, RecordBytesAndRoundTrip) {
  TIntVector iv;
  SetValues(iv, {7, 8});
  TMemoryStream* s = nullptr;
  // A null stream pointer makes SaveToStream create a TMemoryStream. The unique_ptr then owns it.
  iv.SaveToStream(s, 0, 0);
  std::unique_ptr<TMemoryStream> owned(s);
  ASSERT_NE(s, nullptr);
  const uint8_t expected[16] = {1, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 8, 0, 0, 0};
  // 16 bytes are two 4-byte indices followed by two 4-byte values.
  ASSERT_EQ(s->Size(), 16);
  EXPECT_EQ(std::memcmp(s->Memory(), expected, 16), 0);

  TVector v;
  SetValues(v, {1, 2, -0.1});
  TMemoryStream ms;
  TMemoryStream* p = &ms;
  v.SaveToStream(p, 2, 3);
  // Elements 2..3 give 2 indices plus 2 values, each 10 bytes: 40 in all. The values start at byte
  // offset 20.
  ASSERT_EQ(ms.Size(), 40);
  // 2.0 as extended: mantissa 8000000000000000, exponent 4000 (hexadecimal)
  const uint8_t two[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x40};
  EXPECT_EQ(std::memcmp(ms.Memory(), two, 10), 0);
  EXPECT_EQ(std::memcmp(ms.Memory() + 20, two, 10), 0);  // the first value, element 2
  ms.SetPosition(0);
  TVector w;
  EXPECT_TRUE(w.LoadFromStream(&ms, true));
  // AdjustVectorSize resizes w to the last index 3. Element 1 is not in the record and keeps its
  // zero.
  EXPECT_EQ(Values(w), (std::vector<double>{0, 2, -0.1}));
  // The load consumed exactly the 40 bytes of the record.
  EXPECT_EQ(ms.Position(), 40);
}

// The items are written as 10-byte extended values, and cut trims bytes from the end. Failures
// found in the header return before Changed (0 events), while later ones fire it once. For
// 1..2147483647 the remaining bytes cannot hold the count, so nothing is allocated. For 1.4 and
// 2.2 the indices round to 1 and 2, Resize(2) on a 2-element vector is a no-op, and the count of 3
// is two SetVal calls plus the final Changed.
TEST(VectorStream, HostileRecordsLeaveTheVectorAlone) {
  const long double nan = std::numeric_limits<long double>::quiet_NaN();
  struct Case {
    std::vector<long double> items;
    int cut;  // bytes removed from the end
    bool result;
    int events;
  } cases[] = {
      {{1}, 0, false, 0},                     // ends after the first index
      {{1, 2, 5}, 0, false, 1},               // ends before the last value
      {{1, 2, 5, 6}, 1, false, 1},            // last value cut short
      {{nan, 2, 5, 6}, 0, false, 0},          // first index not a number
      {{1, 1e10L, 5}, 0, false, 0},           // last index beyond 32 bits
      {{0, 1, 5, 6}, 0, false, 0},            // first index below 1
      {{1, 2147483647, 5}, 0, false, 1},      // a huge size is not allocated for one value
      {{1.4L, 2.2L, 5, 6}, 0, true, 3},       // indices rounded to 1 and 2
  };
  for (const auto& c : cases) {
    auto s = std::make_unique<TMemoryStream>();
    for (long double x : c.items) WriteExtendedToStream(*s, x);
    s->SetSize(s->Size() - c.cut);
    s->SetPosition(0);
    TVector v;
    SetValues(v, {9, 9});
    int events = 0;
    v.SetOnChange([&](TObject*) { ++events; });
    EXPECT_EQ(v.LoadFromStream(s.get(), true), c.result) << c.items.size();
    if (c.result) {
      EXPECT_EQ(Values(v), (std::vector<double>{5, 6}));
    } else {
      EXPECT_EQ(Values(v), (std::vector<double>{9, 9})) << c.items.size();
    }
    EXPECT_EQ(events, c.events) << c.items.size();
  }
  TVector v;
  EXPECT_FALSE(v.LoadFromStream(static_cast<TMemoryStream*>(nullptr), true));

  // The integer record: a negative first index is refused.
  TMemoryStream s;
  for (int32_t x : {-1, 1, 5, 6, 7}) WriteLongintToStream(s, x);
  s.SetPosition(0);
  TIntVector iv;
  EXPECT_FALSE(iv.LoadFromStream(&s, true));
  // The refused record does not resize iv, so it keeps its single element.
  EXPECT_EQ(iv.NrOfElem(), 1);
}

TEST(VectorStream, FileStreamVariantsRoundTrip) {
  const std::string path = TempPath("stream.bin");
  TIntVector iv;
  // 2147483647 checks that the largest int32 survives the 4-byte round trip.
  SetValues(iv, {-5, 2147483647, 3});
  {
    TFileStream f(path, fmCreate);
    iv.SaveToStream(&f, 1, 3);
  }
  TFileStream f(path, fmOpenRead);
  TIntVector w;
  EXPECT_TRUE(w.LoadFromStream(&f, true));
  EXPECT_EQ(Values(w), Values(iv));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace dari
