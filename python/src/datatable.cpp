// Python bindings: the data table (dari.DataTable) and its delimiter-separated
// text form. A table owns a matrix of values plus per-cell states, column and
// row names; .values views that matrix (shape (rows, columns), shares memory).
// A missing cell holds 0 with the "no usable number, empty" state; .missing is
// its mask and to_numpy() a copy with NaN there. The size of a table is fixed
// once made, so views stay valid.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bindings.h"
#include "convert.h"
#include "dari/datatable/datatable.h"
#include "dari/platform/exceptions.h"

namespace dari::python {

namespace {

// State byte of a missing cell: no usable number (1) and empty (2).
constexpr uint8_t kMissingState = 3;

// Only the four exact one-character strings are accepted, so "tab" or "\\t\\t" raise ValueError.
// None becomes csvUnknown, which read_csv's docstring describes as detecting the delimiter from
// the first record. The lookup map is built on the first call and then reused.
TCSVDelimiters DelimiterArg(const py::object& Delimiter) {
  if (Delimiter.is_none()) return csvUnknown;
  static const std::map<std::string, TCSVDelimiters> delimiters = {
      {",", csvComma}, {":", csvColon}, {";", csvSemicolon}, {"\t", csvTab}};
  const auto text = Delimiter.cast<std::string>();
  auto it = delimiters.find(text);
  if (it == delimiters.end()) throw py::value_error("delimiter must be one of ',', ';', ':', '\\t' or None");
  return it->second;
}

// Table names are indexed from 1, so the loop runs 1..n and fills the list in table order. A table
// with no columns or no rows gives an empty list.
std::vector<std::string> Names(const TDataTable& T, bool Columns) {
  const int n = Columns ? T.NrOfColumns() : T.NrOfRows();
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) names.push_back(Columns ? T.ColName(i) : T.RowName(i));
  return names;
}

// The length is checked before any name is written, so a rejected call leaves every name
// unchanged. For example, 3 columns with 2 names raise "columns must hold 3 names, got 2".
void SetNames(TDataTable& T, const std::vector<std::string>& Names, bool Columns) {
  const int n = Columns ? T.NrOfColumns() : T.NrOfRows();
  if (static_cast<int64_t>(Names.size()) != n)
    throw py::value_error(std::string(Columns ? "columns" : "index") + " must hold " + std::to_string(n) +
                          " names, got " + std::to_string(Names.size()));
  // Python lists are 0-based and table names 1-based, so name i comes from Names[i - 1].
  for (int i = 1; i <= n; ++i) {
    if (Columns)
      T.SetColName(i, Names[static_cast<size_t>(i - 1)]);
    else
      T.SetRowName(i, Names[static_cast<size_t>(i - 1)]);
  }
}

// Builds a table of the converted matrix's size and copies it column by column through raw column
// pointers. A column's rows are contiguous, so row r sits at offset r - 1.
std::unique_ptr<TDataTable> TableFromValues(py::handle Values, py::object Columns, py::object Index) {
  auto values = ToMatrix(Values, "values");
  auto table = std::make_unique<TDataTable>(nullptr);
  const int nc = values->NrOfColumns(), nr = values->NrOfRows();
  // Resize takes columns first, then rows, matching the matrix's NrOfColumns/NrOfRows.
  table->Resize(nc, nr);
  for (int c = 1; c <= nc; ++c) {
    const double* src = values->ColPtr(c);
    double* dst = table->NumericData->ColPtr(c);
    for (int r = 1; r <= nr; ++r) {
      const double v = src[r - 1];
      // NaN is never stored. The cell gets 0 plus kMissingState, so .values reads 0 there and
      // IsNumber reports false. For example, values [[1, nan]] give cell (column 2, row 1) the
      // value 0 with state 3.
      if (std::isnan(v)) {
        dst[r - 1] = 0.0;
        table->SetCellState(c, r, kMissingState);
      } else {
        dst[r - 1] = v;
      }
    }
  }
  // Names are applied after the cells, so SetNames checks them against the final size. With None,
  // the defaults set by the table stay in place.
  if (!Columns.is_none()) SetNames(*table, Columns.cast<std::vector<std::string>>(), true);
  if (!Index.is_none()) SetNames(*table, Index.cast<std::vector<std::string>>(), false);
  return table;
}

// A str, bytes or os.PathLike as a file name; an embedded NUL would cut the
// name short and reach another file, so it is refused as open() does.
std::string PathArg(py::handle Path) {
  // os.fsdecode turns bytes and os.PathLike objects into str before the cast to std::string.
  auto name = py::module_::import("os").attr("fsdecode")(Path).cast<std::string>();
  if (name.find('\0') != std::string::npos) throw py::value_error("path: embedded null character");
  return name;
}

std::unique_ptr<TDataTable> ReadCsv(const std::string& Path, py::object Delimiter, bool Header, bool Index) {
  // The delimiter is resolved while the GIL is still held, because DelimiterArg reads a Python
  // object. A bad delimiter raises before any file access.
  const TCSVDelimiters delimiter = DelimiterArg(Delimiter);
  auto table = std::make_unique<TDataTable>(nullptr);
  TTextImportReport report;
  int code;
  {
    // Inside this block only C++ values (Path, delimiter, flags, report) may be used. No Python
    // object may be touched until the GIL is taken back.
    py::gil_scoped_release release;
    code = table->ImportFromCSV(Path, delimiter, Header, Index, report);
  }
  // csvCannotRead maps to FileOpenError. Any other non-OK code maps to DataTableError, prefixed
  // with the path and, when the report has a line, with "line:column". For example, "data.csv:4:2:
  // message".
  if (code == csvCannotRead) throw EFOpenError("cannot read file \"" + Path + "\"");
  if (code != csvOK) {
    std::string where = Path;
    if (report.Line > 0) where += ":" + std::to_string(report.Line) + ":" + std::to_string(report.Column);
    throw DARIDataTableError(where + ": " + report.Message);
  }
  return table;
}

py::object ToCsv(const TDataTable& T, py::object Path, int Precision, py::object Delimiter, bool Header, bool Index) {
  // Unlike read_csv, None here means a comma, because writing needs a definite delimiter and
  // cannot detect one.
  const TCSVDelimiters delimiter = Delimiter.is_none() ? csvComma : DelimiterArg(Delimiter);
  // With no path, the text is built in memory and returned as a Python str, and nothing is
  // written.
  if (Path.is_none()) return py::str(T.CSVText(Precision, delimiter, Header, Index, false, false));
  const auto path = Path.cast<std::string>();
  std::string failure;
  {
    py::gil_scoped_release release;
    // ExportAsCSV returns an empty string on success. Any other text is its failure message, which
    // is raised as EStreamError (dari.StreamError) once the GIL is held again.
    failure = T.ExportAsCSV(path, Precision, delimiter, Header, Index);
  }
  if (!failure.empty()) throw EStreamError(failure);
  return py::none();
}

}  // namespace

void RegisterDataTable(py::module_& m) {
  // The holder is std::unique_ptr, so the unique_ptr returned by TableFromValues hands the table
  // to the Python object, which owns it from then on.
  py::class_<TDataTable, std::unique_ptr<TDataTable>>(
      m, "DataTable", "A table of numbers with column and row names and per-cell missing marks.")
      .def(py::init(&TableFromValues), py::arg("values"), py::arg("columns") = py::none(),
           py::arg("index") = py::none(),
           "A table holding a copy of values (2-D, shape (rows, columns)); NaN cells become missing. Names "
           "default to C-1, C-2, ... and R-1, R-2, ...")
      .def_property_readonly(
          "values", [](py::object self) { return ViewOf(*self.cast<TDataTable*>()->NumericData, self); },
          "The cell values as a Fortran-ordered array of shape (rows, columns) sharing memory with the table "
          "(missing cells read 0).")
      .def_property_readonly(
          "missing",
          [](const TDataTable& t) {
            // Builds a new array on every access, so writing to the mask does not change the
            // table. Table accessors take (column, row) while the array is indexed (row, column),
            // both shifted by one.
            py::array_t<bool> mask({t.NrOfRows(), t.NrOfColumns()});
            auto w = mask.mutable_unchecked<2>();
            for (int r = 1; r <= t.NrOfRows(); ++r)
              for (int c = 1; c <= t.NrOfColumns(); ++c) w(r - 1, c - 1) = !t.IsNumber(c, r);
            return mask;
          },
          "Boolean array, True where a cell holds no usable number.")
      .def(
          "to_numpy",
          [](const TDataTable& t) {
            // A fresh array, not a view. Cells where IsNumber is false read NaN instead of the
            // stored 0, which reverses what the constructor does to NaN input.
            py::array_t<double> out({t.NrOfRows(), t.NrOfColumns()});
            auto w = out.mutable_unchecked<2>();
            for (int r = 1; r <= t.NrOfRows(); ++r)
              for (int c = 1; c <= t.NrOfColumns(); ++c)
                w(r - 1, c - 1) = t.IsNumber(c, r) ? t.NumericData->GetVal(c, r) : std::nan("");
            return out;
          },
          "A copy of the values with NaN in the missing cells.")
      .def_property_readonly("shape", [](const TDataTable& t) { return py::make_tuple(t.NrOfRows(), t.NrOfColumns()); })
      .def("__len__", [](const TDataTable& t) { return t.NrOfRows(); })
      .def_property(
          "columns", [](const TDataTable& t) { return Names(t, true); },
          [](TDataTable& t, const std::vector<std::string>& names) { SetNames(t, names, true); },
          "Column names (each cut to 50 bytes when set).")
      .def_property(
          "index", [](const TDataTable& t) { return Names(t, false); },
          [](TDataTable& t, const std::vector<std::string>& names) { SetNames(t, names, false); },
          "Row names (each cut to 50 bytes when set).")
      .def_property(
          "comment", [](const TDataTable& t) { return t.Comment(); },
          [](TDataTable& t, const std::string& text) { t.SetComment(text); }, "The table's comment text.")
      .def(
          "to_csv",
          [](const TDataTable& t, py::object path, int precision, py::object delimiter, bool header, bool index) {
            // PathArg accepts str, bytes or os.PathLike and refuses embedded NULs. It runs here,
            // while the GIL is held, and ToCsv then casts the resulting str to std::string.
            if (!path.is_none()) path = py::str(PathArg(path));
            return ToCsv(t, path, precision, delimiter, header, index);
          },
          py::arg("path") = py::none(), py::arg("precision") = 0, py::arg("delimiter") = ",",
          py::arg("header") = true, py::arg("index") = false,
          "Writes the table as delimiter-separated text to path (returns None), or returns the text when path "
          "is None. precision: significant digits 1..17, any other value the shortest text that reads back "
          "exactly. Missing cells are written empty; records end in CR LF. Failures raise dari.StreamError.")
      .def("__repr__", [](const TDataTable& t) {
        return "DataTable(" + std::to_string(t.NrOfRows()) + " rows x " + std::to_string(t.NrOfColumns()) +
               " columns)";
      });

  m.def(
      "read_csv",
      [](py::handle path, py::object delimiter, bool header, bool index) {
        // PathArg calls into Python, so it must run before ReadCsv releases the GIL.
        return ReadCsv(PathArg(path), delimiter, header, index);
      },
      py::arg("path"), py::arg("delimiter") = py::none(), py::arg("header") = true, py::arg("index") = false,
      "Reads delimiter-separated text (UTF-8) into a DataTable. delimiter None detects it from the first record; "
      "header: the first record names the columns; index: each record starts with its row name. Empty, NA, N/A, "
      "#N/A and NaN cells are missing. Releases the GIL while reading. An unreadable file raises "
      "dari.FileOpenError, malformed text dari.DataTableError naming the line and column.");
}

}  // namespace dari::python
