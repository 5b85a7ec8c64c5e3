// Tests of the TDataTable model: defaults, sizing and its events, memory
// failures, cell access, names, identifiers, attributes, scale levels, Clear and
// the wiring to NumericData.
#include "dari/datatable/datatable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dari/datatable/datatable_test_support.h"
#include "dari/platform/memory.h"

namespace dari {
namespace {

using test::EventLog;
using test::FillPattern;
using Events = std::vector<std::string>;

const std::string kNoChecksum(64, '0');

// A fresh table is one cell. State 0 counts as a number cell. Default names are "C-" or "R-" plus
// the index, and the scale type is stInterval.
TEST(DataTableModel, NewTableIsOneByOneWithDefaults) {
  TDataTable t;
  EXPECT_EQ(t.ClassName(), "TDataTable");
  EXPECT_EQ(t.NrOfColumns(), 1);
  EXPECT_EQ(t.NrOfRows(), 1);
  ASSERT_NE(t.NumericData, nullptr);
  EXPECT_EQ(t.NumericData->NrOfColumns(), 1);
  EXPECT_EQ(t.NumericData->NrOfRows(), 1);
  EXPECT_EQ(t.Elem(1, 1), 0.0);
  EXPECT_EQ(t.CellState(1, 1), 0);
  EXPECT_TRUE(t.IsNumber(1, 1));
  EXPECT_EQ(t.ColName(1), "C-1");
  EXPECT_EQ(t.RowName(1), "R-1");
  EXPECT_EQ(t.ColAttrib(1), 0);
  EXPECT_EQ(t.RowAttrib(1), 0);
  EXPECT_EQ(t.MScaleType(1), stInterval);
  EXPECT_EQ(t.Comment(), "");
  EXPECT_EQ(MScaleTypeNames[stOrdinal], "Ordinal");
}

// The assertions below expect FillPattern to leave value c*10+r, state c*16+r, column attribute
// 100+c, row attribute 200+r and names "colN" and "rowN" in every cell and header. For example,
// cell (3, 2) holds 32 with state 50.
TEST(DataTableResize, NamesNewColumnsAndRowsAndKeepsTheRest) {
  TDataTable t;
  t.Resize(3, 2);
  FillPattern(t);
  // Growing keeps column 3 whole: its value, state and attribute. The new columns 4 and 5 start at
  // value 0, state 0, attribute 0 and stInterval.
  t.SetNrOfColumns(5);
  EXPECT_EQ(t.ColName(3), "col3");
  EXPECT_EQ(t.ColName(4), "C-4");
  EXPECT_EQ(t.ColName(5), "C-5");
  EXPECT_EQ(t.Elem(3, 2), 32.0);
  EXPECT_EQ(t.CellState(3, 2), 3 * 16 + 2);
  EXPECT_EQ(t.ColAttrib(3), 103);
  EXPECT_EQ(t.Elem(5, 2), 0.0);
  EXPECT_EQ(t.CellState(5, 2), 0);
  EXPECT_EQ(t.ColAttrib(5), 0);
  EXPECT_EQ(t.MScaleType(5), stInterval);

  // Shrinking to 2 columns discards column 3. Growing back yields a fresh "C-3" with zeros, not
  // the old contents.
  t.SetNrOfColumns(2);
  t.SetNrOfColumns(3);
  EXPECT_EQ(t.ColName(2), "col2");
  EXPECT_EQ(t.ColName(3), "C-3");
  EXPECT_EQ(t.Elem(3, 1), 0.0);
  EXPECT_EQ(t.CellState(3, 1), 0);

  t.SetNrOfRows(4);
  EXPECT_EQ(t.RowName(2), "row2");
  EXPECT_EQ(t.RowName(4), "R-4");
  EXPECT_EQ(t.RowAttrib(2), 202);
  EXPECT_EQ(t.RowAttrib(4), 0);
  EXPECT_EQ(t.Elem(2, 2), 22.0);
  EXPECT_EQ(t.CellState(2, 2), 2 * 16 + 2);
  EXPECT_EQ(t.CellState(2, 4), 0);

  // Both at once: the kept block keeps everything, states stay with their cells.
  t.Resize(1, 12);
  // Resizing both dimensions at once keeps the surviving block: cell (1, 2) still has state 16 +
  // 2. The matrix follows to 1 x 12.
  EXPECT_EQ(t.RowName(12), "R-12");
  EXPECT_EQ(t.CellState(1, 2), 16 + 2);
  EXPECT_EQ(t.NumericData->NrOfColumns(), 1);
  EXPECT_EQ(t.NumericData->NrOfRows(), 12);
}

// A resize to the current size raises nothing. Each real change raises exactly one "resize
// old->new" event, whichever setter caused it.
TEST(DataTableResize, RaisesOneResizeEventAndNothingElse) {
  TDataTable t;
  t.Resize(3, 2);
  EventLog log;
  log.Attach(t);
  t.SetNrOfColumns(3);
  t.SetNrOfRows(2);
  t.Resize(3, 2);
  EXPECT_EQ(log.events, Events{});
  t.SetNrOfColumns(5);
  t.SetNrOfRows(1);
  t.Resize(2, 4);
  EXPECT_EQ(log.events, (Events{"resize 3,2->5,2", "resize 5,2->5,1", "resize 5,1->2,4"}));
}

// A negative count clamps to 0 columns. Every query over the empty column set then returns its
// neutral answer, and setters and Clear do nothing harmful.
TEST(DataTableResize, NegativeCountsGiveAnEmptyTableThatAnswersNeutrally) {
  TDataTable t;
  t.Resize(2, 2);
  FillPattern(t);
  t.Resize(-3, 2);
  EXPECT_EQ(t.NrOfColumns(), 0);
  EXPECT_EQ(t.NrOfRows(), 2);
  EXPECT_EQ(t.NumericData->NrOfColumns(), 0);
  int ix = -1;
  EXPECT_EQ(t.MaxColAttrib(0, 0, ix), 0);
  EXPECT_EQ(ix, 0);
  EXPECT_EQ(t.MinColAttrib(1, 5, ix), 0);
  EXPECT_EQ(t.ColAttribLevels(), 0);
  // With no column to inspect, the highest level reported is stNominal and the lowest stRatio, the
  // opposite ends of the order that the scale tests below establish.
  EXPECT_EQ(t.FindHighestMLevel(0, 0), stNominal);
  EXPECT_EQ(t.FindLowestMLevel(0, 0), stRatio);
  EXPECT_TRUE(t.ListOfCategorialVars().empty());
  EXPECT_EQ(t.CRCofCellStates(), kNoChecksum);
  EXPECT_EQ(t.MaxColNameLength(), 0);
  EXPECT_EQ(t.FindColIndex("col1"), 0);
  EXPECT_EQ(t.Elem(1, 1), 0.0);
  t.SetColAttributes(5, 0xFFu);
  t.Clear();
  EXPECT_EQ(t.RowAttrib(2), 0);

  // Growing again gives new, empty columns: the matrix's hidden first column
  // does not come back into the table.
  t.SetNrOfColumns(2);
  EXPECT_EQ(t.Elem(1, 1), 0.0);
  EXPECT_EQ(t.Elem(2, 2), 0.0);
  EXPECT_EQ(t.ColName(1), "C-1");
  // A row count of -1 likewise clamps to 0 rows, and the row-side queries answer neutrally.
  t.Resize(2, -1);
  EXPECT_EQ(t.NrOfRows(), 0);
  EXPECT_EQ(t.MaxRowAttrib(0, 0, ix), 0);
  EXPECT_EQ(t.RowAttribLevels(), 0);
  EXPECT_EQ(t.MaxRowNameLength(), 0);
}

// Lowers the allocation ceiling for one test.
struct CeilingGuard {
  // The destructor sets the ceiling back to 0 when the scope ends, so the lowered ceiling cannot
  // carry over into later tests.
  explicit CeilingGuard(size_t Bytes) { detail::SetAllocationCeiling(Bytes); }
  ~CeilingGuard() { detail::SetAllocationCeiling(0); }
};

// A failed resize must leave the table as it was. That means the same sizes on table and matrix,
// the same checksums of names, states and values, no event, and the matrix still sending its
// changes to the table.
TEST(DataTableResize, FailureLeavesTheTableAsItWasWithItsMatrixWired) {
  struct Case {
    const char* what;
    int cols, rows;  // target size from 2 x 1000
    bool matrixFails;
  };
  // Per column the matrix needs 8000 bytes, the states 1000 and a column
  // description about 4.8 kB: growing to 150 columns breaks a 1 MB ceiling only
  // in the matrix. A row name takes 32 bytes against the matrix's 16 per row,
  // so 40 000 rows break it only in the table's own arrays.
  for (const Case& k : {Case{"matrix", 150, 1000, true}, Case{"row arrays", 2, 40000, false}}) {
    SCOPED_TRACE(k.what);
    TDataTable t;
    t.SetName("Tab");
    t.Resize(2, 1000);
    FillPattern(t);
    t.SetComment("kept");
    const std::string names = t.CRCofNamesAndAttributes();
    const std::string states = t.CRCofCellStates();
    const std::string values = t.NumericData->CRCofData();
    EventLog log;
    log.Attach(t);
    {
      CeilingGuard ceiling(1 << 20);
      // A failure inside the matrix propagates as DARIMatrixError. A failure in the table's own
      // row arrays is reported as DARIDataTableError carrying the component name.
      if (k.matrixFails) {
        EXPECT_THROW(t.Resize(k.cols, k.rows), DARIMatrixError);
      } else {
        try {
          t.Resize(k.cols, k.rows);
          ADD_FAILURE() << "no exception";
        } catch (const DARIDataTableError& e) {
          EXPECT_STREQ(e.what(), "Component \"Tab\": not enough memory on heap");
        }
      }
    }
    EXPECT_EQ(t.NrOfColumns(), 2);
    EXPECT_EQ(t.NrOfRows(), 1000);
    EXPECT_EQ(t.NumericData->NrOfColumns(), 2);
    EXPECT_EQ(t.NumericData->NrOfRows(), 1000);
    EXPECT_EQ(t.CRCofNamesAndAttributes(), names);
    EXPECT_EQ(t.CRCofCellStates(), states);
    EXPECT_EQ(t.NumericData->CRCofData(), values);
    EXPECT_EQ(log.events, Events{});
    // Still wired: a write into the matrix reaches the table.
    t.NumericData->SetElem(1, 1, 5.0);
    EXPECT_EQ(log.events, Events{"change"});
  }
}

// Even the constructor's first allocation fails under a 1024-byte ceiling. The component name is
// still empty in the message because SetName was never reached.
TEST(DataTableModel, ConstructionWithoutMemoryRaisesFailedToInitialize) {
  CeilingGuard ceiling(1024);  // a column description does not fit
  try {
    TDataTable t;
    ADD_FAILURE() << "no exception";
  } catch (const DARIDataTableError& e) {
    EXPECT_STREQ(e.what(), "Component \"\": failed to initialize (out of memory)");
  }
}

TEST(DataTableCells, OutOfRangeReadsNeutralAndWritesNothing) {
  TDataTable t;
  t.Resize(2, 2);
  FillPattern(t);
  t.SetMScaleType(1, stNominal);
  const std::string names = t.CRCofNamesAndAttributes();
  const std::string states = t.CRCofCellStates();
  const std::string values = t.NumericData->CRCofData();
  EventLog log;
  log.Attach(t);
  // Column 0, column 3, row 0, row 3 and (-1, -1) all lie outside the 2 x 2 table. Reads give 0,
  // "" or false, and writes change nothing.
  for (auto [c, r] : std::vector<std::pair<int, int>>{{0, 1}, {3, 1}, {1, 0}, {1, 3}, {-1, -1}}) {
    SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
    EXPECT_EQ(t.Elem(c, r), 0.0);
    EXPECT_EQ(t.ElemNominal(c, r), "");
    EXPECT_EQ(t.CellState(c, r), 0);
    EXPECT_FALSE(t.IsNumber(c, r));
    EXPECT_FALSE(t.IsEmpty(c, r));
    EXPECT_FALSE(t.IsImputed(c, r));
    t.SetElem(c, r, 9.0);
    t.SetElemNominal(c, r, "x");
    t.SetCellState(c, r, 7);
  }
  for (int ix : {0, 3, -1, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(ix);
    // Index 3 is a valid identifier slot, so 151 stands in for it here, making every identifier
    // index in the loop out of range.
    const int ord = ix == 3 ? 151 : ix;  // an identifier index outside 1..150
    EXPECT_EQ(t.ColName(ix), "");
    EXPECT_EQ(t.RowName(ix), "");
    EXPECT_EQ(t.ColAttrib(ix), 0);
    EXPECT_EQ(t.RowAttrib(ix), 0);
    EXPECT_EQ(t.MScaleType(ix), stUnknown);
    EXPECT_EQ(t.NominalID(ix, 1), "");
    EXPECT_EQ(t.NominalID(1, ord), "");
    EXPECT_EQ(t.OrdinalOfNominalID(ix, "x", true), 0);
    t.SetColName(ix, "x");
    t.SetRowName(ix, "x");
    t.SetColAttrib(ix, 9);
    t.SetRowAttrib(ix, 9);
    t.SetMScaleType(ix, stRatio);
    t.SetNominalID(ix, 1, "x");
    t.SetNominalID(1, ord, "x");
    t.ClearNominalIDs(ix);
    EXPECT_EQ(t.AddNominalID(ix, "x"), 0);
  }
  EXPECT_EQ(log.events, Events{});
  EXPECT_EQ(t.CRCofNamesAndAttributes(), names);
  EXPECT_EQ(t.CRCofCellStates(), states);
  EXPECT_EQ(t.NumericData->CRCofData(), values);
  // These two raise OnChange whatever the cell.
  t.SetIsEmpty(0, 0, true);
  t.SetIsImputed(3, 3, true);
  EXPECT_EQ(log.events, (Events{"change", "change"}));
}

TEST(DataTableCells, ElemRoundsInCategoricalColumnsOnly) {
  struct Case {
    TMScaleType type;
    double stored, read;
  };
  // Halves go to the even neighbour.
  for (const Case& k : {Case{stOrdinal, 2.5, 2.0}, Case{stOrdinal, 3.5, 4.0}, Case{stNominal, -2.5, -2.0},
                        Case{stNominal, 1.4999, 1.0}, Case{stInterval, 2.5, 2.5}, Case{stRatio, 3.5, 3.5},
                        Case{stUnknown, 0.5, 0.5}}) {
    TDataTable t;
    t.SetMScaleType(1, k.type);
    // Only ordinal and nominal columns round on read. The matrix keeps the raw stored value in
    // every case.
    t.SetElem(1, 1, k.stored);
    EXPECT_EQ(t.Elem(1, 1), k.read) << MScaleTypeNames[k.type] << " " << k.stored;
    EXPECT_EQ(t.NumericData->Elem(1, 1), k.stored);
  }
}

// One SetElem raises two "change" events. It does not reset the cell state, so an empty cell
// (state 2) stays empty after a value is written.
TEST(DataTableCells, SetElemRaisesOnChangeTwiceAndLeavesTheState) {
  TDataTable t;
  t.SetCellState(1, 1, 2);
  EventLog log;
  log.Attach(t);
  t.SetElem(1, 1, 4.25);
  EXPECT_EQ(log.events, (Events{"change", "change"}));
  EXPECT_EQ(t.CellState(1, 1), 2);
}

TEST(DataTableCells, StateFlagsAndTheirEvents) {
  TDataTable t;
  EventLog log;
  log.Attach(t);
  t.SetCellState(1, 1, 0);  // unchanged: no event
  EXPECT_EQ(log.events, Events{});
  struct Case {
    uint8_t state;
    bool number, empty, imputed;
  };
  // From these cases: bit 1 (value 2) means empty and bit 5 (value 32) means imputed. A cell is a
  // number only when bits 0 and 1 are both clear. Bits 2, 3, 4, 6 and 7 affect none of the three.
  for (const Case& k :
       {Case{0, true, false, false}, Case{1, false, false, false}, Case{2, false, true, false},
        Case{3, false, true, false}, Case{4 | 8 | 16 | 64 | 128, true, false, false},
        Case{32, true, false, true}, Case{255, false, true, true}}) {
    t.SetCellState(1, 1, k.state);
    EXPECT_EQ(t.IsNumber(1, 1), k.number) << int{k.state};
    EXPECT_EQ(t.IsEmpty(1, 1), k.empty) << int{k.state};
    EXPECT_EQ(t.IsImputed(1, 1), k.imputed) << int{k.state};
  }
  t.SetCellState(1, 1, 0x81);
  log.Clear();
  // 0x81 | 2 gives 0x83, then | 0x20 gives 0xA3. Clearing the bits walks back to 0x81. Each real
  // change raises "cellstate" followed by "change". The repeated clear changes nothing and raises
  // only "change".
  t.SetIsEmpty(1, 1, true);
  EXPECT_EQ(t.CellState(1, 1), 0x83);
  t.SetIsImputed(1, 1, true);
  EXPECT_EQ(t.CellState(1, 1), 0xA3);
  t.SetIsEmpty(1, 1, false);
  EXPECT_EQ(t.CellState(1, 1), 0xA1);
  t.SetIsImputed(1, 1, false);
  t.SetIsImputed(1, 1, false);  // no state change: OnChange only
  EXPECT_EQ(t.CellState(1, 1), 0x81);
  EXPECT_EQ(log.events, (Events{"cellstate", "change", "cellstate", "change", "cellstate", "change",
                                "cellstate", "change", "change"}));
}

TEST(DataTableText, NamesAndIdentifiersAreCutWithoutSplittingACharacter) {
  const std::string a48(48, 'a'), a49(49, 'a'), a9(9, 'a'), a10(10, 'a');
  const std::string eAcute = "\xC3\xA9", euro = "\xE2\x82\xAC";  // UTF-8, 2 and 3 bytes
  struct Case {
    const char* what;
    std::string input, name, id;
  };
  // Names are cut to at most 50 bytes and identifiers to at most 10, at a UTF-8 character
  // boundary. For example, 49 'a' plus the 2-byte é is 51 bytes, so the name stops after the 49
  // 'a'. Four 3-byte euros make 12 bytes, so the identifier keeps three of them (9 bytes).
  for (const Case& k : {
           Case{"short", "abc", "abc", "abc"},
           Case{"12 ASCII characters", "abcdefghijkl", "abcdefghijkl", "abcdefghij"},
           Case{"two-byte character across byte 10", a9 + eAcute + "x", a9 + eAcute + "x", a9},
           Case{"two-byte character across byte 50", a49 + eAcute, a49, a10},
           Case{"three-byte character across byte 50", a49 + euro + "x", a49, a10},
           Case{"three-byte characters only", euro + euro + euro + euro, euro + euro + euro + euro,
                euro + euro + euro},
           Case{"character ending at byte 50", a48 + eAcute + "zz", a48 + eAcute, a10},
           // Not UTF-8 (a lone Latin-1 byte): cut at the byte limit.
           Case{"single-byte text, long", a49 + "\xE9" + "bc", a49 + "\xE9", a10},
           Case{"single-byte text, short", a9 + "\xE9" + "bc", a9 + "\xE9" + "bc", a9 + "\xE9"},
       }) {
    SCOPED_TRACE(k.what);
    TDataTable t;
    t.SetColName(1, k.input);
    t.SetRowName(1, k.input);
    t.SetMScaleType(1, stNominal);
    t.SetNominalID(1, 3, k.input);
    EXPECT_EQ(t.ColName(1), k.name);
    EXPECT_EQ(t.RowName(1), k.name);
    EXPECT_EQ(t.NominalID(1, 3), k.id);
  }
}

TEST(DataTableText, CommentLosesControlCharactersAndRaisesSetup) {
  TDataTable t;
  EventLog log;
  log.Attach(t);
  // The comment drops CR, LF, tab and DEL but keeps the UTF-8 é. One "setup" event is raised.
  t.SetComment("line 1\r\n\tline\x7F 2 \xC3\xA9");
  EXPECT_EQ(t.Comment(), "line 1line 2 \xC3\xA9");
  EXPECT_EQ(log.events, Events{"setup"});
}

// Name setters raise "names", attribute setters "attrib" and a scale change "setup". Attributes
// keep any int32, and scale value 9 is rejected without an event.
TEST(DataTableText, NameAttributeAndScaleSettersRaiseTheirEvents) {
  TDataTable t;
  EventLog log;
  log.Attach(t);
  t.SetColName(1, "x");
  t.SetRowName(1, "y");
  t.SetColAttrib(1, -7);
  t.SetRowAttrib(1, 1 << 20);
  t.SetMScaleType(1, stRatio);
  t.SetMScaleType(1, static_cast<TMScaleType>(9));  // not a scale type: ignored
  EXPECT_EQ(log.events, (Events{"names", "names", "attrib", "attrib", "setup"}));
  EXPECT_EQ(t.ColAttrib(1), -7);
  EXPECT_EQ(t.RowAttrib(1), 1 << 20);
  EXPECT_EQ(t.MScaleType(1), stRatio);
}

TEST(DataTableIdentifiers, AddFindsOrTakesTheFirstFreeSlot) {
  TDataTable t;
  t.Resize(2, 1);
  EventLog log;
  log.Attach(t);
  // An interval column becomes nominal.
  EXPECT_EQ(t.AddNominalID(1, "abc"), 1);
  EXPECT_EQ(t.MScaleType(1), stNominal);
  EXPECT_EQ(t.AddNominalID(1, "ABC"), 1);  // found ignoring case: nothing changes
  EXPECT_EQ(t.AddNominalID(1, "abcdefghijXYZ"), 2);
  EXPECT_EQ(t.NominalID(1, 2), "abcdefghij");
  EXPECT_EQ(t.AddNominalID(1, "abcdefghij"), 2);
  EXPECT_EQ(log.events, (Events{"setup", "setup"}));
  // A freed slot is taken again before the later ones.
  t.SetNominalID(1, 1, "");
  // Emptying slot 1 frees it, and the next add takes the lowest free slot instead of slot 3.
  EXPECT_EQ(t.AddNominalID(1, "new"), 1);
  // An ordinal column becomes nominal too.
  t.SetMScaleType(2, stOrdinal);
  EXPECT_EQ(t.AddNominalID(2, "q"), 1);
  EXPECT_EQ(t.MScaleType(2), stNominal);
}

TEST(DataTableIdentifiers, AddWithEveryFreeSlotUsedChangesNothing) {
  TDataTable t;
  // This fills all NrOfNominalIDs slots (150, as the "ID150" check shows). A further new
  // identifier returns 0 and changes nothing, not even the ordinal scale type. A case-insensitive
  // match still succeeds.
  for (int k = 1; k <= NrOfNominalIDs; ++k) ASSERT_EQ(t.AddNominalID(1, "id" + std::to_string(k)), k);
  t.SetMScaleType(1, stOrdinal);
  const std::string before = t.CRCofNamesAndAttributes();
  EventLog log;
  log.Attach(t);
  EXPECT_EQ(t.AddNominalID(1, "one more"), 0);
  EXPECT_EQ(t.AddNominalID(1, "ID150"), 150);  // an existing one is still found
  EXPECT_EQ(log.events, Events{});
  EXPECT_EQ(t.MScaleType(1), stOrdinal);
  EXPECT_EQ(t.CRCofNamesAndAttributes(), before);
}

TEST(DataTableIdentifiers, LookupNeedsACategoricalColumnAndHonoursCase) {
  TDataTable t;
  t.SetMScaleType(1, stOrdinal);
  t.SetNominalID(1, 4, "Abc");
  t.SetNominalID(1, 7, "abc");
  struct Case {
    std::string id;
    bool ignoreCase;
    int expected;
  };
  // An exact search tells "Abc" (slot 4) from "abc" (slot 7). A case-insensitive search returns
  // the lower slot 4. Prefixes and the empty string match nothing.
  for (const Case& k :
       {Case{"Abc", false, 4}, Case{"abc", false, 7}, Case{"ABC", false, 0}, Case{"ABC", true, 4},
        Case{"abc", true, 4}, Case{"Ab", true, 0}, Case{"", true, 0}, Case{"", false, 0}}) {
    EXPECT_EQ(t.OrdinalOfNominalID(1, k.id, k.ignoreCase), k.expected) << k.id << " " << k.ignoreCase;
  }
  // Non-ASCII letters are compared exactly.
  t.SetNominalID(1, 9, "\xC3\xA9t\xC3\xA9");
  // Case folding covers ASCII only, so É does not match é, while the ASCII letter T still folds.
  EXPECT_EQ(t.OrdinalOfNominalID(1, "\xC3\x89T\xC3\x89", true), 0);
  EXPECT_EQ(t.OrdinalOfNominalID(1, "\xC3\xA9T\xC3\xA9", true), 9);
  // Other scale types hide their identifiers.
  t.SetMScaleType(1, stInterval);
  EXPECT_EQ(t.OrdinalOfNominalID(1, "Abc", false), 0);
  EXPECT_EQ(t.NominalID(1, 4), "");
  t.SetMScaleType(1, stNominal);
  EXPECT_EQ(t.NominalID(1, 4), "Abc");
}

TEST(DataTableIdentifiers, SetNominalIDStoresOnlyInCategoricalColumnsButAlwaysClears) {
  TDataTable t;
  t.SetMScaleType(1, stNominal);
  t.SetNominalID(1, 1, "kept");
  t.SetMScaleType(1, stRatio);
  EventLog log;
  log.Attach(t);
  // In a ratio column a non-empty identifier is refused, but clearing a slot still works. Both
  // calls raise "setup".
  t.SetNominalID(1, 2, "refused");
  t.SetNominalID(1, 1, "");
  EXPECT_EQ(log.events, (Events{"setup", "setup"}));
  t.SetMScaleType(1, stNominal);
  EXPECT_EQ(t.NominalID(1, 1), "");
  EXPECT_EQ(t.NominalID(1, 2), "");
  t.SetNominalID(1, 150, "last");
  EXPECT_EQ(t.NominalID(1, 150), "last");
  // ClearNominalIDs empties every slot but leaves the scale type alone.
  t.ClearNominalIDs(1);
  EXPECT_EQ(t.NominalID(1, 150), "");
  EXPECT_EQ(t.MScaleType(1), stNominal);
}

TEST(DataTableIdentifiers, ElemNominalReadsTheSlotOrTheNumber) {
  TDataTable t;
  t.SetMScaleType(1, stNominal);
  t.SetNominalID(1, 1, "one");
  t.SetNominalID(1, 150, "last");
  struct Case {
    double value;
    std::string text;
  };
  // The cell value is rounded half to even and used as a slot number: 0.6 gives slot 1 and 2.5
  // gives slot 2, which is empty. Values outside 1..150 are printed as whole numbers cut to 10
  // characters, NaN as "NAN" and -infinity as "-INF".
  for (const Case& k :
       {Case{1.0, "one"}, Case{0.6, "one"}, Case{150.0, "last"}, Case{2.0, ""}, Case{0.0, "0"},
        Case{-0.4, "0"}, Case{-3.0, "-3"}, Case{151.0, "151"}, Case{2.5, ""},
        Case{12345678901.0, "1234567890"}, Case{std::numeric_limits<double>::quiet_NaN(), "NAN"},
        Case{-std::numeric_limits<double>::infinity(), "-INF"}}) {
    t.NumericData->SetElem(1, 1, k.value);
    EXPECT_EQ(t.ElemNominal(1, 1), k.text) << k.value;
  }
  t.SetMScaleType(1, stInterval);
  t.NumericData->SetElem(1, 1, 1.0);
  EXPECT_EQ(t.ElemNominal(1, 1), "");
}

// The identifier's slot index is stored, found regardless of case, so "ABC" reuses slot 1. The
// cell state is kept. Three writes raise six "change" events and no "setup".
TEST(DataTableIdentifiers, SetElemNominalStoresTheIndex) {
  TDataTable t;
  t.Resize(1, 3);
  t.SetMScaleType(1, stNominal);
  t.SetCellState(1, 1, 2);
  EventLog log;
  log.Attach(t);
  t.SetElemNominal(1, 1, "abc");
  t.SetElemNominal(1, 2, "ABC");
  t.SetElemNominal(1, 3, "de");
  EXPECT_EQ(t.NumericData->Elem(1, 1), 1.0);
  EXPECT_EQ(t.NumericData->Elem(1, 2), 1.0);
  EXPECT_EQ(t.NumericData->Elem(1, 3), 2.0);
  EXPECT_EQ(t.ElemNominal(1, 2), "abc");
  EXPECT_EQ(t.CellState(1, 1), 2);
  EXPECT_EQ(log.Count("change"), 6);
  EXPECT_EQ(log.Count("setup"), 0);
  // An empty value marks the first free slot, which stays free.
  t.SetElemNominal(1, 1, "");
  EXPECT_EQ(t.NumericData->Elem(1, 1), 3.0);
  EXPECT_EQ(t.NominalID(1, 3), "");
}

// In a non-categorical column there is no lookup: each call takes a new slot and the scale type
// stays stInterval.
TEST(DataTableIdentifiers, SetElemNominalOnOtherColumnsTakesANewSlotEachTime) {
  TDataTable t;
  t.SetElemNominal(1, 1, "abc");
  t.SetElemNominal(1, 1, "abc");
  EXPECT_EQ(t.NumericData->Elem(1, 1), 2.0);
  EXPECT_EQ(t.MScaleType(1), stInterval);
  t.SetMScaleType(1, stNominal);
  EXPECT_EQ(t.NominalID(1, 1), "abc");
  EXPECT_EQ(t.NominalID(1, 2), "abc");
}

// With all slots taken, a new identifier raises the error before anything is written: the value 7
// and the event log stay untouched. An existing identifier such as "150" still resolves to its
// slot.
TEST(DataTableIdentifiers, SetElemNominalWithoutAFreeSlotRaisesAndStoresNothing) {
  TDataTable t;
  t.SetName("Tab");
  for (int k = 1; k <= NrOfNominalIDs; ++k) t.AddNominalID(1, std::to_string(k));
  t.SetElem(1, 1, 7.0);
  EventLog log;
  log.Attach(t);
  try {
    t.SetElemNominal(1, 1, "new");
    ADD_FAILURE() << "no exception";
  } catch (const DARIDataTableError& e) {
    EXPECT_STREQ(e.what(), "Component \"Tab\": number of available nominal values exceeded");
  }
  EXPECT_EQ(t.NumericData->Elem(1, 1), 7.0);
  EXPECT_EQ(log.events, Events{});
  t.SetElemNominal(1, 1, "150");  // a known one still works
  EXPECT_EQ(t.NumericData->Elem(1, 1), 150.0);
}

// Bounds 0, 0 select the whole range, and reversed or out-of-range bounds are swapped and clamped.
// The index output is the absolute position of the winner, but 0 when the first element of the
// range wins. Ties do not replace the winner. For example, {1, 5, 5} gives a maximum of 5 at index
// 2.
TEST(DataTableAttributes, ExtremesReportWhereALaterElementWon) {
  struct Case {
    std::vector<int32_t> att;
    int first, last;
    int32_t max;
    int maxIx;
    int32_t min;
    int minIx;
  };
  for (const Case& k : {
           Case{{5, 1, 2}, 1, 3, 5, 0, 1, 2},
           Case{{1, 5, 5}, 1, 3, 5, 2, 1, 0},
           Case{{1, 5, 5}, 0, 0, 5, 2, 1, 0},
           Case{{1, 5, 5}, 3, 2, 5, 0, 5, 0},   // reversed: 2..3
           Case{{1, 5, 5}, -4, 9, 5, 2, 1, 0},  // clamped: 1..3
           Case{{7, -3, 300, -3}, 2, 4, 300, 3, -3, 0},
       }) {
    TDataTable t;
    t.Resize(static_cast<int>(k.att.size()), static_cast<int>(k.att.size()));
    for (size_t i = 0; i < k.att.size(); ++i) {
      t.SetColAttrib(static_cast<int>(i + 1), k.att[i]);
      t.SetRowAttrib(static_cast<int>(i + 1), k.att[i]);
    }
    int ix = -1;
    EXPECT_EQ(t.MaxRowAttrib(k.first, k.last, ix), k.max);
    EXPECT_EQ(ix, k.maxIx);
    EXPECT_EQ(t.MinRowAttrib(k.first, k.last, ix), k.min);
    EXPECT_EQ(ix, k.minIx);
    EXPECT_EQ(t.MaxColAttrib(k.first, k.last, ix), k.max);
    EXPECT_EQ(ix, k.maxIx);
    EXPECT_EQ(t.MinColAttrib(k.first, k.last, ix), k.min);
    EXPECT_EQ(ix, k.minIx);
  }
}

TEST(DataTableAttributes, LevelsCountDistinctValuesOfAnySize) {
  struct Case {
    std::vector<int32_t> att;
    int levels;
  };
  // Levels count distinct attribute values of any size or sign. For example, {INT32_MIN,
  // INT32_MAX, INT32_MIN, 7} has 3 levels.
  for (const Case& k : {Case{{0, 3, 3}, 2}, Case{{0, 256, 512}, 3}, Case{{-1, 255, 0}, 3},
                        Case{{INT32_MIN, INT32_MAX, INT32_MIN, 7}, 3}, Case{{4}, 1}}) {
    TDataTable t;
    t.Resize(static_cast<int>(k.att.size()), static_cast<int>(k.att.size()));
    for (size_t i = 0; i < k.att.size(); ++i) {
      t.SetColAttrib(static_cast<int>(i + 1), k.att[i]);
      t.SetRowAttrib(static_cast<int>(i + 1), k.att[i]);
    }
    EXPECT_EQ(t.ColAttribLevels(), k.levels);
    EXPECT_EQ(t.RowAttribLevels(), k.levels);
  }
}

TEST(DataTableAttributes, BulkSettersWithAndWithoutMask) {
  TDataTable t;
  t.Resize(2, 2);
  t.SetColAttrib(1, 0x0F0F);
  t.SetColAttrib(2, -1);
  t.SetRowAttrib(1, 0);
  t.SetRowAttrib(2, 0x7FFFFFFF);
  EventLog log;
  log.Attach(t);
  // With a mask, only the masked bits take the new value: (0x0F0F & ~0xFF) | (0xF0 & 0xFF) =
  // 0x0FF0. The call without a mask replaces whole values. Each call raises one "attrib" event.
  t.SetColAttributes(0x00F0, 0x00FFu);
  EXPECT_EQ(t.ColAttrib(1), 0x0FF0);
  EXPECT_EQ(t.ColAttrib(2), static_cast<int32_t>(0xFFFFFFF0u));
  t.SetRowAttributes(-1, 0x80000001u);  // the sign bit and bit 0
  EXPECT_EQ(t.RowAttrib(1), static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(t.RowAttrib(2), -1);
  t.SetRowAttributes(42);
  t.SetColAttributes(-5);
  EXPECT_EQ(t.RowAttrib(2), 42);
  EXPECT_EQ(t.ColAttrib(1), -5);
  EXPECT_EQ(log.events, (Events{"attrib", "attrib", "attrib", "attrib"}));
}

TEST(DataTableScales, LevelsAndCategoricalList) {
  TDataTable t;
  t.Resize(5, 1);
  const TMScaleType types[] = {stRatio, stOrdinal, stInterval, stNominal, stUnknown};
  for (int c = 1; c <= 5; ++c) t.SetMScaleType(c, types[c - 1]);
  // Only the ordinal and nominal columns (2 and 4) count as categorical.
  EXPECT_EQ(t.ListOfCategorialVars(), (TIntArray{2, 4}));
  struct Case {
    int first, last;
    TMScaleType high, low;
  };
  // The cases order the levels as nominal < ordinal < interval < ratio. stUnknown is the lowest
  // level but never raises the highest above stNominal.
  for (const Case& k : {Case{0, 0, stRatio, stUnknown}, Case{2, 4, stInterval, stNominal},
                        Case{4, 2, stInterval, stNominal}, Case{5, 5, stNominal, stUnknown},
                        Case{4, 4, stNominal, stNominal}, Case{3, 3, stInterval, stInterval}}) {
    EXPECT_EQ(t.FindHighestMLevel(k.first, k.last), k.high) << k.first << ".." << k.last;
    EXPECT_EQ(t.FindLowestMLevel(k.first, k.last), k.low) << k.first << ".." << k.last;
  }
  int lo = 9, hi = -2;
  // Bounds 9 and -2 come back as the full range 1..5, and 0, 0 becomes the single row 1..1.
  t.MakeValidColRange(lo, hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 5);
  lo = 0, hi = 0;
  t.MakeValidRowRange(lo, hi);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 1);
}

// Clear resets values, states, names, attributes, scale types, identifiers and the comment but
// keeps the size. It raises its five events in the order checked here.
TEST(DataTableModel, ClearResetsContentKeepsSizeAndRaisesInOrder) {
  TDataTable t;
  t.Resize(2, 3);
  FillPattern(t);
  t.AddNominalID(2, "x");
  t.SetComment("c");
  EventLog log;
  log.Attach(t);
  t.Clear();
  EXPECT_EQ(log.events, (Events{"change", "names", "attrib", "cellstate", "setup"}));
  EXPECT_EQ(t.NrOfColumns(), 2);
  EXPECT_EQ(t.NrOfRows(), 3);
  EXPECT_EQ(t.ColName(2), "C-2");
  EXPECT_EQ(t.RowName(3), "R-3");
  EXPECT_EQ(t.ColAttrib(2), 0);
  EXPECT_EQ(t.RowAttrib(3), 0);
  EXPECT_EQ(t.MScaleType(2), stInterval);
  EXPECT_EQ(t.Comment(), "");
  EXPECT_EQ(t.Elem(2, 3), 0.0);
  EXPECT_EQ(t.CellState(2, 3), 0);
  t.SetMScaleType(2, stNominal);
  EXPECT_EQ(t.NominalID(2, 1), "");
}

TEST(DataTableWiring, MatrixWritesAndResizesReachTheTable) {
  TDataTable t;
  t.Resize(2, 2);
  FillPattern(t);
  EventLog log;
  log.Attach(t);
  t.NumericData->SetElem(2, 2, 1.5);
  t.NumericData->Fill(0.0);
  EXPECT_EQ(log.events, (Events{"change", "change"}));
  // A caller resizing the matrix directly: the table follows with its arrays.
  log.Clear();
  // Resizing the matrix directly makes the table resize its own arrays, naming the new column
  // "C-3" and keeping the surviving states. The table then raises "resize" followed by "change".
  t.NumericData->Resize(3, 1);
  EXPECT_EQ(log.events, (Events{"resize 2,2->3,1", "change"}));
  EXPECT_EQ(t.NrOfColumns(), 3);
  EXPECT_EQ(t.NrOfRows(), 1);
  EXPECT_EQ(t.ColName(3), "C-3");
  EXPECT_EQ(t.CellState(2, 1), 2 * 16 + 1);
  EXPECT_EQ(t.CellState(3, 1), 0);
}

TEST(DataTableWiring, MatrixReplacedBehindTheTablesBackIsNeverOverrun) {
  // TMatrix::Assign copies another matrix's size and handlers without an event,
  // so the table meets a 1 x 1 matrix without its handlers under its 3 x 3 cells.
  TDataTable src, t;
  src.Resize(3, 3);
  FillPattern(src);
  t.Resize(3, 3);
  TMatrix small;
  // After Assign the matrix is 1 x 1. Reads beyond it give 0 and writes beyond it are dropped,
  // while the table's states still cover 3 x 3.
  t.NumericData->Assign(&small);
  EXPECT_EQ(t.Elem(3, 3), 0.0);
  t.SetElem(3, 3, 1.0);
  t.CopyFrom(&src, 1, 1, 3, 3, 1, 1);
  EXPECT_EQ(t.Elem(1, 1), 11.0);
  EXPECT_EQ(t.CellState(3, 3), 3 * 16 + 3);
  src.CopyContentsFrom(&t);  // reads past the matrix as 0
  EXPECT_EQ(src.Elem(1, 1), 11.0);
  EXPECT_EQ(src.Elem(3, 3), 0.0);
  EXPECT_EQ(src.CellState(3, 3), 3 * 16 + 3);
  // A resize or a whole copy brings the matrix back in step and rewires it.
  FillPattern(src);
  // A whole-content copy makes the matrix 3 x 3 again and rewires it. The following write and
  // exchange reach the table's events, and the exchange moves the state of cell (2, 1) into (1,
  // 1).
  t.CopyContentsFrom(&src);
  EXPECT_EQ(t.NumericData->NrOfColumns(), 3);
  EXPECT_EQ(t.NumericData->NrOfRows(), 3);
  EXPECT_EQ(t.Elem(3, 3), 33.0);
  EventLog log;
  log.Attach(t);
  t.NumericData->SetElem(1, 1, 0.5);
  t.NumericData->SortExchange(1, 1, 2, 1, 1);
  EXPECT_EQ(log.events, (Events{"change", "exchange 1,1,2,1,1"}));
  EXPECT_EQ(t.CellState(1, 1), 2 * 16 + 1);
}

// Kind 1 swaps columns i and j over rows first..last, and kind 2 swaps rows i and j over columns
// first..last. Cell states always move with their cells. Names, attributes, scale types and
// identifiers move only when the header flag is set.
TEST(DataTableWiring, MatrixSortExchangesMoveStatesAndOnRequestHeaders) {
  struct Case {
    const char* what;
    uint8_t kind;
    int i, j, first, last;
    bool headers;
  };
  for (const Case& k :
       {Case{"columns", 1, 1, 3, 2, 3, false}, Case{"columns with headers", 1, 3, 1, 1, 3, true},
        Case{"rows", 2, 1, 3, 2, 3, false}, Case{"rows with headers", 2, 3, 1, 1, 3, true}}) {
    SCOPED_TRACE(k.what);
    TDataTable t;
    t.Resize(3, 3);
    FillPattern(t);
    t.AddNominalID(1, "one");
    TDataTableTestAccess::SetSortIncludeHeaders(t, k.headers);
    EventLog log;
    log.Attach(t);
    t.NumericData->SortExchange(k.kind, k.i, k.j, k.first, k.last);
    EXPECT_EQ(log.events,
              (Events{"exchange " + std::to_string(k.kind) + "," + std::to_string(k.i) + "," +
                      std::to_string(k.j) + "," + std::to_string(k.first) + "," + std::to_string(k.last)}));
    // Where each cell's state came from: pattern c * 16 + r.
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 3; ++r) {
        int sc = c, sr = r;
        if (k.kind == 1 && r >= k.first && r <= k.last && (c == 1 || c == 3)) sc = 4 - c;
        if (k.kind == 2 && c >= k.first && c <= k.last && (r == 1 || r == 3)) sr = 4 - r;
        EXPECT_EQ(t.CellState(c, r), sc * 16 + sr) << c << "," << r;
      }
    const bool colsMoved = k.kind == 1 && k.headers;
    const bool rowsMoved = k.kind == 2 && k.headers;
    EXPECT_EQ(t.ColName(1), colsMoved ? "col3" : "col1");
    EXPECT_EQ(t.ColAttrib(3), colsMoved ? 101 : 103);
    EXPECT_EQ(t.MScaleType(3), colsMoved ? stNominal : stInterval);
    EXPECT_EQ(t.MScaleType(1), colsMoved ? stInterval : stNominal);
    EXPECT_EQ(t.NominalID(colsMoved ? 3 : 1, 1), "one");
    EXPECT_EQ(t.RowName(1), rowsMoved ? "row3" : "row1");
    EXPECT_EQ(t.RowAttrib(3), rowsMoved ? 201 : 203);
  }
}

TEST(DataTableWiring, ExchangesOutsideTheTableAreOnlyPassedOn) {
  TDataTable t;
  t.Resize(2, 2);
  FillPattern(t);
  TDataTableTestAccess::SetSortIncludeHeaders(t, true);
  const std::string names = t.CRCofNamesAndAttributes();
  const std::string states = t.CRCofCellStates();
  EventLog log;
  log.Attach(t);
  // Indices 3 and 0 lie outside the table, so the cells are not touched and the event is only
  // forwarded. The third call has valid rows but columns 5..9, so only the row headers are
  // swapped, which is why row 1 is now named "row2".
  t.ExchangeDuringSort(nullptr, 1, 1, 3, 1, 2);
  t.ExchangeDuringSort(nullptr, 2, 0, 2, 1, 2);
  t.ExchangeDuringSort(nullptr, 2, 1, 2, 5, 9);  // range beyond the columns: headers only
  EXPECT_EQ(log.events, (Events{"exchange 1,1,3,1,2", "exchange 2,0,2,1,2", "exchange 2,1,2,5,9"}));
  EXPECT_EQ(t.CellState(1, 1), 16 + 1);
  EXPECT_EQ(t.CellState(2, 2), 2 * 16 + 2);
  EXPECT_EQ(t.CRCofCellStates(), states);
  EXPECT_EQ(t.RowName(1), "row2");
  EXPECT_NE(t.CRCofNamesAndAttributes(), names);
}

TEST(DataTableWiring, PercDoneRaisesOnPercentDoneWithTheTable) {
  TDataTable t;
  TObject* sender = nullptr;
  int seen = -1;
  // With no handler assigned the call does nothing. Once a handler is set, it receives the table
  // itself as the sender rather than the matrix that was passed in.
  t.PercDone(nullptr, 10);  // unassigned: nothing
  t.SetOnPercentDone([&](TObject* s, int p) {
    sender = s;
    seen = p;
  });
  TMatrix other;
  t.PercDone(&other, 42);
  EXPECT_EQ(sender, &t);
  EXPECT_EQ(seen, 42);
}

}  // namespace
}  // namespace dari
