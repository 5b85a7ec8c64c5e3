// TCurveFit ImportASC on an arbitrary file: a failure leaves the pairs and the
// sums as they were; the column-count message is the only exception.
#include "dari/dari.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string& path = dari_fuzz::InputFile(Data, Size);
  dari::TCurveFit cf;
  cf.EnterStatValue(2, 3);
  int r = 0;
  try {
    r = cf.ImportASC(path);
  } catch (const dari::DARIMath2Error&) {
    r = 1;
  }
  if (r != 0) dari_fuzz::Check(cf.NumData() == 1 && cf.DataX(1) == 2 && cf.Sums().sumxy == 6);
  return 0;
}
