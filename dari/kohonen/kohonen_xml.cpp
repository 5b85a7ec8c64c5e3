// TKohonen: the XML form of a map.
//
// The element is parsed completely into scratch values (sizes, parameters,
// scaling vectors, weights) before the map is touched, and every size is
// checked against the length of the element before anything is allocated.
#include <cstdio>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "dari/base/error.h"
#include "dari/kohonen/kohonen.h"
#include "dari/matrix/internal/matrix_formats.h"
#include "dari/matrix/internal/xml_scan.h"
#include "dari/platform/exceptions.h"
#include "dari/vector/internal/persist_io.h"

namespace dari {

namespace {

using Tag = TKohonen::TKohonenXMLTag;

using detail::IsXmlSpace;

std::string_view Trim(std::string_view t) { return detail::XmlTrim(t); }

Tag TagOf(std::string_view Name) { return detail::XmlTagOf<Tag>(TKohonen::TKohonenXMLTagTexts, Name); }

// Parses the trimmed text as a 32-bit value. Value is written only on success, so a failed parse
// leaves the default held in TParsedMap.
bool IntOf(std::string_view Text, int& Value) {
  int32_t v = 0;
  if (!detail::ParseValue(Trim(Text), v)) return false;
  Value = v;
  return true;
}

// The values of a map as read, before they replace the map's.
struct TParsedMap {
  // The sizes start at 0 so that a map missing any of the three size tags fails the check in
  // prepare. The other fields keep these defaults when their tags are absent.
  int SizeX = 0, SizeY = 0, NrInSens = 0;
  int MaxNeighb = 2, MaxSteps = 200, CurStep = 1;
  double MaxAlpha = 1.0;
  bool Cyclic = false;
  std::string Comment;
  // With SizeY 2 and NrInSens 4, the cell x=2, y=1 starts at ((2-1)*2 + 0)*4 = 8. The layout has x
  // outermost and the input index innermost, which is the same order XMLText writes.
  std::vector<double> Mean, StdDev, Weights;  // Weights: ((x - 1) SizeY + y - 1) NrInSens + i - 1
};

// Finds the element of DataID in Text and parses it. ElementEnd receives the
// offset after "</kohonen>".
bool ParseMap(std::string_view Text, const std::string& DataID, TParsedMap& M, size_t& ElementEnd) {
  // Scans tags from the start of Text until a kohonen opening tag matches. An empty DataID takes
  // the first one; otherwise the tag's id attribute must equal DataID. Running out of tags fails,
  // and begin takes pos as NextXmlTag left it.
  size_t pos = 0;
  detail::TXmlTag item;
  size_t begin = std::string_view::npos;
  while (begin == std::string_view::npos) {
    if (!detail::NextXmlTag(Text, pos, item)) return false;
    if (item.Name != "kohonen") continue;
    const std::string* id = detail::XmlTagAttribute(item, "id");
    if (DataID.empty() || (id != nullptr && *id == DataID)) begin = pos;
  }
  // The first closing tag after begin ends the element, and ElementEnd skips its 10 characters.
  // The element view stops at that tag so the value scan cannot run into a later element. length
  // is the span the size check in prepare measures against.
  const size_t end = Text.find("</kohonen>", begin);
  if (end == std::string_view::npos) return false;
  ElementEnd = end + 10;
  const std::string_view element = Text.substr(0, end);
  const size_t length = end - begin;
  bool weightsReady = false;
  // Runs once, either at the first meanstddev or cell tag or at the end. It checks the sizes and
  // then allocates zero-filled vectors, so cells and means that are absent from the element read
  // as 0.
  auto prepare = [&]() {
    // Every listed value needs at least two bytes: the sizes may not ask for
    // more values than the element could hold.
    if (M.SizeX < 1 || M.SizeY < 1 || M.NrInSens < 1) return false;
    // The product is taken in 64 bits so three int sizes cannot overflow. For a 1x1x1 map the need
    // is 1 + 2 = 3 values, which requires a length of at least 4. Sizes of 100000 each ask for
    // about 1e15 values and fail before anything is allocated.
    const uint64_t n = static_cast<uint64_t>(M.SizeX) * static_cast<uint64_t>(M.SizeY) *
                       static_cast<uint64_t>(M.NrInSens);
    if (n + 2 * static_cast<uint64_t>(M.NrInSens) > length / 2 + 1) return false;
    M.Weights.assign(static_cast<size_t>(n), 0.0);
    M.Mean.assign(static_cast<size_t>(M.NrInSens), 0.0);
    M.StdDev.assign(static_cast<size_t>(M.NrInSens), 0.0);
    weightsReady = true;
    return true;
  };
  pos = begin;
  // Walks the tags inside the element, skipping closing tags; an opening tag's Content is the text
  // that is parsed.
  while (detail::NextXmlTag(element, pos, item)) {
    if (item.Name.front() == '/') continue;
    const Tag tag = TagOf(item.Name);
    const std::string_view c = item.Content;
    const bool sizeTag = tag == TKohonen::xmlSizeX || tag == TKohonen::xmlSizeY || tag == TKohonen::xmlNrInsens;
    // Once the values are allocated, a later size tag would change the layout under them, so it
    // fails the parse.
    if (sizeTag && weightsReady) return false;  // sizes come before the values
    switch (tag) {
      case TKohonen::xmlSizeX:
        if (!IntOf(c, M.SizeX)) return false;
        break;
      case TKohonen::xmlSizeY:
        if (!IntOf(c, M.SizeY)) return false;
        break;
      case TKohonen::xmlNrInsens:
        if (!IntOf(c, M.NrInSens)) return false;
        break;
      case TKohonen::xmlMaxNeighb:
        if (!IntOf(c, M.MaxNeighb)) return false;
        break;
      case TKohonen::xmlMaxSteps:
        if (!IntOf(c, M.MaxSteps)) return false;
        break;
      case TKohonen::xmlCurStep:
        if (!IntOf(c, M.CurStep)) return false;
        break;
      case TKohonen::xmlMaxAlpha:
        if (!detail::ParseValue(Trim(c), M.MaxAlpha)) return false;
        break;
      // Only the exact words TRUE and FALSE are accepted after trimming, matching what XMLText
      // writes.
      case TKohonen::xmlCyclic: {
        const std::string_view v = Trim(c);
        if (v != "TRUE" && v != "FALSE") return false;
        M.Cyclic = v == "TRUE";
        break;
      }
      case TKohonen::xmlComment:
        if (!detail::XmlUnescape(c, M.Comment)) return false;
        break;
      case TKohonen::xmlMeanStdDev:
      case TKohonen::xmlCell: {
        if (!weightsReady && !prepare()) return false;
        std::string_view rest = c;
        // Reads the next whitespace-separated token of rest into v and consumes it. It fails on an
        // empty token, meaning the values ran out, or on a token that does not parse.
        auto next = [&rest](double& v) {
          rest = Trim(rest);
          size_t e = 0;
          while (e < rest.size() && !IsXmlSpace(rest[e])) ++e;
          const bool ok = e > 0 && detail::ParseValue(rest.substr(0, e), v);
          rest.remove_prefix(e);
          return ok;
        };
        if (tag == TKohonen::xmlMeanStdDev) {
          int i = 0;
          const std::string* is = detail::XmlTagAttribute(item, "i");
          // The i attribute is required and 1-based, so i = 0 or i above NrInSens fails. The mean
          // comes first, then the standard deviation.
          if (is == nullptr || !IntOf(*is, i) || i < 1 || i > M.NrInSens) return false;
          if (!next(M.Mean[static_cast<size_t>(i - 1)]) || !next(M.StdDev[static_cast<size_t>(i - 1)])) return false;
        } else {
          int x = 0, y = 0;
          const std::string* xs = detail::XmlTagAttribute(item, "x");
          const std::string* ys = detail::XmlTagAttribute(item, "y");
          // Both coordinates are required and 1-based within the sizes. A repeated cell overwrites
          // the earlier values.
          if (xs == nullptr || ys == nullptr || !IntOf(*xs, x) || !IntOf(*ys, y) || x < 1 || x > M.SizeX || y < 1 ||
              y > M.SizeY)
            return false;
          const size_t base = (static_cast<size_t>(x - 1) * static_cast<size_t>(M.SizeY) + static_cast<size_t>(y - 1)) *
                              static_cast<size_t>(M.NrInSens);
          for (size_t i = 0; i < static_cast<size_t>(M.NrInSens); ++i)
            if (!next(M.Weights[base + i])) return false;
        }
        // Text left over after the expected count fails the parse, so a cell holding "1 2" for a
        // single input is rejected.
        if (!Trim(rest).empty()) return false;
        break;
      }
      default:
        break;  // unknown elements are ignored
    }
  }
  // An element that has sizes but no values still passes through prepare. Its sizes are therefore
  // checked, and the map reads as all zeros.
  return weightsReady || prepare();
}

}  // namespace

// Writes the sizes first, then the comment, parameters, mean/stddev pairs and cells. ParseMap
// needs this order because a size after a value fails. Lines end in CR LF, and the id and comment
// are escaped. Cells go x outer and y inner, with the inputs separated by spaces.
std::string TKohonen::XMLText(bool CreateHeader, const std::string& DataID) const {
  std::string out;
  if (CreateHeader) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  out += "<kohonen id=\"" + detail::XmlEscape(DataID) + "\">\r\n";
  auto line = [&out](Tag t, const std::string& v) {
    const std::string_view name = TKohonenXMLTagTexts[t];
    out += "<";
    out += name;
    out += ">" + v + "</";
    out += name;
    out += ">\r\n";
  };
  auto exact = [](double x) {
    std::string s;
    detail::AppendExactText(s, x);
    return s;
  };
  line(xmlSizeX, std::to_string(FSizeX));
  line(xmlSizeY, std::to_string(FSizeY));
  line(xmlNrInsens, std::to_string(FNrInSens));
  line(xmlComment, detail::XmlEscape(FComment));
  line(xmlMaxNeighb, std::to_string(FMaxNeighb));
  line(xmlMaxSteps, std::to_string(FMaxSteps));
  line(xmlMaxAlpha, exact(FMaxAlpha));
  line(xmlCurStep, std::to_string(FCurStep));
  line(xmlCyclic, FCyclic ? "TRUE" : "FALSE");
  for (int i = 1; i <= FNrInSens; ++i)
    out += "<meanstddev i=\"" + std::to_string(i) + "\">" + exact(MeanVec.GetVal(i)) + " " +
           exact(StdDevVec.GetVal(i)) + "</meanstddev>\r\n";
  for (int x = 1; x <= FSizeX; ++x)
    for (int y = 1; y <= FSizeY; ++y) {
      out += "<cell x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\">";
      for (int i = 1; i <= FNrInSens; ++i) {
        if (i > 1) out += ' ';
        detail::AppendExactText(out, FKohMat.GetVal(x, y, i));
      }
      out += "</cell>\r\n";
    }
  out += "</kohonen>\r\n";
  return out;
}

// Throws EStreamError whenever the stream is in a failed state after the write, including a state
// that had already failed before it.
void TKohonen::WriteToOpenXMLFile(std::ostream& OutFile, bool CreateHeader, const std::string& DataID) const {
  const std::string text = XMLText(CreateHeader, DataID);
  OutFile.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!OutFile) throw EStreamError("Component \"" + Name() + "\": cannot write XML text");
}

// A null stream writes nothing and raises no error, unlike the file writer and the std::ostream
// writer.
void TKohonen::WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) const {
  if (OutStream == nullptr) return;
  const std::string text = XMLText(CreateHeader, DataID);
  OutStream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TKohonen::SaveAsXMLFile(const std::string& FName, const std::string& DataID) const {
  if (!detail::WriteWholeFile(FName, XMLText(true, DataID)))
    throw DARIError("Component \"" + Name() + "\": cannot write XML file \"" + FName + "\"");
}

// Nothing in the map changes until ParseMap has succeeded and the new weight matrix is allocated.
// A failed Resize returns false with the map intact.
bool TKohonen::ReadFromXMLText(std::string_view Text, const std::string& DataID) {
  TParsedMap m;
  size_t end = 0;
  if (!ParseMap(Text, DataID, m, end)) return false;
  // Commit: the allocations first, so that running out of memory changes nothing.
  TMat3D weights;
  if (!weights.Resize(m.SizeX, m.SizeY, m.NrInSens)) return false;
  for (int x = 1; x <= m.SizeX; ++x)
    for (int y = 1; y <= m.SizeY; ++y)
      for (int i = 1; i <= m.NrInSens; ++i)
        weights.SetVal(x, y, i,
                       m.Weights[(static_cast<size_t>(x - 1) * static_cast<size_t>(m.SizeY) + static_cast<size_t>(y - 1)) *
                                     static_cast<size_t>(m.NrInSens) +
                                 static_cast<size_t>(i - 1)]);
  TVector mean, stdDev;
  mean.Resize(m.NrInSens);
  stdDev.Resize(m.NrInSens);
  for (int i = 1; i <= m.NrInSens; ++i) {
    mean.SetVal(i, m.Mean[static_cast<size_t>(i - 1)]);
    stdDev.SetVal(i, m.StdDev[static_cast<size_t>(i - 1)]);
  }
  // The training data matrix is resized and cleared only when the input count changes, so its
  // column count keeps matching NrInSens. With an unchanged count it is left untouched.
  if (m.NrInSens != FNrInSens) FDataMat.ResizeAndClear(m.NrInSens, FNrTrnObj);
  FKohMat.Clone(&weights);
  MeanVec.Clone(&mean);
  StdDevVec.Clone(&stdDev);
  FSizeX = m.SizeX;
  FSizeY = m.SizeY;
  FNrInSens = m.NrInSens;
  FMaxNeighb = m.MaxNeighb;
  FMaxSteps = m.MaxSteps;
  FCurStep = m.CurStep;
  FMaxAlpha = m.MaxAlpha;
  FCyclic = m.Cyclic;
  FComment = m.Comment;
  return true;
}

// On any failure the stream goes back to where it was.
bool TKohonen::ReadFromXMLStream(TStream* InStream, const std::string& DataID) {
  if (InStream == nullptr) return false;
  const int64_t start = InStream->Position();
  std::string text;
  if (!detail::ReadStreamRest(*InStream, text)) {
    InStream->SetPosition(start);
    return false;
  }
  // This first parse only finds where the element ends. ReadFromXMLText then parses the same text
  // with the same DataID and commits it.
  TParsedMap probe;
  size_t end = 0;
  if (!ParseMap(text, DataID, probe, end) || !ReadFromXMLText(text, DataID)) {
    InStream->SetPosition(start);
    return false;
  }
  // Skips one CR and one LF after the closing tag, so the stream ends after the line XMLText
  // wrote. Offsets count from start, because text begins there.
  if (end < text.size() && text[end] == '\r') ++end;
  if (end < text.size() && text[end] == '\n') ++end;
  InStream->SetPosition(start + static_cast<int64_t>(end));
  return true;
}

// Accumulates lines and tries a parse each time a line contains a closing tag. An earlier element
// with another id makes ParseMap fail, and reading continues. The stream is left after the line
// that closed the wanted element, or at its end when none is found.
bool TKohonen::ReadFromOpenXMLFile(std::istream& InFile, const std::string& DataID) {
  // Lines up to the one that closes the wanted element.
  std::string text, line;
  while (std::getline(InFile, line)) {
    text += line;
    text += '\n';
    if (line.find("</kohonen>") == std::string::npos) continue;
    TParsedMap probe;
    size_t end = 0;
    if (ParseMap(text, DataID, probe, end)) return ReadFromXMLText(text, DataID);
  }
  return false;
}

// A file that cannot be read returns false and leaves the map as it was.
bool TKohonen::LoadFromXMLFile(const std::string& FName, const std::string& DataID) {
  std::string text;
  if (!detail::ReadWholeFile(FName, text)) return false;
  return ReadFromXMLText(text, DataID);
}

}  // namespace dari
