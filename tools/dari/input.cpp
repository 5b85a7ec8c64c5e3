#include "input.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

namespace daricli {

namespace {

bool IsMissingText(std::string_view t) {
  std::string u;
  for (char c : t) u += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return u.empty() || u == "NA" || u == "N/A" || u == "#N/A" || u == "NAN";
}

std::string_view Trim(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.remove_suffix(1);
  return t;
}

bool IsNumberText(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  double x = 0;
  const auto res = std::from_chars(t.data(), t.data() + t.size(), x);
  return !t.empty() && res.ec == std::errc() && res.ptr == t.data() + t.size();
}

// One cell of the text: its unquoted content and the byte range it covers.
struct TRawCell {
  std::string Text;
  size_t Begin = 0, End = 0;
};

// Splits Text into records of cells (quotes with doubled quotes inside);
// only used to find text columns and read their labels. Leading '#' comment
// lines and blank lines are skipped, as the import does.
std::vector<std::vector<TRawCell>> SplitRecords(const std::string& Text, char d, bool& Unclosed) {
  Unclosed = false;
  std::vector<std::vector<TRawCell>> records;
  size_t i = 0;
  const size_t n = Text.size();
  bool leading = true;
  while (i < n) {
    // A line of nothing but blanks and tabs is skipped, as the import skips it.
    size_t b = i;
    while (b < n && (Text[b] == ' ' || Text[b] == '\t')) ++b;
    if (b >= n) break;
    if (Text[b] == '\n' || Text[b] == '\r') {
      i = b + 1;
      continue;
    }
    if (leading && Text[i] == '#') {
      while (i < n && Text[i] != '\n') ++i;
      continue;
    }
    leading = false;
    std::vector<TRawCell> cells;
    TRawCell cell;
    cell.Begin = i;
    bool quoted = false;
    for (;;) {
      if (i >= n) {
        Unclosed = quoted;
        cell.End = i;
        cells.push_back(std::move(cell));
        break;
      }
      const char c = Text[i];
      if (quoted) {
        if (c == '"' && i + 1 < n && Text[i + 1] == '"') {
          cell.Text += '"';
          i += 2;
        } else if (c == '"') {
          quoted = false;
          ++i;
        } else {
          cell.Text += c;
          ++i;
        }
      } else if (c == '"') {
        quoted = true;
        ++i;
      } else if (c == d) {
        cell.End = i;
        cells.push_back(std::move(cell));
        cell = TRawCell();
        cell.Begin = ++i;
      } else if (c == '\n') {
        cell.End = i;
        cells.push_back(std::move(cell));
        ++i;
        break;
      } else {
        cell.Text += c;
        ++i;
      }
    }
    records.push_back(std::move(cells));
  }
  return records;
}

char DetectDelimiter(const std::string& Text) {
  size_t counts[4] = {0, 0, 0, 0};
  const char cands[4] = {'\t', ';', ',', ':'};
  bool quoted = false;
  size_t i = 0;
  while (i < Text.size() && Text[i] == '#') {
    while (i < Text.size() && Text[i] != '\n') ++i;
    ++i;
  }
  for (; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '\n') break;
    if (!quoted)
      for (int k = 0; k < 4; ++k)
        if (c == cands[k]) ++counts[k];
  }
  int best = 2;
  for (int k = 0; k < 4; ++k)
    if (counts[k] > counts[best]) best = k;
  return counts[best] == 0 ? ',' : cands[best];
}

}  // namespace

int TInput::Find(const std::string& Name) const {
  for (size_t k = 0; k < Names.size(); ++k)
    if (Names[k] == Name) return static_cast<int>(k) + 1;
  return 0;
}

double TInput::Value(int Col, int Row) const {
  if (IsText[static_cast<size_t>(Col - 1)] || !Table->IsNumber(Col, Row))
    return std::numeric_limits<double>::quiet_NaN();
  return Table->Elem(Col, Row);
}

std::vector<double> TInput::Valid(int Col) const {
  std::vector<double> v;
  if (IsText[static_cast<size_t>(Col - 1)]) return v;
  v.reserve(static_cast<size_t>(Rows()));
  for (int r = 1; r <= Rows(); ++r)
    if (Table->IsNumber(Col, r)) v.push_back(Table->Elem(Col, r));
  return v;
}

TInput LoadCsv(const std::string& FileName, const std::string& Delimiter) {
  TInput in;
  in.FileName = FileName;
  std::string text;
  {
    // One read into a buffer of the file's size (no second copy of a large file).
    std::ifstream f(FileName, std::ios::binary | std::ios::ate);
    if (!f) throw TInputError(FileName + ": cannot open the file");
    const std::streamoff size = f.tellg();
    if (size < 0) throw TInputError(FileName + ": cannot read the file");
    text.resize(static_cast<size_t>(size));
    f.seekg(0);
    if (!f.read(text.data(), size)) throw TInputError(FileName + ": cannot read the file");
  }
  char d = 0;
  if (Delimiter.empty()) d = DetectDelimiter(text);
  else if (Delimiter == "tab" || Delimiter == "\\t" || Delimiter == "\t") d = '\t';
  else if (Delimiter == "," || Delimiter == ";" || Delimiter == ":") d = Delimiter[0];
  else throw TInputError("unknown delimiter \"" + Delimiter + "\" (use , ; : or tab)");
  const dari::TCSVDelimiters delim =
      d == ',' ? dari::csvComma : d == ';' ? dari::csvSemicolon : d == ':' ? dari::csvColon : dari::csvTab;

  // Text columns: the first non-missing cell of the column is not a number.
  // Only the first records are split unless a text column is found.
  std::vector<bool> isText;
  {
    const size_t probeEnd = text.find('\n', std::min(text.size(), size_t(1) << 16));
    const std::string probe = text.substr(0, probeEnd == std::string::npos ? text.size() : probeEnd);
    bool unclosed = false;
    auto recs = SplitRecords(probe, d, unclosed);
    if (unclosed) recs.pop_back();  // cut inside a quoted cell, or a quote never closed
    if (!recs.empty()) {
      const size_t nc = recs[0].size();
      isText.assign(nc, false);
      std::vector<bool> decided(nc, false);
      for (size_t r = 1; r < recs.size(); ++r)
        for (size_t c = 0; c < nc && c < recs[r].size(); ++c) {
          if (decided[c]) continue;
          const std::string_view t = Trim(recs[r][c].Text);
          if (IsMissingText(t)) continue;
          decided[c] = true;
          isText[c] = !IsNumberText(t);
        }
    }
  }
  bool anyText = false;
  for (bool b : isText) anyText = anyText || b;
  std::vector<std::vector<std::string>> labels(isText.size());
  if (anyText) {
    // Keep the labels, then blank the text cells byte for byte so that the
    // import reports the same lines and columns for any other bad cell.
    bool unclosed = false;
    const auto recs = SplitRecords(text, d, unclosed);
    // With a quote never closed the import below reports where it opened.
    for (size_t r = 1; r < recs.size() && !unclosed; ++r)
      for (size_t c = 0; c < isText.size(); ++c) {
        if (!isText[c]) continue;
        if (c < recs[r].size()) {
          labels[c].push_back(std::string(Trim(recs[r][c].Text)));
          for (size_t k = recs[r][c].Begin; k < recs[r][c].End; ++k)
            if (text[k] != '\n') text[k] = ' ';
        } else {
          labels[c].emplace_back();
        }
      }
  }

  in.Table = std::make_unique<dari::TDataTable>();
  dari::TTextImportReport rep;
  const int rc = in.Table->ImportCSVText(text, delim, true, false, rep);
  if (rc != dari::csvOK) {
    std::string where = FileName;
    if (rep.Line > 0) where += ":" + std::to_string(rep.Line) + ":" + std::to_string(rep.Column);
    throw TInputError(where + ": " + rep.Message);
  }
  const int nc = in.Table->NrOfColumns();
  isText.resize(static_cast<size_t>(nc), false);
  labels.resize(static_cast<size_t>(nc));
  for (int c = 1; c <= nc; ++c) {
    in.Names.push_back(in.Table->ColName(c));
    if (isText[static_cast<size_t>(c - 1)]) {
      std::fprintf(stderr, "note: column \"%s\" is not numeric; numeric work skips it\n", in.Names.back().c_str());
      labels[static_cast<size_t>(c - 1)].resize(static_cast<size_t>(in.Table->NrOfRows()));
    }
  }
  in.IsText = std::move(isText);
  in.Labels = std::move(labels);
  return in;
}

}  // namespace daricli
