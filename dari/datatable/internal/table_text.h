// Text rules of the data table: names and identifiers are cut to a byte limit
// without splitting a UTF-8 character, and compared with ASCII-only case folding
// that ignores the locale. Not part of the installed interface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dari::detail {

// True when Text is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view Text);

// Text cut to at most MaxBytes bytes. A well-formed UTF-8 text is cut before the
// character that would cross the limit; any other text is cut at MaxBytes.
std::string CutText(std::string_view Text, size_t MaxBytes);

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Text without leading and trailing blanks (the space character only).
std::string_view TrimBlanks(std::string_view Text);

// Equal after folding A..Z to lower case, lengths included.
bool EqualIgnoringAsciiCase(std::string_view A, std::string_view B);

}  // namespace dari::detail
