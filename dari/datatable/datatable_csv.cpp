// TDataTable: the delimiter-separated text form (export and import).
//
// The import parses the whole text into scratch arrays first (names, values
// column by column, states) and touches the table only once the text has been
// read completely, so a bad file leaves the table as it was.
#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <istream>
#include <iterator>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "dari/base/strings.h"
#include "dari/datatable/datatable.h"
#include "dari/datatable/internal/table_import.h"
#include "dari/datatable/internal/table_text.h"
#include "dari/vector/internal/persist_io.h"

namespace dari {

namespace {

constexpr uint8_t kMissingState = 3;  // bit 1 "no usable number" and bit 2 "empty"

// csvUnknown and any higher value fall back to a comma, since the export needs one concrete
// character.
char DelimiterChar(TCSVDelimiters Delimiter) {
  return Delimiter >= csvUnknown ? ',' : CSVDelimiters[Delimiter];
}

// Appends Text as one cell, quoted when a reader would otherwise split it or
// lose its blanks.
void AppendCell(std::string& Out, std::string_view Text, char Delim) {
  // Quoting is needed when the text holds the delimiter, a quote or a line break. It is also
  // needed when the text starts or ends with a blank, which the import would trim, or starts with
  // '#', which at the start of a record would be read as a comment line.
  const bool quote = Text.find_first_of(std::string{Delim, '"', '\r', '\n'}) != std::string_view::npos ||
                     (!Text.empty() && (Text.front() == ' ' || Text.back() == ' ' || Text.front() == '#'));
  if (!quote) {
    Out += Text;
    return;
  }
  Out += '"';
  // Inner quotes are doubled, which the reader's quoted-cell loop undoes: a"b is written as
  // "a""b".
  for (char c : Text) {
    if (c == '"') Out += '"';
    Out += c;
  }
  Out += '"';
}

void AppendNumber(std::string& Out, double x, int Precision) {
  std::array<char, 64> buf{};
  std::to_chars_result res{};
  // A precision from 1 to 17 gives that many significant digits in general format (0.123456 at 3
  // gives 0.123). Any other value writes the shortest form that reads back to the same double.
  if (Precision >= 1 && Precision <= 17)
    res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::general, Precision);
  else
    res = std::to_chars(buf.data(), buf.data() + buf.size(), x);
  Out.append(buf.data(), res.ptr);
}

bool IsMissingMarker(std::string_view t) {
  // The comparison ignores ASCII case, so "NA", "N/A", "#N/A", "NaN" and an empty trimmed cell all
  // count as missing.
  static constexpr std::array<std::string_view, 5> markers = {"", "na", "n/a", "#n/a", "nan"};
  return std::any_of(markers.begin(), markers.end(),
                     [&](std::string_view m) { return detail::EqualIgnoringAsciiCase(t, m); });
}

// Trims blanks and tabs (a tab delimiter never reaches a cell).
std::string_view TrimCell(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  return t;
}

// Reads the whole of a number; a leading "+" is allowed.
bool ParseNumber(std::string_view t, double& x) {
  // std::from_chars rejects a leading '+', so one is removed here, and "++1" is still refused.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.front() == '+') return false;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), x);
  // The whole cell must be used: "1.5x" fails even though "1.5" alone would parse.
  return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

// One cell of a record as read: its text (quotes removed) and where it began.
struct TCell {
  // For a quoted cell this is the content with doubled quotes undone, including any line breaks.
  // An unquoted cell keeps its blanks here, and the caller trims them.
  std::string Text;
  bool Quoted = false;
  // Line and column (both 1-based) where the scan of the cell began, before any leading blanks;
  // used in error reports.
  int Line = 0;
  int Column = 0;
};

// Splits text into records of cells, tracking line and column.
class TCSVReader {
 public:
  TCSVReader(std::string_view Text, char Delim) : t(Text), d(Delim) {
    // Skips a fixed three-byte marker at the very start, so it does not become part of the first
    // cell.
    if (t.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  }

  bool AtEnd() const { return pos >= t.size(); }
  int Line() const { return line; }
  // 1-based offset of pos within the current line, valid because lineStart is reset after every
  // line end, including those inside quoted cells.
  int Column() const { return static_cast<int>(pos - lineStart) + 1; }

  // The rest of the current line (no quote handling), consumed with its end.
  std::string_view TakeLine() {
    // Quotes are ignored here; it is used only for comment lines and blank lines, which hold no
    // cells.
    const size_t start = pos;
    while (pos < t.size() && t[pos] != '\n' && t[pos] != '\r') ++pos;
    std::string_view l = t.substr(start, pos - start);
    SkipLineEnd();
    return l;
  }
  char Peek() const { return AtEnd() ? '\0' : t[pos]; }
  // True for a line holding nothing but blanks and tabs (blanks only when the
  // delimiter is the tab: a line of tabs is a record of empty cells).
  bool BlankLineAhead() const {
    size_t p = pos;
    while (p < t.size() && (t[p] == ' ' || (t[p] == '\t' && d != '\t'))) ++p;
    // The end of the text also counts as a blank line.
    return p >= t.size() || t[p] == '\n' || t[p] == '\r';
  }

  // Reads one record. False with Error* set when it is malformed.
  bool ReadRecord(std::vector<TCell>& Cells) {
    Cells.clear();
    for (;;) {
      TCell cell;
      cell.Line = line;
      cell.Column = Column();
      // Leading blanks are only looked past to see whether the cell is quoted. An unquoted cell
      // keeps them, since pos stays at the cell's start.
      size_t p = pos;
      while (p < t.size() && (t[p] == ' ' || (t[p] == '\t' && d != '\t'))) ++p;
      if (p < t.size() && t[p] == '"') {
        cell.Quoted = true;
        pos = p + 1;
        for (;;) {
          if (pos >= t.size()) return Fail(cell.Line, cell.Column, "quoted cell is not closed");
          const char c = t[pos];
          if (c == '"') {
            // A doubled quote inside a quoted cell stands for one quote; a single quote closes the
            // cell.
            if (pos + 1 < t.size() && t[pos + 1] == '"') {
              cell.Text += '"';
              pos += 2;
              continue;
            }
            ++pos;
            break;
          }
          // A line break inside quotes belongs to the cell, with CR LF kept as both characters.
          // The line counter still advances so that later errors report the right line.
          if (c == '\n' || c == '\r') {
            cell.Text += c;
            ++pos;
            if (c == '\r' && pos < t.size() && t[pos] == '\n') {
              cell.Text += '\n';
              ++pos;
            }
            ++line;
            lineStart = pos;
            continue;
          }
          cell.Text += c;
          ++pos;
        }
        while (pos < t.size() && (t[pos] == ' ' || (t[pos] == '\t' && d != '\t'))) ++pos;
        // Only blanks may follow the closing quote before the delimiter or line end: "ab"c fails
        // at the c.
        if (pos < t.size() && t[pos] != d && t[pos] != '\n' && t[pos] != '\r')
          return Fail(line, Column(), "text after the closing quote of a cell");
      } else {
        // An unquoted cell runs to the next delimiter or line end, and any quotes inside it are
        // kept as ordinary characters.
        const size_t start = pos;
        while (pos < t.size() && t[pos] != d && t[pos] != '\n' && t[pos] != '\r') ++pos;
        cell.Text.assign(t.substr(start, pos - start));
      }
      Cells.push_back(std::move(cell));
      // A delimiter means another cell follows, so "a," gives two cells with the second one empty.
      if (pos < t.size() && t[pos] == d) {
        ++pos;
        continue;
      }
      // SkipLineEnd accepts CR, LF or CR LF, and at the end of the text it only counts the line.
      SkipLineEnd();
      return true;
    }
  }

  std::string ErrorText;
  int ErrorLine = 0;
  int ErrorColumn = 0;

 private:
  void SkipLineEnd() {
    if (pos < t.size() && t[pos] == '\r') ++pos;
    if (pos < t.size() && t[pos] == '\n') ++pos;
    ++line;
    lineStart = pos;
  }
  bool Fail(int Line, int Col, const char* Why) {
    ErrorLine = Line;
    ErrorColumn = Col;
    ErrorText = Why;
    return false;
  }

  std::string_view t;
  char d;
  size_t pos = 0;
  size_t lineStart = 0;
  int line = 1;
};

// The delimiter outside quotes that occurs most often in the first record
// (tab, semicolon, comma, colon in that order of preference on ties).
char DetectDelimiter(std::string_view Text) {
  std::array<int, 4> counts{};
  constexpr std::array<char, 4> candidates = {'\t', ';', ',', ':'};
  bool inQuotes = false;
  bool atLineStart = true;
  bool commentLine = false;
  for (char c : Text) {
    // A line is a comment when its first character outside quotes is '#'; its characters are not
    // counted.
    if (atLineStart && !inQuotes) commentLine = (c == '#');
    atLineStart = false;
    if (c == '"') inQuotes = !inQuotes;
    if ((c == '\n' || c == '\r') && !inQuotes) {
      // Scanning stops at the end of the first non-comment line that holds any candidate; lines
      // with none are passed over. In "a;b;c,d" the semicolon is counted twice and the comma once,
      // so ';' is chosen.
      if (!commentLine && std::any_of(counts.begin(), counts.end(), [](int n) { return n > 0; })) break;
      atLineStart = true;
      continue;
    }
    if (inQuotes || commentLine) continue;
    for (size_t k = 0; k < candidates.size(); ++k)
      if (c == candidates[k]) ++counts[k];
  }
  size_t best = 2;  // comma when no candidate occurs
  int bestCount = 0;
  for (size_t k = 0; k < candidates.size(); ++k)
    if (counts[k] > bestCount) {
      bestCount = counts[k];
      best = k;
    }
  return candidates[best];
}

}  // namespace

// ---- Export ----

std::string TDataTable::CSVText(int Precision, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                                bool IncludeRowHeaders, bool IncludeRowAttributes, bool IncludeComment) const {
  const char d = DelimiterChar(Delimiter);
  std::string out;
  // An empty comment writes no line at all.
  if (IncludeComment && !FComment.empty()) {
    out += "# ";
    out += FComment;
    out += "\r\n";
  }
  if (IncludeColHeaders) {
    bool first = true;
    // Puts the delimiter before every cell except the first of the record.
    auto sep = [&] {
      if (!first) out += d;
      first = false;
    };
    // With row headers, the header record starts with an empty cell above the row names, so the
    // names line up with their columns.
    if (IncludeRowHeaders) sep();
    if (IncludeRowAttributes) {
      sep();
      out += "attribute";
    }
    for (int c = 1; c <= FNrOfCols; ++c) {
      sep();
      AppendCell(out, FColName[static_cast<size_t>(c - 1)], d);
    }
    out += "\r\n";
  }
  for (int r = 1; r <= FNrOfRows; ++r) {
    bool first = true;
    auto sep = [&] {
      if (!first) out += d;
      first = false;
    };
    if (IncludeRowHeaders) {
      sep();
      AppendCell(out, FRowName[static_cast<size_t>(r - 1)], d);
    }
    if (IncludeRowAttributes) {
      sep();
      out += std::to_string(FRowAtt[static_cast<size_t>(r - 1)]);
    }
    for (int c = 1; c <= FNrOfCols; ++c) {
      sep();
      // A cell that is not a number is written as nothing between delimiters, which the import
      // reads back as missing with state 3.
      if (IsNumber(c, r)) AppendNumber(out, NumericData->ColPtr(c)[r - 1], Precision);
    }
    out += "\r\n";
  }
  return out;
}

std::string TDataTable::ExportAsCSV(const std::string& FName, int Precision, TCSVDelimiters Delimiter,
                                    bool IncludeColHeaders, bool IncludeRowHeaders) const {
  return ExportAsCSV(FName, Precision, Delimiter, IncludeColHeaders, IncludeRowHeaders, false, false);
}

std::string TDataTable::ExportAsCSV(const std::string& FName, int Precision, TCSVDelimiters Delimiter,
                                    bool IncludeColHeaders, bool IncludeRowHeaders, bool IncludeRowAttributes) const {
  return ExportAsCSV(FName, Precision, Delimiter, IncludeColHeaders, IncludeRowHeaders, IncludeRowAttributes, false);
}

std::string TDataTable::ExportAsCSV(const std::string& FName, int Precision, TCSVDelimiters Delimiter,
                                    bool IncludeColHeaders, bool IncludeRowHeaders, bool IncludeRowAttributes,
                                    bool IncludeComment) const {
  const std::string text =
      CSVText(Precision, Delimiter, IncludeColHeaders, IncludeRowHeaders, IncludeRowAttributes, IncludeComment);
  // Every export overload returns an empty string on success and a message otherwise.
  if (!detail::WriteWholeFile(FName, text)) return "cannot write file \"" + FName + "\"";
  return {};
}

std::string TDataTable::ExportAsCSV(std::ostream& Out, int Precision, TCSVDelimiters Delimiter,
                                    bool IncludeColHeaders, bool IncludeRowHeaders, bool IncludeRowAttributes,
                                    bool IncludeComment) const {
  const std::string text =
      CSVText(Precision, Delimiter, IncludeColHeaders, IncludeRowHeaders, IncludeRowAttributes, IncludeComment);
  // The flush makes a failed write show up in the stream state before it is checked.
  Out.write(text.data(), static_cast<std::streamsize>(text.size()));
  Out.flush();
  if (!Out) return "cannot write the CSV text to the stream";
  return {};
}

// ---- Import ----

int TDataTable::ImportFromCSV(const std::string& FName, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                              bool IncludeRowHeaders) {
  TTextImportReport report;
  return ImportFromCSV(FName, Delimiter, IncludeColHeaders, IncludeRowHeaders, report);
}

int TDataTable::ImportFromCSV(const std::string& FName, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                              bool IncludeRowHeaders, TTextImportReport& Report) {
  std::string text;
  if (!detail::ReadWholeFile(FName, text)) {
    Report = {csvCannotRead, 0, 0, "cannot read file \"" + FName + "\""};
    return csvCannotRead;
  }
  return ImportCSVText(text, Delimiter, IncludeColHeaders, IncludeRowHeaders, Report);
}

int TDataTable::ImportFromCSV(std::istream& In, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                              bool IncludeRowHeaders, TTextImportReport& Report) {
  std::string text;
  try {
    // The stream is read to its end; running out of memory becomes csvTooLarge instead of an
    // exception.
    text.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  } catch (const std::bad_alloc&) {
    Report = {csvTooLarge, 0, 0, "not enough memory for the text"};
    return csvTooLarge;
  }
  if (In.bad()) {
    Report = {csvCannotRead, 0, 0, "cannot read the stream"};
    return csvCannotRead;
  }
  return ImportCSVText(text, Delimiter, IncludeColHeaders, IncludeRowHeaders, Report);
}

int TDataTable::ImportCSVText(std::string_view Text, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                              bool IncludeRowHeaders, TTextImportReport& Report) {
  // Report is reset first, so after a successful import it holds its default values.
  Report = {};
  auto fail = [&Report](int Code, int Line, int Column, std::string Message) {
    Report = {Code, Line, Column, std::move(Message)};
    return Code;
  };
  // csvUnknown or above asks for the delimiter to be detected from the first record.
  const char d = Delimiter >= csvUnknown ? DetectDelimiter(Text) : CSVDelimiters[Delimiter];
  TCSVReader reader(Text, d);

  std::string comment;
  std::vector<std::string> colNames;
  std::vector<std::string> rowNames;
  std::vector<std::vector<double>> values;  // per column
  std::vector<std::vector<uint8_t>> states;  // per column
  // -1 means the width is not known yet; it is fixed by the header or, without one, by the first
  // data record.
  int nc = -1;
  int nr = 0;
  std::vector<TCell> cells;
  try {
    // Leading comment lines and blank lines.
    while (!reader.AtEnd() && (reader.Peek() == '#' || reader.BlankLineAhead())) {
      const bool isComment = reader.Peek() == '#';
      std::string_view l = reader.TakeLine();
      if (!isComment) continue;
      l.remove_prefix(1);
      if (!l.empty() && l.front() == ' ') l.remove_prefix(1);
      if (!comment.empty()) comment += ' ';
      comment += l;
    }
    // With row headers, the first cell of each record is its row name, not data.
    const int skip = IncludeRowHeaders ? 1 : 0;
    if (IncludeColHeaders) {
      if (reader.AtEnd()) return fail(csvNoData, reader.Line(), 1, "no header record");
      const int headerLine = reader.Line();
      if (!reader.ReadRecord(cells))
        return fail(csvBadQuotes, reader.ErrorLine, reader.ErrorColumn, reader.ErrorText);
      if (static_cast<int>(cells.size()) <= skip) return fail(csvNoData, headerLine, 1, "header names no column");
      for (size_t k = static_cast<size_t>(skip); k < cells.size(); ++k)
        colNames.push_back(std::string(cells[k].Quoted ? std::string_view(cells[k].Text) : TrimCell(cells[k].Text)));
      nc = static_cast<int>(colNames.size());
      values.resize(static_cast<size_t>(nc));
      states.resize(static_cast<size_t>(nc));
    }
    while (!reader.AtEnd()) {
      if (reader.BlankLineAhead()) {
        reader.TakeLine();
        continue;
      }
      const int recordLine = reader.Line();
      if (!reader.ReadRecord(cells))
        return fail(csvBadQuotes, reader.ErrorLine, reader.ErrorColumn, reader.ErrorText);
      const int nCells = static_cast<int>(cells.size()) - skip;
      // The first record fixes the width. Later, shorter records are filled with missing cells and
      // longer ones are refused.
      if (nc < 0) {
        if (nCells < 1) return fail(csvNoData, recordLine, 1, "the first record holds no cell");
        nc = nCells;
        values.resize(static_cast<size_t>(nc));
        states.resize(static_cast<size_t>(nc));
      }
      if (nCells > nc) {
        // The error points at the first cell beyond the fixed width.
        const TCell& extra = cells[static_cast<size_t>(nc + skip)];
        return fail(csvTooManyCells, extra.Line, extra.Column,
                    "record holds " + std::to_string(nCells) + " cells, expected " + std::to_string(nc));
      }
      // Stops before ++nr could overflow.
      if (nr == INT_MAX) return fail(csvTooLarge, recordLine, 1, "too many rows");
      ++nr;
      if (IncludeRowHeaders)
        rowNames.push_back(cells.empty() ? std::string() : std::string(TrimCell(cells[0].Text)));
      for (int c = 0; c < nc; ++c) {
        double x = 0;
        // Cells absent from a short record, and cells holding a missing marker, get the value 0
        // and state 3.
        uint8_t st = kMissingState;
        if (c < nCells) {
          const TCell& cell = cells[static_cast<size_t>(c + skip)];
          const std::string_view t = TrimCell(cell.Text);
          // Quoting does not mark text as text: a quoted "NA" is missing too, and any other quoted
          // cell must still parse as a number.
          if (!IsMissingMarker(t)) {
            if (!ParseNumber(t, x))
              return fail(csvBadNumber, cell.Line, cell.Column,
                          "not a number: \"" + detail::CutText(t, 40) + "\"");
            st = 0;
          }
        }
        values[static_cast<size_t>(c)].push_back(x);
        states[static_cast<size_t>(c)].push_back(st);
      }
    }
    // Text made only of comments and blank lines has no header and no record.
    if (nc < 0) return fail(csvNoData, reader.Line(), 1, "no record");
  } catch (const std::bad_alloc&) {
    return fail(csvTooLarge, reader.Line(), 1, "not enough memory for the table");
  } catch (const std::length_error&) {
    return fail(csvTooLarge, reader.Line(), 1, "not enough memory for the table");
  }

  // ColAttribs, RowAttribs and VTypes stay empty, so CommitImport gives every column and row the
  // default attribute and scale type.
  detail::TImportedTable imported;
  imported.Cols = nc;
  imported.Rows = nr;
  imported.Comment = std::move(comment);
  imported.ColNames = std::move(colNames);
  imported.RowNames = std::move(rowNames);
  imported.Values = std::move(values);
  imported.States = std::move(states);
  try {
    // An error thrown while the table is committed is reported as csvTooLarge, carrying the
    // error's own message.
    CommitImport(imported);
  } catch (const DARIError& e) {
    return fail(csvTooLarge, 0, 0, e.what());
  }
  return csvOK;
}

// Each vector in T is indexed up to Cols or Rows without checks, so each must be empty (where a
// default exists) or of full length. T is not const because VTypes are moved out of it.
void TDataTable::CommitImport(detail::TImportedTable& T) {
  // The size first (which leaves the table as it was when memory runs out),
  // then everything else without events, then the events once.
  Resize(T.Cols, T.Rows);
  FComment = RemoveControlChars(T.Comment);
  for (int c = 1; c <= T.Cols; ++c) {
    const size_t ci = static_cast<size_t>(c - 1);
    // Names are cut to 50 bytes; when none were read, columns get C-1, C-2 and so on.
    FColName[ci] = T.ColNames.empty() ? "C-" + std::to_string(c) : detail::CutText(T.ColNames[ci], 50);
    FColAtt[ci] = T.ColAttribs.empty() ? 0 : T.ColAttribs[ci];
    TVTypeSpec& vt = FVType[ci];
    if (T.VTypes.empty()) {
      vt.MScaleType = stInterval;
      // The default is interval scale with every identifier cleared, so no identifier from the old
      // contents survives.
      for (TNominalIDStr& id : vt.IDs) id.clear();
    } else {
      vt = std::move(T.VTypes[ci]);
    }
    // Values and states go straight into the matrix column and the state column, which Resize has
    // just sized to Rows.
    std::copy(T.Values[ci].begin(), T.Values[ci].end(), NumericData->ColPtr(c));
    std::copy(T.States[ci].begin(), T.States[ci].end(), StateColumn(c));
  }
  for (int r = 1; r <= T.Rows; ++r) {
    const size_t ri = static_cast<size_t>(r - 1);
    FRowName[ri] = T.RowNames.empty() ? "R-" + std::to_string(r) : detail::CutText(T.RowNames[ri], 50);
    FRowAtt[ri] = T.RowAttribs.empty() ? 0 : T.RowAttribs[ri];
  }
  // Each event is raised once, after every field has been set, so handlers never see a half-filled
  // table.
  NumericData->Changed();
  ChangedNames();
  ChangedAttrib();
  ChangedCellStates();
  ChangedSetup();
}

}  // namespace dari
