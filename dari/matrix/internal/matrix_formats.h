// The pieces of the matrix file formats (docs/formats.md) that every container
// of the matrix module shares: the header of the binary form, the exact value
// texts of the text and XML forms, and a small reader for the XML form. Rank
// and element type are fields of the formats, so the 3-D and 4-D arrays and the
// integer matrix use the same code with their own rank and element code.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "dari/matrix/matrix_error.h"
#include "dari/platform/streams.h"

namespace dari::detail {

// ---- Binary form ----

inline constexpr std::array<uint8_t, 4> kBinMagic = {'D', 'A', 'R', 'I'};
inline constexpr uint16_t kBinVersion = 1;
inline constexpr uint8_t kElemDouble = 1;  // 8-byte IEEE double
inline constexpr uint8_t kElemInt32 = 2;   // 4-byte signed integer
inline constexpr uint32_t kMaxDataIDBytes = 65536;
// A container keeps at least one cell per position of its other extents even
// when one extent is 0; a form with an empty shape may ask for at most this
// many such cells, so that a few header bytes cannot demand gigabytes.
inline constexpr uint64_t kMaxEmptyShapeCells = 65536;

// True when extents with a zero among them ask for more than
// kMaxEmptyShapeCells cells of storage (the product of max(extent, 1)).
bool EmptyShapeTooLarge(const uint32_t* Extents, int Rank);

struct TBinHeader {
  uint8_t ElemType = kElemDouble;
  uint8_t Rank = 2;
  std::array<uint32_t, 4> Extent{};  // columns, rows, layers, time slots
  std::string DataID;
};

// The header bytes of Header.
std::string EncodeBinHeader(const TBinHeader& Header);

// Reads a header at the stream position. False (header unspecified) for a
// wrong magic, version or rank (Rank must be ExpectRank), another element type
// than ExpectType, an extent beyond 2^31 - 1, an empty shape that is too
// large (EmptyShapeTooLarge), a DataID longer than
// kMaxDataIDBytes, a short stream, or fewer value bytes left in the stream than
// the extents need.
bool ReadBinHeader(TStream& Stream, uint8_t ExpectType, uint8_t ExpectRank, TBinHeader& Header);

// Number of values of the extents (64 bits).
uint64_t ValueCount(const TBinHeader& Header);

// ---- Text and XML values ----

// The shortest text that reads back as the same double ("NaN", "+Inf", "-Inf"
// for the special values), appended to Out.
void AppendExactText(std::string& Out, double x);
void AppendExactText(std::string& Out, int32_t x);

// Value text of the text and XML forms read back into the element type; false
// when the text is not a number of that type.
bool ParseValue(std::string_view Text, double& Value);
bool ParseValue(std::string_view Text, int32_t& Value);

// ---- XML form ----

// XML text with &, <, >, " and ' escaped, and the inverse (the five named
// entities and decimal or hexadecimal character references; false for any
// other "&").
std::string XmlEscape(std::string_view Text);
bool XmlUnescape(std::string_view Text, std::string& Out);

// One element of the XML form: a tag with its attributes and the text up to
// the next tag.
struct TXmlItem {
  TMatXmlTag Tag = xmlInvalid;
  std::vector<std::pair<std::string_view, std::string>> Attributes;  // names in the text, unescaped values
  std::string_view Content;  // raw text between this tag and the next "<"
  size_t Start = 0;          // offset of the tag's "<"
};

// Reads the next tag at Pos of Text, skipping declarations ("<?...?>"),
// comments and closing tags other than "</matrix>"; false at the end of the
// text or for a malformed tag.
bool NextXmlItem(std::string_view Text, size_t& Pos, TXmlItem& Item);

// The value of attribute Name of Item, or null.
const std::string* XmlAttribute(const TXmlItem& Item, std::string_view Name);

// The text of one matrix element of the XML form from Text: from the
// "<matrix" whose id equals DataID (any id when DataID is empty) to its
// "</matrix>". False when there is none.
bool FindXmlMatrix(std::string_view Text, const std::string& DataID, std::string_view& Element);

// The opening lines of the XML form: the declaration when CreateHeader, then
// "<matrix id="...">".
std::string XmlMatrixOpening(bool CreateHeader, const std::string& DataID);

// The whole XML form of an array of rank 2..4 with the given extents
// (columns, rows, layers, time slots); Value(c, r, l, t) gives a cell (1-based;
// l and t are 1 below rank 3 and 4). Cells are listed row fastest, then column,
// layer, time slot.
template <class Getter>
std::string XmlArrayText(bool CreateHeader, const std::string& DataID, int Rank, const std::array<int, 4>& Ext,
                         Getter Value);

// Parses one matrix element of the XML form for an array of rank Rank
// (2..4): the sizes (MinExtent..2^31 - 1 each), the id and the cells into
// Values, indexed ((t - 1) NL + l - 1) NC NR + (c - 1) NR + r - 1 with unlisted
// cells 0. False for a malformed element, a size of another rank, a missing
// size, a cell outside the sizes or without a number, an empty shape that is
// too large, or more cells than the element could list (length / 16).
// Values of an integer array must be decimal integers within 32 bits.
template <class T>
bool ParseXmlArray(std::string_view Element, int Rank, int MinExtent, std::array<int, 4>& Ext, std::string& ID,
                   std::vector<T>& Values);

// Reads the rest of a stream as text (false when it cannot be had), and the
// lines of an open file up to the one that closes the wanted matrix element.
bool ReadStreamRest(TStream& Stream, std::string& Text);
bool ReadXmlLines(std::istream& In, const std::string& DataID, std::string& Text);

// Offset just after the element (and the line end that follows it) in Text.
size_t XmlElementEnd(std::string_view Text, std::string_view Element);

template <class Getter>
std::string XmlArrayText(bool CreateHeader, const std::string& DataID, int Rank, const std::array<int, 4>& Ext,
                         Getter Value) {
  static constexpr const char* kSizeTags[4] = {"numcols", "numrows", "numplanes", "numtimeslots"};
  static constexpr const char* kAttr[4] = {"c", "r", "l", "t"};
  std::string out = XmlMatrixOpening(CreateHeader, DataID);
  for (int i = 0; i < Rank; ++i) {
    out += std::string("<") + kSizeTags[i] + ">" + std::to_string(Ext[static_cast<size_t>(i)]) + "</" +
           kSizeTags[i] + ">\r\n";
  }
  const int nl = Rank >= 3 ? Ext[2] : 1;
  const int nt = Rank >= 4 ? Ext[3] : 1;
  int ix[4] = {1, 1, 1, 1};
  for (ix[3] = 1; ix[3] <= nt; ++ix[3])
    for (ix[2] = 1; ix[2] <= nl; ++ix[2])
      for (ix[0] = 1; ix[0] <= Ext[0]; ++ix[0])
        for (ix[1] = 1; ix[1] <= Ext[1]; ++ix[1]) {
          out += "<cell";
          for (int i = 0; i < Rank; ++i) {
            out += std::string(" ") + kAttr[i] + "=\"" + std::to_string(ix[i]) + "\"";
          }
          out += ">";
          AppendExactText(out, Value(ix[0], ix[1], ix[2], ix[3]));
          out += "</cell>\r\n";
        }
  out += "</matrix>\r\n";
  return out;
}

}  // namespace dari::detail
