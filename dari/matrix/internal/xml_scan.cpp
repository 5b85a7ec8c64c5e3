// The tag scanner of the XML forms.
#include "dari/matrix/internal/xml_scan.h"

#include "dari/matrix/internal/matrix_formats.h"

namespace dari::detail {

// Reads the tag at or after Pos; skips declarations and comments. False at the
// end of the text or for a malformed tag.
bool NextXmlTag(std::string_view Text, size_t& Pos, TXmlTag& Item) {
  // Repeats only after skipping a declaration or comment; every other path returns.
  for (;;) {
    const size_t open = Text.find('<', Pos);
    if (open == std::string_view::npos) return false;
    if (Text.substr(open, 2) == "<?" || Text.substr(open, 4) == "<!--") {
      const bool decl = Text[open + 1] == '?';
      const size_t close = Text.find(decl ? "?>" : "-->", open + (decl ? 2 : 4));
      if (close == std::string_view::npos) return false;
      // Pos moves past the closing marker, two characters for "?>" and three for "-->".
      Pos = close + (decl ? 2 : 3);
      continue;
    }
    size_t p = open + 1;
    const size_t nameStart = p;
    // A leading '/' stays in the name, so "</row>" yields "/row"; "<>" or "</>" yields "" or "/"
    // and fails below.
    if (p < Text.size() && Text[p] == '/') ++p;
    while (p < Text.size() && !IsXmlSpace(Text[p]) && Text[p] != '>' && Text[p] != '/') ++p;
    Item.Name = Text.substr(nameStart, p - nameStart);
    if (Item.Name.empty() || Item.Name == "/") return false;
    Item.Attributes.clear();
    for (;;) {
      while (p < Text.size() && IsXmlSpace(Text[p])) ++p;
      if (p >= Text.size()) return false;
      if (Text[p] == '>') {
        ++p;
        break;
      }
      // A self-closing tag ends here, but Item does not record that it was self-closing.
      if (Text.substr(p, 2) == "/>") {
        p += 2;
        break;
      }
      const size_t attrStart = p;
      while (p < Text.size() && Text[p] != '=' && !IsXmlSpace(Text[p]) && Text[p] != '>') ++p;
      const std::string_view attr = Text.substr(attrStart, p - attrStart);
      while (p < Text.size() && IsXmlSpace(Text[p])) ++p;
      // Blanks may surround '=', so `a = "1"` is accepted, while an attribute without a value
      // fails.
      if (attr.empty() || p >= Text.size() || Text[p] != '=') return false;
      ++p;
      while (p < Text.size() && IsXmlSpace(Text[p])) ++p;
      if (p >= Text.size() || (Text[p] != '"' && Text[p] != '\'')) return false;
      const char quote = Text[p++];
      // The value ends at the next quote of the same kind, so the other quote character may appear
      // inside it.
      const size_t valueEnd = Text.find(quote, p);
      if (valueEnd == std::string_view::npos) return false;
      std::string value;
      if (!XmlUnescape(Text.substr(p, valueEnd - p), value)) return false;
      Item.Attributes.emplace_back(attr, std::move(value));
      p = valueEnd + 1;
    }
    Pos = p;
    Item.Start = open;
    const size_t next = Text.find('<', Pos);
    // Content is raw text: it is neither unescaped nor trimmed, and runs to the end of Text when
    // no '<' follows.
    Item.Content = Text.substr(Pos, (next == std::string_view::npos ? Text.size() : next) - Pos);
    return true;
  }
}

const std::string* XmlTagAttribute(const TXmlTag& Item, std::string_view Name) {
  // For a repeated attribute the first one wins; the returned pointer lives as long as
  // Item.Attributes is unchanged.
  for (const auto& a : Item.Attributes)
    if (a.first == Name) return &a.second;
  return nullptr;
}

}  // namespace dari::detail
