// TDataTable ASC import and paste on arbitrary text; the first byte's bit 0
// picks ReadFromASCText at a position taken from the next two bytes.
#include <string_view>

#include "dari/dari.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 3) return 0;
  const std::string_view text(reinterpret_cast<const char*>(Data + 3), Size - 3);
  dari::TDataTable t;
  t.Resize(2, 3);
  t.SetElem(2, 3, -1.5);
  t.SetCellState(1, 1, 2);
  const std::string before = t.CRCofCellStates() + t.CRCofNamesAndAttributes() + t.NumericData->CRCofData();
  const int r = (Data[0] & 1) ? t.ReadFromASCText(text, Data[1] - 8, Data[2] - 8, Data[0] & 2) : t.ImportASCText(text);
  if (r != 0) {
    dari_fuzz::Check(t.NrOfColumns() == 2 && t.NrOfRows() == 3);
    dari_fuzz::Check(t.CRCofCellStates() + t.CRCofNamesAndAttributes() + t.NumericData->CRCofData() == before);
  }
  return 0;
}
