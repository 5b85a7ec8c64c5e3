// TDataTable XML readers on arbitrary text; the first byte's bit 0 picks the
// open-file reader, bit 1 the string reader, bit 2 asks for the id "a".
#include <sstream>
#include <string>

#include "dari/dari.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const std::string id = (Data[0] & 4) ? "a" : "";
  dari::TDataTable t;
  t.Resize(3, 1);
  t.SetColName(2, "kept");
  t.SetCellState(3, 1, 9);
  const std::string before = t.XMLText(false, 0, "");
  bool ok;
  if (Data[0] & 1) {
    std::istringstream in(text);
    ok = t.ReadFromOpenXMLFile(in, id);
  } else if (Data[0] & 2) {
    int at = 0;
    ok = t.ReadFromXMLString(text, at, id);
    dari_fuzz::Check(ok ? (at > 0 && static_cast<size_t>(at) <= text.size()) : at == 0);
  } else {
    dari::TMemoryStream s;
    if (!text.empty()) s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    s.SetPosition(0);
    ok = t.ReadFromXMLStream(&s, id);
    dari_fuzz::Check(ok || s.Position() == 0);
  }
  if (!ok) {
    dari_fuzz::Check(t.XMLText(false, 0, "") == before);
  } else {
    // What was read writes back and reads back to the same text.
    const std::string again = t.XMLText(false, 0, "");
    dari::TDataTable u;
    int at = 0;
    dari_fuzz::Check(u.ReadFromXMLString(again, at, ""));
    dari_fuzz::Check(u.XMLText(false, 0, "") == again);
  }
  return 0;
}
