// Template members of TMatrixBase that depend on the source type, and the
// block and line copies shared by every matrix class.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dari/platform/memory.h"

namespace dari::detail {

// Where a block copy lands. The source block (bounds clamped into the source,
// reversed bounds exchanged) is placed with its first cell at (DestCol,
// DestRow): source (c, r) goes to (c + ColShift, r + RowShift), shifts formed
// in 64 bits, and only source columns C0..C1 and rows R0..R1 land inside the
// destination. False when no cell does (or either side has no cells).
struct TBlockWindow {
  int64_t C0, C1, R0, R1, ColShift, RowShift;
};
inline bool BlockCopyWindow(int SrcCols, int SrcRows, int DestCols, int DestRows, int SourceColLo,
                            int SourceRowLo, int SourceColHi, int SourceRowHi, int DestCol, int DestRow,
                            TBlockWindow& W) {
  if (SrcCols < 1 || SrcRows < 1) return false;
  int cLo = std::clamp(SourceColLo, 1, SrcCols);
  int cHi = std::clamp(SourceColHi, 1, SrcCols);
  if (cHi < cLo) std::swap(cLo, cHi);
  int rLo = std::clamp(SourceRowLo, 1, SrcRows);
  int rHi = std::clamp(SourceRowHi, 1, SrcRows);
  if (rHi < rLo) std::swap(rLo, rHi);
  W.ColShift = static_cast<int64_t>(DestCol) - cLo;
  W.RowShift = static_cast<int64_t>(DestRow) - rLo;
  W.C0 = std::max<int64_t>(cLo, 1 - W.ColShift);
  W.C1 = std::min<int64_t>(cHi, DestCols - W.ColShift);
  W.R0 = std::max<int64_t>(rLo, 1 - W.RowShift);
  W.R1 = std::min<int64_t>(rHi, DestRows - W.RowShift);
  return W.C0 <= W.C1 && W.R0 <= W.R1;
}

// Copies the source block (bounds clamped into the source, reversed bounds
// exchanged) so that its first cell lands at (DestCol, DestRow), columns outer;
// target cells outside Dest's NrOfColumns x NrOfRows are skipped. The block is
// read completely (through Source->GetVal) before the first write, so Source
// may be Dest with an overlapping target. Writes go through Dest.SetVal, or
// straight into its column storage when Direct; then one Dest.Changed().
template <class Src, class Dst>
void CopyBlock(const Src* Source, Dst& Dest, bool Direct, int SourceColLo, int SourceRowLo, int SourceColHi,
               int SourceRowHi, int DestCol, int DestRow) {
  using T = typename Dst::ElemType;
  if (Source == nullptr) return;
  TBlockWindow w;
  if (BlockCopyWindow(Source->NrOfColumns(), Source->NrOfRows(), Dest.NrOfColumns(), Dest.NrOfRows(),
                      SourceColLo, SourceRowLo, SourceColHi, SourceRowHi, DestCol, DestRow, w)) {
    const auto [c0, c1, r0, r1, colShift, rowShift] = w;
    const size_t nr = static_cast<size_t>(r1 - r0 + 1);
    const size_t nc = static_cast<size_t>(c1 - c0 + 1);
    std::vector<T> block = ScratchBuffer<T>(static_cast<uint64_t>(nr) * static_cast<uint64_t>(nc),
                                            [&Dest] { RaiseMatrixNoMemory(Dest.Name()); });
    for (size_t j = 0; j < nc; ++j)
      for (size_t i = 0; i < nr; ++i)
        block[j * nr + i] = static_cast<T>(Source->GetVal(static_cast<int>(c0 + static_cast<int64_t>(j)),
                                                          static_cast<int>(r0 + static_cast<int64_t>(i))));
    for (size_t j = 0; j < nc; ++j) {
      const int dc = static_cast<int>(c0 + static_cast<int64_t>(j) + colShift);
      if (!Direct) {
        for (size_t i = 0; i < nr; ++i)
          Dest.SetVal(dc, static_cast<int>(r0 + static_cast<int64_t>(i) + rowShift), block[j * nr + i]);
      } else {
        T* dst = Dest.ColPtr(dc) + (r0 + rowShift - 1);
        std::copy(block.begin() + static_cast<std::ptrdiff_t>(j * nr),
                  block.begin() + static_cast<std::ptrdiff_t>((j + 1) * nr), dst);
      }
    }
  }
  Dest.Changed();
}

template <class T>
template <class Src>
void TMatrixBase<T>::CopyBlockFrom(const Src* Source, int SourceColLo, int SourceRowLo, int SourceColHi,
                                   int SourceRowHi, int DestCol, int DestRow) {
  CopyBlock(Source, *this, !FOnChange, SourceColLo, SourceRowLo, SourceColHi, SourceRowHi, DestCol, DestRow);
}

// Fills DestVec with 0, then copies row Index (clamped) of M, columns First..Last
// (made valid), to its elements 1, 2, ... (ByRow), or column Index, rows
// First..Last (otherwise). The vector is not resized: a range longer than the
// vector is cut at its high end. Values are read through M.GetVal and stored
// through the vector's setter when it has a handler. Null does nothing.
template <class M, class V>
void CopyLineToVec(const M& Mat, V* DestVec, bool ByRow, int Index, int First, int Last) {
  if (DestVec == nullptr) return;
  if (ByRow) {
    Mat.MakeValidColRange(First, Last);
  } else {
    Mat.MakeValidRowRange(First, Last);
  }
  DestVec->Fill(0);
  const int across = ByRow ? Mat.NrOfRows() : Mat.NrOfColumns();
  if (across < 1) return;  // nothing to copy: the zeros stand
  Index = std::clamp(Index, 1, across);
  const int count = std::min(Last - First + 1, DestVec->NrOfElem());
  if (count <= 0) return;
  const bool direct = !DestVec->OnChange();
  auto out = DestVec->Storage();
  for (int i = 0; i < count; ++i) {
    const auto v = ByRow ? Mat.GetVal(First + i, Index) : Mat.GetVal(Index, First + i);
    if (direct) {
      out[static_cast<size_t>(i)] = v;
    } else {
      DestVec->SetVal(i + 1, v);
    }
  }
}

}  // namespace dari::detail
