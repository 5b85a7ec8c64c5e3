/*
 * Provides UTF-8 validation, byte-limited cutting that keeps multi-byte characters whole, trimming
 * of blanks, and comparison with ASCII-only case folding.
 */
#include "dari/datatable/internal/table_text.h"

#include <cstdint>

namespace dari::detail {

bool IsValidUtf8(std::string_view Text) {
  const size_t n = Text.size();
  size_t i = 0;
  while (i < n) {
    const auto lead = static_cast<unsigned char>(Text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    // Lead bytes C0, C1 and those above F4 are rejected at once: the first two can only start
    // overlong two-byte forms, and the others would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
      len = 2;
      cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      len = 3;
      cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      len = 4;
      cp = lead & 0x07u;
    } else {
      return false;
    }
    if (n - i < len) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto next = static_cast<unsigned char>(Text[i + k]);
      if ((next & 0xC0u) != 0x80u) return false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    // Overlong three-byte forms and surrogates are rejected once the code point is assembled; for
    // example, E0 80 80 yields 0, which is below 0x800.
    if (len == 3 && (cp < 0x800u || (cp >= 0xD800u && cp <= 0xDFFFu))) return false;
    if (len == 4 && (cp < 0x10000u || cp > 0x10FFFFu)) return false;
    i += len;
  }
  return true;
}

std::string CutText(std::string_view Text, size_t MaxBytes) {
  if (Text.size() <= MaxBytes) return std::string(Text);
  size_t keep = MaxBytes;
  // Text[keep] is the first byte to be dropped, and keep steps back while it is a continuation
  // byte. So a two-byte character at bytes 0 and 1 with MaxBytes 1 yields an empty string.
  if (IsValidUtf8(Text))
    while (keep > 0 && (static_cast<unsigned char>(Text[keep]) & 0xC0u) == 0x80u) --keep;
  return std::string(Text.substr(0, keep));
}

std::string_view TrimBlanks(std::string_view Text) {
  const size_t first = Text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const size_t last = Text.find_last_not_of(' ');
  return Text.substr(first, last - first + 1);
}

bool EqualIgnoringAsciiCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (AsciiLower(A[i]) != AsciiLower(B[i])) return false;
  return true;
}

}  // namespace dari::detail
