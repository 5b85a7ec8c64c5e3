// TMatrix ReadFromXMLStream and ReadFromOpenXMLFile on arbitrary text; the
// first byte's bit 0 picks the open-file reader, bit 1 asks for the id "a",
// bit 2 reads into a TMat3D instead (rank 3).
#include <sstream>

#include "dari/dari.h"
#include "fuzz_support.h"
#include "matrix_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  if (Data[0] & 4) {
    dari::TMat3D a;
    a.Resize(2, 1, 2);
    a.Fill(7);
    const std::string before = a.CRCofData();
    dari::TMemoryStream s;
    if (Size > 1) s.WriteBuffer(Data + 1, static_cast<int64_t>(Size - 1));
    s.SetPosition(0);
    try {
      if (!a.ReadFromXMLStream(&s, "")) dari_fuzz::Check(a.CRCofData() == before && a.NrOfLayers() == 2);
    } catch (const dari::DARIMatrixError&) {
      dari_fuzz::Check(a.CRCofData() == before);  // the resize's memory error
    }
    return 0;
  }
  dari::TMatrix m;
  dari_fuzz::FillSample(m);
  const std::string before = dari_fuzz::State(m);
  const std::string id = (Data[0] & 2) ? "a" : "";
  bool ok;
  if (Data[0] & 1) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(Data + 1), Size - 1));
    ok = m.ReadFromOpenXMLFile(in, id);
  } else {
    dari::TMemoryStream s;
    if (Size > 1) s.WriteBuffer(Data + 1, static_cast<int64_t>(Size - 1));
    s.SetPosition(0);
    ok = m.ReadFromXMLStream(&s, id);
    dari_fuzz::Check(ok || s.Position() == 0);
  }
  if (!ok) dari_fuzz::Check(dari_fuzz::State(m) == before);
  return 0;
}
