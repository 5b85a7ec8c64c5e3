/*
 * Checks the XML form of TDataTable. It covers the exact text written for a one-cell table and a
 * round trip of a filled table through a file, a memory stream, an open stream and a string. It
 * also checks that malformed text makes a read fail without changing the table or raising events.
 * Fill builds the table the round-trip and malformed-text tests start from.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "dari/datatable/datatable.h"
#include "dari/datatable/datatable_test_support.h"

namespace dari {
namespace {

std::string TempPath(const std::string& Name) { return ::testing::TempDir() + "dari_table_xml_" + Name; }

// A 2x2 table that uses each written section: markup characters and quotes that need escaping, a
// non-ASCII UTF-8 row name, a negative attribute, a nominal column with identifiers 1 and 3, an
// extreme double, and the cell states 3 and 200.
void Fill(TDataTable& t) {
  t.Resize(2, 2);
  t.SetComment("a & <b>");
  t.SetColName(1, "x \"1\"");
  t.SetColName(2, "kind");
  t.SetRowName(2, "r\xC3\xB6w");
  t.SetColAttrib(2, 9);
  t.SetRowAttrib(1, -3);
  t.SetMScaleType(2, stNominal);
  t.SetNominalID(2, 1, "red");
  t.SetNominalID(2, 3, "<blue>");
  t.SetElem(1, 1, 0.1);
  t.SetElem(1, 2, -2.5e300);
  // Value 3 in nominal column 2 is the identifier that ElemNominal(2, 2) maps back to "<blue>"
  // after each read.
  t.SetElem(2, 2, 3);
  t.SetCellState(2, 1, 3);
  t.SetCellState(1, 2, 200);
}

TEST(TableXml, ExactTextOfASmallTable) {
  TDataTable t;
  t.SetComment("c");
  t.SetElem(1, 1, 1.5);
  // A 1x1 table still writes every section with its defaults: names C-1 and R-1, attributes 0, an
  // Interval vardef and state 0. Each line ends in CRLF.
  EXPECT_EQ(t.XMLText(false, 0, "id"),
            "<datatable id=\"id\">\r\n<comment>c</comment>\r\n<size>1 1</size>\r\n"
            "<colnames>\r\n<col i=\"1\">C-1</col>\r\n</colnames>\r\n<rownames>\r\n<row i=\"1\">R-1</row>\r\n</rownames>\r\n"
            "<colattrib>\r\n<col i=\"1\">0</col>\r\n</colattrib>\r\n<rowattrib>\r\n<row i=\"1\">0</row>\r\n</rowattrib>\r\n"
            "<vardef i=\"1\" scale=\"Interval\"></vardef>\r\n<datacells>\r\n<cell c=\"1\" r=\"1\" s=\"0\">1.5</cell>\r\n"
            "</datacells>\r\n</datatable>\r\n");
}

TEST(TableXml, RoundTripThroughEverySource) {
  TDataTable t;
  Fill(t);
  const std::string path = TempPath("t.xml");
  t.SaveAsXMLFile(path, 0, "T");
  TMemoryStream ms;
  t.WriteToXMLStream(&ms, true, 0, "");
  std::stringstream open;
  // Two tables, with ids a and b, go into one stream, so each reader must pick its table by id.
  t.WriteToOpenXMLFile(open, false, 0, "a");
  t.WriteToOpenXMLFile(open, false, 0, "b");
  const std::string two = open.str();
  for (int source = 0; source < 4; ++source) {
    SCOPED_TRACE(source);
    TDataTable back;
    // Writing left the stream at its end; only source 1 reads from it.
    ms.SetPosition(0);
    int at = 0;
    bool ok = false;
    switch (source) {
      case 0: ok = back.LoadFromXMLFile(path, "T"); break;
      case 1: ok = back.ReadFromXMLStream(&ms, ""); break;
      case 2: ok = back.ReadFromOpenXMLFile(open, "b"); break;
      default: ok = back.ReadFromXMLString(two, at, "a"); break;
    }
    ASSERT_TRUE(ok);
    if (source == 1) {
      EXPECT_EQ(ms.Position(), ms.Size());
    }
    if (source == 3) {
      // After table a has been read, the offset points where table b begins.
      EXPECT_EQ(static_cast<size_t>(at), two.find("<datatable id=\"b\""));
    }
    EXPECT_EQ(back.Comment(), "a & <b>");
    EXPECT_EQ(back.CRCofNamesAndAttributes(), t.CRCofNamesAndAttributes());
    EXPECT_EQ(back.CRCofCellStates(), t.CRCofCellStates());
    EXPECT_EQ(back.NumericData->Elem(1, 1), 0.1);
    EXPECT_EQ(back.NumericData->Elem(1, 2), -2.5e300);
    EXPECT_EQ(back.ElemNominal(2, 2), "<blue>");
  }
}

TEST(TableXml, HostileElementsLeaveTheTableAlone) {
  const std::string head = "<datatable id=\"\"><size>2 1</size><datacells>";
  // Each text is wrong in one way: empty, unclosed, a column past the declared 2, a non-numeric
  // value, a state above 255, an unknown scale, index 0, an attribute outside 32 bits, a negative
  // or huge size, a cell before the size, an unknown entity, a nested table, or a cell outside
  // datacells.
  const std::string cases[] = {
      "",
      "<datatable id=\"\"><size>1 1</size>",
      head + "<cell c=\"3\" r=\"1\">1</cell></datacells></datatable>",
      head + "<cell c=\"1\" r=\"1\">one</cell></datacells></datatable>",
      head + "<cell c=\"1\" r=\"1\" s=\"256\">1</cell></datacells></datatable>",
      head + "</datacells><vardef i=\"1\" scale=\"Huge\"></vardef></datatable>",
      head + "</datacells><colnames><col i=\"0\">x</col></colnames></datatable>",
      head + "</datacells><rowattrib><row i=\"1\">3000000000</row></rowattrib></datatable>",
      "<datatable><size>-1 2</size></datatable>",
      "<datatable><size>100000 100000</size></datatable>",
      "<datatable><cell c=\"1\" r=\"1\">1</cell><size>1 1</size></datatable>",
      "<datatable><size>1 1</size><colnames><col i=\"1\">a &bogus; b</col></colnames></datatable>",
      "<datatable><size>1 1</size><datatable></datatable>",
      "<datatable><size>1 1</size><cell c=\"1\" r=\"1\">1</cell></datatable>",  // cell outside datacells
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    TDataTable t;
    Fill(t);
    const std::string before = t.XMLText(false, 0, "");
    test::EventLog log;
    log.Attach(t);
    int at = 0;
    // The read must fail as a whole: the offset stays 0, the table writes the same text as before
    // and no event reaches the log.
    EXPECT_FALSE(t.ReadFromXMLString(text, at, ""));
    EXPECT_EQ(at, 0);
    EXPECT_EQ(t.XMLText(false, 0, ""), before);
    EXPECT_TRUE(log.events.empty());
  }
  TDataTable t;
  int at = 5;
  EXPECT_FALSE(t.ReadFromXMLString("abc", at, ""));
  // A missing directory makes loading return false, while saving throws.
  EXPECT_FALSE(t.LoadFromXMLFile(TempPath("no_such_dir/x.xml"), ""));
  EXPECT_THROW(t.SaveAsXMLFile(TempPath("no_such_dir/x.xml"), 0, ""), DARIDataTableError);
}

}  // namespace
}  // namespace dari
