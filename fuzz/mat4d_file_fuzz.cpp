// TMat4D record files: ReadBinaryHeader and LoadBinary on an arbitrary file
// (the first byte, taken off, picks the time-slot range). A failed load raises
// DARIMatrixError or EStreamError and leaves the array as it was.
#include "dari/dari.h"
#include "fuzz_support.h"

namespace {
std::string State(const dari::TMat4D& a) {
  std::string s = std::to_string(a.NrOfColumns()) + " " + std::to_string(a.NrOfRows()) + " " +
                  std::to_string(a.NrOfLayers()) + " " + std::to_string(a.NrOfTimeSlots()) + a.DataID();
  for (int t = 1; t <= a.NrOfTimeSlots(); ++t)
    for (int l = 1; l <= a.NrOfLayers(); ++l)
      for (int r = 1; r <= a.NrOfRows(); ++r)
        for (int c = 1; c <= a.NrOfColumns(); ++c) s += " " + std::to_string(a.GetVal(c, r, l, t));
  return s;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const std::string& path = dari_fuzz::InputFile(Data + 1, Size - 1);
  dari::TMat4D a;
  a.Resize(2, 1, 1, 2);
  a.Fill(5);
  const std::string before = State(a);
  int nc = 0, nr = 0, nl = 0, nt = 0;
  std::string id;
  a.ReadBinaryHeader(path, nc, nr, nl, nt, id);
  try {
    a.LoadBinary(path, Data[0] & 3, (Data[0] >> 2) & 3);
  } catch (const dari::DARIMatrixError&) {
    dari_fuzz::Check(State(a) == before);
  } catch (const dari::EStreamError&) {
    dari_fuzz::Check(State(a) == before);
  }
  return 0;
}
