// Tests of the table's reordering: sorts by values, names and attributes,
// exchanging, mirroring, inserting and removing, and the long form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dari/datatable/datatable.h"
#include "dari/datatable/datatable_test_support.h"
#include "dari/platform/memory.h"

namespace dari {
namespace {

using test::EventLog;
using test::FillPattern;
using Events = std::vector<std::string>;

// Row r of the pattern table sits at row `at`: value, state, name, attribute of
// every column in Cols (headers only when Headers).
void ExpectRowAt(const TDataTable& t, int r, int at, const std::vector<int>& Cols, bool Headers) {
  // For each listed column, the value and state that row r has in the pattern must now be found at
  // row `at`.
  for (int c : Cols) {
    // The pattern's value is 10 times the column plus the row, so column 2, row 3 must hold 23.
    EXPECT_EQ(t.Elem(c, at), 10.0 * c + r) << "column " << c << " row " << at;
    // The pattern's state is 16 times the column plus the row, so column 2, row 3 must hold 35.
    EXPECT_EQ(t.CellState(c, at), c * 16 + r) << "column " << c << " row " << at;
  }
  // Row names and attributes are compared only when the call under test moved the headers.
  if (Headers) {
    EXPECT_EQ(t.RowName(at), "row" + std::to_string(r));
    EXPECT_EQ(t.RowAttrib(at), 200 + r);
  }
}

TEST(TableSortRows, ValuesStatesAndHeadersTravelTogether) {
  // The key column 1 is set to 3, 1, 4, 1, 5 after the pattern; both paths (one
  // sort and gathers, or the exchanges reported one by one) must agree.
  for (const bool watched : {false, true}) {
    for (const bool headers : {false, true}) {
      TDataTable t;
      t.Resize(4, 5);
      FillPattern(t);
      // The key 1.5 in row 4 makes the order unique: ascending keys 1, 1.5, 3, 4, 5 come from rows
      // 2, 4, 1, 3, 5.
      const double key[] = {3, 1, 4, 1.5, 5};
      for (int r = 1; r <= 5; ++r) t.NumericData->SetVal(1, r, key[r - 1]);
      EventLog log;
      if (watched) log.Attach(t);
      // Rows 1..5 of the block of columns 2..3; column 4 stays, the key column
      // lies outside the block and its values and states still move.
      t.SortRows(1, true, 2, 0, 3, 0, headers);
      const int from[] = {2, 4, 1, 3, 5};  // ascending keys 1, 1.5, 3, 4, 5
      for (int at = 1; at <= 5; ++at) {
        const int r = from[at - 1];
        EXPECT_EQ(t.Elem(1, at), key[r - 1]);
        // The key column lies outside the block, yet its state 16 + r must arrive together with
        // its value.
        EXPECT_EQ(t.CellState(1, at), 16 + r) << "key state, row " << at;
        ExpectRowAt(t, r, at, {2, 3}, headers);
        // Column 4 is outside the block, so every one of its rows stays where it was.
        ExpectRowAt(t, at, at, {4}, false);
        // Without the header flag, names and attributes keep their positions even though the rows
        // were reordered.
        if (!headers) {
          EXPECT_EQ(t.RowName(at), "row" + std::to_string(at));
          EXPECT_EQ(t.RowAttrib(at), 200 + at);
        }
      }
      if (watched) {
        // With a watcher attached, the sort is reported as single exchanges, and the first event
        // starts with "exchange 2,".
        EXPECT_EQ(log.events.front().rfind("exchange 2,", 0), 0u);
        // The last event is "attrib" when the headers moved and "change" when they did not.
        EXPECT_EQ(log.events.back(), headers ? "attrib" : "change");
      }
    }
  }
}

TEST(TableSortRows, DescendingPartOfTheRowsAndNothingForOneRow) {
  TDataTable t;
  t.Resize(2, 4);
  FillPattern(t);
  EventLog log;
  log.Attach(t);
  // Rows 2 to 4 of column 2 hold 22, 23, 24; sorted descending they become 24, 23, 22, so row 4
  // lands at 2 and row 2 at 4.
  t.SortRows(2, false, 0, 2, 0, 4, true);  // rows 2..4 by column 2, descending
  ExpectRowAt(t, 1, 1, {1, 2}, true);
  ExpectRowAt(t, 4, 2, {1, 2}, true);
  ExpectRowAt(t, 2, 4, {1, 2}, true);
  log.Clear();
  // A block of one row (3 to 3) has nothing to reorder and must report nothing.
  t.SortRows(1, true, 0, 3, 0, 3, false);
  // The table has only 2 columns, so key column 9 must leave the table untouched and raise no
  // event.
  t.SortRows(9, true, 0, 0, 0, 0, false);  // key column outside the table
  EXPECT_TRUE(log.events.empty());
}

TEST(TableSortCols, ColumnsWithDescriptionsAndTheKeyRowStates) {
  TDataTable t;
  t.Resize(3, 3);
  FillPattern(t);
  t.SetMScaleType(1, stNominal);
  t.AddNominalID(1, "low");
  // The keys in row 3 are 9, 5, 7; ascending they come from columns 2, 3, 1, which is the `from`
  // table below.
  const double key[] = {9, 5, 7};
  for (int c = 1; c <= 3; ++c) t.NumericData->SetVal(c, 3, key[c - 1]);
  // Rows 1..2 move, the key row 3 lies outside and moves with its states. A
  // caller who unwired the matrix does not stop the states from following.
  t.NumericData->SetOnSortExchange(nullptr);
  // Arguments: key row 3, ascending, rows 1 to 2 of all columns, headers included.
  t.SortCols(3, true, 0, 1, 0, 2, true);
  const int from[] = {2, 3, 1};
  for (int at = 1; at <= 3; ++at) {
    const int c = from[at - 1];
    EXPECT_EQ(t.Elem(at, 3), key[c - 1]);
    EXPECT_EQ(t.CellState(at, 3), c * 16 + 3);
    // Reads the matrix directly, so this checks the stored values, not only what the table's Elem
    // returns.
    EXPECT_EQ(t.NumericData->Elem(at, 1), 10.0 * c + 1);
    EXPECT_EQ(t.CellState(at, 2), c * 16 + 2);
    EXPECT_EQ(t.ColName(at), "col" + std::to_string(c));
    EXPECT_EQ(t.ColAttrib(at), 100 + c);
  }
  // Column 1's nominal scale type and its nominal ID moved with it to position 3.
  EXPECT_EQ(t.MScaleType(3), stNominal);
  EXPECT_EQ(t.NominalID(3, 1), "low");
}

TEST(TableSortByHeaders, NamesByCharacterCodeOrIgnoringCase) {
  struct Case {
    bool ignoreCase;
    std::vector<std::string> sorted;
  };
  // Sorted by character code, capitals come before lower case ("B" and "C" before "a"), and "a"
  // comes before "ab" because it is a prefix of it.
  const Case cases[] = {{false, {"B", "C", "a", "ab"}}, {true, {"a", "ab", "B", "C"}}};
  for (const Case& k : cases) {
    TDataTable t;
    t.Resize(3, 4);
    FillPattern(t);
    const std::string names[] = {"ab", "B", "a", "C"};
    for (int r = 1; r <= 4; ++r) t.SetRowName(r, names[r - 1]);
    EventLog log;
    log.Attach(t);
    // Sorts ascending by row name, moving only columns 1 to 2 of each row.
    t.SortRowNames(true, k.ignoreCase, 1, 0, 2, 0);  // block: columns 1..2
    for (int at = 1; at <= 4; ++at) {
      EXPECT_EQ(t.RowName(at), k.sorted[static_cast<size_t>(at - 1)]);
      int r = 1;
      while (names[r - 1] != t.RowName(at)) ++r;
      ExpectRowAt(t, r, at, {1, 2}, false);
      EXPECT_EQ(t.RowAttrib(at), 200 + r);
      ExpectRowAt(t, at, at, {3}, false);  // outside the block
    }
    for (const std::string& e : log.events) {
      if (e.rfind("exchange", 0) == 0) {
        // Each reported exchange ends in ",1,2", matching the block of columns 1 to 2.
        EXPECT_EQ(e.substr(e.size() - 4), ",1,2");
      }
    }
    // The sort ends by reporting a data change and then the new names, in that order.
    EXPECT_EQ(log.events[log.events.size() - 2], "change");
    EXPECT_EQ(log.events.back(), "names");
  }
  TDataTable t;
  t.Resize(2, 3);
  EventLog log;
  log.Attach(t);
  // The row range 2 to 2 is a single row, so no exchange and no event may occur.
  t.SortRowNames(true, 0, 2, 0, 2);         // one row
  t.SortColNames(false, true, 1, 0, 1, 0);  // one column
  EXPECT_TRUE(log.events.empty());
}

TEST(TableSortByHeaders, AttributesAsSignedIntegersAndColumnNames) {
  TDataTable t;
  t.Resize(3, 3);
  FillPattern(t);
  // -5 tests the signed comparison and 70000 a value beyond 16 bits; descending gives 70000, 300,
  // -5, so row 3 comes first.
  const int32_t att[] = {300, -5, 70000};
  for (int r = 1; r <= 3; ++r) t.SetRowAttrib(r, att[r - 1]);
  t.SortRowAttributes(false, 0, 0, 0, 0);
  EXPECT_EQ(t.RowAttrib(1), 70000);
  EXPECT_EQ(t.RowAttrib(2), 300);
  EXPECT_EQ(t.RowAttrib(3), -5);
  ExpectRowAt(t, 3, 1, {1, 2, 3}, false);
  // Row 2 carried -5, so it ends at the bottom.
  EXPECT_EQ(t.RowName(3), "row2");

  t.SetColName(1, "z");
  t.SetColName(2, "y");
  t.SetMScaleType(3, stOrdinal);
  t.AddNominalID(3, "x-id");
  t.SetColAttrib(1, -1);
  // Ascending by character code, "col3" comes before "y" and "y" before "z".
  t.SortColNames(true, 0, 0, 0, 0);
  EXPECT_EQ(t.ColName(1), "col3");
  EXPECT_EQ(t.MScaleType(1), stNominal);
  EXPECT_EQ(t.NominalID(1, 1), "x-id");
  // The earlier row sort placed pattern row 3 at row 1 and this sort placed column 3 at column 1,
  // so the cell holds 10 * 3 + 3 = 33.
  EXPECT_EQ(t.Elem(1, 1), 10.0 * 3 + 3);
  EXPECT_EQ(t.ColName(3), "z");
  // The column named "z" has attribute -1, below 102 and 103, so it moves to the front.
  t.SortColAttributes(true, 0, 0, 0, 0);
  EXPECT_EQ(t.ColName(1), "z");
  EXPECT_EQ(t.ColAttrib(1), -1);
}

TEST(TableExchange, RowsAndColumnsWithEverythingAttached) {
  TDataTable t;
  t.Resize(3, 3);
  FillPattern(t);
  t.SetMScaleType(1, stNominal);
  t.AddNominalID(1, "one");
  EventLog log;
  log.Attach(t);
  t.ExchangeColumns(1, 3);
  // Column 1 now holds old column 3, so row 2 reads 32.
  EXPECT_EQ(t.Elem(1, 2), 32.0);
  EXPECT_EQ(t.CellState(3, 2), 16 + 2);
  EXPECT_EQ(t.ColName(1), "col3");
  EXPECT_EQ(t.ColAttrib(3), 101);
  EXPECT_EQ(t.MScaleType(3), stNominal);
  EXPECT_EQ(t.NominalID(3, 1), "one");
  // A single exchange raises these five events in exactly this order.
  const Events five{"change", "cellstate", "attrib", "names", "setup"};
  EXPECT_EQ(log.events, five);

  log.Clear();
  t.ExchangeRows(1, 2);
  EXPECT_EQ(t.RowName(1), "row2");
  EXPECT_EQ(t.RowAttrib(2), 201);
  // Column 2 was not touched by the column exchange; its row 1 now holds old row 2, so it reads
  // 22.
  EXPECT_EQ(t.Elem(2, 1), 22.0);
  EXPECT_EQ(t.CellState(2, 2), 2 * 16 + 1);
  EXPECT_EQ(log.events, five);

  // Indices outside the table: nothing happens, no event.
  log.Clear();
  // A fingerprint of states, headers and data, used to prove that the out-of-range calls changed
  // nothing.
  const std::string before = t.CRCofCellStates() + t.CRCofNamesAndAttributes() + t.NumericData->CRCofData();
  // Each pair has one index outside 1 to 3: zero, one past the end, or negative.
  for (const auto& [a, b] : std::vector<std::pair<int, int>>{{0, 1}, {1, 4}, {-2, 2}}) {
    t.ExchangeColumns(a, b);
    t.ExchangeRows(a, b);
  }
  EXPECT_TRUE(log.events.empty());
  EXPECT_EQ(t.CRCofCellStates() + t.CRCofNamesAndAttributes() + t.NumericData->CRCofData(), before);
}

TEST(TableExchange, Mirroring) {
  TDataTable t;
  t.Resize(3, 4);
  FillPattern(t);
  EventLog log;
  log.Attach(t);
  t.MirrorColumns();
  EXPECT_EQ(t.ColName(1), "col3");
  EXPECT_EQ(t.ColName(2), "col2");
  // Mirroring 3 columns puts old column 1 at column 3, so row 4 reads 14.
  EXPECT_EQ(t.Elem(3, 4), 14.0);
  EXPECT_EQ(t.CellState(1, 1), 3 * 16 + 1);
  EXPECT_EQ(t.ColAttrib(3), 101);
  EXPECT_EQ(log.events, (Events{"change", "cellstate", "attrib", "names", "setup"}));
  t.MirrorRows();
  // Mirroring 4 rows maps row 1 to row 4 and row 2 to row 3, with their headers.
  ExpectRowAt(t, 4, 1, {2}, true);
  ExpectRowAt(t, 1, 4, {2}, true);
  ExpectRowAt(t, 3, 2, {2}, true);
}

TEST(TableInsertRemove, Rows) {
  TDataTable t;
  t.Resize(2, 3);
  FillPattern(t);
  t.SetMScaleType(2, stOrdinal);
  t.NumericData->SetVal(2, 3, 2.5);
  EventLog log;
  log.Attach(t);
  // Inserting at 0 or at 5 (two past the 3 rows) is out of range and must raise no event.
  t.InsertRow(0);
  t.InsertRow(5);
  EXPECT_TRUE(log.events.empty());

  t.InsertRow(2);
  EXPECT_EQ(t.NrOfRows(), 4);
  // An insert is reported first as a resize from 2 by 3 to 2 by 4.
  EXPECT_EQ(log.events.front(), "resize 2,3->2,4");
  ExpectRowAt(t, 1, 1, {1}, true);
  EXPECT_EQ(t.RowName(2), "");
  EXPECT_EQ(t.RowAttrib(2), 0);
  EXPECT_EQ(t.Elem(1, 2), 0.0);
  EXPECT_EQ(t.CellState(1, 2), 0);
  ExpectRowAt(t, 2, 3, {1}, true);
  // The ordinal column's 2.5 in row 3 is stored at row 4 as 2.0, the value Elem reads for it.
  EXPECT_EQ(t.NumericData->Elem(2, 4), 2.0);  // moved as Elem reads it
  // Appending: an empty name, not R-5.
  t.InsertRow(5);
  EXPECT_EQ(t.RowName(5), "");
  EXPECT_EQ(t.Elem(1, 5), 0.0);

  // Removes the blank row inserted at 2; the appended blank row is then row 4.
  t.RemoveRow(2);
  t.RemoveRow(4);
  EXPECT_EQ(t.NrOfRows(), 3);
  ExpectRowAt(t, 2, 2, {1}, true);
  EXPECT_EQ(t.RowName(3), "row3");
  log.Clear();
  // With 3 rows left, rows 0 and 4 are out of range and raise no event.
  t.RemoveRow(0);
  t.RemoveRow(4);
  EXPECT_TRUE(log.events.empty());

  // A default table has one row and one column, and the last row and column cannot be removed.
  TDataTable one;
  one.RemoveRow(1);
  one.RemoveColumn(1);
  EXPECT_EQ(one.NrOfRows(), 1);
  EXPECT_EQ(one.NrOfColumns(), 1);
}

TEST(TableInsertRemove, Columns) {
  TDataTable t;
  t.Resize(3, 2);
  FillPattern(t);
  t.SetMScaleType(1, stNominal);
  t.AddNominalID(1, "a");
  t.SetMScaleType(2, stRatio);
  t.InsertColumn(1);
  EXPECT_EQ(t.NrOfColumns(), 4);
  EXPECT_EQ(t.ColName(1), "");
  // A newly inserted column gets an empty name, the interval scale and value 0.
  EXPECT_EQ(t.MScaleType(1), stInterval);
  EXPECT_EQ(t.Elem(1, 2), 0.0);
  EXPECT_EQ(t.ColName(2), "col1");
  EXPECT_EQ(t.MScaleType(2), stNominal);
  EXPECT_EQ(t.NominalID(2, 1), "a");
  // The nominal column's 11 is an integer, so the raw stored value is unchanged by the shift.
  EXPECT_EQ(t.NumericData->Elem(2, 1), 11.0);
  EXPECT_EQ(t.CellState(3, 2), 2 * 16 + 2);
  EXPECT_EQ(t.ColAttrib(4), 103);
  EXPECT_EQ(t.MScaleType(3), stRatio);

  t.RemoveColumn(1);
  // After removing the inserted column, the columns are col1, col2 (ratio) and col3, so index 2 is
  // the ratio column.
  t.RemoveColumn(2);  // the stRatio column
  EXPECT_EQ(t.NrOfColumns(), 2);
  EXPECT_EQ(t.ColName(1), "col1");
  EXPECT_EQ(t.ColName(2), "col3");
  // Column 2 is now old column 3, which has the default interval scale.
  EXPECT_EQ(t.MScaleType(2), stInterval);
  EXPECT_EQ(t.Elem(2, 1), 31.0);
  EXPECT_EQ(t.CellState(2, 1), 3 * 16 + 1);
}

TEST(TableSerialize, LongFormWithHeadersAndIndices) {
  TDataTable t;
  t.Resize(2, 3);
  FillPattern(t);
  t.SetMScaleType(2, stRatio);
  // 2 columns by 3 rows give 6 long-form rows: a nominal column, a column index, a row index and
  // the data.
  t.Serialize(true, true);
  ASSERT_EQ(t.NrOfColumns(), 4);
  ASSERT_EQ(t.NrOfRows(), 6);
  EXPECT_EQ(t.ColName(1), "(column)");
  EXPECT_EQ(t.ColName(2), "(col. index)");
  EXPECT_EQ(t.ColName(3), "(row index)");
  EXPECT_EQ(t.ColName(4), "(data)");
  EXPECT_EQ(t.MScaleType(1), stNominal);
  EXPECT_EQ(t.NominalID(1, 1), "1:col1");
  EXPECT_EQ(t.NominalID(1, 2), "2:col2");
  // Only 2 source columns exist, so the third nominal ID is empty.
  EXPECT_EQ(t.NominalID(1, 3), "");
  EXPECT_EQ(t.MScaleType(4), stRatio);
  for (int i = 1; i <= 6; ++i) {
    // Long row i comes from column k and row r; for example, i = 4 gives k = 2, r = 1 and data 21.
    const int k = (i - 1) / 3 + 1;
    const int r = (i - 1) % 3 + 1;
    EXPECT_EQ(t.Elem(1, i), k);
    EXPECT_EQ(t.Elem(2, i), k);
    EXPECT_EQ(t.Elem(3, i), r);
    EXPECT_EQ(t.Elem(4, i), 10.0 * k + r);
    EXPECT_EQ(t.CellState(4, i), k * 16 + r);
    EXPECT_EQ(t.RowName(i), "row" + std::to_string(r));
    EXPECT_EQ(t.RowAttrib(i), 200 + r);
  }
}

TEST(TableSerialize, DataOnlyNamesCutAndRefusal) {
  TDataTable t;
  t.Resize(2, 2);
  FillPattern(t);
  t.SetColName(1, "a long column name");
  t.SetMScaleType(1, stNominal);
  t.NumericData->SetVal(1, 2, 3.5);
  EventLog log;
  log.Attach(t);
  // Without headers or indices, only the data column remains: 2 by 2 cells become 4 rows.
  t.Serialize(false, false);
  ASSERT_EQ(t.NrOfColumns(), 1);
  ASSERT_EQ(t.NrOfRows(), 4);
  EXPECT_EQ(t.ColName(1), "(data)");
  EXPECT_EQ(t.MScaleType(1), stInterval);     // the highest level of the former table
  // Column 1 is nominal, so its 3.5 is read through Elem and stored as 4.
  const double expected[] = {11, 4, 21, 22};  // column 1 read as Elem: 3.5 -> 4
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(t.Elem(1, i), expected[i - 1]);
  EXPECT_EQ(log.events.front(), "resize 2,2->1,4");
  EXPECT_EQ(log.events.back(), "change");

  TDataTable u;
  u.Resize(3, 2);
  u.SetColName(2, "abcdefghijkl");
  u.Serialize(true, false);
  // The column name is cut to 8 characters behind the "2:" index prefix.
  EXPECT_EQ(u.NominalID(1, 2), "2:abcdefgh");
  EXPECT_EQ(u.ColName(2), "(data)");

  // Storage that cannot be had: the table stays as it was.
  TDataTable big;
  big.Resize(64, 64);
  FillPattern(big);
  const std::string before = big.CRCofCellStates() + big.CRCofNamesAndAttributes();
  // Caps the allocations that the 64 by 64 long form would need, so Serialize must throw.
  detail::SetAllocationCeiling(4096);
  EXPECT_THROW(big.Serialize(true, true), DARIDataTableError);
  // The cap is reset before the checks, so the checks themselves do not run under it.
  detail::SetAllocationCeiling(0);
  EXPECT_EQ(big.NrOfColumns(), 64);
  // A failed Serialize leaves the states, names and attributes exactly as they were.
  EXPECT_EQ(big.CRCofCellStates() + big.CRCofNamesAndAttributes(), before);
}

}  // namespace
}  // namespace dari

namespace dari {
namespace {

// Tables without rows or without columns: every operation stays inside the
// storage (the sanitizer build checks it) and the results are the empty ones.
TEST(TableEmptyExtents, EveryOperationIsSafe) {
  // One shape with no rows, one with no columns and one with neither.
  for (const auto& [cols, rows] : std::vector<std::pair<int, int>>{{3, 0}, {0, 3}, {0, 0}}) {
    TDataTable t;
    t.Resize(cols, rows);
    int n = -1;
    double a = -1, b = -1, c = -1;
    EXPECT_EQ(t.CountNumCells(0, 0, 0, 0), 0);
    EXPECT_EQ(t.MeanVarOfNumCells(0, 0, 0, 0, a, b), 0);
    EXPECT_EQ(t.PercentileOfNumCells(50, 0, 0, 0, 0, n), 0.0);
    // The quartiles report success even when no cell is taken.
    EXPECT_TRUE(t.QuartilesOfNumCells(0, 0, 0, 0, a, b, c, n));
    EXPECT_EQ(t.GeometricMeanOfNumCells(0, 0, 0, 0, n), 0.0);
    TMatrix cov;
    EXPECT_TRUE(t.CalcCovar(&cov, 1, 1, 0, 0, 2));
    // Mode 2 sets the diagonal to 1 even when no rows exist.
    EXPECT_EQ(cov.Elem(1, 1), 1.0);
    t.StandardizeNumCellColumns(nullptr, nullptr);
    t.MeanCenterNumCellRows(nullptr);
    t.SortRows(1, true, 0, 0, 0, 0, true);
    t.SortCols(1, true, 0, 0, 0, 0, true);
    t.SortRowNames(true, 0, 0, 0, 0);
    t.SortColAttributes(true, 0, 0, 0, 0);
    t.MirrorRows();
    t.MirrorColumns();
    t.InsertColumn(1);
    t.InsertRow(1);
    t.RemoveColumn(1);
    // Insert then remove gives cols again, but a table without columns keeps the one inserted,
    // because the last column is never removed.
    EXPECT_EQ(t.NrOfColumns(), std::max(cols, 1));
    t.Resize(cols, rows);
    t.Serialize(true, true);
    // The long form of an empty table has the 4 header and index columns but no rows.
    EXPECT_EQ(t.NrOfColumns(), 4);
    EXPECT_EQ(t.NrOfRows(), 0);
  }
}

}  // namespace
}  // namespace dari
