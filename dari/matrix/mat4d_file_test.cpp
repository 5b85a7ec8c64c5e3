// Tests of the binary record files of TMat4D, written in a temporary
// directory: the byte layout, time-slot ranges, appending, loading, streaming,
// reading single layers, and files whose header or length cannot be trusted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "dari/matrix/mat4d.h"
#include "dari/platform/exceptions.h"

namespace dari {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class Mat4DFile : public ::testing::Test {
 protected:
  // Each test gets its own directory. mkdtemp replaces the trailing XXXXXX of the writable
  // template in place and creates the directory, so dir_ names a path that exists. A null result
  // stops the test before any file is touched.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "dari_mat4d_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  // remove_all deletes the directory along with every file a test left in it, including the
  // damaged copies written by the last test.
  void TearDown() override { fs::remove_all(dir_); }

  // Every file name is placed under dir_, so no test writes outside its own directory.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  static Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as raw bytes through stream-buffer iterators. A missing file yields an
    // empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static void WriteAll(const std::string& path, const Bytes& b) {
    // trunc makes the file exactly b long, whatever was there before, so the cut files in the
    // damage cases stay cut.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  // The little-endian int32 and double at a byte offset, decoded by hand.
  static int32_t Int32At(const Bytes& b, size_t at) {
    // The byte at offset at is the least significant: bytes 02 00 00 00 give 2, and FF FF FF FF
    // casts back to -1.
    return static_cast<int32_t>(uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
                                uint32_t{b[at + 3]} << 24);
  }
  static double DoubleAt(const Bytes& b, size_t at) {
    uint64_t u = 0;
    // Builds the 64-bit pattern from byte 7 down to byte 0, so byte 0 ends up least significant.
    // memcpy then reinterprets those bits as a double.
    for (int i = 7; i >= 0; --i) u = (u << 8) | b[at + static_cast<size_t>(i)];
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
  }
  static void PutInt32(Bytes& b, size_t at, int32_t v) {
    // Stores v least significant byte first, the inverse of Int32At. A negative v goes in as its
    // two's complement bits.
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  }
  // Value number v of the data sequence.
  static double Value(const Bytes& b, size_t v) { return DoubleAt(b, 4096 + 8 * v); }

  // Set once per test in SetUp and used as the root of every Path.
  fs::path dir_;
};

// An array whose value number v (0-based, storage order) is v + 1.
void FillSequence(TMat4D& m, int Nc, int Nr, int Nl, int Nt, double first = 1.0) {
  // Resizes first, then loops with the column innermost, so value number v in storage order is
  // first + v. For example, in a 2 x 2 x 1 x 3 array, cell (1, 1, 1, 2) is value number 4 and
  // holds 5.
  m.Resize(Nc, Nr, Nl, Nt);
  double v = first;
  for (int t = 1; t <= Nt; ++t)
    for (int l = 1; l <= Nl; ++l)
      for (int r = 1; r <= Nr; ++r)
        for (int c = 1; c <= Nc; ++c) m.SetVal(c, r, l, t, v++);
}

// The header takes bytes 0..4095: four int32 sizes at offsets 0, 4, 8 and 12, the identifier
// length in byte 16, its characters from byte 17, then zeros. The data starts at byte 4096.
TEST_F(Mat4DFile, SaveWritesHeaderAndWholeRecordsWithZeroPadding) {
  TMat4D m;
  m.SetName("Hyper");
  FillSequence(m, 2, 2, 1, 3);
  m.SetDataID("abc");
  const std::string f = Path("a.bin");
  // The file is first filled with 20000 bytes of FF. The 8192-byte result with zero padding shows
  // the file was truncated, not partly overwritten.
  WriteAll(f, Bytes(20000, 0xFF));  // replaced, not overwritten in place
  std::vector<int> percents;
  m.SetOnPercentDone([&](TObject*, int p) { percents.push_back(p); });
  m.SaveBinary(f, 0, 0);
  const Bytes b = ReadAll(f);
  // 12 values take 96 bytes, which fit in one 4096-byte data record after the 4096-byte header,
  // giving 8192 bytes.
  ASSERT_EQ(b.size(), 8192u);
  EXPECT_EQ(std::make_tuple(Int32At(b, 0), Int32At(b, 4), Int32At(b, 8), Int32At(b, 12)), std::make_tuple(2, 2, 1, 3));
  EXPECT_EQ(b[16], 3);
  EXPECT_EQ(std::string(b.begin() + 17, b.begin() + 20), "abc");
  for (size_t i = 20; i < 4096; ++i) ASSERT_EQ(b[i], 0) << i;
  // 1.0 is 3FF0000000000000: seven bytes, the last two F0 3F.
  EXPECT_EQ(Bytes(b.begin() + 4096, b.begin() + 4104), (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  for (size_t v = 0; v < 12; ++v) EXPECT_EQ(Value(b, v), v + 1.0);
  for (size_t i = 4096 + 12 * 8; i < 8192; ++i) ASSERT_EQ(b[i], 0) << i;
  // One percent event per value written: twelve events, the last at 100.
  ASSERT_EQ(percents.size(), 12u);
  EXPECT_EQ(percents.back(), 100);
}

TEST_F(Mat4DFile, SaveSurvivesAPercentHandlerThatShrinksTheArray) {
  TMat4D m;
  FillSequence(m, 64, 64, 4, 4);
  m.SetOnPercentDone([&m](TObject*, int p) {
    if (p == 50) m.Resize(1, 1, 1, 1);
  });
  const std::string f = Path("shrink.bin");
  m.SaveBinary(f, 0, 0);
  // The header and the values written before the shrink are those of the old array.
  const Bytes b = ReadAll(f);
  EXPECT_EQ(Int32At(b, 12), 4);
  EXPECT_EQ(Value(b, 0), 1.0);
  // 64 * 64 * 4 * 4 = 65536 values, at 512 per record, fill 128 records. Adding the header gives
  // 129 x 4096 bytes, the length the unshrunk array needs.
  EXPECT_EQ(b.size(), 4096u * (1 + 64 * 64 * 4 * 4 / 512));
}

TEST_F(Mat4DFile, RecordCountFollowsTheNumberOfValues) {
  const struct {
    int x, y, z, t;
    size_t size;
  } cases[] = {{8, 8, 8, 1, 8192}, {513, 1, 1, 1, 12288}, {1, 1, 1, 1, 8192}, {4, 4, 4, 16, 12288}};
  for (const auto& tc : cases) {
    TMat4D m;
    FillSequence(m, tc.x, tc.y, tc.z, tc.t);
    const std::string f = Path("n.bin");
    m.SaveBinary(f, 0, 0);
    const Bytes b = ReadAll(f);
    ASSERT_EQ(b.size(), tc.size) << tc.x;
    const size_t n = static_cast<size_t>(tc.x) * tc.y * tc.z * tc.t;
    // The last value (the 513th opens the second data record at position 0),
    // then zeros to the end of its record.
    EXPECT_EQ(Value(b, n - 1), static_cast<double>(n));
    for (size_t i = 4096 + 8 * n; i < b.size(); ++i) ASSERT_EQ(b[i], 0) << tc.x << " " << i;
  }
}

TEST_F(Mat4DFile, SaveSelectsTimeSlotRanges) {
  TMat4D m;
  m.SetName("Hyper");
  FillSequence(m, 2, 2, 1, 3);
  // (start, end) -> slots written and the first value (slot s starts at 4 (s - 1) + 1).
  const struct {
    int start, end, slots;
    double first;
  } cases[] = {{2, 3, 2, 5}, {3, 2, 2, 5}, {0, 0, 3, 1}, {2, 99, 2, 5}, {0, 2, 3, 1}, {3, -1, 3, 1}, {3, 3, 1, 9}};
  for (const auto& tc : cases) {
    const std::string f = Path("r.bin");
    m.SaveBinary(f, tc.start, tc.end);
    const Bytes b = ReadAll(f);
    EXPECT_EQ(Int32At(b, 12), tc.slots) << tc.start << " " << tc.end;
    EXPECT_EQ(Value(b, 0), tc.first) << tc.start << " " << tc.end;
    // Checks the last value written: for (2, 3), 8 values starting at 5 end at 5 + 8 - 1 = 12.
    EXPECT_EQ(Value(b, 4 * static_cast<size_t>(tc.slots) - 1), tc.first + 4 * tc.slots - 1);
  }
  try {
    // Slot 4 lies past the 3 slots of m, and the error message names the component.
    m.SaveBinary(Path("r.bin"), 4, 4);
    ADD_FAILURE() << "no error";
  } catch (const DARIMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"Hyper\": specified time slot beyond data range");
  }
}

TEST_F(Mat4DFile, AppendContinuesThePartlyFilledRecord) {
  TMat4D m;
  m.SetName("Hyper");
  FillSequence(m, 2, 2, 1, 3);
  const std::string f = Path("a.bin");
  m.SaveBinary(f, 0, 0);
  TMat4D more;
  more.SetName("More");
  FillSequence(more, 2, 2, 1, 2, 101.0);
  // Slot 1 of more (values 101..104) follows the 12 values already in the file. T in the header
  // rises from 3 to 4, and 16 values still fit in the one data record, so the length stays 8192.
  more.AppendToBinaryFile(f, 1, 1);
  Bytes b = ReadAll(f);
  ASSERT_EQ(b.size(), 8192u);
  EXPECT_EQ(Int32At(b, 12), 4);
  for (size_t v = 0; v < 12; ++v) EXPECT_EQ(Value(b, v), v + 1.0);
  for (size_t v = 12; v < 16; ++v) EXPECT_EQ(Value(b, v), 101.0 + static_cast<double>(v - 12));
  // A reversed range appends both slots: T never falls.
  more.AppendToBinaryFile(f, 2, 1);
  b = ReadAll(f);
  EXPECT_EQ(Int32At(b, 12), 6);
  // Value number 23 is the last of slots 1 and 2 of more (101..108), written after the 16 values
  // already in the file.
  EXPECT_EQ(Value(b, 23), 108.0);
  TMat4D other;
  other.SetName("Other");
  // other is 2 x 1 x 2 in columns, rows and layers, against the file's 2 x 2 x 1.
  other.Resize(2, 1, 2, 1);
  try {
    other.AppendToBinaryFile(f, 0, 0);
    ADD_FAILURE() << "no error";
  } catch (const DARIMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"Other\": X,Y,Z of matrices do not match");
  }
  // The refused append leaves the file byte for byte as it was.
  EXPECT_EQ(ReadAll(f), b);

  // Across a record boundary: 500 values, then 500 more.
  TMat4D wide;
  // Each slot holds 10 * 10 * 5 = 500 values. The save fills 500 of the first record's 512
  // positions. The append puts 12 values there and 488 into a new record, giving 3 records of 4096
  // bytes including the header.
  FillSequence(wide, 10, 10, 5, 2);
  const std::string g = Path("w.bin");
  wide.SaveBinary(g, 1, 1);
  wide.AppendToBinaryFile(g, 2, 2);
  const Bytes w = ReadAll(g);
  ASSERT_EQ(w.size(), 4096u * 3);
  for (size_t v = 0; v < 1000; ++v) ASSERT_EQ(Value(w, v), v + 1.0) << v;
}

TEST_F(Mat4DFile, LoadReplacesContentByTheSelectedSlots) {
  TMat4D m;
  FillSequence(m, 3, 2, 2, 3);
  m.SetDataID("stack");
  const std::string f = Path("l.bin");
  m.SaveBinary(f, 0, 0);
  TMat4D n;
  int events = 0, percents = 0;
  n.SetOnChange([&](TObject*) { ++events; });
  n.SetOnPercentDone([&](TObject*, int) { ++percents; });
  // Slot 2 holds sequence values 13..24. n takes the column, row and layer counts from the header,
  // with T set to the 1 slot selected. The load raises one change event and one percent event per
  // value read (12).
  n.LoadBinary(f, 2, 2);
  EXPECT_EQ(std::make_tuple(n.NrOfColumns(), n.NrOfRows(), n.NrOfLayers(), n.NrOfTimeSlots()),
            std::make_tuple(3, 2, 2, 1));
  EXPECT_EQ(n.DataID(), "stack");
  EXPECT_EQ(n.Elem(1, 1, 1, 1), 13.0);
  EXPECT_EQ(n.Elem(3, 2, 2, 1), 24.0);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(percents, 12);
  n.LoadBinary(f, 0, 0);
  EXPECT_EQ(n.CRCofData(), m.CRCofData());
  // Slot 4 is beyond the file's 3 slots, and the second file does not exist. The CRC check
  // afterwards shows neither failure disturbed the contents loaded just before.
  EXPECT_THROW(n.LoadBinary(f, 4, 0), DARIMatrixError);
  EXPECT_THROW(n.LoadBinary(Path("missing.bin"), 0, 0), EFOpenError);
  EXPECT_EQ(n.CRCofData(), m.CRCofData());
}

TEST_F(Mat4DFile, ReadBinaryStreamsValuesWithSlotsCountedFromTheStart) {
  TMat4D m;
  FillSequence(m, 2, 1, 2, 3);
  const std::string f = Path("s.bin");
  m.SaveBinary(f, 0, 0);
  TMat4D reader;
  reader.Resize(1, 1, 1, 1);
  std::vector<std::tuple<int, int, int, int, double>> got;
  reader.SetOnReadElement([&](TObject* s, int ix, int iy, int il, int it, double v) {
    EXPECT_EQ(s, &reader);
    got.emplace_back(ix, iy, il, it, v);
  });
  // Slots 2 and 3 of the 2 x 1 x 2 array are values 5..12. The handler receives each value with
  // its column, row and layer, plus a slot index that starts at 1 for the first slot read.
  reader.ReadBinary(f, 2, 3);
  const std::vector<std::tuple<int, int, int, int, double>> expected = {
      {1, 1, 1, 1, 5}, {2, 1, 1, 1, 6}, {1, 1, 2, 1, 7},  {2, 1, 2, 1, 8},
      {1, 1, 1, 2, 9}, {2, 1, 1, 2, 10}, {1, 1, 2, 2, 11}, {2, 1, 2, 2, 12}};
  EXPECT_EQ(got, expected);
  EXPECT_EQ(reader.NrOfColumns(), 1);  // not resized
}

TEST_F(Mat4DFile, ReadLayerIntoArrayAndIntoPlainArray) {
  TMat4D m;
  FillSequence(m, 2, 2, 3, 2);
  const std::string f = Path("layer.bin");
  m.SaveBinary(f, 0, 0);
  // Layer 2 of slot 1 is values 5..8 (sequence positions X Y .. 2 X Y - 1).
  TMat4D n;
  n.SetName("Hyper");
  // n has more columns and rows than the file (3 x 3 against 2 x 2). The layer lands in columns
  // 1..2 and rows 1..2, and the -1 fill shows every other cell keeps its value.
  n.Resize(3, 3, 3, 2);
  n.Fill(-1.0);
  int events = 0, percents = 0;
  n.SetOnChange([&](TObject*) { ++events; });
  n.SetOnPercentDone([&](TObject*, int) { ++percents; });
  n.ReadLayer(f, 2, 1);
  EXPECT_EQ(n.Elem(1, 1, 2, 1), 5.0);
  EXPECT_EQ(n.Elem(2, 1, 2, 1), 6.0);
  EXPECT_EQ(n.Elem(1, 2, 2, 1), 7.0);
  EXPECT_EQ(n.Elem(2, 2, 2, 1), 8.0);
  EXPECT_EQ(n.Elem(3, 1, 2, 1), -1.0);
  // Exactly the 4 values of the layer were replaced, out of 3*3*3*2 = 54 cells.
  EXPECT_EQ(n.CountValues(0, 0, 0, 0, 0, 0, 0, 0, -1.0, -1.0), 3 * 3 * 3 * 2 - 4);
  EXPECT_EQ(events, 0);
  // ReadLayer raises no change event, and one percent event per value read.
  EXPECT_EQ(percents, 4);
  TDouble2DArray data;
  n.ReadLayer(f, 3, 2, data);
  // Slot 2, layer 3: values 21..24, indexed [column][row].
  EXPECT_EQ(data, (TDouble2DArray{{21, 23}, {22, 24}}));

  const std::string prefix = "Component \"Hyper\": ";
  TMat4D narrow, few, thin;
  narrow.SetName("Hyper");
  few.SetName("Hyper");
  thin.SetName("Hyper");
  narrow.Resize(1, 2, 3, 2);
  few.Resize(2, 2, 3, 1);
  thin.Resize(2, 2, 2, 2);
  // Slots 0 and 3 lie outside the file's 1..2, and layers 0 and 4 outside its 1..3. narrow has 1
  // column for the file's 2. few has only 1 slot and thin only 2 layers, so slot 2 and layer 3 lie
  // outside those arrays.
  const struct {
    std::function<void()> call;
    std::string what;
  } cases[] = {
      {[&] { n.ReadLayer(f, 1, 0); }, "specified time slot beyond data range"},
      {[&] { n.ReadLayer(f, 1, 3); }, "specified time slot beyond data range"},
      {[&] { n.ReadLayer(f, 0, 1); }, "specified layer beyond data range"},
      {[&] { n.ReadLayer(f, 4, 1, data); }, "specified layer beyond data range"},
      {[&] { narrow.ReadLayer(f, 1, 1); }, "X,Y,Z of matrices do not match"},
      {[&] { few.ReadLayer(f, 1, 2); }, "specified time slot beyond data range"},
      {[&] { thin.ReadLayer(f, 3, 1); }, "specified layer beyond data range"},
  };
  for (const auto& tc : cases) {
    try {
      tc.call();
      ADD_FAILURE() << "no error: " << tc.what;
    } catch (const DARIMatrixError& e) {
      EXPECT_EQ(e.what(), prefix + tc.what);
    }
  }
  // The failed read into narrow wrote nothing, so its sum stays 0.
  EXPECT_EQ(narrow.Sum(0, 0, 0, 0, 0, 0, 0, 0), 0.0);
}

TEST_F(Mat4DFile, HeaderIdentifierIsLatin1OfAtMost255Characters) {
  // Each case pairs the identifier stored with the one read back. 300 characters come back as 255,
  // the most the one-byte length at offset 16 can count. In the last two cases, characters come
  // back as '?'.
  const struct {
    std::string id, back;
  } cases[] = {{"abc", "abc"},
               {std::string(300, 'x'), std::string(255, 'x')},
               {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
               {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},
               {"a\xFF" "b", "a?b"}};
  for (const auto& tc : cases) {
    TMat4D m;
    m.Resize(1, 2, 3, 4);
    m.SetDataID(tc.id);
    const std::string f = Path("h.bin");
    m.SaveBinary(f, 0, 0);
    int x, y, z, t;
    std::string id;
    // ReadBinaryHeader returns the four sizes and the identifier without loading any values.
    EXPECT_TRUE(m.ReadBinaryHeader(f, x, y, z, t, id));
    EXPECT_EQ(std::make_tuple(x, y, z, t), std::make_tuple(1, 2, 3, 4));
    EXPECT_EQ(id, tc.back);
  }
}

TEST_F(Mat4DFile, UntrustedHeadersAndTruncatedFilesAreRefusedBeforeReading) {
  TMat4D source;
  FillSequence(source, 2, 2, 1, 3);
  const std::string good = Path("good.bin");
  source.SaveBinary(good, 0, 0);
  const Bytes valid = ReadAll(good);
  // Each case patches the header or cuts the file.
  const struct {
    const char* name;
    std::function<void(Bytes&)> damage;
    bool headerOk;
  } cases[] = {
      {"zero columns", [](Bytes& b) { PutInt32(b, 0, 0); }, false},
      {"negative rows", [](Bytes& b) { PutInt32(b, 4, -5); }, false},
      {"zero slots", [](Bytes& b) { PutInt32(b, 12, 0); }, false},
      {"product overflows", [](Bytes& b) { for (size_t at : {0, 4, 8, 12}) PutInt32(b, at, INT_MAX); }, true},
      {"beyond 32-bit positions", [](Bytes& b) { PutInt32(b, 0, 65536); PutInt32(b, 4, 65536); }, true},
      {"more slots than records", [](Bytes& b) { PutInt32(b, 12, 200); }, true},
      {"last record cut", [](Bytes& b) { b.erase(b.end() - 100, b.end()); }, true},
      {"header cut", [](Bytes& b) { b.erase(b.begin() + 100, b.end()); }, false},
  };
  for (const auto& tc : cases) {
    Bytes bad = valid;
    tc.damage(bad);
    const std::string f = Path("bad.bin");
    WriteAll(f, bad);
    TMat4D m;
    m.SetName("Hyper");
    // The target matches the file's 2, 2, 1 sizes, so the append can fail only because of the
    // damage, not a size mismatch.
    FillSequence(m, 2, 2, 1, 1, 50.0);
    const std::string crc = m.CRCofData();
    int reads = 0;
    m.SetOnReadElement([&](TObject*, int, int, int, int, double) { ++reads; });
    TDouble2DArray data;
    const std::vector<std::function<void()>> calls = {
        [&] { m.LoadBinary(f, 0, 0); }, [&] { m.ReadBinary(f, 0, 0); }, [&] { m.ReadLayer(f, 1, 1); },
        [&] { m.ReadLayer(f, 1, 1, data); }, [&] { m.AppendToBinaryFile(f, 0, 0); }};
    // All five entry points must refuse with the same message.
    for (const auto& call : calls) {
      try {
        call();
        ADD_FAILURE() << "no error: " << tc.name;
      } catch (const DARIMatrixError& e) {
        EXPECT_STREQ(e.what(), "Component \"Hyper\": invalid or truncated binary file") << tc.name;
      }
    }
    // Every refusal comes before any value is read or stored: no read events, and an unchanged
    // CRC.
    EXPECT_EQ(reads, 0) << tc.name;
    EXPECT_EQ(m.CRCofData(), crc) << tc.name;
    EXPECT_EQ(ReadAll(f), bad) << tc.name;  // appending did not touch it
    int x, y, z, t;
    std::string id;
    EXPECT_EQ(m.ReadBinaryHeader(f, x, y, z, t, id), tc.headerOk) << tc.name;
  }
}

}  // namespace
}  // namespace dari
