/*
 * Implements the container members of TMatrix: the two precision slots, copying between matrices
 * by their dynamic type, writing vector or integer-matrix values into cells, random filling and a
 * checksum of the stored bits. Cell writes go through SetVal, and each bulk operation then fires a
 * single Changed. Columns are always the outer loop, so random fills and the checksum depend on
 * that order.
 */
#include "dari/matrix/matrix.h"

#include <algorithm>
#include <cstring>

#include "dari/base/crc32.h"
#include "dari/math1/random.h"
#include "dari/matrix/int_matrix.h"
#include "dari/platform/uniform_random.h"

namespace dari {

void TMatrix::SetFPrecis(int ix, int value) {
  // Any ix above 1 selects the second slot; for example SetFPrecis(3, 40) stores 25 there.
  FPrecis[ix > 1 ? 1 : 0] = std::clamp(value, -1, 25);
}

void TMatrix::Assign(const TPersistent* Source) {
  // Only a TMatrix source takes this path; any other source goes to the base class's Assign.
  if (const auto* other = dynamic_cast<const TMatrix*>(Source)) {
    AssignCore(*other);
    FPrecis[0] = other->FPrecis[0];
    FPrecis[1] = other->FPrecis[1];
    FOnCalcDist = other->FOnCalcDist;
  } else {
    TMatrixBase::Assign(Source);
  }
}

void TMatrix::AssignTo(TPersistent* Dest) const {
  if (auto* other = dynamic_cast<TMatrix*>(Dest)) {
    // Handing the work to Dest's Assign means both copy directions copy the same fields.
    other->Assign(this);
  } else {
    TMatrixBase::AssignTo(Dest);
  }
}

void TMatrix::CopyFromVec(TDims Dim, const TVector* VecSource, int Source1stElem, int SourceLastElem,
                          int DestCol, int DestRow) {
  if (VecSource == nullptr) return;
  if (Dim == dimColumns || Dim == dimRows) {
    int lo = Source1stElem;
    int hi = SourceLastElem;
    // lo and hi are passed by reference and come back as a valid element range of the vector.
    VecSource->MakeValidElemRange(lo, hi);
    // Element e goes to the cell at offset e - lo from (DestCol, DestRow) along
    // the chosen direction; the offsets are formed in 64 bits.
    const int64_t start = Dim == dimColumns ? DestCol : DestRow;
    const int64_t extent = Dim == dimColumns ? FNCol : FNRow;
    const int64_t fixed = Dim == dimColumns ? DestRow : DestCol;
    const int64_t fixedExtent = Dim == dimColumns ? FNRow : FNCol;
    // If the fixed row or column lies outside the matrix, nothing is written, but Changed below
    // still fires.
    if (fixed >= 1 && fixed <= fixedExtent) {
      const int64_t shift = start - lo;
      // Clips the elements so every target cell falls inside the matrix. Example: lo=1, hi=10,
      // DestCol=8, FNCol=12 gives shift=7 and elements 1..5 written to columns 8..12.
      const int64_t first = std::max<int64_t>(lo, 1 - shift);
      const int64_t last = std::min<int64_t>(hi, extent - shift);
      for (int64_t e = first; e <= last; ++e) {
        const double value = VecSource->GetVal(static_cast<int>(e));
        const int pos = static_cast<int>(e + shift);
        if (Dim == dimColumns) {
          SetVal(pos, static_cast<int>(fixed), value);
        } else {
          SetVal(static_cast<int>(fixed), pos, value);
        }
      }
    }
  }
  Changed();
}

void TMatrix::CopyFrom(const TIntMatrix* MatSource, int SourceColLo, int SourceRowLo, int SourceColHi,
                       int SourceRowHi, int DestCol, int DestRow) {
  CopyBlockFrom(MatSource, SourceColLo, SourceRowLo, SourceColHi, SourceRowHi, DestCol, DestRow);
}

void TMatrix::CopyRowToVec(TVector* DestVec, int Row, int FirstCol, int LastCol) const {
  detail::CopyLineToVec(*this, DestVec, true, Row, FirstCol, LastCol);
}

void TMatrix::CopyColToVec(TVector* DestVec, int Col, int FirstRow, int LastRow) const {
  detail::CopyLineToVec(*this, DestVec, false, Col, FirstRow, LastRow);
}

void TMatrix::FillRandomUniform(double RangeLow, double RangeHigh) {
  const double width = RangeHigh - RangeLow;
  for (int c = 1; c <= FNCol; ++c)
    for (double& x : Column(c)) x = RangeLow + UniformRandom() * width;
  Changed();
}

void TMatrix::FillRandomGauss(double Mean, double StdDev) {
  for (int c = 1; c <= FNCol; ++c)
    for (double& x : Column(c)) x = GRandom() * StdDev + Mean;
  Changed();
}

std::string TMatrix::CRCofData() const {
  detail::TCrc8Registers regs;
  for (int c = 1; c <= FNCol; ++c) {
    for (double x : Column(c)) {
      // memcpy reads the double's bit pattern without breaking aliasing rules.
      uint64_t bits;
      std::memcpy(&bits, &x, sizeof bits);
      regs.FeedWord64(bits);
    }
  }
  return regs.Result();
}

}  // namespace dari
