/*
 * Checks the text, binary and XML forms of TMatrix: the exact text and bytes written, round trips,
 * placing a block into a larger matrix, and that bad input fails while leaving cells, DataID and
 * change count as they were. FillSample builds a 2 x 2 matrix holding a NaN with DataID "sample".
 * Cells flattens a matrix together with its size, so a whole state compares with one EXPECT_EQ.
 * Files go to the gtest temporary directory and are removed at the end of each test.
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

#include "dari/matrix/matrix.h"

namespace dari {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each test uses its own file name under the gtest temporary directory.
std::string TempPath(const std::string& Name) { return ::testing::TempDir() + "dari_matrix_io_" + Name; }

// The file is read as raw bytes so CRLF endings compare exactly.
std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode writes Text with no newline translation.
void WriteFile(const std::string& Path, const std::string& Text) {
  std::ofstream out(Path, std::ios::binary);
  out << Text;
}

// Elem(1,1) = 1.5, Elem(2,1) = -2, Elem(1,2) = 0.1, Elem(2,2) = NaN.
void FillSample(TMatrix& m) {
  m.Resize(2, 2);
  m.SetVal(1, 1, 1.5);
  m.SetVal(2, 1, -2);
  m.SetVal(1, 2, 0.1);
  m.SetVal(2, 2, kNaN);
  m.SetDataID("sample");
}

// The cells column by column with NaN compared as equal, and the size.
std::vector<double> Cells(const TMatrix& m) {
  // The size comes first, then the cells column by column, so a change of shape also shows in the
  // comparison.
  std::vector<double> out{static_cast<double>(m.NrOfColumns()), static_cast<double>(m.NrOfRows())};
  for (int c = 1; c <= m.NrOfColumns(); ++c)
    for (int r = 1; r <= m.NrOfRows(); ++r) out.push_back(std::isnan(m.Elem(c, r)) ? 12345.678 : m.Elem(c, r));
  return out;
}

TEST(MatrixTextForm, LinesOfWholeMatrixAndBlock) {
  TMatrix m;
  FillSample(m);
  const std::string path = TempPath("store.txt");
  struct Case {
    int loC, loR, hiC, hiR;
    const char* text;
  } cases[] = {
      {0, 0, 0, 0, "1 1 2 2\r\n1.5 -2\r\n0.1 NaN\r\n"},
      {2, 1, 2, 9, "2 1 2 2\r\n-2\r\nNaN\r\n"},
      {2, 2, 1, 1, "1 1 2 2\r\n1.5 -2\r\n0.1 NaN\r\n"},  // reversed bounds exchanged
  };
  // Each case stores to the same file and then compares its whole text.
  for (const auto& c : cases) {
    ASSERT_TRUE(m.StoreOnFile(c.loC, c.loR, c.hiC, c.hiR, path));
    EXPECT_EQ(ReadFile(path), c.text);
  }
  // A missing directory and a device that refuses writes both make StoreOnFile return false.
  EXPECT_FALSE(m.StoreOnFile(0, 0, 0, 0, TempPath("no_dir/x.txt")));
  EXPECT_FALSE(m.StoreOnFile(0, 0, 0, 0, "/dev/full"));
  std::remove(path.c_str());
}

TEST(MatrixTextForm, RoundTripsAndPlacesABlock) {
  TMatrix m;
  FillSample(m);
  // 2/3 has no short decimal form, so equal cells after loading show the text keeps every digit.
  m.SetVal(1, 2, 2.0 / 3);
  const std::string path = TempPath("roundtrip.txt");
  ASSERT_TRUE(m.StoreOnFile(0, 0, 0, 0, path));
  TMatrix w;
  EXPECT_TRUE(w.LoadFromFile(path, true));
  EXPECT_EQ(Cells(w), Cells(m));

  // The index line is "2 1 2 1", so loading without resizing puts -2 at column 2, row 1 of z.
  ASSERT_TRUE(m.StoreOnFile(2, 1, 2, 1, path));  // the single cell (2, 1)
  TMatrix z;
  z.Resize(3, 3);
  z.Fill(7);
  int events = 0;
  z.SetOnChange([&](TObject*) { ++events; });
  EXPECT_TRUE(z.LoadFromFile(path, false));
  // Columns of z: 7 7 7, then -2 7 7, then 7 7 7.
  EXPECT_EQ(Cells(z), (std::vector<double>{3, 3, 7, 7, 7, -2, 7, 7, 7, 7, 7}));
  // One event for the values and none for a resize, since the size is kept.
  EXPECT_EQ(events, 1);
  std::remove(path.c_str());
}

TEST(MatrixTextForm, HostileFilesLeaveTheMatrixAlone) {
  struct Case {
    const char* text;
    bool adjust;
  } cases[] = {
      {"", true},
      {"1 1 2", true},                        // short index line
      {"0 1 1 1\r\n5\r\n", true},             // first column below 1
      {"1 1 2147483648 1\r\n5\r\n", true},    // beyond 32 bits
      {"1 1 2 2\r\n1 2\r\n3", true},          // ends before the last value
      {"1 1 50000 50000\r\n1 2\r\n", true},   // sizes beyond the file: nothing allocated
      {"1 1 3 3\r\n1 2 3\r\n4 5 6\r\n7 8 9\r\n", false},  // matrix too small
      {"1 1 1.5 1\r\n5\r\n", true},
  };
  const std::string path = TempPath("hostile.txt");
  for (const auto& c : cases) {
    WriteFile(path, c.text);
    TMatrix m;
    FillSample(m);
    const auto before = Cells(m);
    int events = 0;
    m.SetOnChange([&](TObject*) { ++events; });
    // A refused load must keep the cells and raise no change event.
    EXPECT_FALSE(m.LoadFromFile(path, c.adjust)) << c.text;
    EXPECT_EQ(Cells(m), before) << c.text;
    EXPECT_EQ(events, 0) << c.text;
  }
  TMatrix m;
  EXPECT_FALSE(m.LoadFromFile(TempPath("missing.txt"), true));
  WriteFile(path, "1 1 2 1\r\nx 4\r\n");  // a token that is not a number keeps its cell
  m.Resize(2, 1);
  m.Fill(9);
  EXPECT_TRUE(m.LoadFromFile(path, false));
  // Cell (1,1) keeps 9 and cell (2,1) becomes 4.
  EXPECT_EQ(Cells(m), (std::vector<double>{2, 1, 9, 4}));
  std::remove(path.c_str());
}

TEST(MatrixTextForm, HeaderlessTable) {
  const std::string path = TempPath("table.txt");
  // The empty line between the rows is not a data line.
  WriteFile(path, "1 2 3\r\n\r\n4 5\r\n7 8 9 10\r\n");
  TMatrix m;
  EXPECT_TRUE(m.LoadFromFile(path, true, true));
  // 3 columns from the first line, 3 rows; the short row keeps its last cell 0
  EXPECT_EQ(Cells(m), (std::vector<double>{3, 3, 1, 4, 7, 2, 5, 8, 3, 0, 9}));
  std::remove(path.c_str());
}

// The binary form of a 2 x 1 matrix (1, -2) with DataID "ab", byte for byte.
const uint8_t kBinarySample[] = {'D', 'A', 'R', 'I', 1, 0, 1, 2,  // magic, version 1, double, rank 2
                                 2,   0,   0,   0,                 // 2 columns
                                 1,   0,   0,   0,                 // 1 row
                                 2,   0,   0,   0,   'a', 'b',     // DataID
                                 0,   0,   0,   0,   0,   0, 0xF0, 0x3F,   // 1.0
                                 0,   0,   0,   0,   0,   0, 0,    0xC0};  // -2.0

TEST(MatrixBinaryForm, BytesOfTheFormAndRoundTrips) {
  TMatrix m;
  m.Resize(2, 1);
  m.SetVal(1, 1, 1);
  m.SetVal(2, 1, -2);
  m.SetDataID("ab");
  TMemoryStream* s = nullptr;
  // A null pointer makes SaveToStream create the stream.
  m.SaveToStream(s, 0, 0, 0, 0);
  std::unique_ptr<TMemoryStream> owned(s);
  // Size and bytes must equal the table above exactly.
  ASSERT_EQ(s->Size(), static_cast<int64_t>(sizeof kBinarySample));
  EXPECT_EQ(std::memcmp(s->Memory(), kBinarySample, sizeof kBinarySample), 0);

  const std::string path = TempPath("m.bin");
  m.SaveBinary(path);
  // SaveBinary writes the same bytes as the stream form.
  EXPECT_EQ(ReadFile(path), std::string(reinterpret_cast<const char*>(kBinarySample), sizeof kBinarySample));
  int nc = 0, nr = 0;
  std::string id;
  // The header alone gives the shape and DataID.
  EXPECT_TRUE(m.ReadBinaryHeader(path, nc, nr, id));
  EXPECT_EQ(nc, 2);
  EXPECT_EQ(nr, 1);
  EXPECT_EQ(id, "ab");

  TMatrix big;
  FillSample(big);
  big.SaveBinary(path);
  TMatrix w;
  int events = 0;
  w.SetOnChange([&](TObject*) { ++events; });
  // LoadBinary resizes the default matrix to 2 x 2, takes DataID "sample" and raises one event.
  w.LoadBinary(path);
  EXPECT_EQ(Cells(w), Cells(big));
  EXPECT_EQ(w.DataID(), "sample");
  EXPECT_EQ(events, 1);
  std::remove(path.c_str());
}

TEST(MatrixBinaryForm, BlockIntoALargerMatrixWithoutResizing) {
  TMatrix m;
  FillSample(m);
  TMemoryStream* s = nullptr;
  // Only column 2 is written; loaded without resizing it lands in column 1 of z.
  m.SaveToStream(s, 2, 1, 2, 2);  // column 2
  std::unique_ptr<TMemoryStream> owned(s);
  s->SetPosition(0);
  TMatrix z;
  z.Resize(2, 3);
  z.Fill(7);
  EXPECT_TRUE(z.LoadFromStream(s, false));
  // Column 1 of z becomes -2, NaN, 7; column 2 keeps 7 7 7.
  EXPECT_EQ(Cells(z), (std::vector<double>{2, 3, -2, 12345.678, 7, 7, 7, 7}));
  // The whole record is consumed.
  EXPECT_EQ(s->Position(), s->Size());
}

TEST(MatrixBinaryForm, EveryTruncationAndCorruptionFails) {
  const std::vector<uint8_t> good(std::begin(kBinarySample), std::end(kBinarySample));
  // attempt loads the bytes into a fresh sample matrix and expects cells, DataID and event count
  // unchanged, which only a refused load satisfies.
  auto attempt = [](const std::vector<uint8_t>& bytes, bool adjust) {
    TMemoryStream s;
    if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    s.SetPosition(0);
    TMatrix m;
    FillSample(m);
    const auto before = Cells(m);
    int events = 0;
    m.SetOnChange([&](TObject*) { ++events; });
    const bool ok = m.LoadFromStream(&s, adjust);
    EXPECT_EQ(Cells(m), before);
    EXPECT_EQ(m.DataID(), "sample");
    EXPECT_EQ(events, 0);
    return ok;
  };
  // Every proper prefix of the record, from empty to one byte short, must be refused.
  for (size_t n = 0; n < good.size(); ++n) {
    EXPECT_FALSE(attempt(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)), true))
        << n;
  }
  struct Patch {
    size_t at;
    uint8_t value;
  } patches[] = {
      {0, 'X'},   // magic
      {4, 2},     // version
      {6, 2},     // element type: integers
      {7, 3},     // rank
      {11, 0x80}, // columns beyond 2^31 - 1
      {10, 0x40}, // 2^22 columns, far more than the stream holds
      {19, 0x01}, // DataID longer than the stream
  };
  // Each single-byte corruption must be refused.
  for (const auto& p : patches) {
    auto bytes = good;
    bytes[p.at] = p.value;
    EXPECT_FALSE(attempt(bytes, true)) << p.at;
  }
  // No columns but 0x30000003 rows: no value bytes, yet the container would
  // reserve a cell per row; refused.
  const std::vector<uint8_t> emptyHuge = {'D', 'A', 'R', 'I', 1, 0, 1, 2, 0, 0, 0, 0, 3, 0, 0, 0x30, 0, 0, 0, 0};
  EXPECT_FALSE(attempt(emptyHuge, true));
  // A 3 x 3 record does not fit a 2 x 2 matrix without resizing.
  TMatrix big;
  big.Resize(3, 3);
  TMemoryStream* s = nullptr;
  big.SaveToStream(s, 0, 0, 0, 0);
  std::unique_ptr<TMemoryStream> owned(s);
  std::vector<uint8_t> record(s->Memory(), s->Memory() + s->Size());
  // Without resizing, the 3 x 3 record does not fit the 2 x 2 sample.
  EXPECT_FALSE(attempt(record, false));
  TMatrix m;
  // The cast selects the TMemoryStream overload for the null pointer.
  EXPECT_FALSE(m.LoadFromStream(static_cast<TMemoryStream*>(nullptr), true));
  // A small empty shape is a valid form.
  TMemoryStream small;
  const std::vector<uint8_t> empty = {'D', 'A', 'R', 'I', 1, 0, 1, 2, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0};
  small.WriteBuffer(empty.data(), static_cast<int64_t>(empty.size()));
  small.SetPosition(0);
  // A 0 x 5 record loads and leaves a matrix with no columns and 5 rows.
  EXPECT_TRUE(m.LoadFromStream(&small, true));
  EXPECT_EQ(m.NrOfColumns(), 0);
  EXPECT_EQ(m.NrOfRows(), 5);
  const std::vector<uint8_t> noRows = {'D', 'A', 'R', 'I', 1, 0, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  small.Clear();
  small.WriteBuffer(noRows.data(), static_cast<int64_t>(noRows.size()));
  small.SetPosition(0);
  TMatrix z;
  z.Resize(3, 3);
  z.Fill(4);
  EXPECT_TRUE(z.LoadFromStream(&small, false));  // 2 x 0 into the top left: no cell written
  EXPECT_EQ(z.Elem(1, 1), 4);
}

TEST(MatrixBinaryForm, LoadBinaryRaisesAndKeepsTheMatrix) {
  const std::string path = TempPath("bad.bin");
  // Only the four magic bytes: the header is cut short.
  WriteFile(path, "DARI");
  TMatrix m;
  m.SetName("M1");
  FillSample(m);
  try {
    m.LoadBinary(path);
    FAIL();
  } catch (const DARIMatrixError& e) {
    // The message names the component and the file.
    EXPECT_EQ(std::string(e.what()), "Component \"M1\": cannot load binary file \"" + path + "\"");
  }
  // The failed load keeps the 2 x 2 size.
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_THROW(m.LoadBinary(TempPath("missing.bin")), DARIMatrixError);
  // Saving to a device that refuses writes raises as well.
  EXPECT_THROW(m.SaveBinary("/dev/full"), DARIMatrixError);
  int nc = -1, nr = -1;
  std::string id = "keep";
  // Header reading fails on the cut file and leaves the outputs as they were.
  EXPECT_FALSE(m.ReadBinaryHeader(path, nc, nr, id));
  EXPECT_EQ(id, "keep");
  std::remove(path.c_str());
}

TEST(MatrixXmlForm, TextOfTheFormAndSelectionById) {
  TMatrix m;
  m.Resize(2, 1);
  m.SetVal(1, 1, 0.1);
  // The sign of NaN is not kept: the text shows plain NaN.
  m.SetVal(2, 1, -kNaN);
  std::ostringstream out;
  // The DataID's ampersand and quotes must appear as entities in the id attribute.
  m.WriteToOpenXMLFile(out, true, "a&\"b\"");
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<matrix id=\"a&amp;&quot;b&quot;\">\r\n"
      "<numcols>2</numcols>\r\n"
      "<numrows>1</numrows>\r\n"
      "<cell c=\"1\" r=\"1\">0.1</cell>\r\n"
      "<cell c=\"2\" r=\"1\">NaN</cell>\r\n"
      "</matrix>\r\n";
  EXPECT_EQ(out.str(), expected);

  // Two matrices in one stream: the reader picks the one asked for.
  TMatrix other;
  FillSample(other);
  TMemoryStream s;
  // The first element gets the XML header; the second is appended without one.
  m.WriteToXMLStream(&s, true, "first");
  const int64_t firstEnd = s.Position();
  other.WriteToXMLStream(&s, false, "second");
  s.SetPosition(0);
  TMatrix w;
  // Asking for "second" skips the first element and leaves the stream at the end.
  EXPECT_TRUE(w.ReadFromXMLStream(&s, "second"));
  EXPECT_EQ(Cells(w), Cells(other));
  EXPECT_EQ(w.DataID(), "second");
  EXPECT_EQ(s.Position(), s.Size());
  s.SetPosition(0);
  // An empty DataID takes the first element and leaves the position right after it.
  EXPECT_TRUE(w.ReadFromXMLStream(&s, ""));
  EXPECT_EQ(w.DataID(), "first");
  EXPECT_EQ(s.Position(), firstEnd);
  // Reading on from the first element's end finds no "third" element.
  EXPECT_FALSE(w.ReadFromXMLStream(&s, "third"));

  std::istringstream in(out.str() + "after\r\n");
  TMatrix z;
  // The reader matches the escaped id and stops after the element, so the next line is still there
  // to read.
  EXPECT_TRUE(z.ReadFromOpenXMLFile(in, "a&\"b\""));
  EXPECT_EQ(z.NrOfColumns(), 2);
  EXPECT_EQ(z.Elem(1, 1), 0.1);
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "after\r");

  const std::string path = TempPath("m.xml");
  other.SaveAsXMLFile(path, "x");
  EXPECT_TRUE(z.LoadFromXMLFile(path, "x"));
  EXPECT_EQ(Cells(z), Cells(other));
  // A path in a missing directory makes SaveAsXMLFile throw.
  EXPECT_THROW(other.SaveAsXMLFile(TempPath("no_dir/m.xml"), "x"), DARIMatrixError);
  std::remove(path.c_str());
}

TEST(MatrixXmlForm, HostileElementsLeaveTheMatrixAlone) {
  // Each case must be refused: unclosed element, out-of-range or missing cell index, non-numeric
  // cell, sizes far beyond the listed cells, bad or missing counts, a third extent, an unknown
  // entity and an unterminated attribute.
  const char* cases[] = {
      "",
      "<matrix id=\"\"><numcols>2</numcols><numrows>1</numrows>",  // never closed
      "<matrix><numcols>2</numcols><numrows>1</numrows><cell c=\"3\" r=\"1\">1</cell></matrix>",
      "<matrix><numcols>2</numcols><numrows>1</numrows><cell c=\"1\" r=\"0\">1</cell></matrix>",
      "<matrix><numcols>2</numcols><numrows>1</numrows><cell c=\"1\" r=\"1\">x</cell></matrix>",
      "<matrix><numcols>2</numcols><numrows>1</numrows><cell c=\"1\">1</cell></matrix>",
      "<matrix><numcols>100000</numcols><numrows>100000</numrows></matrix>",  // more cells than listed
      "<matrix><numcols>0</numcols><numrows>100000000</numrows></matrix>",    // empty but huge
      "<matrix><numcols>-1</numcols><numrows>1</numrows></matrix>",
      "<matrix><numcols>2147483648</numcols><numrows>1</numrows></matrix>",
      "<matrix><numrows>1</numrows><cell c=\"1\" r=\"1\">1</cell></matrix>",  // no column count
      "<matrix><numcols>1</numcols><numrows>1</numrows><numplanes>2</numplanes></matrix>",
      "<matrix id=\"a&bogus;\"><numcols>1</numcols><numrows>1</numrows></matrix>",
      "<matrix><numcols>1</numcols><numrows>1</numrows><cell c=\"1\" r=\"1>1</cell></matrix>",
  };
  for (const char* text : cases) {
    TMemoryStream s;
    const std::string t = text;
    if (!t.empty()) s.WriteBuffer(t.data(), static_cast<int64_t>(t.size()));
    s.SetPosition(0);
    TMatrix m;
    FillSample(m);
    const auto before = Cells(m);
    // A refused read keeps cells and DataID and returns the stream to where it started.
    EXPECT_FALSE(m.ReadFromXMLStream(&s, "")) << text;
    EXPECT_EQ(Cells(m), before) << text;
    EXPECT_EQ(m.DataID(), "sample") << text;
    EXPECT_EQ(s.Position(), 0) << text;
  }
  // Unknown elements are skipped and unlisted cells are 0.
  TMemoryStream s;
  // A comment, an unknown empty element, attribute order r before c and spaces around the value
  // are all accepted.
  const std::string t =
      "<matrix><!-- c --><numcols>2</numcols><numrows>1</numrows><note x='1'/>"
      "<cell r=\"1\" c=\"2\"> 2.5 </cell></matrix>";
  s.WriteBuffer(t.data(), static_cast<int64_t>(t.size()));
  s.SetPosition(0);
  TMatrix m;
  EXPECT_TRUE(m.ReadFromXMLStream(&s, ""));
  // Cell (1,1) was not listed and is 0.
  EXPECT_EQ(Cells(m), (std::vector<double>{2, 1, 0, 2.5}));
}

}  // namespace
}  // namespace dari
