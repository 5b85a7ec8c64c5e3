// TDataTable CSV import on arbitrary text; the first byte picks the delimiter
// (bits 0-2, modulo 5) and the header choices (bits 3 and 4). A failed import
// must leave the table as it was and report a position inside the text; a
// successful one must write back a text that reads back to the same states.
#include <string_view>

#include "dari/dari.h"
#include "fuzz_support.h"

namespace {
std::string TableState(const dari::TDataTable& t) {
  return std::to_string(t.NrOfColumns()) + "x" + std::to_string(t.NrOfRows()) + t.CRCofCellStates() +
         t.CRCofNamesAndAttributes() + t.NumericData->CRCofData();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const auto delim = static_cast<dari::TCSVDelimiters>((Data[0] & 7) % 5);
  const bool colHdr = Data[0] & 8, rowHdr = Data[0] & 16;
  const std::string_view text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  dari::TDataTable t;
  t.Resize(2, 2);
  t.SetElem(1, 2, 4.5);
  t.SetCellState(2, 1, 64);
  const std::string before = TableState(t);
  dari::TTextImportReport report;
  const int r = t.ImportCSVText(text, delim, colHdr, rowHdr, report);
  dari_fuzz::Check(r == report.Code);
  if (r != dari::csvOK) {
    dari_fuzz::Check(TableState(t) == before);
    dari_fuzz::Check(report.Line >= 1 && !report.Message.empty());
    return 0;
  }
  const dari::TCSVDelimiters out = delim == dari::csvUnknown ? dari::csvComma : delim;
  const std::string written = t.CSVText(0, out, true, true, false, false);
  dari::TDataTable back;
  dari::TTextImportReport report2;
  dari_fuzz::Check(back.ImportCSVText(written, out, true, true, report2) == dari::csvOK);
  dari_fuzz::Check(back.CRCofCellStates() == t.CRCofCellStates() || t.NrOfRows() == 0);
  return 0;
}
