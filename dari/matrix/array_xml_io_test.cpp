/*
 * These tests check the XML form of TMat3D and TMat4D through their public members. They cover the
 * exact text written for a small cube, round trips through a memory stream and through string
 * streams compared by data CRC, and refused input. The stream round trip also checks that the id
 * is taken, that the position ends past the element and that OnChange fires. The refused cases
 * check that a filled 2 x 2 x 2 matrix stays unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "dari/matrix/mat3d.h"
#include "dari/matrix/mat4d.h"

namespace dari {
namespace {

TEST(ArrayXmlForm, Mat3DTextAndRoundTrip) {
  TMat3D a;
  a.Resize(1, 1, 2);
  a.SetVal(1, 1, 1, 0.5);
  a.SetVal(1, 1, 2, -3);
  std::ostringstream out;
  a.WriteToOpenXMLFile(out, false, "cube");
  // Without a header the text is the bare element. It has CRLF line ends, numplanes for the third
  // extent and an l attribute on each cell.
  EXPECT_EQ(out.str(),
            "<matrix id=\"cube\">\r\n"
            "<numcols>1</numcols>\r\n"
            "<numrows>1</numrows>\r\n"
            "<numplanes>2</numplanes>\r\n"
            "<cell c=\"1\" r=\"1\" l=\"1\">0.5</cell>\r\n"
            "<cell c=\"1\" r=\"1\" l=\"2\">-3</cell>\r\n"
            "</matrix>\r\n");

  TMat3D b;
  b.Resize(2, 3, 4);
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 3; ++r)
      for (int l = 1; l <= 4; ++l) b.SetVal(c, r, l, c * 100 + r * 10 + l + 0.1);
  TMemoryStream s;
  b.WriteToXMLStream(&s, true, "b");
  s.SetPosition(0);
  TMat3D w;
  int events = 0;
  w.SetOnChange([&](TObject*) { ++events; });
  EXPECT_TRUE(w.ReadFromXMLStream(&s, "b"));
  EXPECT_EQ(w.CRCofData(), b.CRCofData());
  EXPECT_EQ(w.NrOfLayers(), 4);
  EXPECT_EQ(w.DataID(), "b");
  // The element is the last thing written, so a read that stops right after it leaves the position
  // at the stream's size.
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_GE(events, 1);
}

TEST(ArrayXmlForm, Mat4DRoundTripThroughAnOpenFile) {
  TMat4D a;
  a.Resize(2, 1, 2, 3);
  for (int t = 1; t <= 3; ++t)
    for (int l = 1; l <= 2; ++l)
      for (int c = 1; c <= 2; ++c) a.SetVal(c, 1, l, t, 1.0 / (c + 2 * l + 7 * t));
  std::ostringstream out;
  a.WriteToOpenXMLFile(out, true, "four");
  std::istringstream in(out.str());
  TMat4D w;
  EXPECT_TRUE(w.ReadFromOpenXMLFile(in, "four"));
  EXPECT_EQ(w.NrOfTimeSlots(), 3);
  EXPECT_EQ(w.CRCofData(), a.CRCofData());
  EXPECT_NE(out.str().find("<numtimeslots>3</numtimeslots>"), std::string::npos);
  EXPECT_NE(out.str().find("<cell c=\"2\" r=\"1\" l=\"2\" t=\"3\">"), std::string::npos);
}

TEST(ArrayXmlForm, WrongRankAndEmptySizesLeaveTheArrayAlone) {
  // Each element is refused for rank 3: two carry the wrong set of counts, one has a zero layer
  // count and one has a cell without l.
  const char* cases[] = {
      // a matrix element has no layer count
      "<matrix><numcols>1</numcols><numrows>1</numrows><cell c=\"1\" r=\"1\">1</cell></matrix>",
      "<matrix><numcols>1</numcols><numrows>1</numrows><numplanes>0</numplanes></matrix>",
      "<matrix><numcols>1</numcols><numrows>1</numrows><numplanes>1</numplanes>"
      "<numtimeslots>1</numtimeslots></matrix>",
      "<matrix><numcols>1</numcols><numrows>1</numrows><numplanes>1</numplanes>"
      "<cell c=\"1\" r=\"1\">1</cell></matrix>",  // no layer index
  };
  for (const char* text : cases) {
    TMat3D a;
    a.Resize(2, 2, 2);
    a.Fill(5);
    const std::string before = a.CRCofData();
    std::istringstream in(text);
    EXPECT_FALSE(a.ReadFromOpenXMLFile(in, "")) << text;
    EXPECT_EQ(a.CRCofData(), before) << text;
    EXPECT_EQ(a.NrOfColumns(), 2) << text;
  }
  TMat4D m;
  EXPECT_FALSE(m.LoadFromXMLFile(::testing::TempDir() + "dari_missing.xml", ""));
  EXPECT_THROW(m.SaveAsXMLFile(::testing::TempDir() + "no_dir/x.xml", "x"), DARIMatrixError);
}

}  // namespace
}  // namespace dari
