// A small matrix whose state the matrix fuzz targets compare before and after
// a failed load.
#pragma once

#include <string>

#include "dari/dari.h"

namespace dari_fuzz {

inline void FillSample(dari::TMatrix& m) {
  m.Resize(2, 3);
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 3; ++r) m.SetVal(c, r, c * 10 + r);
  m.SetDataID("seed");
}

inline std::string State(const dari::TMatrix& m) {
  return std::to_string(m.NrOfColumns()) + "x" + std::to_string(m.NrOfRows()) + " " + m.DataID() + " " +
         m.CRCofData();
}

}  // namespace dari_fuzz
