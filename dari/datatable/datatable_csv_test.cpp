/*
 * Checks CSV import and export of TDataTable with gtest. Text is either written to temporary files
 * or passed as strings, then imported with a chosen delimiter and header flags. Each case compares
 * the resulting size, names, values and per-cell states with expected values. Failing imports are
 * checked for their result code, the reported line and column, and for leaving a prepared table
 * and its event log untouched. Export cases compare exact text for quoting and precision, then
 * read the exported file and stream back to see that names, values and missing cells survive.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dari/datatable/datatable.h"
#include "dari/datatable/datatable_test_support.h"

namespace dari {
namespace {

// Joins gtest's temporary directory, a fixed prefix and the name; a name with a slash, as
// no_such_dir/x.csv, points into a directory these tests never create, which the failure cases
// rely on.
std::string TempPath(const std::string& Name) { return ::testing::TempDir() + "dari_table_csv_" + Name; }

void WriteFile(const std::string& Path, const std::string& Text) {
  // Binary mode writes CR LF and the leading bytes exactly as given, with no newline translation.
  std::ofstream f(Path, std::ios::binary);
  f << Text;
}

// A file as a spreadsheet writes it: byte-order mark, semicolons, CR LF, UTF-8
// names, a quoted header holding the delimiter, missing cells written as
// nothing, "NA" and "N/A", blanks around a number, a blank line, a "+" sign.
const std::string kWeather =
    "\xEF\xBB\xBFstation;temp \xC2\xB0" "C;\"rain; mm\";wind\r\n"
    "Graz;12.5;NA;3\r\n"
    "\"Z\xC3\xBCrich\";;0.4;\r\n"
    "Wien;-1.25e1;  7 ;N/A\r\n"
    "\r\n"
    "Linz;+3;\"1.5\";2\r\n";

TEST(TableCSVImport, RealFileWithMissingCellsAndUtf8Names) {
  const std::string path = TempPath("weather.csv");
  WriteFile(path, kWeather);
  // A locale with a decimal comma must not change how numbers are read.
  const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  TDataTable t;
  // A state set before the import must not survive it: the expectations below read state 0 at
  // column 1, row 1.
  t.SetCellState(1, 1, 64);
  TTextImportReport report;
  // csvUnknown makes the import detect the delimiter, here the semicolon; with both header flags
  // on, the first record names the columns and the first field of each record names its row.
  ASSERT_EQ(t.ImportFromCSV(path, csvUnknown, true, true, report), csvOK) << report.Message;
  // Sets LC_NUMERIC to the C locale, not to the string held in old.
  if (old != nullptr) std::setlocale(LC_NUMERIC, "C");  // back to the default
  // The first field of each record is a row name, leaving three data columns; the blank line is
  // skipped, so five data lines give four rows.
  ASSERT_EQ(t.NrOfColumns(), 3);
  ASSERT_EQ(t.NrOfRows(), 4);
  // The header's first field stands over the row names, so column 1 takes its name from the second
  // field.
  EXPECT_EQ(t.ColName(1), "temp \xC2\xB0" "C");
  // The quoted header keeps its semicolon and loses its quotes.
  EXPECT_EQ(t.ColName(2), "rain; mm");
  EXPECT_EQ(t.ColName(3), "wind");
  EXPECT_EQ(t.RowName(2), "Z\xC3\xBCrich");
  EXPECT_EQ(t.RowName(4), "Linz");
  // {column, row, value, state}; missing cells hold 0 with state 3.
  struct Cell {
    int c, r;
    double v;
    int state;
  };
  // Traced from kWeather: NA, N/A and empty fields give value 0 and state 3, "  7 " reads as 7,
  // -1.25e1 as -12.5, +3 as 3, and the quoted "1.5" as 1.5.
  const Cell cells[] = {{1, 1, 12.5, 0}, {2, 1, 0, 3}, {3, 1, 3, 0},   {1, 2, 0, 3},
                        {2, 2, 0.4, 0},  {3, 2, 0, 3}, {1, 3, -12.5, 0}, {2, 3, 7, 0},
                        {3, 3, 0, 3},    {1, 4, 3, 0}, {2, 4, 1.5, 0},   {3, 4, 2, 0}};
  for (const Cell& e : cells) {
    // Labels any failure with the cell as column,row.
    SCOPED_TRACE(std::to_string(e.c) + "," + std::to_string(e.r));
    EXPECT_EQ(t.Elem(e.c, e.r), e.v);
    EXPECT_EQ(t.CellState(e.c, e.r), e.state);
    EXPECT_EQ(t.IsNumber(e.c, e.r), e.state == 0);
  }
}

TEST(TableCSVImport, DelimitersAndHeaderChoices) {
  // One case: input text, delimiter, header flags, the expected size, the name of column 1 and the
  // value of the bottom-right cell.
  struct Case {
    std::string text;
    TCSVDelimiters delim;
    bool colHdr, rowHdr;
    int cols, rows;
    std::string name1;  // first column name
    double last;        // value of the last cell
  };
  // Without column headers the names are C-1 and so on; with row headers the first field is a
  // name, so r1,1,2 gives two columns; # lines before the header are skipped; a quoted field may
  // hold a doubled quote and a line break, and a lone CR ends a record.
  const Case cases[] = {
      {"a,b\n1,2\n3,4\n", csvComma, true, false, 2, 2, "a", 4},
      {"a\tb\n1\t2\n", csvTab, true, false, 2, 1, "a", 2},
      {"a\tb\n1\t2\n", csvUnknown, true, false, 2, 1, "a", 2},
      {"a;b\n1;2\n", static_cast<TCSVDelimiters>(9), true, false, 2, 1, "a", 2},  // out of range: detected
      {"x:y\n5:6", csvColon, true, false, 2, 1, "x", 6},
      {"1;2;3\n4;5;6\n", csvSemicolon, false, false, 3, 2, "C-1", 6},
      {"r1,1,2\nr2,3,4\n", csvComma, false, true, 2, 2, "C-1", 4},
      {"# measured 2024\n# by hand\nid,v\nA,1e-3\n", csvUnknown, true, true, 1, 1, "v", 1e-3},
      {"\"a\"\"b\",\"two\nlines\"\r1,2\r", csvComma, true, false, 2, 1, "a\"b", 2},
      {"a\tb\n\t\n5\t6\n", csvTab, true, false, 2, 2, "a", 6},  // a line of tabs is a record of missing cells
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    TDataTable t;
    TTextImportReport report;
    // A fresh table for each case; the report's message is printed if the code is not csvOK.
    ASSERT_EQ(t.ImportCSVText(k.text, k.delim, k.colHdr, k.rowHdr, report), csvOK) << report.Message;
    EXPECT_EQ(t.NrOfColumns(), k.cols);
    EXPECT_EQ(t.NrOfRows(), k.rows);
    EXPECT_EQ(t.ColName(1), k.name1);
    // Elem(cols, rows) is the last cell of the last record, so this also checks that the expected
    // count was read.
    EXPECT_EQ(t.Elem(k.cols, k.rows), k.last);
  }
  // One table, imported three times, each result checked on its own.
  TDataTable t;
  TTextImportReport report;
  ASSERT_EQ(t.ImportCSVText("# measured 2024\n# by hand\nid,v\nA,1\n", csvComma, true, true, report), csvOK);
  // The two leading # lines are joined with a single space into the table comment, without the #
  // and the blank after it.
  EXPECT_EQ(t.Comment(), "measured 2024 by hand");
  EXPECT_EQ(t.RowName(1), "A");
  ASSERT_EQ(t.ImportCSVText("a\tb\n\t\n", csvTab, true, false, report), csvOK);
  // The record made of a lone tab gives two missing cells, so column 2 shows state 3.
  EXPECT_EQ(t.CellState(2, 1), 3);
  ASSERT_EQ(t.ImportCSVText("\"a\"\"b\",\"two\nlines\"\r1,2\r", csvComma, true, false, report), csvOK);
  // The line break inside the quoted header survives in the name.
  EXPECT_EQ(t.ColName(2), "two\nlines");
}

// Bad input: the result code, the line and column of the fault, and a table
// left exactly as it was (size, values, states, names, no event).
TEST(TableCSVImport, BadInputIsReportedWhereItIsAndChangesNothing) {
  struct Case {
    std::string text;
    // line and column are 1-based; the column counts bytes within the line.
    int code, line, column;
  };
  const Case cases[] = {
      {"a,b\n1,2\n3,x4\n", csvBadNumber, 3, 3},
      {"a,b\n1,2\n3,1,5\n", csvTooManyCells, 3, 5},
      {"a,b\n1,\"2\n", csvBadQuotes, 2, 3},
      {"a,b\n1,\"2\"x\n", csvBadQuotes, 2, 6},
      {"a,b\n1,2.5.1\n", csvBadNumber, 2, 3},
      {"a,b\n1,1,5e999\n", csvTooManyCells, 2, 5},
      {"a,b\n1,5e999\n", csvBadNumber, 2, 3},
      {"a,b\n1,++2\n", csvBadNumber, 2, 3},
      {"a,b\n1,0x10\n", csvBadNumber, 2, 3},
      {"a,b\n1,\"\"\"\n", csvBadQuotes, 2, 3},
      {"", csvNoData, 1, 1},
      {"# only a comment\n\n", csvNoData, 3, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    TDataTable t;
    // A value, a state and a name are set so that any partial write by a failed import would show.
    t.Resize(2, 2);
    t.SetElem(2, 2, 7.5);
    t.SetCellState(1, 2, 32);
    t.SetColName(1, "kept");
    test::EventLog log;
    // log.events must still be empty after a failed import.
    log.Attach(t);
    TTextImportReport report;
    EXPECT_EQ(t.ImportCSVText(k.text, csvComma, true, false, report), k.code);
    EXPECT_EQ(report.Code, k.code);
    EXPECT_EQ(report.Line, k.line);
    EXPECT_EQ(report.Column, k.column);
    // Every failure comes with a non-empty message.
    EXPECT_FALSE(report.Message.empty());
    EXPECT_EQ(t.NrOfColumns(), 2);
    EXPECT_EQ(t.NrOfRows(), 2);
    EXPECT_EQ(t.Elem(2, 2), 7.5);
    EXPECT_EQ(t.CellState(1, 2), 32);
    EXPECT_EQ(t.ColName(1), "kept");
    EXPECT_TRUE(log.events.empty());
  }
  TDataTable t;
  TTextImportReport report;
  // A file inside a missing directory fails as csvCannotRead, both with and without a report
  // argument.
  EXPECT_EQ(t.ImportFromCSV(TempPath("no_such_dir/x.csv"), csvComma, true, false, report), csvCannotRead);
  EXPECT_EQ(t.ImportFromCSV(TempPath("no_such_dir/x.csv"), csvComma, true, false), csvCannotRead);
}

TEST(TableCSVImport, ShortRecordsEndInMissingCellsAndLongNamesAreCut) {
  TDataTable t;
  TTextImportReport report;
  // 60 bytes, more than the 50 a name keeps below.
  const std::string longName(60, 'n');
  // Without row headers, the long word lands in column 1 and is rejected as a number.
  ASSERT_EQ(t.ImportCSVText("a,b,c\n1\n" + longName + "\n", csvComma, true, false, report), csvBadNumber);
  // The header's empty first field stands over the row names and the long field names column 1,
  // cut to 50 bytes; the record q has a row name but no value, so its cell is missing.
  ASSERT_EQ(t.ImportCSVText("," + longName + "\nr,1\nq\n", csvComma, true, true, report), csvOK);
  EXPECT_EQ(t.ColName(1), std::string(50, 'n'));
  EXPECT_EQ(t.Elem(1, 1), 1);
  EXPECT_EQ(t.CellState(1, 2), 3);
  // A record shorter than the header is padded with missing cells rather than rejected.
  ASSERT_EQ(t.ImportCSVText("a,b,c\n1\n", csvComma, true, false, report), csvOK);
  EXPECT_EQ(t.CellState(1, 1), 0);
  EXPECT_EQ(t.CellState(2, 1), 3);
  EXPECT_EQ(t.CellState(3, 1), 3);
}

TEST(TableCSVImport, EventsOfASuccessfulImport) {
  TDataTable t;
  test::EventLog log;
  log.Attach(t);
  TTextImportReport report;
  // The exact list fixes both the set of events and their order: one resize from the default 1x1
  // to 2x1, then the change notices.
  ASSERT_EQ(t.ImportCSVText("a,b\n1,2\n", csvComma, true, false, report), csvOK);
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"resize 1,1->2,1", "change", "names", "attrib", "cellstate", "setup"}));
}

TEST(TableCSVExport, QuotingMissingCellsAndPrecision) {
  TDataTable t;
  t.Resize(2, 2);
  t.SetColName(1, "a;b");
  t.SetColName(2, "say \"hi\"");
  t.SetRowName(1, " padded");
  t.SetRowName(2, "plain");
  t.SetRowAttrib(2, -4);
  t.SetElem(1, 1, 1.0 / 3.0);
  t.SetElem(2, 1, 2.5);
  t.SetElem(1, 2, -1e-300);
  t.SetIsEmpty(2, 2, true);
  t.SetComment("two words");
  // With 3 as first argument, values keep three significant digits (1/3 gives 0.333) and -1e-300
  // stays in exponent form. Names holding the delimiter, a quote or a leading blank are quoted,
  // with inner quotes doubled, and the empty cell is written as nothing.
  EXPECT_EQ(t.CSVText(3, csvSemicolon, true, true, false, false),
            ";\"a;b\";\"say \"\"hi\"\"\"\r\n\" padded\";0.333;2.5\r\nplain;-1e-300;\r\n");
  // With 0, each value gets the shortest text that reads back as the same double; turning on the
  // last two flags adds the # comment line and an attribute column holding the row attributes.
  EXPECT_EQ(t.CSVText(0, csvComma, true, true, true, true),
            "# two words\r\n,attribute,a;b,\"say \"\"hi\"\"\"\r\n\" padded\",0,0.3333333333333333,2.5\r\n"
            "plain,-4,-1e-300,\r\n");
  // 17 digits show the stored binary value of 1/3 in full; with the header flags off, only values
  // are written.
  EXPECT_EQ(t.CSVText(17, csvTab, false, false, false, false), "0.33333333333333331\t2.5\r\n-1e-300\t\r\n");
}

TEST(TableCSVExport, RoundTripThroughFileAndStream) {
  TDataTable t;
  t.Resize(3, 2);
  // UTF-8 bytes and a comma in one name; the comma must be quoted under csvComma for the name to
  // come back whole.
  t.SetColName(1, "\xC3\xA4rger, gro\xC3\x9F");
  // A name starting with # must come back as a name.
  t.SetColName(2, "#2");
  t.SetColName(3, "c");
  t.SetRowName(1, "first");
  t.SetRowName(2, "second \"one\"");
  const double vals[3][2] = {{0.1, -2.5e-7}, {1e300, 0}, {3, 42}};
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r) t.SetElem(c, r, vals[c - 1][r - 1]);
  // The missing cell has to come back missing; only IsNumber is compared for it, not its value.
  t.SetIsEmpty(2, 2, true);
  t.SetComment("round trip");
  for (TCSVDelimiters d : {csvComma, csvColon, csvSemicolon, csvTab}) {
    SCOPED_TRACE(static_cast<int>(d));
    const std::string path = TempPath("round.csv");
    // An empty string means success; the file is read back with the delimiter detected.
    ASSERT_EQ(t.ExportAsCSV(path, 0, d, true, true, false, true), "");
    TDataTable back;
    TTextImportReport report;
    ASSERT_EQ(back.ImportFromCSV(path, csvUnknown, true, true, report), csvOK) << report.Message;
    EXPECT_EQ(back.Comment(), "round trip");
    for (int c = 1; c <= 3; ++c) {
      EXPECT_EQ(back.ColName(c), t.ColName(c));
      for (int r = 1; r <= 2; ++r) {
        EXPECT_EQ(back.RowName(r), t.RowName(r));
        EXPECT_EQ(back.IsNumber(c, r), t.IsNumber(c, r));
        if (t.IsNumber(c, r)) {
          EXPECT_EQ(back.Elem(c, r), vals[c - 1][r - 1]);
        }
      }
    }
    // The stream export differs only in its last flag, and this import is given the delimiter
    // rather than detecting it.
    std::stringstream s;
    ASSERT_EQ(t.ExportAsCSV(s, 0, d, true, true, false, false), "");
    TDataTable fromStream;
    ASSERT_EQ(fromStream.ImportFromCSV(s, d, true, true, report), csvOK);
    // Equal checksums of the cell states show that the stream and file imports marked the same
    // cells missing.
    EXPECT_EQ(fromStream.CRCofCellStates(), back.CRCofCellStates());
    EXPECT_EQ(fromStream.Elem(1, 2), -2.5e-7);
  }
  // A failed export returns a non-empty message rather than throwing.
  EXPECT_EQ(t.ExportAsCSV(TempPath("no_such_dir/x.csv"), 0, csvComma, true, true).empty(), false);
}

}  // namespace
}  // namespace dari
