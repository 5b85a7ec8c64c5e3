// The ASC header reader and the name parser.
#include "dari/base/asc_header.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <memory>
#include <string_view>

#include "dari/base/strings.h"

namespace dari {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next line of Text from Pos (without its end); false at the end of Text.
bool NextLine(std::string_view Text, size_t& Pos, std::string_view& Line) {
  if (Pos >= Text.size()) return false;
  const size_t start = Pos;
  while (Pos < Text.size() && Text[Pos] != '\n' && Text[Pos] != '\r') ++Pos;
  Line = Text.substr(start, Pos - start);
  // A CR, an LF or a CR followed by LF ends one line, so "a\r\nb" yields "a" and then "b" with no
  // empty line between them, while "a\r\rb" yields an empty second line.
  if (Pos < Text.size() && Text[Pos] == '\r') ++Pos;
  if (Pos < Text.size() && Text[Pos] == '\n') ++Pos;
  return true;
}

// Returns the first word of Line delimited by blanks or tabs and drops everything up to that
// word's end from Line; an empty result means only blanks or tabs were left.
std::string_view NextWord(std::string_view& Line) {
  size_t p = 0;
  while (p < Line.size() && (Line[p] == ' ' || Line[p] == '\t')) ++p;
  size_t e = p;
  while (e < Line.size() && Line[e] != ' ' && Line[e] != '\t') ++e;
  std::string_view w = Line.substr(p, e - p);
  Line.remove_prefix(e);
  return w;
}

// Only the first word is parsed, so text such as ";nr. of rows" after it is ignored. The call
// fails on an empty word, on a word without leading digits, or on overflow of long long. A word
// like "12abc" still gives 12, because from_chars stops at 'a'.
bool LeadingInt(std::string_view Line, long long& Value) {
  const std::string_view w = NextWord(Line);
  const auto res = std::from_chars(w.data(), w.data() + w.size(), Value);
  return res.ec == std::errc() && res.ptr != w.data();
}

// ASCII lower-case letters are raised before the comparison, so "True" and "false" match. Any
// other word returns false and leaves Value untouched.
bool FlagWord(std::string_view w, bool& Value) {
  auto eq = [&](std::string_view s) {
    if (w.size() != s.size()) return false;
    for (size_t i = 0; i < w.size(); ++i) {
      const char c = (w[i] >= 'a' && w[i] <= 'z') ? static_cast<char>(w[i] - 'a' + 'A') : w[i];
      if (c != s[i]) return false;
    }
    return true;
  };
  if (eq("TRUE")) Value = true;
  else if (eq("FALSE")) Value = false;
  else return false;
  return true;
}

}  // namespace

bool ParseQuotedName(char Ch, char Quote, std::string& Name, TQuotedStrState& State) {
  if (State == qsDone) return true;
  if (State == qsInName) {
    if (Ch == Quote) {
      State = qsDone;
      return true;
    }
  } else if (State == qsInBareName) {
    if (IsSpace(Ch)) {
      State = qsDone;
      return true;
    }
  } else {  // qsIdle and anything unknown
    // Leading whitespace is skipped. The first other character picks the mode: the quote opens a
    // quoted name and is not stored, and any other character starts a bare name and is stored
    // below.
    if (IsSpace(Ch)) return false;
    State = (Ch == Quote) ? qsInName : qsInBareName;
    if (Ch == Quote) return false;
  }
  // Characters past MaxQuotedNameLength are still consumed but dropped, so the state machine still
  // finds the end of the name.
  if (Name.size() < MaxQuotedNameLength) Name += Ch;
  return false;
}

int ReadHeaderOfASCText(std::string_view Text, std::string& Comment, int& NrOfColumns, int& NrOfRows,
                        bool& RowAttributes, bool& ColumnNames, bool& RowNames, bool& Further, size_t& HeaderEnd) {
  size_t pos = 0;
  std::string_view lines[4];
  for (std::string_view& l : lines)
    if (!NextLine(Text, pos, l)) return ascHeaderTooShort;
  HeaderEnd = pos;
  Comment = RemoveControlChars(std::string(lines[0]));
  // Every value needs at least one character and a separator; the column count
  // alone allocates nothing.
  const long long limit = static_cast<long long>(Text.size() - pos) / 2 + 1;
  long long cols = 0, rows = 0;
  // The short-circuit checks both counts against INT_MAX before they are multiplied, so rows *
  // cols cannot overflow long long. Example: with 1001 bytes after the header, limit is 1001 / 2 +
  // 1 = 501, so 10 columns allow at most 50 rows.
  if (!LeadingInt(lines[1], cols) || cols < 1 || cols > INT_MAX) return ascBadColumns;
  if (!LeadingInt(lines[2], rows) || rows < 0 || rows > INT_MAX || rows * cols > limit) return ascBadRows;
  // A column costs storage even when there are no rows, so the column count
  // alone is bounded by the text as well.
  if (cols > limit) return ascBadColumns;
  std::string_view l = lines[3];
  bool flags[4] = {false, false, false, false};
  // The first three words must be flags. A fourth word that is not TRUE or FALSE ends the loop and
  // leaves Further false. Each accepted word is cut from l, so the next pass reads the following
  // word.
  for (int k = 0; k < 4; ++k) {
    std::string_view rest = l;
    const std::string_view w = NextWord(rest);
    if (!FlagWord(w, flags[k])) {
      if (k < 3) return ascBadFlags;
      break;
    }
    l = rest;
  }
  // Counts and flags are written only after every check has passed, so a failing call leaves them
  // as the caller had them; Comment and HeaderEnd are already set at that point.
  NrOfColumns = static_cast<int>(cols);
  NrOfRows = static_cast<int>(rows);
  RowAttributes = flags[0];
  ColumnNames = flags[1];
  RowNames = flags[2];
  Further = flags[3];
  return ascHeaderOK;
}

int ReadHeaderOfASC(const std::string& FName, std::string& Comment, int& NrOfColumns, int& NrOfRows,
                    bool& RowAttributes, bool& ColumnNames, bool& RowNames, bool& Further) {
  std::FILE* f = std::fopen(FName.c_str(), "rb");
  if (f == nullptr) return ascCannotOpen;
  std::string text;
  char buf[65536];
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  // A read error is reported as ascCannotOpen, and only after the file has been closed.
  if (failed) return ascCannotOpen;
  size_t headerEnd = 0;
  return ReadHeaderOfASCText(text, Comment, NrOfColumns, NrOfRows, RowAttributes, ColumnNames, RowNames, Further,
                             headerEnd);
}

}  // namespace dari
