// TMatrix LoadFromFile on arbitrary text; the first byte's bit 0 is
// AdjustMatrixSize, bit 1 the headerless table.
#include "dari/dari.h"
#include "fuzz_support.h"
#include "matrix_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const std::string& path = dari_fuzz::InputFile(Data + 1, Size - 1);
  dari::TMatrix m;
  dari_fuzz::FillSample(m);
  const std::string before = dari_fuzz::State(m);
  try {
    const bool adjust = (Data[0] & 1) != 0;
    const bool ok = (Data[0] & 2) ? m.LoadFromFile(path, adjust, true) : m.LoadFromFile(path, adjust);
    if (!ok) dari_fuzz::Check(dari_fuzz::State(m) == before);
  } catch (const dari::DARIMatrixError&) {
    // the memory error of a resize the index line asked for: nothing changed
    dari_fuzz::Check(dari_fuzz::State(m) == before);
  }
  return 0;
}
