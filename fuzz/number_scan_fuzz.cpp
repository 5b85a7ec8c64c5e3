// The scanners, validators and hexadecimal readers of math1 on arbitrary text:
// no crash, and a scanner either fails without moving or moves forward within
// the text.
#include "dari/dari.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace dari;
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  const int length = static_cast<int>(text.size());
  // Positions are 1-based; a scanner may leave pos unchanged or move it forward as far as length +
  // 1. For text "12", ScanDecimal from 1 may stop at 3.
  auto moved = [&](int start, int pos) { return pos == start || (pos > start && pos <= length + 1); };
  // Start 2 also scans from inside the text; for an empty text both starts lie past the end and
  // only an unchanged pos passes.
  for (int start : {1, 2}) {
    int pos = start;
    ScanDecimal(text, pos);
    dari_fuzz::Check(moved(start, pos));
    pos = start;
    ScanHex(text, pos);
    dari_fuzz::Check(moved(start, pos));
    pos = start;
    ScanOctal(text, pos);
    dari_fuzz::Check(moved(start, pos));
    pos = start;
    ScanBin(text, pos);
    dari_fuzz::Check(moved(start, pos));
    pos = start;
    ScanFPNum(text, true, 5, pos);
    dari_fuzz::Check(moved(start, pos));
    pos = start;
    // format receives what ScanDegrees reports; its value is not checked.
    int format = 0;
    ScanDegrees(text, pos, true, format);
    dari_fuzz::Check(moved(start, pos));
    pos = start;
    ScanDateTime(text, "YYYY-MM-DD hh:nn:ss", lgGerman, pos);
    dari_fuzz::Check(moved(start, pos));
  }
  // The validators and StrToIntDefault are only required not to crash; their results are dropped.
  IsValidDouble(text, true, dsBoth);
  IsValidHex(text);
  IsValidOct(text);
  IsValidBin(text);
  IsValidDecInt(text);
  StrToIntDefault(text, 0);
  // Malformed hexadecimal may raise DARIError; any other exception escapes and stops the run.
  try {
    HexToDouble(text);
  } catch (const DARIError&) {
  }
  try {
    HexToExtended(text);
  } catch (const DARIError&) {
  }
  return 0;
}
