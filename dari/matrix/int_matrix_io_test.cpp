/*
 * Checks how TIntMatrix writes and reads its text, binary, XML and sparse file forms. Exact byte
 * layouts are compared, and each form is loaded back into a matrix that differs in every respect.
 * Foreign, malformed or out-of-range input must fail and leave the target exactly as it was, with
 * no change event. The helpers build a 3 x 2 sample and turn a matrix's whole visible state into
 * one string, so one comparison covers mode, sizes, DataID, every cell and, for sparse matrices,
 * step, bounds and entries. All files live under the gtest temporary directory with a common
 * prefix.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dari/matrix/int_matrix.h"
#include "dari/matrix/matrix.h"

namespace dari {
namespace {

// The name is appended directly to TempDir with no separator added, so the same Name always maps
// to the same path, and tests that reuse a name overwrite each other's file.
std::string TempPath(const std::string& Name) { return ::testing::TempDir() + "dari_int_matrix_io_" + Name; }

// Binary mode keeps the \r\n line ends so the text form can be compared byte for byte.
std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Binary mode writes the bytes unchanged and truncates any earlier content, so each hostile case
// replaces the previous one at the same path.
void WriteFile(const std::string& Path, const std::string& Text) {
  std::ofstream out(Path, std::ios::binary);
  out << Text;
}

// Builds four bytes with the least significant first, the integer layout of the binary forms: 3
// gives 03 00 00 00 and 0x80000000 gives 00 00 00 80.
std::string LE32(uint32_t v) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// 3 x 2: column 1 = (INT32_MIN, 7), column 2 = (0, -1), column 3 = (INT32_MAX, 42).
void FillSample(TIntMatrix& m) {
  // Resize takes columns first, then rows, and the cells table is indexed [column][row] to match
  // SetVal(column, row, value).
  m.Resize(3, 2);
  // The extreme values INT32_MIN and INT32_MAX check that sign and full range survive every form.
  const int32_t cells[3][2] = {{INT32_MIN, 7}, {0, -1}, {INT32_MAX, 42}};
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r) m.SetVal(c, r, cells[c - 1][r - 1]);
  // The binary and XML forms carry this id, so a load from them must bring it back.
  m.SetDataID("ints");
}

// Mode, size, DataID and every cell (or the sparse list with its step and bounds).
std::string State(const TIntMatrix& m) {
  std::ostringstream s;
  s << (m.IsSparse() ? "sparse " : "dense ") << m.NrOfColumns() << "x" << m.NrOfRows() << " [" << m.DataID()
    << "]";
  if (m.IsSparse()) {
    // The bounds print as low column, high column, low row, high row.
    s << " step " << m.AllocBy() << " bounds " << m.SparseLowCol() << "," << m.SparseHighCol() << ","
      << m.SparseLowRow() << "," << m.SparseHighRow();
    for (const TSpMatElemInt& e : m.SparseEntries()) s << " (" << e.colidx << "," << e.rowidx << ")=" << e.value;
  } else {
    // Dense cells are listed column by column, so the sample reads INT32_MIN 7 0 -1 INT32_MAX 42.
    for (int c = 1; c <= m.NrOfColumns(); ++c)
      for (int r = 1; r <= m.NrOfRows(); ++r) s << " " << m.Elem(c, r);
  }
  return s.str();
}

// The state of FillSample's matrix, which every id-carrying load and every rejected load must
// reproduce.
const char* const kSampleState = "dense 3x2 [ints] -2147483648 7 0 -1 2147483647 42";

TEST(IntMatrixDenseForms, TextOfTheFormsAndRoundTrips) {
  TIntMatrix m;
  FillSample(m);
  const std::string txt = TempPath("m.txt"), bin = TempPath("m.bin"), xml = TempPath("m.xml");
  ASSERT_TRUE(m.StoreOnFile(0, 0, 0, 0, txt));
  EXPECT_EQ(ReadFile(txt), "1 1 3 2\r\n-2147483648 0 2147483647\r\n7 -1 42\r\n");
  m.SaveBinary(bin);
  // After the 8-byte header come columns 3, rows 2, id length 4, the id bytes, then the cells
  // column by column in two's complement (INT32_MIN as 0x80000000, -1 as 0xFFFFFFFF).
  EXPECT_EQ(ReadFile(bin), std::string("DARI\x01\x00\x02\x02", 8) + LE32(3) + LE32(2) + LE32(4) + "ints" +
                               LE32(0x80000000u) + LE32(7) + LE32(0) + LE32(0xFFFFFFFFu) + LE32(INT32_MAX) +
                               LE32(42));
  m.SaveAsXMLFile(xml, "ints");
  const std::string xmlText = ReadFile(xml);
  // Two adjacent cell elements of column 1 show that cells carry c and r attributes, come
  // column-major and are separated by \r\n.
  EXPECT_NE(xmlText.find("<cell c=\"1\" r=\"1\">-2147483648</cell>\r\n<cell c=\"1\" r=\"2\">7</cell>"),
            std::string::npos);

  // Each loader into a 1 x 1 matrix that differs in everything.
  struct Case {
    const char* name;
    // A common signature for the loaders; LoadBinary returns nothing, so its wrapper answers true
    // and a failure shows only as a thrown error.
    bool (*load)(TIntMatrix&, const std::string&);
    const char* expected;
  } cases[] = {
      {"text", [](TIntMatrix& t, const std::string& p) { return t.LoadFromFile(p + ".txt", true); },
       "dense 3x2 [x] -2147483648 7 0 -1 2147483647 42"},  // the text form has no id
      {"binary file", [](TIntMatrix& t, const std::string& p) { t.LoadBinary(p + ".bin"); return true; },
       kSampleState},
      {"xml file", [](TIntMatrix& t, const std::string& p) { return t.LoadFromXMLFile(p + ".xml", "ints"); },
       kSampleState},
  };
  for (const Case& c : cases) {
    // The target starts as a 1 x 1 matrix holding 99 with id "x", so any size, cell or id that a
    // loader skips shows up in State.
    TIntMatrix t;
    t.SetVal(1, 1, 99);
    t.SetDataID("x");
    int events = 0;
    t.SetOnChange([&](TObject*) { ++events; });
    // TempPath("m") plus each suffix gives the same paths the saves above wrote.
    EXPECT_TRUE(c.load(t, TempPath("m"))) << c.name;
    EXPECT_EQ(State(t), c.expected) << c.name;
    EXPECT_GE(events, 1) << c.name;
  }

  // Streams: the binary form of a block, and the XML form after other bytes.
  TMemoryStream* s = nullptr;
  // The call fills s with a stream that this test then owns and deletes. The block is columns 2 to
  // 3 of row 2, the cells -1 and 42.
  m.SaveToStream(s, 2, 2, 3, 2);
  ASSERT_NE(s, nullptr);
  TIntMatrix block;
  block.Resize(4, 4);
  // Rewound so the load starts at the first byte written.
  s->SetPosition(0);
  EXPECT_TRUE(block.LoadFromStream(s, false));
  // Loaded with false into a 4 x 4 matrix, the block lands at (1,1) and (2,1), the target keeps
  // its 4 x 4 size and it takes the id "ints".
  EXPECT_EQ(State(block), "dense 4x4 [ints] -1 0 0 0 42 0 0 0 0 0 0 0 0 0 0 0");
  delete s;
  TMemoryStream xs;
  // Four unrelated bytes before the XML check that the reader starts at the current position
  // rather than at offset 0.
  xs.WriteBuffer("junk", 4);
  m.WriteToXMLStream(&xs, false, "ints");
  xs.SetPosition(4);
  TIntMatrix fromStream;
  EXPECT_TRUE(fromStream.ReadFromXMLStream(&xs, "ints"));
  EXPECT_EQ(State(fromStream), kSampleState);
  // The reader must consume the XML exactly to its end, leaving the position at the stream size.
  EXPECT_EQ(xs.Position(), xs.Size());
}

TEST(IntMatrixDenseForms, ElementTypesAreNotMixed) {
  TMatrix d;
  d.Resize(2, 2);
  const std::string dbin = TempPath("double.bin");
  d.SaveBinary(dbin);
  TIntMatrix m;
  FillSample(m);
  // The -5 values show that a failed header read leaves its output arguments unset.
  int nc = -5, nr = -5;
  std::string id = "keep";
  EXPECT_FALSE(m.ReadBinaryHeader(dbin, nc, nr, id));
  EXPECT_EQ(nc, -5);
  // A type mismatch in LoadBinary is reported by throwing, and the matrix keeps its earlier state.
  EXPECT_THROW(m.LoadBinary(dbin), DARIMatrixError);
  EXPECT_EQ(State(m), kSampleState);

  const std::string ibin = TempPath("int.bin");
  m.SaveBinary(ibin);
  // A header read gives the sizes and id without loading any cell.
  EXPECT_TRUE(m.ReadBinaryHeader(ibin, nc, nr, id));
  EXPECT_EQ(nc, 3);
  EXPECT_EQ(nr, 2);
  EXPECT_EQ(id, "ints");
  // The reverse mismatch also throws, and the double matrix keeps its 2 columns.
  EXPECT_THROW(d.LoadBinary(ibin), DARIMatrixError);
  EXPECT_EQ(d.NrOfColumns(), 2);
}

// Text or XML values that are not exact 32-bit integers must make the load fail before anything
// changes: 2147483648 is INT32_MAX + 1 and -2147483649 is INT32_MIN - 1. In "ends early" the
// header announces 2 x 1 cells but only one value follows.
TEST(IntMatrixDenseForms, ValuesThatAreNotIntegersLeaveTheMatrixAlone) {
  struct Case {
    const char* name;
    std::string text;
  } texts[] = {
      {"fraction", "1 1 1 1\r\n1.5\r\n"},
      {"beyond 32 bits", "1 1 1 1\r\n2147483648\r\n"},
      {"below 32 bits", "1 1 1 1\r\n-2147483649\r\n"},
      {"ends early", "1 1 2 1\r\n5\r\n"},
  };
  const std::string path = TempPath("hostile.txt");
  for (const Case& c : texts) {
    TIntMatrix m;
    FillSample(m);
    WriteFile(path, c.text);
    EXPECT_FALSE(m.LoadFromFile(path, true)) << c.name;
    EXPECT_EQ(State(m), kSampleState) << c.name;
  }
  // Opens a 1 x 1 matrix with id "a" up to the content of its single cell.
  const std::string head = "<matrix id=\"a\"><numcols>1</numcols><numrows>1</numrows><cell c=\"1\" r=\"1\">";
  const Case xmls[] = {
      {"fraction", head + "1.5</cell></matrix>                "},
      {"exponent", head + "1e3</cell></matrix>                "},
      {"beyond 32 bits", head + "2147483648</cell></matrix>         "},
  };
  for (const Case& c : xmls) {
    TIntMatrix m;
    FillSample(m);
    WriteFile(path, c.text);
    EXPECT_FALSE(m.LoadFromXMLFile(path, "a")) << c.name;
    EXPECT_EQ(State(m), kSampleState) << c.name;
  }
  // The same element with an integer value is good (the padding keeps it long
  // enough for the cell count check).
  TIntMatrix m;
  // INT32_MIN, the lowest value, is accepted.
  WriteFile(path, head + "-2147483648</cell></matrix>        ");
  EXPECT_TRUE(m.LoadFromXMLFile(path, "a"));
  EXPECT_EQ(State(m), "dense 1x1 [a] -2147483648");
}

TEST(IntMatrixDenseForms, SparseModeRaises) {
  TIntMatrix* m = TIntMatrix::CreateSparse(nullptr, 2);
  m->SetName("Sp");
  m->SetVal(2, 3, 5);
  try {
    m->SaveBinary(TempPath("sparse.bin"));
    FAIL() << "no error";
  } catch (const DARIMatrixError& e) {
    // Messages take the form Component "<name>": <member>: not available for a sparse matrix.
    EXPECT_STREQ(e.what(), "Component \"Sp\": SaveBinary: not available for a sparse matrix");
  }
  // Loading text into a sparse matrix throws too, and the entry (2,3)=5 is kept.
  EXPECT_THROW(m->LoadFromFile(TempPath("m.txt"), true), DARIMatrixError);
  EXPECT_EQ(m->GetVal(2, 3), 5);
  delete m;
}

// The sparse form of a 4 x 5 matrix with step 3, id "sp" and the entries
// (1,2)=-7, (3,1)=INT32_MAX, (3,5)=0, written by hand.
std::string SparseBytes() {
  // The layout is an 8-byte header, then columns 4, rows 5, step 3, count 3, id length 2, "sp",
  // then (column, row, value) triples sorted by column and then row, with -7 stored as 0xFFFFFFF9.
  // That is 30 header bytes and 66 in all.
  return std::string("DARS\x01\x00\x02\x02", 8) + LE32(4) + LE32(5) + LE32(3) + LE32(3) + LE32(2) + "sp" +
         LE32(1) + LE32(2) + LE32(static_cast<uint32_t>(-7)) + LE32(3) + LE32(1) + LE32(INT32_MAX) + LE32(3) +
         LE32(5) + LE32(0);
}

TEST(IntMatrixSparseForm, BytesAndRoundTrips) {
  TIntMatrix* sp = TIntMatrix::CreateSparse(nullptr, 3);
  sp->SetVal(3, 5, 0);  // a stored zero stays an entry
  sp->SetVal(3, 1, INT32_MAX);
  sp->SetVal(1, 2, -7);
  // Widens the matrix to 4 columns beyond the highest entry column 3, so the stored sizes 4 x 5
  // differ from the bounds.
  sp->Resize(4, 5);
  sp->SetDataID("sp");
  const std::string path = TempPath("sparse.dsm");
  // The entries were set in reverse order but are written sorted.
  ASSERT_TRUE(sp->StoreSparseMat(path));
  EXPECT_EQ(ReadFile(path), SparseBytes());

  // Into a dense matrix: it becomes sparse with the file's contents, one event.
  TIntMatrix m;
  FillSample(m);
  int events = 0;
  m.SetOnChange([&](TObject*) { ++events; });
  ASSERT_TRUE(m.LoadSparseMat(path));
  // A successful load fires exactly one change event.
  EXPECT_EQ(events, 1);
  // The bounds come from the loaded entries and the step from the file.
  EXPECT_EQ(State(m), "sparse 4x5 [sp] step 3 bounds 1,3,1,5 (1,2)=-7 (3,1)=2147483647 (3,5)=0");
  EXPECT_EQ(m.GetVal(1, 2), -7);
  EXPECT_EQ(m.GetVal(2, 2), 0);
  m.SetVal(2, 2, 8);  // the list grows from its loaded capacity
  EXPECT_EQ(m.GetVal(2, 2), 8);
  // The count of 4 is the three loaded entries plus the new one.
  EXPECT_EQ(m.SparseNumElem(), 4);
  delete sp;

  // A dense matrix writes its non-zero cells; an empty sparse matrix no entry.
  TIntMatrix dense;
  FillSample(dense);
  // Only non-zero cells are written, so the 0 at (2,1) is left out and 5 of the 6 cells remain.
  // The step written is 1.
  ASSERT_TRUE(dense.StoreSparseMat(path));
  TIntMatrix back;
  ASSERT_TRUE(back.LoadSparseMat(path));
  EXPECT_EQ(State(back),
            "sparse 3x2 [ints] step 1 bounds 1,3,1,2 (1,1)=-2147483648 (1,2)=7 (2,2)=-1 (3,1)=2147483647 (3,2)=42");
  TIntMatrix* empty = TIntMatrix::CreateSparse(nullptr, 0);
  ASSERT_TRUE(empty->StoreSparseMat(path));
  // The empty sparse matrix writes sizes 0 x 0, step 1, count 0 and id length 0.
  EXPECT_EQ(ReadFile(path), std::string("DARS\x01\x00\x02\x02", 8) + LE32(0) + LE32(0) + LE32(1) + LE32(0) + LE32(0));
  ASSERT_TRUE(back.LoadSparseMat(path));
  // With no entries the bounds take their empty values: low at INT32_MAX, high at 1.
  EXPECT_EQ(State(back), "sparse 0x0 [] step 1 bounds 2147483647,1,2147483647,1");
  delete empty;
  // An unwritable path makes StoreSparseMat answer false rather than throw.
  EXPECT_FALSE(back.StoreSparseMat(TempPath("no/such/dir/x")));
}

TEST(IntMatrixSparseForm, HostileFilesLeaveTheMatrixAlone) {
  const std::string good = SparseBytes();
  // Overwrites bytes at Offset without changing the length. Offset 42 is the second entry's column
  // and 46 its row. The "out of order" case makes the first entry (3,3), ahead of (3,1). The
  // "repeated" case makes the second entry equal the first, (1,2). A count of 2 leaves 12 trailing
  // bytes, and a count of 4 needs 12 bytes more than the file has.
  auto with = [&](size_t Offset, const std::string& Bytes) {
    std::string s = good;
    s.replace(Offset, Bytes.size(), Bytes);
    return s;
  };
  // Offsets: sizes 8, 12, step 16, count 20, id length 24, entries from 30.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"magic of the dense form", with(0, "DARI")},
      {"version", with(4, std::string("\x02", 1))},
      {"element code of doubles", with(6, std::string("\x01", 1))},
      {"rank", with(7, std::string("\x03", 1))},
      {"columns beyond 31 bits", with(8, LE32(0x80000000u))},
      {"rows beyond 31 bits", with(12, LE32(0xFFFFFFFFu))},
      {"step 0", with(16, LE32(0))},
      {"step beyond 31 bits", with(16, LE32(0x80000000u))},
      {"count larger than the file", with(20, LE32(4))},
      {"count of a huge list", with(20, LE32(0x7FFFFFFFu))},
      {"count smaller than the file", with(20, LE32(2))},
      {"id longer than the file", with(24, LE32(0xFFFFFFF0u))},
      {"trailing byte", good + "x"},
      {"column 0", with(42, LE32(0))},
      {"negative row", with(46, LE32(0xFFFFFFFFu))},
      {"entries out of order", with(30, LE32(3) + LE32(3))},
      {"repeated entry", with(42, LE32(1) + LE32(2))},
      {"empty file", ""},
  };
  const std::string path = TempPath("hostile.dsm");
  // Each rejected file must fail with no event and leave the sample state unchanged.
  auto check = [&](const std::string& Name, const std::string& Bytes) {
    TIntMatrix m;
    FillSample(m);
    int events = 0;
    m.SetOnChange([&](TObject*) { ++events; });
    WriteFile(path, Bytes);
    EXPECT_FALSE(m.LoadSparseMat(path)) << Name;
    EXPECT_EQ(State(m), kSampleState) << Name;
    EXPECT_EQ(events, 0) << Name;
  };
  for (const Case& c : cases) check(c.name, c.bytes);
  // Every proper prefix, from the empty file up to 65 bytes, must be rejected, including cuts
  // inside the header and inside an entry.
  for (size_t n = 0; n < good.size(); ++n) check("cut at " + std::to_string(n), good.substr(0, n));
  TIntMatrix m;
  // A missing file makes the load answer false.
  EXPECT_FALSE(m.LoadSparseMat(TempPath("missing.dsm")));
}

}  // namespace
}  // namespace dari
