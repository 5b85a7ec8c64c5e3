// TVector and TIntVector LoadFromStream on arbitrary bytes. The first byte
// picks the class (bit 0) and AdjustVectorSize (bit 1).
#include "dari/dari.h"
#include "fuzz_support.h"

template <class V>
static void Run(const uint8_t* Data, size_t Size, bool Adjust) {
  V v;
  v.Resize(3);
  v.SetVal(2, 5);
  const std::string before = v.CRCofData();
  dari::TMemoryStream s;
  if (Size > 0) s.WriteBuffer(Data, static_cast<int64_t>(Size));
  s.SetPosition(0);
  try {
    if (!v.LoadFromStream(&s, Adjust)) dari_fuzz::Check(v.NrOfElem() == 3 && v.CRCofData() == before);
  } catch (const dari::DARIError&) {
    // the memory error of a resize: the vector keeps its size
    dari_fuzz::Check(v.NrOfElem() == 3);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const bool adjust = (Data[0] & 2) != 0;
  if (Data[0] & 1) {
    Run<dari::TIntVector>(Data + 1, Size - 1, adjust);
  } else {
    Run<dari::TVector>(Data + 1, Size - 1, adjust);
  }
  return 0;
}
