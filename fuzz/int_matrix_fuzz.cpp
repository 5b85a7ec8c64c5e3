// TIntMatrix loaders on arbitrary bytes: the first byte's bits 0-1 pick the
// form (0 binary stream, 1 text file, 2 XML, 3 sparse file), bit 2 is
// AdjustMatrixSize of the stream and text loaders. A failed load must leave
// the matrix as it was.
#include <sstream>

#include "dari/dari.h"
#include "dari/matrix/int_matrix.h"
#include "fuzz_support.h"

namespace {

// Mode, size, DataID and every cell or stored entry.
std::string State(const dari::TIntMatrix& m) {
  std::ostringstream s;
  s << m.IsSparse() << ' ' << m.NrOfColumns() << 'x' << m.NrOfRows() << ' ' << m.DataID() << ' ' << m.AllocBy();
  if (m.IsSparse()) {
    for (const dari::TSpMatElemInt& e : m.SparseEntries()) s << ' ' << e.colidx << ',' << e.rowidx << '=' << e.value;
  } else {
    for (int c = 1; c <= m.NrOfColumns(); ++c)
      for (int r = 1; r <= m.NrOfRows(); ++r) s << ' ' << m.GetVal(c, r);
  }
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  dari::TIntMatrix m;
  m.Resize(2, 3);
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 3; ++r) m.SetVal(c, r, c * 10 - r);
  m.SetDataID("seed");
  const std::string before = State(m);
  const bool adjust = (Data[0] & 4) != 0;
  bool ok = false;
  try {
    switch (Data[0] & 3) {
      case 0: {
        dari::TMemoryStream s;
        if (Size > 1) s.WriteBuffer(Data + 1, static_cast<int64_t>(Size - 1));
        s.SetPosition(0);
        ok = m.LoadFromStream(&s, adjust);
        break;
      }
      case 1:
        ok = m.LoadFromFile(dari_fuzz::InputFile(Data + 1, Size - 1), adjust);
        break;
      case 2:
        ok = m.LoadFromXMLFile(dari_fuzz::InputFile(Data + 1, Size - 1), "");
        break;
      default:
        ok = m.LoadSparseMat(dari_fuzz::InputFile(Data + 1, Size - 1));
        // A loaded sparse list is sorted, duplicate-free and inside its bounds.
        if (ok) {
          const auto entries = m.SparseEntries();
          for (size_t k = 0; k < entries.size(); ++k) {
            const auto& e = entries[k];
            dari_fuzz::Check(e.colidx >= m.SparseLowCol() && e.colidx <= m.SparseHighCol() &&
                             e.rowidx >= m.SparseLowRow() && e.rowidx <= m.SparseHighRow());
            if (k > 0)
              dari_fuzz::Check(entries[k - 1].colidx < e.colidx ||
                               (entries[k - 1].colidx == e.colidx && entries[k - 1].rowidx < e.rowidx));
          }
        }
        break;
    }
  } catch (const dari::DARIMatrixError&) {
    // the memory error of a resize the text form's index line asked for
    ok = false;
  }
  if (!ok) dari_fuzz::Check(State(m) == before);
  return 0;
}
