// The contents of a table read from a text form, held apart from the table
// until the whole text has been read. Not part of the installed interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dari/datatable/datatable.h"

namespace dari::detail {

struct TImportedTable {
  int Cols = 0;
  int Rows = 0;
  std::string Comment;
  std::vector<std::string> ColNames;      // empty: C-1, C-2 ...
  std::vector<std::string> RowNames;      // empty: ...
  std::vector<int32_t> RowAttribs;        // empty: all 0
  std::vector<int32_t> ColAttribs;        // empty: all 0
  std::vector<TVTypeSpec> VTypes;         // empty: all stInterval without identifiers
  std::vector<std::vector<double>> Values;   // per column, Rows each
  std::vector<std::vector<uint8_t>> States;  // per column, Rows each
};

}  // namespace dari::detail
