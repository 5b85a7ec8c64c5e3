// Tests of the TDataTable block operations: attaching an external matrix,
// copying blocks, whole tables and states, the two checksums and the name search.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dari/datatable/datatable.h"
#include "dari/datatable/datatable_test_support.h"

namespace dari {
namespace {

using test::EventLog;
using test::FillPattern;
using Events = std::vector<std::string>;

// ---- Checksums (expected strings from Python's zlib.crc32 over the bytes each
// register receives; an empty register reads 00000000) ----

TEST(DataTableChecksum, CellStatesGoToTheRegisterOfTheirRow) {
  const std::string fresh = "00000000D202EF8D" + std::string(48, '0');
  TDataTable t;
  EXPECT_EQ(t.CRCofCellStates(), fresh);
  t.SetCellState(1, 1, 9);
  t.SetCellState(1, 1, 0);
  EXPECT_EQ(t.CRCofCellStates(), fresh);

  // Column 1 holds 1..9, column 2 eight zeros and 200: register 1 receives
  // 1, 9, 0, 200; register 0 receives 8, 0; register k (2..7) k, 0.
  t.Resize(2, 9);
  for (int r = 1; r <= 9; ++r) t.SetCellState(1, r, static_cast<uint8_t>(r));
  t.SetCellState(2, 9, 200);
  const std::string expected = "890098F70396C97473EF707D6AF4413C25B5D7FB3CAEE6BA1783B5790E988438";
  EXPECT_EQ(t.CRCofCellStates(), expected);
  // Any single changed state byte changes the string.
  for (auto [c, r] : std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {2, 9}, {1, 8}}) {
    const uint8_t old = t.CellState(c, r);
    t.SetCellState(c, r, static_cast<uint8_t>(old ^ 0x40));
    const std::string changed = t.CRCofCellStates();
    EXPECT_EQ(changed.size(), 64u);
    EXPECT_NE(changed, expected) << c << "," << r;
    t.SetCellState(c, r, old);
  }
  EXPECT_EQ(t.CRCofCellStates(), expected);
}

TEST(DataTableChecksum, NamesAndAttributesInTheirOrder) {
  TDataTable t;
  EXPECT_EQ(t.CRCofNamesAndAttributes(), "000000002F407EE0242C1465D65A157700000000000000000000000000000000");

  // Comment "Hi"; column names C-1 and Größe (7 bytes in UTF-8); column
  // attributes 0x1234 and -1 (lowest bytes 34 and FF); rows with
  // attributes 7 and 256 (lowest byte 0); scale types Nominal, Interval;
  // identifiers a and bc in column 1.
  t.Resize(2, 2);
  t.SetComment("Hi");
  t.SetColName(2,
               "Gr\xC3\xB6\xC3\x9F"
               "e");
  t.SetColAttrib(1, 0x1234);
  t.SetColAttrib(2, -1);
  t.SetRowAttrib(1, 7);
  t.SetRowAttrib(2, 256);
  t.AddNominalID(1, "a");
  t.AddNominalID(1, "bc");
  const std::string expected = "00000000B656671E7F16C16FF4B03EF3F000F934D06F7C87B2B26158EFDA7A5A";
  EXPECT_EQ(t.CRCofNamesAndAttributes(), expected);
  // Identifiers hidden by another scale type still count, and so does every byte.
  t.SetMScaleType(1, stInterval);
  EXPECT_NE(t.CRCofNamesAndAttributes(), expected);
  t.SetMScaleType(1, stNominal);
  t.SetRowAttrib(2, 512);  // same lowest byte
  EXPECT_EQ(t.CRCofNamesAndAttributes(), expected);
  t.SetRowName(2, "R-3");
  EXPECT_NE(t.CRCofNamesAndAttributes(), expected);
}

// ---- Name search ----

TEST(DataTableNames, FindIgnoresBlanksAndAsciiCase) {
  TDataTable t;
  t.Resize(4, 2);
  t.SetColName(3, "  Mass (kg) ");
  t.SetColName(4, "c-2");  // a later duplicate
  t.SetRowName(2, "\xC3\xA9t\xC3\xA9");
  struct Case {
    std::string id;
    int col;
  };
  for (const Case& k :
       {Case{"  c-2  ", 2}, Case{"C-2", 2}, Case{"\tc-2", 0}, Case{"c-2\t", 0}, Case{"c-5", 0},
        Case{"mass (KG)", 3}, Case{"mass  (kg)", 0}, Case{"", 0}, Case{"   ", 0}}) {
    EXPECT_EQ(t.FindColIndex(k.id), k.col) << "[" << k.id << "]";
  }
  EXPECT_EQ(t.FindRowIndex(" r-1"), 1);
  EXPECT_EQ(t.FindRowIndex("\xC3\xA9T\xC3\xA9"), 2);
  EXPECT_EQ(t.FindRowIndex("\xC3\x89T\xC3\x89"), 0);  // É is not folded
  // The search text is cut like a stored name.
  const std::string a50(50, 'a');
  t.SetColName(1, a50 + "tail");
  EXPECT_EQ(t.FindColIndex(a50 + "other"), 1);
  EXPECT_EQ(t.MaxColNameLength(), 50);
  EXPECT_EQ(t.MaxRowNameLength(), 5);  // été: 5 bytes
}

// ---- Copying states ----

TEST(DataTableCopy, CellStatesOnlyFromATableOfTheSameSize) {
  TDataTable src, dst;
  src.Resize(2, 3);
  dst.Resize(3, 2);
  FillPattern(src);
  FillPattern(dst);
  const std::string before = dst.CRCofCellStates();
  EventLog log;
  log.Attach(dst);
  EXPECT_FALSE(dst.CopyCellStatesFrom(&src));
  EXPECT_FALSE(dst.CopyCellStatesFrom(nullptr));
  EXPECT_EQ(dst.CRCofCellStates(), before);
  EXPECT_EQ(log.events, Events{});
  src.Resize(3, 2);
  src.SetCellState(3, 2, 77);
  EXPECT_TRUE(dst.CopyCellStatesFrom(&src));
  EXPECT_EQ(dst.CellState(3, 2), 77);
  EXPECT_EQ(dst.CellState(2, 1), 2 * 16 + 1);
  EXPECT_EQ(dst.CRCofCellStates(), src.CRCofCellStates());
  EXPECT_EQ(log.events, Events{"cellstate"});
  EXPECT_TRUE(dst.CopyCellStatesFrom(&dst));
}

// ---- Copying blocks ----

TEST(DataTableCopy, BlockLandsAtTheDestinationAndIsCutAtTheEdge) {
  TDataTable src, dst;
  src.Resize(2, 2);
  dst.Resize(3, 3);
  FillPattern(src);
  src.SetMScaleType(1, stOrdinal);
  src.NumericData->SetElem(1, 1, 2.5);  // arrives rounded
  for (int c = 1; c <= 3; ++c) dst.SetColName(c, "keep" + std::to_string(c));
  const std::string names = dst.CRCofNamesAndAttributes();
  EventLog log;
  log.Attach(dst);
  dst.CopyFrom(&src, 1, 1, 2, 2, 3, 3);
  EXPECT_EQ(log.events, (Events{"change", "cellstate"}));
  EXPECT_EQ(dst.Elem(3, 3), 2.0);
  EXPECT_EQ(dst.CellState(3, 3), 16 + 1);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r)
      if (c != 3 || r != 3) {
        EXPECT_EQ(dst.Elem(c, r), 0.0) << c << "," << r;
        EXPECT_EQ(dst.CellState(c, r), 0) << c << "," << r;
      }
  EXPECT_EQ(dst.CRCofNamesAndAttributes(), names);
  EXPECT_EQ(dst.MScaleType(3), stInterval);

  // Bounds are clamped into the source and exchanged; a destination before
  // the table's start drops the cells that fall outside.
  dst.CopyFrom(&src, 9, 9, -4, 2, 0, -1);  // source 1..2 x 2..2 lands in row -1: nothing
  EXPECT_EQ(dst.Elem(1, 1), 0.0);
  dst.CopyFrom(&src, 2, 2, 0, 1, 0, 1);  // source 1..2 x 1..2 at column 0: column 2 lands in column 1
  EXPECT_EQ(dst.Elem(1, 1), 21.0);
  EXPECT_EQ(dst.Elem(1, 2), 22.0);
  EXPECT_EQ(dst.CellState(1, 2), 2 * 16 + 2);
  EXPECT_EQ(dst.Elem(2, 1), 0.0);

  log.Clear();
  dst.CopyFrom(nullptr, 1, 1, 2, 2, 1, 1);
  EXPECT_EQ(log.events, Events{});
}

TEST(DataTableCopy, OverlappingBlockOfTheSameValuesIsCopiedFromBeforeTheCopy) {
  // A 3 x 3 pattern (value 10 c + r, state 16 c + r) copied onto itself;
  // reading while writing would carry the first cells on into later ones.
  struct Case {
    const char* what;
    int colLo, rowLo, colHi, rowHi, destCol, destRow;
    double values[3][3];  // [c][r] afterwards
  };
  const Case cases[] = {
      {"down and right", 1, 1, 2, 2, 2, 2, {{11, 12, 13}, {21, 11, 12}, {31, 21, 22}}},
      {"up and left", 2, 2, 3, 3, 1, 1, {{22, 23, 13}, {32, 33, 23}, {31, 32, 33}}},
      {"down one column", 1, 1, 1, 2, 1, 2, {{11, 11, 12}, {21, 22, 23}, {31, 32, 33}}},
      {"right, whole columns", 1, 1, 2, 3, 2, 1, {{11, 12, 13}, {11, 12, 13}, {21, 22, 23}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TDataTable t;
    t.Resize(3, 3);
    FillPattern(t);
    t.CopyFrom(&t, k.colLo, k.rowLo, k.colHi, k.rowHi, k.destCol, k.destRow);
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 3; ++r) {
        const double v = k.values[c - 1][r - 1];
        EXPECT_EQ(t.Elem(c, r), v) << c << "," << r;
        // The state travelled with its value.
        const int from = static_cast<int>(v);
        EXPECT_EQ(t.CellState(c, r), (from / 10) * 16 + from % 10) << c << "," << r;
      }
  }

  // Two tables working on one external matrix share their values.
  TMatrix shared;
  TDataTable a, b;
  a.AssignAnotherDataMatrix(&shared);
  a.Resize(3, 3);
  FillPattern(a);
  b.AssignAnotherDataMatrix(&shared);
  b.CopyFrom(&a, 1, 1, 2, 2, 2, 2);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(b.Elem(c, r), cases[0].values[c - 1][r - 1]) << c << "," << r;
}

// ---- Copying whole tables ----

TEST(DataTableCopy, ContentsFromAnotherTable) {
  TDataTable src;
  src.Resize(3, 2);
  FillPattern(src);
  src.SetComment("source");
  src.AddNominalID(1, "one");
  src.AddNominalID(1, "two");
  src.NumericData->SetElem(1, 2, 2.5);  // column 1 is nominal: arrives as 2
  src.SetMScaleType(2, stRatio);
  src.SetMScaleType(3, stOrdinal);
  src.SetNominalID(3, 1, "hidden");
  src.SetMScaleType(3, stInterval);  // its identifier is hidden now

  TDataTable dst;
  dst.SetComment("old");
  EventLog log;
  log.Attach(dst);
  dst.CopyContentsFrom(&src);
  EXPECT_EQ(log.events, (Events{"resize 1,1->3,2", "change", "cellstate", "setup", "names", "attrib",
                                "resize 1,1->3,2"}));
  EXPECT_EQ(dst.NrOfColumns(), 3);
  EXPECT_EQ(dst.NrOfRows(), 2);
  EXPECT_EQ(dst.Comment(), "source");
  EXPECT_EQ(dst.CRCofCellStates(), src.CRCofCellStates());
  for (int c = 1; c <= 3; ++c) {
    EXPECT_EQ(dst.ColName(c), src.ColName(c));
    EXPECT_EQ(dst.ColAttrib(c), src.ColAttrib(c));
    EXPECT_EQ(dst.MScaleType(c), src.MScaleType(c));
    for (int r = 1; r <= 2; ++r) EXPECT_EQ(dst.Elem(c, r), src.Elem(c, r));
  }
  EXPECT_EQ(dst.NumericData->Elem(1, 2), 2.0);
  EXPECT_EQ(dst.RowName(2), "row2");
  EXPECT_EQ(dst.RowAttrib(2), 202);
  EXPECT_EQ(dst.NominalID(1, 2), "two");
  dst.SetMScaleType(3, stOrdinal);
  EXPECT_EQ(dst.NominalID(3, 1), "");  // hidden identifiers do not travel

  // The same size still raises OnResize, once.
  log.Clear();
  dst.CopyContentsFrom(&src);
  EXPECT_EQ(log.Count("resize 3,2->3,2"), 1);
  EXPECT_EQ(log.events.size(), 6u);

  log.Clear();
  dst.CopyContentsFrom(nullptr);
  EXPECT_EQ(log.events, Events{});
}

// ---- Attaching an external matrix ----

TEST(DataTableExternalMatrix, TableTakesTheMatrixAndItsSize) {
  TMatrix m, same;  // attached matrices must outlive the table
  TDataTable t;
  t.Resize(2, 2);
  FillPattern(t);
  t.AddNominalID(1, "kept");
  m.Resize(3, 4);
  m.SetElem(3, 4, 7.5);
  EventLog log;
  log.Attach(t);
  t.AssignAnotherDataMatrix(&m);
  EXPECT_EQ(log.events, (Events{"resize 2,2->3,4", "resize 2,2->3,4", "change", "setup", "names", "attrib",
                                "cellstate"}));
  EXPECT_EQ(t.NumericData, &m);
  EXPECT_EQ(t.NrOfColumns(), 3);
  EXPECT_EQ(t.NrOfRows(), 4);
  EXPECT_EQ(t.Elem(3, 4), 7.5);
  EXPECT_EQ(t.ColName(1), "col1");
  EXPECT_EQ(t.ColName(3), "C-3");
  EXPECT_EQ(t.RowName(4), "R-4");
  EXPECT_EQ(t.CellState(2, 2), 2 * 16 + 2);
  EXPECT_EQ(t.CellState(3, 4), 0);
  EXPECT_EQ(t.MScaleType(1), stInterval);
  t.SetMScaleType(1, stNominal);
  EXPECT_EQ(t.NominalID(1, 1), "kept");

  // From now on the table works on the caller's matrix.
  log.Clear();
  m.SetElem(1, 1, 3.0);
  m.SortExchange(2, 1, 2, 1, 3);
  EXPECT_EQ(log.events, (Events{"change", "exchange 2,1,2,1,3"}));
  EXPECT_EQ(t.CellState(2, 1), 2 * 16 + 2);
  t.Resize(2, 2);
  EXPECT_EQ(m.NrOfColumns(), 2);

  // The same size: one OnResize only.
  same.Resize(2, 2);
  log.Clear();
  t.AssignAnotherDataMatrix(&same);
  EXPECT_EQ(log.Count("resize 2,2->2,2"), 1);
  EXPECT_EQ(log.events.size(), 6u);
}

TEST(DataTableExternalMatrix, CurrentMatrixOrNullIsANoOp) {
  TMatrix m;
  TDataTable t;
  t.Resize(2, 2);
  FillPattern(t);
  EventLog log;
  log.Attach(t);
  t.AssignAnotherDataMatrix(t.NumericData);
  t.AssignAnotherDataMatrix(nullptr);
  EXPECT_EQ(log.events, Events{});
  EXPECT_EQ(t.Elem(2, 2), 22.0);
  t.NumericData->SetElem(2, 2, 1.0);  // still alive and wired
  EXPECT_EQ(log.events, Events{"change"});
  t.AssignAnotherDataMatrix(&m);
  log.Clear();
  t.AssignAnotherDataMatrix(&m);
  EXPECT_EQ(log.events, Events{});
}

TEST(DataTableExternalMatrix, ReplacedOrOutlivingMatrixIsLeftAloneWithoutHandlers) {
  TMatrix first, second;
  first.Resize(2, 3);
  second.Resize(4, 1);
  {
    TDataTable t;
    t.AssignAnotherDataMatrix(&first);
    EventLog log;
    log.Attach(t);
    t.AssignAnotherDataMatrix(&second);
    EXPECT_EQ(first.NrOfColumns(), 2);  // not resized to the new size
    EXPECT_EQ(first.NrOfRows(), 3);
    EXPECT_FALSE(first.OnChange());
    EXPECT_FALSE(first.OnSortExchange());
    log.Clear();
    first.SetElem(1, 1, 5.0);
    first.SortExchange(2, 1, 2, 1, 2);
    EXPECT_EQ(log.events, Events{});
    EXPECT_EQ(t.NrOfColumns(), 4);
    EXPECT_TRUE(second.OnChange());
  }
  // The table is gone; its matrix lives on without the table's handlers.
  EXPECT_FALSE(second.OnChange());
  EXPECT_FALSE(second.OnSortExchange());
  second.SetElem(4, 1, 1.0);
  second.SortExchange(1, 1, 4, 1, 1);
  EXPECT_EQ(second.Elem(4, 1), 1.0);
}

}  // namespace
}  // namespace dari
