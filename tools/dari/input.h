// Reading a CSV file for the dari command: the library's CSV import for the
// numbers, plus the text columns (such as a species name) kept aside as labels.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dari/datatable/datatable.h"

namespace daricli {

// A loaded file: the table of numbers (text columns are all-missing there),
// the names of every column and, per text column, its cells as read.
struct TInput {
  std::string FileName;
  std::unique_ptr<dari::TDataTable> Table;
  std::vector<std::string> Names;                  // column 1 = Names[0]
  std::vector<bool> IsText;                        // per column
  std::vector<std::vector<std::string>> Labels;    // per column; filled for text columns

  int Columns() const { return static_cast<int>(Names.size()); }
  int Rows() const { return Table ? Table->NrOfRows() : 0; }
  // The 1-based column with this name, 0 when none.
  int Find(const std::string& Name) const;
  // The valid numbers of column Col (1-based), in row order.
  std::vector<double> Valid(int Col) const;
  // Value of a cell or NaN when it is missing.
  double Value(int Col, int Row) const;
};

// Thrown for input the command cannot use; what() names file, line and column
// where there is one.
struct TInputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads FileName. Delimiter is one of ",", ";", "tab", "\t" or empty (detect).
// A column whose first non-missing cell is not a number is a text column:
// noted on stderr, kept as labels and skipped by numeric work. Any other bad
// cell is an error.
TInput LoadCsv(const std::string& FileName, const std::string& Delimiter);

}  // namespace daricli
