// TDataTable: the XML form.
//
// The element is parsed into a detail::TImportedTable first; the sizes are
// checked against the element's length before anything is allocated, and only
// a complete parse reaches CommitImport.
#include <array>
#include <charconv>
#include <cmath>
#include <istream>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "dari/datatable/datatable.h"
#include "dari/datatable/internal/table_import.h"
#include "dari/datatable/internal/table_text.h"
#include "dari/matrix/internal/matrix_formats.h"
#include "dari/matrix/internal/xml_scan.h"
#include "dari/platform/exceptions.h"
#include "dari/vector/internal/persist_io.h"

namespace dari {

namespace {

using Tags = TDataTable::TDTxmlTags;

using detail::IsXmlSpace;

std::string_view Trim(std::string_view t) { return detail::XmlTrim(t); }

Tags TagOf(std::string_view Name) { return detail::XmlTagOf<Tags>(TDataTable::TDTxmlTagTexts, Name); }

// Accepts only text that, once trimmed, is a whole decimal integer in int64 range: " 12 " gives
// 12, but "12x" fails because the parse stops before the end, and "" fails.
bool IntText(std::string_view Text, int64_t& Value) {
  Text = Trim(Text);
  const auto res = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return res.ec == std::errc() && res.ptr == Text.data() + Text.size() && !Text.empty();
}

// Reads a 1-based index attribute and requires 1 <= value <= Hi; a missing, non-integer or
// out-of-range value returns false and leaves Ix unchanged, so with Hi 0 (no columns or rows)
// every index fails.
bool IndexAttr(const detail::TXmlTag& Item, std::string_view Name, int64_t Hi, int& Ix) {
  const std::string* v = detail::XmlTagAttribute(Item, Name);
  int64_t x = 0;
  if (v == nullptr || !IntText(*v, x) || x < 1 || x > Hi) return false;
  Ix = static_cast<int>(x);
  return true;
}

// Precision 1 to 17 writes that many significant digits in general format, e.g. 3.14159 with
// Precision 3 gives "3.14"; any other precision, and infinities or NaN, go through AppendExactText
// instead.
void AppendValue(std::string& Out, double x, int Precision) {
  if (Precision >= 1 && Precision <= 17 && std::isfinite(x)) {
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::general, Precision);
    Out.append(buf.data(), res.ptr);
  } else {
    detail::AppendExactText(Out, x);
  }
}

// The parse state of one element: the table read so far and the section
// (colnames, rownames, colattrib, rowattrib, a vardef) the next tags belong to.
struct TXmlParse {
  detail::TImportedTable T;
  // Set by the size tag; until then the value arrays are empty, so every indexed tag must wait for
  // it.
  bool Sized = false;
  Tags Section = TDataTable::xmlInvalid;
  int VarDef = 0;  // column of the open vardef
  // Bytes between the end of the opening datatable tag and "</datatable>", used to bound the
  // declared size.
  size_t Length = 0;
};

// One step of the reader: applies a tag with its attributes and content.
// False when the tag is malformed for the table read so far.
bool ProcessXmlTag(Tags Tag, const detail::TXmlTag& Item, std::string_view Content, TXmlParse& P) {
  detail::TImportedTable& T = P.T;
  std::string text;
  // Comments and unrecognised tags may come before the size, but any other tag would index arrays
  // that are not allocated yet, so it fails.
  if (Tag != TDataTable::xmlSize && Tag != TDataTable::xmlComment && Tag != TDataTable::xmlInvalid && !P.Sized)
    return false;
  switch (Tag) {
    case TDataTable::xmlComment:
      return detail::XmlUnescape(Content, T.Comment);
    case TDataTable::xmlSize: {
      // A second size tag would reallocate and wipe what was read, so it is rejected.
      if (P.Sized) return false;
      Content = Trim(Content);
      // The two counts are split at the first blank. "3 4" gives nc 3 and nr 4, and the bound
      // below then needs (3+1)*(4+1) = 20 <= Length/4 + 1, so the element must be at least 76
      // bytes. With both counts at most INT32_MAX the product fits in uint64.
      const size_t blank = Content.find(' ');
      int64_t nc = 0, nr = 0;
      if (blank == std::string_view::npos || !IntText(Content.substr(0, blank), nc) ||
          !IntText(Content.substr(blank + 1), nr) || nc < 0 || nr < 0 || nc > INT32_MAX || nr > INT32_MAX)
        return false;
      // Every column, row and cell is listed in at least a few bytes: no size
      // may ask for more than the element could describe.
      if (static_cast<uint64_t>(nc + 1) * static_cast<uint64_t>(nr + 1) > P.Length / 4 + 1) return false;
      T.Cols = static_cast<int>(nc);
      T.Rows = static_cast<int>(nr);
      T.ColNames.resize(static_cast<size_t>(nc));
      // Columns and rows the element never names keep these defaults: "C-1", "R-1" and so on.
      for (int c = 1; c <= T.Cols; ++c) T.ColNames[static_cast<size_t>(c - 1)] = "C-" + std::to_string(c);
      T.RowNames.resize(static_cast<size_t>(nr));
      for (int r = 1; r <= T.Rows; ++r) T.RowNames[static_cast<size_t>(r - 1)] = "R-" + std::to_string(r);
      T.ColAttribs.assign(static_cast<size_t>(nc), 0);
      T.RowAttribs.assign(static_cast<size_t>(nr), 0);
      T.VTypes.assign(static_cast<size_t>(nc), TVTypeSpec{});
      // Values and States are indexed [column-1][row-1]; cells the element omits stay 0 with state
      // 0.
      T.Values.assign(static_cast<size_t>(nc), std::vector<double>(static_cast<size_t>(nr), 0.0));
      T.States.assign(static_cast<size_t>(nc), std::vector<uint8_t>(static_cast<size_t>(nr), 0));
      P.Sized = true;
      return true;
    }
    case TDataTable::xmlColNames:
    case TDataTable::xmlRowNames:
    case TDataTable::xmlColAttrib:
    case TDataTable::xmlRowAttrib:
    case TDataTable::xmlDataCells:
      // These tags only choose the list that later col and row tags fill. ParseTable skips closing
      // tags, so Section stays set until the next section tag.
      P.Section = Tag;
      return true;
    case TDataTable::xmlColId:
    case TDataTable::xmlRowId: {
      const bool col = Tag == TDataTable::xmlColId;
      int ix = 0;
      // The same col and row tags serve both names and attributes; the index is checked against
      // the column or row count.
      if (!IndexAttr(Item, "i", col ? T.Cols : T.Rows, ix)) return false;
      const size_t k = static_cast<size_t>(ix - 1);
      if (P.Section == (col ? TDataTable::xmlColNames : TDataTable::xmlRowNames)) {
        if (!detail::XmlUnescape(Content, text)) return false;
        (col ? T.ColNames : T.RowNames)[k] = detail::CutText(text, 50);
        return true;
      }
      if (P.Section == (col ? TDataTable::xmlColAttrib : TDataTable::xmlRowAttrib)) {
        int64_t a = 0;
        // Attribute values must fit in int32_t, or the whole element fails.
        if (!IntText(Content, a) || a < INT32_MIN || a > INT32_MAX) return false;
        (col ? T.ColAttribs : T.RowAttribs)[k] = static_cast<int32_t>(a);
        return true;
      }
      // A col or row tag inside datacells or before any section is malformed.
      return false;
    }
    case TDataTable::xmlVarType: {
      int ix = 0;
      if (!IndexAttr(Item, "i", T.Cols, ix)) return false;
      const std::string* scale = detail::XmlTagAttribute(Item, "scale");
      if (scale == nullptr) return false;
      size_t k = 0;
      while (k < MScaleTypeNames.size() && MScaleTypeNames[k] != *scale) ++k;
      if (k == MScaleTypeNames.size()) return false;
      T.VTypes[static_cast<size_t>(ix - 1)].MScaleType = static_cast<TMScaleType>(k);
      // Opens this column's vardef; idf tags that follow belong to it until "/vardef" resets
      // VarDef to 0.
      P.VarDef = ix;
      return true;
    }
    case TDataTable::xmlVarIdentifier: {
      int k = 0;
      // An idf outside a vardef fails, as does k outside 1..NrOfNominalIDs; identifiers go through
      // CutText with a limit of 10.
      if (P.VarDef == 0 || !IndexAttr(Item, "k", NrOfNominalIDs, k) || !detail::XmlUnescape(Content, text))
        return false;
      T.VTypes[static_cast<size_t>(P.VarDef - 1)].IDs[static_cast<size_t>(k - 1)] = detail::CutText(text, 10);
      return true;
    }
    case TDataTable::xmlCellID: {
      int c = 0, r = 0, s = 0;
      if (P.Section != TDataTable::xmlDataCells || !IndexAttr(Item, "c", T.Cols, c) ||
          !IndexAttr(Item, "r", T.Rows, r))
        return false;
      // The state attribute is optional and defaults to 0; when present it must be 0..255 to fit a
      // uint8_t.
      if (const std::string* st = detail::XmlTagAttribute(Item, "s")) {
        int64_t v = 0;
        if (!IntText(*st, v) || v < 0 || v > 255) return false;
        s = static_cast<int>(v);
      }
      double v = 0;
      if (!detail::ParseValue(Trim(Content), v)) return false;
      // A cell listed twice keeps the value and state of its last occurrence.
      T.Values[static_cast<size_t>(c - 1)][static_cast<size_t>(r - 1)] = v;
      T.States[static_cast<size_t>(c - 1)][static_cast<size_t>(r - 1)] = static_cast<uint8_t>(s);
      return true;
    }
    default:
      return true;  // unknown tags are ignored
  }
}

// Finds the element of DataID at or after Start and parses it; End receives
// the offset after "</datatable>".
bool ParseTable(std::string_view Text, size_t Start, const std::string& DataID, TXmlParse& P, size_t& End) {
  // Skips every datatable tag whose id differs from DataID; an empty DataID takes the first table
  // at or after Start.
  size_t pos = Start;
  detail::TXmlTag item;
  for (;;) {
    if (!detail::NextXmlTag(Text, pos, item)) return false;
    if (item.Name != TDataTable::TDTxmlTagTexts[TDataTable::xmlDataTableId]) continue;
    const std::string* id = detail::XmlTagAttribute(item, "id");
    if (DataID.empty() || (id != nullptr && *id == DataID)) break;
  }
  // The first "</datatable>" after the opening tag ends the element; 12 is the length of that
  // text.
  const size_t close = Text.find("</datatable>", pos);
  if (close == std::string_view::npos) return false;
  End = close + 12;
  // Cutting the view at the closing tag makes NextXmlTag stop before it, while pos continues from
  // just after the opening tag.
  const std::string_view element = Text.substr(0, close);
  P.Length = close - pos;
  try {
    while (detail::NextXmlTag(element, pos, item)) {
      // Of the closing tags only "/vardef" changes state; the others are skipped.
      if (item.Name.front() == '/') {
        if (item.Name == "/vardef") P.VarDef = 0;
        continue;
      }
      const Tags tag = TagOf(item.Name);
      if (tag == TDataTable::xmlDataTableId) return false;  // nested table
      if (!ProcessXmlTag(tag, item, item.Content, P)) return false;
    }
    if (pos < element.size() && element.find('<', pos) != std::string_view::npos) return false;  // malformed tag
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  // An element without a size tag fails even if every other tag was valid.
  return P.Sized;
}

}  // namespace

// The sections are written in the order ProcessXmlTag needs, with size before any indexed tag, and
// each line ends in CRLF. Cells go column by column with their state, so the output reads back
// through ReadFromXMLString.
std::string TDataTable::XMLText(bool CreateHeader, int Precision, const std::string& DataID) const {
  std::string out;
  if (CreateHeader) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  out += "<datatable id=\"" + detail::XmlEscape(DataID) + "\">\r\n";
  out += "<comment>" + detail::XmlEscape(FComment) + "</comment>\r\n";
  out += "<size>" + std::to_string(FNrOfCols) + " " + std::to_string(FNrOfRows) + "</size>\r\n";
  // Writes one section with N items indexed from 1; Text gives the content of item i.
  auto list = [&out](const char* Section, const char* Item, int N, auto Text) {
    out += std::string("<") + Section + ">\r\n";
    for (int i = 1; i <= N; ++i)
      out += std::string("<") + Item + " i=\"" + std::to_string(i) + "\">" + Text(i) + "</" + Item + ">\r\n";
    out += std::string("</") + Section + ">\r\n";
  };
  list("colnames", "col", FNrOfCols, [this](int c) { return detail::XmlEscape(FColName[static_cast<size_t>(c - 1)]); });
  list("rownames", "row", FNrOfRows, [this](int r) { return detail::XmlEscape(FRowName[static_cast<size_t>(r - 1)]); });
  list("colattrib", "col", FNrOfCols, [this](int c) { return std::to_string(FColAtt[static_cast<size_t>(c - 1)]); });
  list("rowattrib", "row", FNrOfRows, [this](int r) { return std::to_string(FRowAtt[static_cast<size_t>(r - 1)]); });
  for (int c = 1; c <= FNrOfCols; ++c) {
    const TVTypeSpec& vt = FVType[static_cast<size_t>(c - 1)];
    out += "<vardef i=\"" + std::to_string(c) + "\" scale=\"" + std::string(MScaleTypeNames[vt.MScaleType]) + "\">";
    // Empty identifiers are left out; the reader keeps its defaults for them, and k is written
    // 1-based.
    for (size_t k = 0; k < vt.IDs.size(); ++k)
      if (!vt.IDs[k].empty())
        out += "<idf k=\"" + std::to_string(k + 1) + "\">" + detail::XmlEscape(vt.IDs[k]) + "</idf>";
    out += "</vardef>\r\n";
  }
  out += "<datacells>\r\n";
  for (int c = 1; c <= FNrOfCols; ++c)
    for (int r = 1; r <= FNrOfRows; ++r) {
      out += "<cell c=\"" + std::to_string(c) + "\" r=\"" + std::to_string(r) + "\" s=\"" +
             std::to_string(CellState(c, r)) + "\">";
      // NumericData's column pointer is zero-based, hence r - 1.
      AppendValue(out, NumericData->ColPtr(c)[r - 1], Precision);
      out += "</cell>\r\n";
    }
  out += "</datacells>\r\n</datatable>\r\n";
  return out;
}

// A failed write throws DARIDataTableError naming the component and the file.
void TDataTable::SaveAsXMLFile(const std::string& FName, int Precision, const std::string& DataID) const {
  if (!detail::WriteWholeFile(FName, XMLText(true, Precision, DataID)))
    throw DARIDataTableError("Component \"" + Name() + "\": cannot write XML file \"" + FName + "\"");
}

void TDataTable::WriteToXMLStream(TStream* OutStream, bool CreateHeader, int Precision,
                                  const std::string& DataID) const {
  // A null stream writes nothing and reports nothing.
  if (OutStream == nullptr) return;
  const std::string text = XMLText(CreateHeader, Precision, DataID);
  OutStream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TDataTable::WriteToOpenXMLFile(std::ostream& OutFile, bool CreateHeader, int Precision,
                                    const std::string& DataID) const {
  const std::string text = XMLText(CreateHeader, Precision, DataID);
  OutFile.write(text.data(), static_cast<std::streamsize>(text.size()));
  // A stream that fails during the write throws EStreamError.
  if (!OutFile) throw EStreamError("Component \"" + Name() + "\": cannot write XML text");
}

bool TDataTable::ReadFromXMLString(const std::string& InString, int& StartAt, const std::string& DataID) {
  // StartAt must be an offset within the string; on any failure it is left unchanged.
  if (StartAt < 0 || static_cast<size_t>(StartAt) > InString.size()) return false;
  TXmlParse p;
  size_t end = 0;
  if (!ParseTable(InString, static_cast<size_t>(StartAt), DataID, p, end)) return false;
  // One line end after "</datatable>" is skipped, CRLF or LF, so a following call starts on the
  // next line.
  if (end < InString.size() && InString[end] == '\r') ++end;
  if (end < InString.size() && InString[end] == '\n') ++end;
  // StartAt is an int, so an end offset beyond INT32_MAX cannot be reported and the read fails
  // before committing.
  if (end > static_cast<size_t>(INT32_MAX)) return false;
  try {
    // The table changes only here, after a complete parse; a DARIError from the commit becomes
    // false with StartAt unchanged.
    CommitImport(p.T);
  } catch (const DARIError&) {
    return false;
  }
  StartAt = static_cast<int>(end);
  return true;
}

bool TDataTable::LoadFromXMLFile(const std::string& FName, const std::string& DataID) {
  std::string text;
  if (!detail::ReadWholeFile(FName, text)) return false;
  TXmlParse p;
  size_t end = 0;
  // The whole file is read and searched from the start, so only the first matching table is
  // loaded.
  if (!ParseTable(text, 0, DataID, p, end)) return false;
  try {
    CommitImport(p.T);
  } catch (const DARIError&) {
    return false;
  }
  return true;
}

bool TDataTable::ReadFromXMLStream(TStream* InStream, const std::string& DataID) {
  if (InStream == nullptr) return false;
  // Remembered so that any failure puts the stream back where it was.
  const int64_t start = InStream->Position();
  std::string text;
  TXmlParse p;
  size_t end = 0;
  // Offsets in text are relative to start, since only the rest of the stream is read.
  bool ok = detail::ReadStreamRest(*InStream, text) && ParseTable(text, 0, DataID, p, end);
  if (ok) {
    try {
      CommitImport(p.T);
    } catch (const DARIError&) {
      ok = false;
    }
  }
  if (!ok) {
    InStream->SetPosition(start);
    return false;
  }
  if (end < text.size() && text[end] == '\r') ++end;
  if (end < text.size() && text[end] == '\n') ++end;
  // On success the stream is left just after the element and its line end.
  InStream->SetPosition(start + static_cast<int64_t>(end));
  return true;
}

bool TDataTable::ReadFromOpenXMLFile(std::istream& InFile, const std::string& DataID) {
  std::string text, line;
  // Lines are joined with '\n'; getline drops only the '\n', so a '\r' before it stays in the
  // text.
  while (std::getline(InFile, line)) {
    text += line;
    text += '\n';
    // Each line that holds a closing tag triggers a parse of everything read so far from offset 0.
    // If that parse fails, reading goes on, and the stream is left after the line that held the
    // accepted closing tag.
    if (line.find("</datatable>") == std::string::npos) continue;
    TXmlParse p;
    size_t end = 0;
    if (!ParseTable(text, 0, DataID, p, end)) continue;
    try {
      CommitImport(p.T);
    } catch (const DARIError&) {
      return false;
    }
    return true;
  }
  // The stream ran out before a matching table parsed.
  return false;
}

}  // namespace dari
