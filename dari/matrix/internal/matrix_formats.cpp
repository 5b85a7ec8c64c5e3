/*
 * Implements the shared parts of the matrix file formats: writing and checking the binary header,
 * exact value texts, XML escaping, and a tag-level reader for the XML form. ReadBinHeader checks
 * magic, version, element type, rank, extents and the DataID length against the bytes left in the
 * stream, so a header cannot ask for more values than the stream holds. The XML reader is layered:
 * NextXmlItem turns NextXmlTag results into items with a tag code, FindXmlMatrix cuts one matrix
 * element out by id, and ParseXmlArray walks its size tags and cells. ReadStreamRest and
 * ReadXmlLines gather the text these functions read.
 */
#include "dari/matrix/internal/matrix_formats.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "dari/matrix/internal/xml_scan.h"
#include "dari/platform/memory.h"

#include "dari/vector/internal/persist_io.h"

namespace dari::detail {

// Layout: four magic bytes, the version as two little-endian bytes, the element type code, the
// rank, Rank little-endian 32-bit extents, a 32-bit DataID length, then the DataID bytes. For
// example, rank 2 with an empty DataID gives 4 + 4 + 8 + 4 = 20 bytes.
std::string EncodeBinHeader(const TBinHeader& Header) {
  std::string out(kBinMagic.begin(), kBinMagic.end());
  uint8_t fixed[4] = {static_cast<uint8_t>(kBinVersion & 0xFF), static_cast<uint8_t>(kBinVersion >> 8),
                      Header.ElemType, Header.Rank};
  out.append(reinterpret_cast<const char*>(fixed), 4);
  uint8_t word[4];
  for (int i = 0; i < Header.Rank; ++i) {
    PutLE32(word, Header.Extent[static_cast<size_t>(i)]);
    out.append(reinterpret_cast<const char*>(word), 4);
  }
  PutLE32(word, static_cast<uint32_t>(Header.DataID.size()));
  out.append(reinterpret_cast<const char*>(word), 4);
  out += Header.DataID;
  return out;
}

// Multiplies the first Rank extents and returns 0 as soon as one is 0. A product that would wrap
// becomes UINT64_MAX, so the size check in ReadBinHeader refuses it instead of accepting a small
// wrapped count.
uint64_t ValueCount(const TBinHeader& Header) {
  uint64_t count = 1;
  for (int i = 0; i < Header.Rank; ++i) {
    const uint64_t e = Header.Extent[static_cast<size_t>(i)];
    if (e == 0) return 0;
    // Extents are below 2^31 each; saturate instead of wrapping for rank 3 and 4.
    count = count > UINT64_MAX / e ? UINT64_MAX : count * e;
  }
  return count;
}

// A zero extent counts as 1 in the storage product. Extents 0 and 70000 give 70000 cells, which is
// above the limit, so the result is true. Extents 0 and 0 give 1 cell, so the result is false.
bool EmptyShapeTooLarge(const uint32_t* Extents, int Rank) {
  bool empty = false;
  uint64_t cells = 1;
  for (int i = 0; i < Rank; ++i) {
    empty = empty || Extents[i] == 0;
    const uint64_t e = Extents[i] == 0 ? 1 : Extents[i];
    // Once the product passes the limit it stops multiplying, so it cannot overflow across four
    // extents.
    cells = cells > kMaxEmptyShapeCells ? cells : cells * e;  // stops growing once too large
  }
  return empty && cells > kMaxEmptyShapeCells;
}

bool ReadBinHeader(TStream& Stream, uint8_t ExpectType, uint8_t ExpectRank, TBinHeader& Header) {
  uint8_t fixed[8];
  if (Stream.Read(fixed, 8) != 8) return false;
  if (std::memcmp(fixed, kBinMagic.data(), 4) != 0) return false;
  // The version is compared byte by byte in the little-endian order that EncodeBinHeader writes.
  if (fixed[4] != (kBinVersion & 0xFF) || fixed[5] != (kBinVersion >> 8)) return false;
  // ExpectRank must be 1..4 because Header.Extent has only four slots to fill.
  if (fixed[6] != ExpectType || fixed[7] != ExpectRank || ExpectRank < 1 || ExpectRank > 4) return false;
  Header.ElemType = fixed[6];
  Header.Rank = fixed[7];
  uint8_t word[4];
  for (int i = 0; i < Header.Rank; ++i) {
    if (Stream.Read(word, 4) != 4) return false;
    const uint32_t e = GetLE32(word);
    // Each extent must fit a signed 32-bit int.
    if (e > 0x7FFFFFFFu) return false;
    Header.Extent[static_cast<size_t>(i)] = e;
  }
  if (EmptyShapeTooLarge(Header.Extent.data(), Header.Rank)) return false;
  if (Stream.Read(word, 4) != 4) return false;
  const uint32_t idLength = GetLE32(word);
  // The length is checked against the fixed cap and against the bytes left before the resize. A
  // corrupt length therefore cannot force a large allocation.
  if (idLength > kMaxDataIDBytes || RemainingBytes(Stream) < idLength) return false;
  Header.DataID.resize(idLength);
  if (idLength > 0 && Stream.Read(Header.DataID.data(), idLength) != static_cast<int64_t>(idLength)) return false;
  // Only kElemDouble counts as 8 bytes. Every other type code counts as 4.
  const uint64_t itemSize = Header.ElemType == kElemDouble ? 8 : 4;
  // Dividing the remaining bytes avoids multiplying the count. For example, 3 x 4 doubles need 12
  // <= remaining / 8, that is, at least 96 bytes after the DataID.
  return ValueCount(Header) <= static_cast<uint64_t>(RemainingBytes(Stream)) / itemSize;
}

void AppendExactText(std::string& Out, double x) {
  if (std::isnan(x)) {
    Out += "NaN";
  } else if (std::isinf(x)) {
    Out += x > 0 ? "+Inf" : "-Inf";
  } else {
    char buffer[32];
    // With no precision given, to_chars writes the shortest text that reads back as the same
    // double, and 32 characters are enough for any such text.
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, x);
    Out.append(buffer, res.ptr);
  }
}

void AppendExactText(std::string& Out, int32_t x) {
  char buffer[16];
  const auto res = std::to_chars(buffer, buffer + sizeof buffer, x);
  Out.append(buffer, res.ptr);
}

// A single leading '+' is skipped because from_chars does not accept it. This also lets "+Inf"
// read back, since from_chars accepts "Inf" and "NaN". "+-" is refused. The whole text must be
// used, so trailing blanks fail.
bool ParseValue(std::string_view Text, double& Value) {
  const char* first = Text.data();
  const char* last = first + Text.size();
  if (first < last && *first == '+') {
    ++first;
    if (first < last && *first == '-') return false;
  }
  const auto res = std::from_chars(first, last, Value);
  return res.ec == std::errc() && res.ptr == last;
}

// Uses the same sign handling as the double version. A value outside the 32-bit range gives a
// from_chars error and so false.
bool ParseValue(std::string_view Text, int32_t& Value) {
  const char* first = Text.data();
  const char* last = first + Text.size();
  if (first < last && *first == '+') {
    ++first;
    if (first < last && *first == '-') return false;
  }
  const auto res = std::from_chars(first, last, Value);
  return res.ec == std::errc() && res.ptr == last;
}

// Other bytes are copied one by one, so multi-byte UTF-8 passes through unchanged.
std::string XmlEscape(std::string_view Text) {
  std::string out;
  for (char c : Text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

// UTF-8 bytes of a code point; false for surrogates and values beyond Unicode.
bool AppendUtf8(std::string& Out, uint32_t cp) {
  // Code point 0 is also refused. For example, 0xE9 becomes 0xC3 0xA9.
  if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
  if (cp < 0x80) {
    Out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    Out += static_cast<char>(0xC0 | (cp >> 6));
    Out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    Out += static_cast<char>(0xE0 | (cp >> 12));
    Out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    Out += static_cast<char>(0xF0 | (cp >> 18));
    Out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    Out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    Out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return true;
}


// The tag code is the index of the name in MatXmlTagWords, so that list must be in TMatXmlTag
// order. Unknown names give xmlInvalid.
TMatXmlTag TagOf(std::string_view Name) {
  for (size_t i = 0; i < MatXmlTagWords.size(); ++i)
    if (MatXmlTagWords[i] == Name) return static_cast<TMatXmlTag>(i);
  return xmlInvalid;
}

}  // namespace

bool XmlUnescape(std::string_view Text, std::string& Out) {
  Out.clear();
  size_t i = 0;
  while (i < Text.size()) {
    if (Text[i] != '&') {
      Out += Text[i++];
      continue;
    }
    const size_t semi = Text.find(';', i);
    // An '&' with no ';' within the next 12 characters fails, which limits how long an entity can
    // be.
    if (semi == std::string_view::npos || semi - i > 12) return false;
    const std::string_view entity = Text.substr(i + 1, semi - i - 1);
    if (entity == "amp") Out += '&';
    else if (entity == "lt") Out += '<';
    else if (entity == "gt") Out += '>';
    else if (entity == "quot") Out += '"';
    else if (entity == "apos") Out += '\'';
    else if (entity.size() >= 2 && entity[0] == '#') {
      // Only a lowercase 'x' marks hexadecimal. "&#X41;" is read as decimal and fails at the 'X'.
      const bool hex = entity[1] == 'x';
      const std::string_view digits = entity.substr(hex ? 2 : 1);
      uint32_t cp = 0;
      const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
      // Fails on empty digits (as in "&#x;"), trailing characters, or a number beyond 32 bits.
      if (digits.empty() || res.ec != std::errc() || res.ptr != digits.data() + digits.size()) return false;
      if (!AppendUtf8(Out, cp)) return false;
    } else {
      return false;
    }
    i = semi + 1;
  }
  return true;
}

bool NextXmlItem(std::string_view Text, size_t& Pos, TXmlItem& Item) {
  TXmlTag tag;
  for (;;) {
    if (!NextXmlTag(Text, Pos, tag)) return false;
    // Closing tags such as "</cell>" are skipped, so only opening tags and the matrix end reach
    // the caller.
    if (tag.Name[0] == '/' && tag.Name != "/matrix") continue;
    Item.Tag = TagOf(tag.Name);
    Item.Attributes = std::move(tag.Attributes);
    // Content and the attribute names are views into Text, so Text must outlive Item.
    Item.Content = tag.Content;
    Item.Start = tag.Start;
    return true;
  }
}

const std::string* XmlAttribute(const TXmlItem& Item, std::string_view Name) {
  for (const auto& [key, value] : Item.Attributes)
    if (key == Name) return &value;
  return nullptr;
}

bool FindXmlMatrix(std::string_view Text, const std::string& DataID, std::string_view& Element) {
  size_t pos = 0;
  TXmlItem item;
  for (;;) {
    if (!NextXmlItem(Text, pos, item)) return false;
    if (item.Tag != xmlMatBegin) continue;
    const std::string* id = XmlAttribute(item, "id");
    const size_t start = item.Start;
    // A matrix ends at the first "</matrix>" after it, so nesting is not tracked. A matrix whose
    // id does not match is skipped past that end.
    const size_t end = Text.find("</matrix>", pos);
    if (end == std::string_view::npos) return false;
    // An empty DataID takes the first matrix whatever its id. A matrix without an id attribute
    // matches only an empty DataID.
    if (DataID.empty() || (id != nullptr && *id == DataID)) {
      // The element runs from the opening "<" through the 9 characters of "</matrix>".
      Element = Text.substr(start, end + 9 - start);
      return true;
    }
    pos = end + 9;
  }
}

std::string XmlMatrixOpening(bool CreateHeader, const std::string& DataID) {
  std::string out;
  // Lines end in CRLF, and the id value is escaped for use inside the attribute.
  if (CreateHeader) out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  out += "<matrix id=\"" + XmlEscape(DataID) + "\">\r\n";
  return out;
}

namespace {

std::string_view Trimmed(std::string_view Text) { return XmlTrim(Text); }

// A size or index of the XML form: digits only, 0..2^31 - 1, blanks around allowed.
bool ParseSize(std::string_view Text, int& Size) {
  Text = Trimmed(Text);
  int32_t v = 0;
  // The first-digit test refuses "+5" and "-1", which ParseValue alone would accept.
  if (Text.empty() || Text.front() < '0' || Text.front() > '9' || !ParseValue(Text, v)) return false;
  Size = v;
  return true;
}

template <class T>
bool AllocScratch(std::vector<T>& Block, uint64_t Count) {
  // Refused when BlockFits rejects Count elements of T. Allocation failures come back as false
  // instead of exceptions, and every cell starts as T{}, so unlisted cells are 0.
  if (!BlockFits(Count, sizeof(T))) return false;
  try {
    Block.assign(static_cast<size_t>(Count), T{});
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

}  // namespace

template <class T>
bool ParseXmlArray(std::string_view Element, int Rank, int MinExtent, std::array<int, 4>& Ext, std::string& ID,
                   std::vector<T>& Values) {
  static constexpr const char* kAttr[4] = {"c", "r", "l", "t"};
  size_t pos = 0;
  TXmlItem item;
  if (Rank < 2 || Rank > 4 || !NextXmlItem(Element, pos, item) || item.Tag != xmlMatBegin) return false;
  const std::string* id = XmlAttribute(item, "id");
  ID = id != nullptr ? *id : std::string();
  // -1 marks a size not yet read. Axes above Rank are set to 1 so the index formula also works for
  // ranks 2 and 3.
  Ext = {-1, -1, -1, -1};
  for (int i = Rank; i < 4; ++i) Ext[static_cast<size_t>(i)] = 1;
  bool allocated = false;
  auto allocate = [&] {
    if (allocated) return true;
    uint32_t extents[4];
    uint64_t count = 1;
    for (int i = 0; i < Rank; ++i) {
      const int e = Ext[static_cast<size_t>(i)];
      if (e < MinExtent) return false;  // missing (-1) or too small
      extents[i] = static_cast<uint32_t>(e);
      // Saturates once beyond the element's length, which refuses it anyway.
      if (count <= Element.size()) count *= static_cast<uint64_t>(e);
    }
    // Each cell is taken to need at least 16 bytes of text. A 1000-byte element may therefore
    // declare at most 62 cells.
    if (EmptyShapeTooLarge(extents, Rank) || count > Element.size() / 16) return false;
    allocated = AllocScratch(Values, count);
    return allocated;
  };
  while (NextXmlItem(Element, pos, item)) {
    const int tag = item.Tag;
    // Size tags use codes 0..xmlMatNumTimeSlots, which double as axis indexes into Ext. A size tag
    // for an axis at or beyond Rank fails, and a size repeated before allocation replaces the
    // earlier one.
    if (tag <= xmlMatNumTimeSlots) {
      if (tag >= Rank || allocated || !ParseSize(item.Content, Ext[static_cast<size_t>(tag)])) return false;
      continue;
    }
    if (item.Tag == xmlMatCell) {
      if (!allocate()) return false;
      int ix[4] = {1, 1, 1, 1};
      for (int i = 0; i < Rank; ++i) {
        const std::string* a = XmlAttribute(item, kAttr[i]);
        if (a == nullptr || !ParseSize(*a, ix[i]) || ix[i] < 1 || ix[i] > Ext[static_cast<size_t>(i)]) return false;
      }
      const size_t nc = static_cast<size_t>(Ext[0]), nr = static_cast<size_t>(Ext[1]);
      // Example with rank 2, NC = 3 and NR = 4: cell c = 2, r = 3 gives ((0 * 1 + 0) * 3 + 1) * 4
      // + 2 = 6.
      const size_t nl = static_cast<size_t>(Ext[2]);
      // Row fastest, then column, layer, time slot.
      const size_t index = ((static_cast<size_t>(ix[3] - 1) * nl + static_cast<size_t>(ix[2] - 1)) * nc +
               static_cast<size_t>(ix[0] - 1)) * nr + static_cast<size_t>(ix[1] - 1);
      T v{};
      if (!ParseValue(Trimmed(item.Content), v)) return false;
      // A cell listed twice keeps its last value.
      Values[index] = v;
      continue;
    }
    // A matrix with all its sizes and no cells succeeds with every value 0. A missing size fails.
    if (item.Tag == xmlMatEnd) return allocate();
    // Unknown tags are skipped. Any other known tag, such as a second "<matrix", fails.
    if (item.Tag != xmlInvalid) return false;  // a nested matrix
  }
  return false;
}

template bool ParseXmlArray<double>(std::string_view, int, int, std::array<int, 4>&, std::string&,
                                    std::vector<double>&);
template bool ParseXmlArray<int32_t>(std::string_view, int, int, std::array<int, 4>&, std::string&,
                                     std::vector<int32_t>&);

// Fails when BlockFits refuses the remaining length, when the resize throws bad_alloc, or when
// fewer bytes are read than remain.
bool ReadStreamRest(TStream& Stream, std::string& Text) {
  const int64_t rest = RemainingBytes(Stream);
  if (!BlockFits(static_cast<uint64_t>(rest), 1)) return false;
  try {
    Text.resize(static_cast<size_t>(rest));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return Stream.Read(Text.data(), rest) == rest;
}

// Text is appended to and never cleared. getline drops the '\n' but keeps any '\r'. The whole text
// is searched again only after a line containing "</matrix>", and on success the stream is left
// just after that line.
bool ReadXmlLines(std::istream& In, const std::string& DataID, std::string& Text) {
  std::string line;
  try {
    while (std::getline(In, line)) {
      Text += line;
      Text += '\n';
      std::string_view element;
      if (line.find("</matrix>") != std::string::npos && FindXmlMatrix(Text, DataID, element)) return true;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return false;
}

// Element must be a view into Text. At most one CRLF or LF after it is included.
size_t XmlElementEnd(std::string_view Text, std::string_view Element) {
  size_t end = static_cast<size_t>(Element.data() - Text.data()) + Element.size();
  if (Text.substr(end, 2) == "\r\n") end += 2;
  else if (Text.substr(end, 1) == "\n") end += 1;
  return end;
}

}  // namespace dari::detail
