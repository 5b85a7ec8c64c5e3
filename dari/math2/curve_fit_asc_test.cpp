/*
 * Tests TCurveFit's plain-text ASC table format and the two header helpers behind it. Export
 * writes a comment line, the column and row counts, a line of three flags and a column-name line,
 * then one tab-separated line per pair. Import parses the same layout and replaces the stored
 * pairs and sums. A rejected file must return a negative code or throw, and must leave the
 * accumulator exactly as it was. ParseQuotedName is fed one character at a time as a small state
 * machine, and ReadHeaderOfASC returns the header fields on their own.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "dari/base/asc_header.h"
#include "dari/math2/curve_fit.h"
#include "dari/math2/math2_error.h"

namespace dari {
namespace {

std::string TempPath(const std::string& Name) { return ::testing::TempDir() + "dari_curve_asc_" + Name; }

void WriteFile(const std::string& Path, const std::string& Text) {
  // Binary mode writes "\r\n" and "\n" byte for byte, so the tests see the exact line endings.
  std::ofstream f(Path, std::ios::binary);
  f << Text;
}

std::string ReadFile(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST(CurveFitASC, ExportWritesTheHeaderAndFixedPointLines) {
  TCurveFit cf;
  cf.EnterStatValue(1, 2.345);
  cf.EnterStatValue(-0.5, 10);
  cf.EnterStatValue(3.14159, 0);
  const std::string path = TempPath("three.asc");
  // The last argument is the number of decimals (2.345 becomes 2.35), a line break inside the
  // comment becomes spaces, and "" means success.
  ASSERT_EQ(cf.ExportAsASC(path, "line one\r\nline two", 2), "");
  EXPECT_EQ(ReadFile(path),
            "line one  line two\r\n2\t;nr. of columns\r\n3\t;nr. of rows\r\n"
            "FALSE TRUE FALSE\t;row attributes, column names, row names\r\nx   y\r\n"
            "1.00\t2.35\r\n-0.50\t10.00\r\n3.14\t0.00\r\n");
  // An empty comment makes the exporter write a default first line that ends with the path.
  ASSERT_EQ(cf.ExportAsASC(path, "", 0), "");
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.substr(0, text.find('\r')), "Exported by VOK TCurveFit component: " + path);
  // A missing directory is reported as a non-empty message, not as an exception.
  EXPECT_FALSE(cf.ExportAsASC(TempPath("no_such_dir/x.asc"), "", 2).empty());
}

TEST(CurveFitASC, RoundTripGivesFreshSums) {
  TCurveFit out;
  out.EnterStatValue(1, 2);
  out.EnterStatValue(3, 4.5);
  const std::string path = TempPath("round.asc");
  ASSERT_EQ(out.ExportAsASC(path, "c", 3), "");
  TCurveFit in;
  // Import discards this pair, so the sums below come only from the file's two pairs (sumx = 1 +
  // 3).
  in.EnterStatValue(100, 100);  // replaced, not added to
  ASSERT_EQ(in.ImportASC(path), 0);
  EXPECT_EQ(in.NumData(), 2);
  EXPECT_EQ(in.DataX(2), 3);
  EXPECT_EQ(in.DataY(2), 4.5);
  EXPECT_EQ(in.Sums().sumx, 4);
  EXPECT_EQ(in.Sums().sumxy, 15.5);  // 1*2 + 3*4.5
  EXPECT_EQ(in.MaxX(), 3);
  EXPECT_EQ(in.MeanY(), 3.25);
}

TEST(CurveFitASC, ImportReadsQuotedNamesRowAttributesAndRowNames) {
  const std::string path = TempPath("names.asc");
  // With all three flags set, each row carries an attribute (7) and a quoted name before its
  // values, and a value may have a sign or an exponent.
  WriteFile(path,
            "comment\n2 ;cols\n2 ;rows\ntrue TRUE true ;flags\n\"first x\" \"y\"\n"
            "7 \"row one\" 1.5 -2\n8 \"row two\" 2.5e1 +3\n");
  TCurveFit cf;
  ASSERT_EQ(cf.ImportASC(path), 0);
  EXPECT_EQ(cf.NumData(), 2);
  EXPECT_EQ(cf.DataX(1), 1.5);
  EXPECT_EQ(cf.DataY(1), -2);
  EXPECT_EQ(cf.DataX(2), 25);
  EXPECT_EQ(cf.DataY(2), 3);
}

// Bad files: the code, and the accumulator left as it was.
TEST(CurveFitASC, HostileFilesChangeNothing) {
  struct Case {
    std::string text;
    int code;
  };
  const Case cases[] = {
      {"c\n2\n2\nFALSE TRUE FALSE\nx y\n1 2\n3 a\n", -6},
      {"c\n2\n2\nFALSE TRUE FALSE\nx y\n1 2\n", -6},
      {"c\n2\n1\nTRUE FALSE FALSE\nq 1 2\n", -5},
      {"c\n2\n1\nFALSE FALSE FALSE TRUE\n1 2\n", -7},
      {"c\n2\n-1\nFALSE FALSE FALSE\n", ascBadRows},
      {"c\n2\n2000000000\nFALSE FALSE FALSE\n1 2\n", ascBadRows},
      {"c\n0\n1\nFALSE FALSE FALSE\n1 2\n", ascBadColumns},
      {"c\nabc\n1\nFALSE FALSE FALSE\n1 2\n", ascBadColumns},
      {"c\n2\n1\nMAYBE FALSE FALSE\n1 2\n", ascBadFlags},
      {"c\n2\n1\n", ascHeaderTooShort},
      {"c\n2\n1\nFALSE FALSE FALSE\n1,5 2\n", -6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    const std::string path = TempPath("bad.asc");
    WriteFile(path, k.text);
    TCurveFit cf;
    // The single pair (2, 3), with sumxy 6, must survive each rejected file unchanged.
    cf.EnterStatValue(2, 3);
    EXPECT_EQ(cf.ImportASC(path), k.code);
    EXPECT_EQ(cf.NumData(), 1);
    EXPECT_EQ(cf.DataX(1), 2);
    EXPECT_EQ(cf.Sums().sumxy, 6);
  }
  TCurveFit cf;
  EXPECT_EQ(cf.ImportASC(TempPath("no_such_dir/x.asc")), ascCannotOpen);
  const std::string path = TempPath("three_cols.asc");
  WriteFile(path, "c\n3\n1\nFALSE FALSE FALSE\n1 2 3\n");
  // Three columns make a readable file, yet this case throws DARIMath2Error instead of returning a
  // code.
  try {
    cf.ImportASC(path);
    FAIL() << "no exception";
  } catch (const DARIMath2Error& e) {
    EXPECT_STREQ(e.what(), "TCurveFit.ImportASC: number of columns must be 2 (is actually 3).");
  }
}

TEST(ParseQuotedName, QuotedAndBareNames) {
  struct Case {
    std::string input;
    std::string name;
    size_t consumed;  // characters fed until the name was complete
  };
  // A bare name ends at the first blank after it, so "\r\nx" completes on the fourth character;
  // leading whitespace is skipped.
  const Case cases[] = {
      {"  \"two words\" rest", "two words", 13},
      {"\r\nx   y", "x", 4},
      {"\"\"", "", 2},
      {"\"unclosed", "", 0},  // never complete
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.input);
    std::string name;
    TQuotedStrState st = qsIdle;
    size_t fed = 0;
    bool done = false;
    while (fed < k.input.size() && !done) done = ParseQuotedName(k.input[fed++], '"', name, st);
    if (k.consumed == 0) {
      EXPECT_FALSE(done);
    } else {
      EXPECT_TRUE(done);
      EXPECT_EQ(st, qsDone);
      EXPECT_EQ(name, k.name);
      EXPECT_EQ(fed, k.consumed);
    }
  }
  std::string name;
  TQuotedStrState st = qsIdle;
  // Characters beyond MaxQuotedNameLength are dropped rather than lengthening the name.
  for (int i = 0; i < 300; ++i) ParseQuotedName('n', '"', name, st);
  EXPECT_EQ(name.size(), MaxQuotedNameLength);
}

TEST(ReadHeaderOfASC, FieldsOfAHeader) {
  const std::string path = TempPath("header.asc");
  // The control byte \x01 is stripped from the comment, and a header with only three flags sets
  // the fourth output to false.
  WriteFile(path, "my\x01 comment\r\n3\t;nr. of columns\r\n1\t;rows\r\nFALSE TRUE TRUE\t;flags\r\nn a b c\r\n");
  std::string comment;
  int cols = 0, rows = 0;
  bool ra = true, cn = false, rn = false, fu = true;
  ASSERT_EQ(ReadHeaderOfASC(path, comment, cols, rows, ra, cn, rn, fu), 0);
  EXPECT_EQ(comment, "my comment");
  EXPECT_EQ(cols, 3);
  EXPECT_EQ(rows, 1);
  EXPECT_FALSE(ra);
  EXPECT_TRUE(cn);
  EXPECT_TRUE(rn);
  EXPECT_FALSE(fu);
  EXPECT_EQ(ReadHeaderOfASC(TempPath("missing.asc"), comment, cols, rows, ra, cn, rn, fu), ascCannotOpen);
}

}  // namespace
}  // namespace dari
