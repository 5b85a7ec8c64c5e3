// Helpers shared by the example programs: where they find the shipped data and
// put their output (the same places whatever the current directory), and a
// reader for numeric CSV files that treats its input as untrusted.
#pragma once

#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace example {

// The shipped data file `name`: first in the data folder the build copies next
// to the executable, then in the source tree's examples/data (DARI_EXAMPLE_DATA_DIR).
inline std::filesystem::path ShippedDataFile(const char* argv0, const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec && argv0 != nullptr) exe = fs::path(argv0);
  if (exe.has_parent_path()) {
    const fs::path beside = exe.parent_path() / "data" / name;
    if (fs::is_regular_file(beside, ec)) return beside;
  }
  return fs::path(DARI_EXAMPLE_DATA_DIR) / name;
}

// The directory an example writes its files into when none is given: a folder
// in the build tree (DARI_EXAMPLE_OUTPUT_DIR), never the current directory.
inline std::filesystem::path DefaultOutputDir() { return DARI_EXAMPLE_OUTPUT_DIR; }

// A CSV table: a header row, then rows of numbers; at most one column may hold
// text (a label such as a species name).
struct CsvTable {
  std::vector<std::string> names;   // names of the numeric columns, in file order
  std::string labelName;            // name of the text column; empty when there is none
  std::vector<double> values;       // row after row, names.size() values per row
  std::vector<std::string> labels;  // one per row when there is a text column
  int rows = 0;

  double Value(int row, int column) const {  // both 0-based
    return values[static_cast<size_t>(row) * names.size() + static_cast<size_t>(column)];
  }
};

namespace detail {

inline std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

inline std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    const size_t comma = line.find(',', start);
    if (comma == std::string::npos) {
      fields.push_back(Trim(line.substr(start)));
      return fields;
    }
    fields.push_back(Trim(line.substr(start, comma - start)));
    start = comma + 1;
  }
}

// A whole field read as a finite number; false for text, "nan" and "inf".
inline bool ParseNumber(const std::string& field, double& v) {
  const char* first = field.data();
  const char* last = field.data() + field.size();
  if (first != last && *first == '+') ++first;
  if (first == last) return false;
  const auto [end, ec] = std::from_chars(first, last, v);
  return ec == std::errc() && end == last && std::isfinite(v);
}

}  // namespace detail

// Reads `path` into `table`. Returns an empty string on success, otherwise a
// message naming the line at fault. The kind of each column (number or text) is
// taken from the first data row; every later row must agree and have as many
// fields as the header. Blank lines are skipped.
inline std::string ReadCsvTable(const std::filesystem::path& path, CsvTable& table) {
  table = CsvTable{};
  std::ifstream in(path);
  if (!in) return "cannot open the file";
  std::string line;
  if (!std::getline(in, line) || detail::Trim(line).empty()) return "line 1: no header row";
  const std::vector<std::string> header = detail::SplitFields(line);
  for (const std::string& name : header)
    if (name.empty()) return "line 1: a column of the header has no name";

  std::vector<bool> numeric;  // per column, set by the first data row
  int label = -1;             // index of the text column
  long lineNo = 1;
  while (std::getline(in, line)) {
    ++lineNo;
    if (detail::Trim(line).empty()) continue;
    const std::vector<std::string> fields = detail::SplitFields(line);
    const std::string at = "line " + std::to_string(lineNo) + ": ";
    if (fields.size() != header.size())
      return at + std::to_string(fields.size()) + " fields, the header has " +
             std::to_string(header.size());
    if (numeric.empty()) {
      for (size_t c = 0; c < fields.size(); ++c) {
        double v = 0;
        numeric.push_back(detail::ParseNumber(fields[c], v));
        if (numeric.back()) {
          table.names.push_back(header[c]);
        } else if (label >= 0) {
          return at + "columns \"" + header[static_cast<size_t>(label)] + "\" and \"" + header[c] +
                 "\" are both text; only one text column is allowed";
        } else {
          label = static_cast<int>(c);
          table.labelName = header[c];
        }
      }
      if (table.names.empty()) return at + "no column holds numbers";
    }
    if (table.rows == INT_MAX) return at + "too many rows";
    for (size_t c = 0; c < fields.size(); ++c) {
      if (!numeric[c]) {
        table.labels.push_back(fields[c]);
        continue;
      }
      double v = 0;
      if (!detail::ParseNumber(fields[c], v))
        return at + "column \"" + header[c] + "\": \"" + fields[c] + "\" is not a finite number";
      table.values.push_back(v);
    }
    ++table.rows;
  }
  if (in.bad()) return "line " + std::to_string(lineNo + 1) + ": read error";
  if (table.rows == 0) return "line " + std::to_string(lineNo + 1) + ": no data rows after the header";
  return "";
}

}  // namespace example
