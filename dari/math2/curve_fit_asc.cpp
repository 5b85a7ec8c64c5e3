// TCurveFit: the ASC exchange form (export and import).
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "dari/base/asc_header.h"
#include "dari/base/strings.h"
#include "dari/math2/curve_fit.h"
#include "dari/math2/math2_error.h"
#include "dari/platform/exceptions.h"
#include "dari/vector/internal/persist_io.h"

namespace dari {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads one number (the next run of non-blank characters, "." as decimal
// separator); false at the end of the text or when the run is not a number.
bool ReadNumber(std::string_view Text, size_t& Pos, double& x) {
  while (Pos < Text.size() && IsSpace(Text[Pos])) ++Pos;
  const size_t start = Pos;
  while (Pos < Text.size() && !IsSpace(Text[Pos])) ++Pos;
  if (Pos == start) return false;
  const char* first = Text.data() + start;
  if (*first == '+') ++first;
  const auto res = std::from_chars(first, Text.data() + Pos, x);
  return res.ec == std::errc() && res.ptr == Text.data() + Pos && first != Text.data() + Pos;
}

}  // namespace

std::string TCurveFit::ExportAsASC(const std::string& FName, const std::string& Comment, int Precision) const {
  std::string text = Comment.empty() ? "Exported by VOK TCurveFit component: " + FName
                                     : ReplaceCharInString(ReplaceCharInString(Comment, '\n', ' '), '\r', ' ');
  text += "\r\n2\t;nr. of columns\r\n";
  text += std::to_string(FNumData) + "\t;nr. of rows\r\n";
  text += "FALSE TRUE FALSE\t;row attributes, column names, row names\r\nx   y\r\n";
  for (int i = 0; i < FNumData; ++i) {
    text += strff(FData.ColPtr(1)[i], 1, Precision);
    text += '\t';
    text += strff(FData.ColPtr(2)[i], 1, Precision);
    text += "\r\n";
  }
  std::FILE* f = std::fopen(FName.c_str(), "wb");
  if (f == nullptr) return "cannot create file \"" + FName + "\"";
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) throw EStreamError("I/O error writing file \"" + FName + "\"");
  return {};
}

int TCurveFit::ImportASC(const std::string& FName) {
  InvalidateCaches();
  std::string text;
  if (!detail::ReadWholeFile(FName, text)) return ascCannotOpen;
  std::string comment;
  int cols = 0, rows = 0;
  bool rowAttr = false, colNames = false, rowNames = false, further = false;
  size_t pos = 0;
  int r = ReadHeaderOfASCText(text, comment, cols, rows, rowAttr, colNames, rowNames, further, pos);
  if (r == 0 && further) r = -7;
  if (r == 0 && cols != 2)
    throw DARIMath2Error("TCurveFit.ImportASC: number of columns must be 2 (is actually " + std::to_string(cols) +
                         ").");
  if (r != 0) return r;
  auto readName = [&] {
    FVNState = qsIdle;
    FVNName.clear();
    while (pos < text.size() && !ParseQuotedName(text[pos++], '"', FVNName, FVNState)) {
    }
  };
  if (colNames)
    for (int c = 0; c < cols; ++c) readName();
  // The header's counts were checked against the file size, so this scratch
  // space is bounded by the input.
  std::vector<double> xs, ys;
  xs.reserve(static_cast<size_t>(rows));
  ys.reserve(static_cast<size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    double v = 0;
    if (rowAttr && !ReadNumber(text, pos, v)) return -5;
    if (rowNames) readName();
    double xy[2] = {0, 0};
    for (int c = 0; c < cols; ++c)
      if (!ReadNumber(text, pos, xy[c])) return -6;
    xs.push_back(xy[0]);
    ys.push_back(xy[1]);
  }
  // Commit: room for the pairs first (a memory failure leaves everything as it
  // was), then fresh sums over the imported pairs.
  if (FData.NrOfRows() < rows) FData.Resize(2, rows);
  Init();
  for (int i = 0; i < rows; ++i) {
    UpdateSums(xs[static_cast<size_t>(i)], ys[static_cast<size_t>(i)], true);
    FData.ColPtr(1)[i] = xs[static_cast<size_t>(i)];
    FData.ColPtr(2)[i] = ys[static_cast<size_t>(i)];
  }
  FNumData = rows;
  return 0;
}

}  // namespace dari
