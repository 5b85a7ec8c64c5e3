// A small scanner for the XML forms of the library's components: it walks the
// tags of a text one by one, with their attributes (entities resolved) and the
// text up to the next tag. Not part of the installed interface.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dari::detail {

// The white space of XML: blank, tab, carriage return, line feed.
inline bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Text without leading and trailing XML white space.
inline std::string_view XmlTrim(std::string_view t) {
  while (!t.empty() && IsXmlSpace(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsXmlSpace(t.back())) t.remove_suffix(1);
  return t;
}

// The tag whose text is Name among Texts, whose last entry is the invalid tag;
// that last tag when no other matches.
template <class TTag, size_t N>
TTag XmlTagOf(const std::array<std::string_view, N>& Texts, std::string_view Name) {
  for (size_t k = 0; k + 1 < N; ++k)
    if (Texts[k] == Name) return static_cast<TTag>(k);
  return static_cast<TTag>(N - 1);
}

// One tag: its name ("/name" for a closing tag), attributes and the raw text
// between it and the next "<".
struct TXmlTag {
  std::string_view Name;
  std::vector<std::pair<std::string_view, std::string>> Attributes;
  std::string_view Content;
  size_t Start = 0;  // offset of the tag's "<"
};

// Reads the tag at or after Pos, skipping declarations "<?...?>" and comments
// "<!--...-->"; Pos moves past the tag. False at the end of the text or for a
// malformed tag or attribute.
bool NextXmlTag(std::string_view Text, size_t& Pos, TXmlTag& Item);

// The value of attribute Name, or null.
const std::string* XmlTagAttribute(const TXmlTag& Item, std::string_view Name);

}  // namespace dari::detail
