// Output helpers of the dari command: number text that reads back to the same
// double, aligned text tables, CSV tables, and files written whole or not at all.
#pragma once

#include <algorithm>
#include <charconv>
#include <unistd.h>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "dari/base/progress.h"

namespace daricli {

// Set by the Ctrl-C handler, which also raises the library's abort flag. The
// library clears that flag when a computation starts, so this one keeps the
// request for the rest of the run.
inline volatile std::sig_atomic_t gInterrupted = 0;

// True once the user asked to stop.
inline bool gStop() { return gInterrupted != 0 || dari::AbortMathProc.load(); }

// Shortest text that reads back to x; "NA" for NaN or infinity.
inline std::string Num(double x) {
  if (!std::isfinite(x)) return "NA";
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, res.ptr);
}

// A cell for CSV output: quoted when it holds a delimiter, quote or line break.
inline std::string CsvCell(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// A number cell shortened to 6 significant digits for reading; other text as is.
inline std::string Short(const std::string& s) {
  double x = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), x);
  if (s.size() <= 8 || res.ec != std::errc() || res.ptr != s.data() + s.size()) return s;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", x);
  return buf;
}

// A table of text cells: printed with aligned columns (numbers to the right)
// or as CSV.
struct TTable {
  std::vector<std::string> Header;
  std::vector<std::vector<std::string>> Rows;

  std::string Text() const {
    std::vector<size_t> w(Header.size(), 0);
    for (size_t c = 0; c < Header.size(); ++c) w[c] = Header[c].size();
    for (const auto& r : Rows)
      for (size_t c = 0; c < r.size() && c < w.size(); ++c) w[c] = std::max(w[c], Short(r[c]).size());
    auto line = [&](const std::vector<std::string>& r) {
      std::string s;
      for (size_t c = 0; c < w.size(); ++c) {
        const std::string cell = c < r.size() ? Short(r[c]) : "";
        if (c) s += "  ";
        const std::string pad(w[c] - cell.size(), ' ');
        s += c == 0 ? cell + pad : pad + cell;
      }
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s + "\n";
    };
    std::string out = line(Header);
    for (const auto& r : Rows) out += line(r);
    return out;
  }
  std::string Csv() const {
    auto line = [](const std::vector<std::string>& r) {
      std::string s;
      for (size_t c = 0; c < r.size(); ++c) s += (c ? "," : "") + CsvCell(r[c]);
      return s + "\n";
    };
    std::string out = line(Header);
    for (const auto& r : Rows) out += line(r);
    return out;
  }
};

// Draws a progress bar for Percent (0..100) on stderr when stderr is a
// terminal; redrawn only when the whole percent changes.
inline void ProgressBar(double Percent) {
  static const bool tty = isatty(STDERR_FILENO) != 0;
  static int shown = -1;
  if (!tty) return;
  const int p = std::clamp(static_cast<int>(Percent), 0, 100);
  if (p == shown) return;
  shown = p;
  std::fprintf(stderr, "\r[%-40.*s] %3d %%", p * 40 / 100, "########################################", p);
  if (p == 100) std::fprintf(stderr, "\r%50s\r", "");
  std::fflush(stderr);
}

// Raised when the user asked to stop (Ctrl-C) or a file cannot be written.
struct TStopped : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes Content to Path through a temporary file in the same folder renamed
// over it at the end, so that an interrupted run leaves no partial file.
inline void WriteFileWhole(const std::string& Path, const std::string& Content) {
  if (gStop()) throw TStopped("interrupted");
  const std::string tmp = Path + ".tmp~";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error(Path + ": cannot write the file");
    f.write(Content.data(), static_cast<std::streamsize>(Content.size()));
    f.close();
    if (!f || gStop()) {
      std::error_code ec;
      std::filesystem::remove(tmp, ec);
      if (gStop()) throw TStopped("interrupted");
      throw std::runtime_error(Path + ": cannot write the file");
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, Path, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    throw std::runtime_error(Path + ": cannot write the file");
  }
}

}  // namespace daricli
