// TVector and TIntVector LoadFromFile on arbitrary text. The first byte picks
// the class (bit 0), AdjustVectorSize (bit 1) and the headerless list (bit 2).
#include "dari/dari.h"
#include "fuzz_support.h"

template <class V>
static void Run(const std::string& Path, bool Adjust, bool AutoDetect) {
  V v;
  v.Resize(3);
  v.SetVal(2, 5);
  const std::string before = v.CRCofData();
  try {
    bool ok;
    if constexpr (std::is_same_v<V, dari::TVector>) {
      ok = AutoDetect ? v.LoadFromFile(Path, Adjust, true) : v.LoadFromFile(Path, Adjust);
    } else {
      ok = v.LoadFromFile(Path, Adjust);
    }
    if (!ok) dari_fuzz::Check(v.NrOfElem() == 3 && v.CRCofData() == before);
  } catch (const dari::DARIError&) {
    dari_fuzz::Check(v.NrOfElem() == 3);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const std::string& path = dari_fuzz::InputFile(Data + 1, Size - 1);
  const bool adjust = (Data[0] & 2) != 0;
  if (Data[0] & 1) {
    Run<dari::TIntVector>(path, adjust, false);
  } else {
    Run<dari::TVector>(path, adjust, (Data[0] & 4) != 0);
  }
  return 0;
}
