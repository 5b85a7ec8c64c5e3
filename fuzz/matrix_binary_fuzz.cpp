// TMatrix LoadFromStream on arbitrary bytes; the first byte's bit 0 is
// AdjustMatrixSize.
#include "dari/dari.h"
#include "fuzz_support.h"
#include "matrix_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  dari::TMatrix m;
  dari_fuzz::FillSample(m);
  const std::string before = dari_fuzz::State(m);
  dari::TMemoryStream s;
  if (Size > 1) s.WriteBuffer(Data + 1, static_cast<int64_t>(Size - 1));
  s.SetPosition(0);
  if (!m.LoadFromStream(&s, (Data[0] & 1) != 0)) dari_fuzz::Check(dari_fuzz::State(m) == before);
  return 0;
}
