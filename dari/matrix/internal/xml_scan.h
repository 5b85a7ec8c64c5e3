// A small scanner for the XML forms of the library's components: it walks the
// tags of a text one by one, with their attributes (entities resolved) and the
// text up to the next tag. Not part of the installed interface.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dari::detail {

// One tag: its name ("/name" for a closing tag), attributes and the raw text
// between it and the next "<".
struct TXmlTag {
  std::string_view Name;
  std::vector<std::pair<std::string_view, std::string>> Attributes;
  std::string_view Content;
};

// Reads the tag at or after Pos, skipping declarations "<?...?>" and comments
// "<!--...-->"; Pos moves past the tag. False at the end of the text or for a
// malformed tag or attribute.
bool NextXmlTag(std::string_view Text, size_t& Pos, TXmlTag& Item);

// The value of attribute Name, or null.
const std::string* XmlTagAttribute(const TXmlTag& Item, std::string_view Name);

}  // namespace dari::detail
