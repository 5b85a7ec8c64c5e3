// TDataTable: the ASC text form (export, import, paste).
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>

#include "dari/base/asc_header.h"
#include "dari/datatable/datatable.h"
#include "dari/datatable/internal/table_import.h"
#include "dari/datatable/internal/table_text.h"
#include "dari/matrix/internal/matrix_formats.h"
#include "dari/vector/internal/persist_io.h"

namespace dari {

namespace {

// Converts a TDataTable to and from the ASC text form: a comment, a header with column and row
// counts and three flags, then quoted column names, then one line per row holding an attribute, a
// quoted name and the values. Export builds the whole text in ASCText and then writes it to a
// file, a TStream or a std::ostream. Import reads the whole source into a string and parses it
// with ParseASC into a detail::TImportedTable. Only after a successful parse is the table changed,
// either replaced through CommitImport or pasted into at a position by ReadFromASCText, so a parse
// error leaves the table as it was. Missing cells carry state 3.
constexpr uint8_t kMissingState = 3;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view NextToken(std::string_view Text, size_t& Pos) {
  while (Pos < Text.size() && IsSpace(Text[Pos])) ++Pos;
  const size_t start = Pos;
  while (Pos < Text.size() && !IsSpace(Text[Pos])) ++Pos;
  return Text.substr(start, Pos - start);
}

// Strips one leading '+', because from_chars does not accept a sign of '+', and rejects a second
// one. The whole token must be consumed: "+1.5" gives 1.5, while "++1", "1.5x" and an empty token
// fail.
bool WholeNumber(std::string_view t, double& x) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+') return false;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), x);
  return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

void AppendValue(std::string& Out, double x, int Precision) {
  std::array<char, 64> buf{};
  // A precision from 1 to 17 gives that many significant digits in general format. Any other value
  // gives the shortest text that reads back to the same double.
  const auto res = (Precision >= 1 && Precision <= 17)
                       ? std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::general, Precision)
                       : std::to_chars(buf.data(), buf.data() + buf.size(), x);
  Out.append(buf.data(), res.ptr);
}

void AppendQuoted(std::string& Out, const std::string& Name) {
  Out += '"';
  // Each double quote inside a name becomes a single quote, so the name cannot close the quoted
  // field early. For example, a"b is written as "a'b".
  for (char c : Name) Out += (c == '"') ? '\'' : c;
  Out += '"';
}

// Reads an ASC text into T; 0 or a code.
int ParseASC(std::string_view Text, detail::TImportedTable& T) {
  int cols = 0, rows = 0;
  bool rowAttr = false, colNames = false, rowNames = false, further = false;
  size_t pos = 0;
  // Fills the comment, the counts and the three flags, and sets pos to the start of the body. A
  // nonzero code is passed on unchanged.
  int r = ReadHeaderOfASCText(Text, T.Comment, cols, rows, rowAttr, colNames, rowNames, further, pos);
  if (r != 0) return r;
  if (further) return ascUnknownForm;
  // Feeds characters one at a time to ParseQuotedName until it reports the name complete. If the
  // text runs out first, the name keeps whatever was collected so far.
  auto readName = [&](std::string& Name) {
    TQuotedStrState st = qsIdle;
    Name.clear();
    while (pos < Text.size() && !ParseQuotedName(Text[pos++], '"', Name, st)) {
    }
  };
  try {
    // The header's counts were checked against the length of the text.
    T.Cols = cols;
    T.Rows = rows;
    if (colNames) {
      T.ColNames.resize(static_cast<size_t>(cols));
      for (std::string& n : T.ColNames) readName(n);
    }
    if (rowNames) T.RowNames.resize(static_cast<size_t>(rows));
    if (rowAttr) T.RowAttribs.resize(static_cast<size_t>(rows));
    // Values and States are indexed by column first, then by row. Every state starts at 0 and is
    // changed only for NA cells.
    T.Values.assign(static_cast<size_t>(cols), std::vector<double>(static_cast<size_t>(rows)));
    T.States.assign(static_cast<size_t>(cols), std::vector<uint8_t>(static_cast<size_t>(rows)));
    for (size_t i = 0; i < static_cast<size_t>(rows); ++i) {
      if (rowAttr) {
        double a = 0;
        // The attribute must be integral and fit in int32_t. "3.5" and "1e10" return
        // ascBadRowAttribute.
        if (!WholeNumber(NextToken(Text, pos), a) || a != std::trunc(a) || a < INT32_MIN || a > INT32_MAX)
          return ascBadRowAttribute;
        T.RowAttribs[i] = static_cast<int32_t>(a);
      }
      if (rowNames) readName(T.RowNames[i]);
      for (size_t c = 0; c < static_cast<size_t>(cols); ++c) {
        const std::string_view tok = NextToken(Text, pos);
        // "NA" and "NaN" in any letter case mark the cell missing and leave its value at 0. An
        // empty token, meaning the text ran out, fails WholeNumber and returns ascBadValue.
        if (!tok.empty() && (detail::EqualIgnoringAsciiCase(tok, "na") || detail::EqualIgnoringAsciiCase(tok, "nan"))) {
          T.States[c][i] = kMissingState;
          continue;
        }
        if (!WholeNumber(tok, T.Values[c][i])) return ascBadValue;
      }
    }
  } catch (const std::bad_alloc&) {
    return ascTooLarge;
  } catch (const std::length_error&) {
    return ascTooLarge;
  }
  return 0;
}

bool ReadSource(TStream& InStream, std::string& Text) { return detail::ReadStreamRest(InStream, Text); }

}  // namespace

// ---- Export ----

std::string TDataTable::ASCText(int Precision) const {
  std::string out = FComment;
  out += "\r\n" + std::to_string(FNrOfCols) + "\t;nr. of columns\r\n";
  out += std::to_string(FNrOfRows) + "\t;nr. of rows\r\n";
  // The export always sets all three flags, so every row carries an attribute and a name, and
  // column names are always written.
  out += "TRUE TRUE TRUE\t;row attributes, column names, row names\r\n";
  for (int c = 1; c <= FNrOfCols; ++c) {
    if (c > 1) out += '\t';
    AppendQuoted(out, FColName[static_cast<size_t>(c - 1)]);
  }
  out += "\r\n";
  for (int r = 1; r <= FNrOfRows; ++r) {
    out += std::to_string(FRowAtt[static_cast<size_t>(r - 1)]);
    out += '\t';
    AppendQuoted(out, FRowName[static_cast<size_t>(r - 1)]);
    for (int c = 1; c <= FNrOfCols; ++c) {
      out += '\t';
      // A cell for which IsNumber is false is written as NA, which ParseASC reads back as a
      // missing cell.
      if (IsNumber(c, r))
        AppendValue(out, NumericData->ColPtr(c)[r - 1], Precision);
      else
        out += "NA";
    }
    out += "\r\n";
  }
  return out;
}

std::string TDataTable::ExportAsASC(const std::string& FName, int Precision) const {
  // Returns an empty string on success and a message on failure.
  if (!detail::WriteWholeFile(FName, ASCText(Precision))) return "cannot write file \"" + FName + "\"";
  return {};
}

std::string TDataTable::ExportAsASC(TStream& OutStream, int Precision) const {
  const std::string text = ASCText(Precision);
  // A short write counts as a failure.
  if (OutStream.Write(text.data(), static_cast<int64_t>(text.size())) != static_cast<int64_t>(text.size()))
    return "cannot write the ASC text to the stream";
  return {};
}

void TDataTable::ExportAsASC(std::ostream& Out, int Precision) const {
  const std::string text = ASCText(Precision);
  // No error is reported here, so the caller must check the stream's state.
  Out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// ---- Import ----

int TDataTable::ImportASCText(std::string_view Text) {
  detail::TImportedTable t;
  const int r = ParseASC(Text, t);
  if (r != 0) return r;
  try {
    CommitImport(t);
  } catch (const DARIError&) {
    // A DARIError from CommitImport is reported as ascTooLarge.
    return ascTooLarge;
  }
  return 0;
}

int TDataTable::ImportASC(const std::string& FName) {
  std::string text;
  if (!detail::ReadWholeFile(FName, text)) return ascCannotOpen;
  return ImportASCText(text);
}

int TDataTable::ImportASC(TStream& InStream) {
  std::string text;
  if (!ReadSource(InStream, text)) return ascCannotOpen;
  return ImportASCText(text);
}

int TDataTable::ImportASC(const TClipboard& ClipBd) { return ImportASCText(ClipBd.AsText()); }

int TDataTable::ReadFromASCText(std::string_view Text, int PosX, int PosY, bool ReplaceIDs) {
  detail::TImportedTable t;
  const int r = ParseASC(Text, t);
  if (r != 0) return r;
  // Positions below 1 are moved to 1, so the paste starts at the first row or column.
  PosX = std::max(PosX, 1);
  PosY = std::max(PosY, 1);
  // The sum is computed in 64 bits so it cannot overflow. With PosX = INT_MAX and 2 columns,
  // lastCol is INT_MAX + 1, and the call returns ascTooLarge.
  const int64_t lastCol = static_cast<int64_t>(PosX) + t.Cols - 1;
  const int64_t lastRow = static_cast<int64_t>(PosY) + t.Rows - 1;
  if (lastCol > INT_MAX || lastRow > INT_MAX) return ascTooLarge;
  try {
    // The table only grows to fit the pasted block. A dimension that is already large enough is
    // kept as it is.
    if (lastCol > FNrOfCols || lastRow > FNrOfRows)
      Resize(std::max<int>(FNrOfCols, static_cast<int>(lastCol)), std::max<int>(FNrOfRows, static_cast<int>(lastRow)));
  } catch (const DARIError&) {
    return ascTooLarge;
  }
  for (int c = 0; c < t.Cols; ++c) {
    const auto& v = t.Values[static_cast<size_t>(c)];
    const auto& s = t.States[static_cast<size_t>(c)];
    // Copies t.Rows values into column PosX + c, starting at row PosY; the row offset is PosY - 1
    // because the data pointer is 0-based.
    std::copy(v.begin(), v.end(), NumericData->ColPtr(PosX + c) + (PosY - 1));
    std::copy(s.begin(), s.end(), StateColumn(PosX + c) + (PosY - 1));
    // A name is taken only when the text had names, and it is cut to 50 characters.
    if (ReplaceIDs && !t.ColNames.empty())
      FColName[static_cast<size_t>(PosX + c - 1)] = detail::CutText(t.ColNames[static_cast<size_t>(c)], 50);
  }
  if (ReplaceIDs)
    for (int i = 0; i < t.Rows; ++i) {
      const size_t ri = static_cast<size_t>(PosY + i - 1);
      if (!t.RowNames.empty()) FRowName[ri] = detail::CutText(t.RowNames[static_cast<size_t>(i)], 50);
      if (!t.RowAttribs.empty()) FRowAtt[ri] = t.RowAttribs[static_cast<size_t>(i)];
    }
  // Listeners are notified once, after all cells are copied. The names and attributes
  // notifications are sent only when those were replaced.
  NumericData->Changed();
  ChangedCellStates();
  if (ReplaceIDs) {
    ChangedNames();
    ChangedAttrib();
  }
  return 0;
}

int TDataTable::ReadFromASC(const std::string& FName, int PosX, int PosY, bool ReplaceIDs) {
  std::string text;
  if (!detail::ReadWholeFile(FName, text)) return ascCannotOpen;
  return ReadFromASCText(text, PosX, PosY, ReplaceIDs);
}

int TDataTable::ReadFromASC(TStream& InStream, int PosX, int PosY, bool ReplaceIDs) {
  std::string text;
  if (!ReadSource(InStream, text)) return ascCannotOpen;
  return ReadFromASCText(text, PosX, PosY, ReplaceIDs);
}

int TDataTable::ReadFromASC(const TClipboard& ClipBd, int PosX, int PosY, bool ReplaceIDs) {
  return ReadFromASCText(ClipBd.AsText(), PosX, PosY, ReplaceIDs);
}

}  // namespace dari
