/*
 * Tests the ASC text form of TDataTable: the exact export string of a small sample table, round
 * trips through a file, a memory stream and a clipboard, rejection of malformed texts with
 * specific error codes, and pasting a block into an existing table. Every test starts from the
 * table that Sample builds. The rejection test uses the two checksums and an event log to show
 * that a failed import changes nothing at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dari/base/asc_header.h"
#include "dari/datatable/datatable.h"
#include "dari/datatable/datatable_test_support.h"

namespace dari {
namespace {

// Puts the file under gtest's temporary directory; the "no_such_dir/" paths depend on that
// subdirectory not existing, so that writing and opening fail.
std::string TempPath(const std::string& Name) { return ::testing::TempDir() + "dari_table_asc_" + Name; }

// Clipboard whose text is set directly, so the clipboard overloads of ImportASC and ReadFromASC
// can be fed a plain string.
struct TextClipboard : TClipboard {
  std::string Text;
  std::string AsText() const override { return Text; }
};

// Builds a 2 x 2 table that reaches the export's special cases: a column name holding double
// quotes, a name with bytes above 0x7F, a negative row attribute, a value with a small exponent
// and one empty cell at (2,2).
TDataTable* Sample(TDataTable& t) {
  t.Resize(2, 2);
  t.SetComment("sample");
  t.SetColName(1, "len \"mm\"");
  t.SetColName(2, "w\xC3\xA4rme");
  t.SetRowName(1, "first row");
  t.SetRowName(2, "r2");
  t.SetRowAttrib(2, -7);
  t.SetElem(1, 1, 0.1);
  t.SetElem(2, 1, -3e-5);
  t.SetElem(1, 2, 12);
  t.SetIsEmpty(2, 2, true);
  return &t;
}

TEST(TableASC, ExactTextOfTheExport) {
  TDataTable t;
  Sample(t);
  // Layout: comment, column count, row count, three flags, then the column names and one line per
  // row with its attribute, quoted name and values. Double quotes inside a name become single
  // quotes, the empty cell is written NA, and lines end in CR LF.
  EXPECT_EQ(t.ASCText(0),
            "sample\r\n2\t;nr. of columns\r\n2\t;nr. of rows\r\n"
            "TRUE TRUE TRUE\t;row attributes, column names, row names\r\n"
            "\"len 'mm'\"\t\"w\xC3\xA4rme\"\r\n"
            "0\t\"first row\"\t0.1\t-3e-05\r\n-7\t\"r2\"\t12\tNA\r\n");
}

TEST(TableASC, RoundTripThroughFileStreamAndClipboard) {
  TDataTable t;
  Sample(t);
  const std::string path = TempPath("round.asc");
  ASSERT_EQ(t.ExportAsASC(path, 0), "");
  TMemoryStream ms;
  ASSERT_EQ(t.ExportAsASC(ms, 0), "");
  TextClipboard clip;
  clip.Text = t.ASCText(0);
  // Pass 0 reads the file, pass 1 the stream and pass 2 the clipboard. The stream is rewound on
  // every pass, because pass 1 reads it to its end; all three must give the same table.
  for (int source = 0; source < 3; ++source) {
    SCOPED_TRACE(source);
    TDataTable back;
    ms.SetPosition(0);
    const int r = source == 0 ? back.ImportASC(path) : source == 1 ? back.ImportASC(ms) : back.ImportASC(clip);
    ASSERT_EQ(r, 0);
    EXPECT_EQ(back.Comment(), "sample");
    EXPECT_EQ(back.ColName(1), "len 'mm'");
    EXPECT_EQ(back.ColName(2), "w\xC3\xA4rme");
    EXPECT_EQ(back.RowName(1), "first row");
    EXPECT_EQ(back.RowAttrib(2), -7);
    EXPECT_EQ(back.Elem(1, 1), 0.1);
    EXPECT_EQ(back.Elem(2, 1), -3e-5);
    EXPECT_EQ(back.Elem(1, 2), 12);
    EXPECT_FALSE(back.IsNumber(2, 2));
    // The NA cell comes back with state 3, so it is not merely a cell that fails to parse as a
    // number.
    EXPECT_EQ(back.CellState(2, 2), 3);
  }
  EXPECT_FALSE(t.ExportAsASC(TempPath("no_such_dir/x.asc"), 0).empty());
}

TEST(TableASC, HostileTextsLeaveTheTableAlone) {
  struct Case {
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"c\n2\n1\nFALSE FALSE FALSE\n1 x\n", ascBadValue},
      {"c\n2\n2\nFALSE FALSE FALSE\n1 2\n", ascBadRows},  // more values than the text can hold
      {"c\n1\n3\nFALSE FALSE FALSE\n1 2\n", ascBadValue},
      {"c\n1\n1\nTRUE FALSE FALSE\n1.5 2\n", ascBadRowAttribute},
      {"c\n1\n1\nTRUE FALSE FALSE\n3000000000 2\n", ascBadRowAttribute},
      {"c\n1\n1\nFALSE FALSE FALSE TRUE\n2\n", ascUnknownForm},
      {"c\n100000\n100000\nFALSE FALSE FALSE\n1\n", ascBadRows},
      {"c\n-2\n1\nFALSE FALSE FALSE\n1\n", ascBadColumns},
      {"c\n693797727\n0\nFALSE FALSE FALSE\n", ascBadColumns},  // no rows, yet a column count no text justifies
      {"c\n1\n1\n", ascHeaderTooShort},
      {"", ascHeaderTooShort},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    TDataTable t;
    Sample(t);
    // Both checksum strings joined serve as a fingerprint of names, attributes and states, and it
    // must be unchanged after each failed import.
    const std::string before = t.CRCofNamesAndAttributes() + t.CRCofCellStates();
    test::EventLog log;
    log.Attach(t);
    // Both entry points must reject the same text with the same code, without resizing the table,
    // changing a cell or raising an event.
    EXPECT_EQ(t.ImportASCText(k.text), k.code);
    EXPECT_EQ(t.ReadFromASCText(k.text, 1, 1, true), k.code);
    EXPECT_EQ(t.NrOfColumns(), 2);
    EXPECT_EQ(t.Elem(1, 2), 12);
    EXPECT_EQ(t.CRCofNamesAndAttributes() + t.CRCofCellStates(), before);
    EXPECT_TRUE(log.events.empty());
  }
  TDataTable t;
  EXPECT_EQ(t.ImportASC(TempPath("no_such_dir/x.asc")), ascCannotOpen);
}

TEST(TableASC, ReadFromASCPastesAndGrows) {
  TDataTable t;
  Sample(t);
  test::EventLog log;
  log.Attach(t);
  // Two columns and one row, with column and row names but no row attributes.
  const std::string block = "c\n2\n1\nFALSE TRUE TRUE\n\"p\" \"q\"\n\"new row\" 5 NA\n";
  // Placed at column 2, row 2, the block's second column falls past the table's edge, so the table
  // grows to 3 columns with one resize event. With the last argument false, the block's names are
  // not applied.
  ASSERT_EQ(t.ReadFromASCText(block, 2, 2, false), 0);
  EXPECT_EQ(t.NrOfColumns(), 3);
  EXPECT_EQ(t.NrOfRows(), 2);
  EXPECT_EQ(t.Elem(2, 2), 5);
  EXPECT_EQ(t.CellState(2, 2), 0);  // the empty mark was replaced
  EXPECT_EQ(t.CellState(3, 2), 3);
  EXPECT_EQ(t.Elem(1, 1), 0.1);     // outside the block: kept
  EXPECT_EQ(t.ColName(2), "w\xC3\xA4rme");
  EXPECT_EQ(t.RowName(2), "r2");
  EXPECT_EQ(log.events, (std::vector<std::string>{"resize 2,2->3,2", "change", "cellstate"}));
  // A start of 0, -5 lands at column 1, row 1; with the flag true, the block's names replace the
  // table's own.
  ASSERT_EQ(t.ReadFromASCText(block, 0, -5, true), 0);
  EXPECT_EQ(t.ColName(1), "p");
  EXPECT_EQ(t.ColName(2), "q");
  EXPECT_EQ(t.RowName(1), "new row");
  EXPECT_EQ(t.Elem(1, 1), 5);
  TextClipboard clip;
  clip.Text = block;
  EXPECT_EQ(t.ReadFromASC(clip, 3, 3, false), 0);
  EXPECT_EQ(t.NrOfRows(), 3);
  // A start column at INT_MAX leaves no room for the block's width and is refused with
  // ascTooLarge.
  EXPECT_EQ(t.ReadFromASCText(block, 2147483647, 1, false), ascTooLarge);
}

}  // namespace
}  // namespace dari
