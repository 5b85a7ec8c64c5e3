/*
 * Tests the XML form of TKohonen in three ways: the exact text written for a small map, round
 * trips through a file, a memory stream and a shared std::stream that holds other content, and a
 * set of malformed elements. Each rejected input must return false and leave the map's XMLText
 * unchanged byte for byte. Files are written under the test temp directory.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "dari/kohonen/kohonen.h"

namespace dari {
namespace {

std::string TempPath(const std::string& Name) { return ::testing::TempDir() + "dari_kohonen_xml_" + Name; }

// Builds a 2 by 1 map with two inputs and a comment holding <, >, & and a quote. Its weights stay
// zero and CurStep keeps its default 1, as the expected text in ExactTextOfASmallMap shows; mean 2
// stays 0 while its standard deviation is set to 1.
void MakeSmallMap(TKohonen& k) {
  k.SetSizeX(2);
  k.SetSizeY(1);
  k.SetNrOfInSens(2);  // weights are zeros now
  k.SetComment("a <b> & \"c\"");
  k.SetInitialNeighbors(3);
  k.SetNrOfTrnSteps(50);
  k.SetInitialAlpha(0.25);
  k.SetCyclic(true);
  k.MeanVec.SetVal(1, 10);
  k.StdDevVec.SetVal(1, 2);
  k.StdDevVec.SetVal(2, 1);
}

TEST(KohonenXml, ExactTextOfASmallMap) {
  TKohonen k;
  MakeSmallMap(k);
  EXPECT_EQ(k.XMLText(false, "m&1"),
            "<kohonen id=\"m&amp;1\">\r\n<sizex>2</sizex>\r\n<sizey>1</sizey>\r\n<nrinsens>2</nrinsens>\r\n"
            "<comment>a &lt;b&gt; &amp; &quot;c&quot;</comment>\r\n<maxneighb>3</maxneighb>\r\n"
            "<maxsteps>50</maxsteps>\r\n<maxalpha>0.25</maxalpha>\r\n<currentstep>1</currentstep>\r\n"
            "<cyclic>TRUE</cyclic>\r\n<meanstddev i=\"1\">10 2</meanstddev>\r\n"
            "<meanstddev i=\"2\">0 1</meanstddev>\r\n<cell x=\"1\" y=\"1\">0 0</cell>\r\n"
            "<cell x=\"2\" y=\"1\">0 0</cell>\r\n</kohonen>\r\n");
}

TEST(KohonenXml, RoundTripThroughFileStreamAndOpenFile) {
  TKohonen k;
  k.SetSizeX(3);
  k.SetSizeY(2);
  k.SetNrOfInSens(4);
  k.SetWeigtsToRandom();
  k.SetComment("trained");
  k.MeanVec.SetVal(3, -1.5);
  k.StdDevVec.SetVal(3, 0.1);
  const std::string path = TempPath("map.xml");
  k.SaveAsXMLFile(path, "one");
  TMemoryStream ms;
  k.WriteToXMLStream(&ms, true, "");
  std::stringstream open;
  // The open stream holds an unrelated tag and then two maps, so reading id y must pass over the x
  // element first.
  open << "<other/>\n";
  k.WriteToOpenXMLFile(open, false, "x");
  k.WriteToOpenXMLFile(open, false, "y");
  for (int source = 0; source < 3; ++source) {
    SCOPED_TRACE(source);
    TKohonen back;
    // WriteToXMLStream left ms at its end, so it is rewound before each read.
    ms.SetPosition(0);
    const bool ok = source == 0   ? back.LoadFromXMLFile(path, "one")
                    : source == 1 ? back.ReadFromXMLStream(&ms, "")
                                  : back.ReadFromOpenXMLFile(open, "y");
    ASSERT_TRUE(ok);
    if (source == 1) {
      // The stream reader also skips the CR LF after the closing tag, so it stops exactly at the
      // stream's size.
      EXPECT_EQ(ms.Position(), ms.Size());
    }
    EXPECT_EQ(back.SizeX(), 3);
    EXPECT_EQ(back.SizeY(), 2);
    EXPECT_EQ(back.NrOfInSens(), 4);
    // Reading the map also resized the training data to four columns, one per input.
    EXPECT_EQ(back.TrainData()->NrOfColumns(), 4);
    EXPECT_EQ(back.Comment(), "trained");
    for (int x = 1; x <= 3; ++x)
      for (int y = 1; y <= 2; ++y)
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(back.Weights(x, y, i), k.Weights(x, y, i));
  }
}

TEST(KohonenXml, HostileElementsLeaveTheMapAlone) {
  const std::string head = "<kohonen id=\"\"><sizex>1</sizex><sizey>1</sizey><nrinsens>1</nrinsens>";
  // Each case fails for one reason: no element, no closing tag, a weight that is not a number, x
  // beyond SizeX, one value too many, i = 0, a cyclic value other than TRUE/FALSE, a zero size,
  // sizes whose product cannot fit the element's length, a size after a cell, and an id that does
  // not match.
  const std::string cases[] = {
      "",
      "<kohonen>",
      head + "<cell x=\"1\" y=\"1\">abc</cell></kohonen>",
      head + "<cell x=\"2\" y=\"1\">1</cell></kohonen>",
      head + "<cell x=\"1\" y=\"1\">1 2</cell></kohonen>",
      head + "<meanstddev i=\"0\">1 2</meanstddev></kohonen>",
      head + "<cyclic>yes</cyclic></kohonen>",
      "<kohonen><sizex>0</sizex><sizey>1</sizey><nrinsens>1</nrinsens></kohonen>",
      "<kohonen><sizex>100000</sizex><sizey>100000</sizey><nrinsens>100000</nrinsens><cell x=\"1\" y=\"1\">1</cell>"
      "</kohonen>",
      head + "<cell x=\"1\" y=\"1\">1</cell><sizex>2</sizex></kohonen>",
      "<kohonen id=\"a\"><sizex>1</sizex><sizey>1</sizey><nrinsens>1</nrinsens></kohonen>",  // other id
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    TKohonen k;
    MakeSmallMap(k);
    const std::string before = k.XMLText(false, "");
    // Only the id-a case gets DataID b. The others use an empty DataID, which takes the first
    // kohonen element.
    EXPECT_FALSE(k.ReadFromXMLText(text, text.find("id=\"a\"") != std::string::npos ? "b" : ""));
    EXPECT_EQ(k.XMLText(false, ""), before);
  }
  TKohonen k;
  // A missing directory makes the read return false and the write throw DARIError.
  EXPECT_FALSE(k.LoadFromXMLFile(TempPath("no_such_dir/x.xml"), ""));
  EXPECT_THROW(k.SaveAsXMLFile(TempPath("no_such_dir/x.xml"), ""), DARIError);
}

}  // namespace
}  // namespace dari
