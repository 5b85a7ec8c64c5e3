// TKohonen XML readers on arbitrary text; the first byte's bit 0 picks the
// open-file reader, bit 1 the stream reader, bit 2 asks for the id "a".
#include <sstream>
#include <string>

#include "dari/dari.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const std::string id = (Data[0] & 4) ? "a" : "";
  dari::TKohonen k;
  k.SetSizeX(2);
  k.SetNrOfInSens(2);
  const std::string before = k.XMLText(false, "");
  bool ok;
  if (Data[0] & 1) {
    std::istringstream in(text);
    ok = k.ReadFromOpenXMLFile(in, id);
  } else if (Data[0] & 2) {
    dari::TMemoryStream s;
    if (!text.empty()) s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    s.SetPosition(0);
    ok = k.ReadFromXMLStream(&s, id);
    dari_fuzz::Check(ok || s.Position() == 0);
  } else {
    ok = k.ReadFromXMLText(text, id);
  }
  if (!ok) dari_fuzz::Check(k.XMLText(false, "") == before);
  dari_fuzz::Check(k.TrainData()->NrOfColumns() == k.NrOfInSens());
  return 0;
}
