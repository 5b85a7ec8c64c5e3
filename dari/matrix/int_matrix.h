// TIntMatrix: the two-dimensional container of signed 32-bit integers,
// Elem(c, r) with the column index first, both 1-based. It keeps its cells
// either densely (column by column, like TMatrix) or sparsely: a list of
// (column, row, value) entries sorted by position, for large matrices with few
// set cells, where unstored cells read 0.
//
// The dense algorithms are those of TMatrix (shared templates); members listed
// as dense-only raise DARIMatrixError in sparse mode. 32-bit sums and products
// wrap in two's complement.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "dari/base/types.h"
#include "dari/matrix/internal/matrix_base.h"
#include "dari/matrix/internal/matrix_order.h"
#include "dari/matrix/matrix_error.h"
#include "dari/vector/int_vector.h"
#include "dari/vector/vector.h"

namespace dari {

// One stored cell of the sparse storage.
struct TSpMatElemInt {
  int32_t colidx;
  int32_t rowidx;
  int32_t value;
};

class TIntMatrix : public detail::TMatrixBase<int32_t> {
 public:
  // MinMax starts its minimum here and its maximum at -2147483647.
  static constexpr int32_t MinMaxStartMin = 2147483647;
  static constexpr int32_t MinMaxStartMax = -2147483647;

  // Dense, 1 x 1 holding 0, DataID empty.
  explicit TIntMatrix(TComponent* AOwner = nullptr) : TMatrixBase(AOwner) {}
  // Sparse, 0 x 0 with no entries; the list grows in steps of AllocBy (1 when
  // AllocBy < 1) and starts with that capacity.
  struct TSparseTag {};
  TIntMatrix(TComponent* AOwner, TSparseTag, int AllocBy);
  // A new sparse matrix (as above) made with new; its owner, or the caller
  // when there is none, deletes it.
  static TIntMatrix* CreateSparse(TComponent* AOwner, int AllocBy) {
    return new TIntMatrix(AOwner, TSparseTag{}, AllocBy);
  }
  std::string ClassName() const override { return "TIntMatrix"; }

  // ---- Storage mode ----

  bool IsSparse() const { return FIsSparse; }
  // Growth step, capacity and entries in use of the sparse list.
  int AllocBy() const { return FAllocBy; }
  int NumAllocated() const { return FNumAllocated; }
  int SparseNumElem() const { return FSparseNumElem; }
  // Bounds of the stored positions (low = 2147483647, high = 1 when empty).
  int SparseLowCol() const { return FSparseLowCol; }
  int SparseHighCol() const { return FSparseHighCol; }
  int SparseLowRow() const { return FSparseLowRow; }
  int SparseHighRow() const { return FSparseHighRow; }
  // The entries in use, sorted by column, then row; empty in dense mode.
  std::span<const TSpMatElemInt> SparseEntries() const {
    return {SpMat.data(), static_cast<size_t>(FSparseNumElem)};
  }

  // Dense to sparse: every non-zero cell (columns outer) becomes an entry; the
  // capacity starts at the step (AllocBy, at least 1) and grows by it whenever it
  // is full before a cell is looked at. The dense storage is released; the sizes
  // stay; no event. Nothing in sparse mode.
  void ArrayToSparse(int AllocBy);
  // Sparse to dense: NrOfColumns and NrOfRows become the high bounds, every
  // entry is placed, the list is released; no event. Nothing in dense mode. When
  // the dense block cannot be had, raises the not-enough-memory error and stays
  // sparse.
  void SparseToArray();

  // ---- Size and element access ----

  // Dense: as TMatrix (values kept, new cells 0, OnChange, true; the current
  // size answers false without an event). Sparse: sets the sizes, lowers the
  // high bounds to them (and low bounds above those), removes the entries
  // outside; no event; false.
  bool Resize(int Nc, int Nr);
  // Resize, then Fill(0) only when Resize answered true.
  bool ResizeAndClear(int Nc, int Nr);
  void SetNrOfColumns(int Nc) { Resize(Nc, FNRow); }
  void SetNrOfRows(int Nr) { Resize(FNCol, Nr); }

  // The cell (Nc, Nr); 0 outside the matrix (dense) or for an unstored cell
  // (sparse: a bisection over the entries).
  int32_t GetVal(int Nc, int Nr) const {
    if (!FIsSparse) return TMatrixBase::GetVal(Nc, Nr);
    return SparseGet(Nc, Nr);
  }
  // Dense: as TMatrix (ignored outside the matrix; OnChange). Sparse: any
  // Nc, Nr >= 1 is accepted; a stored cell gets the value (also 0: entries are
  // never removed), else a new entry is inserted at its place, the bounds widen
  // and NrOfColumns/NrOfRows become the high bounds; OnChange.
  void SetVal(int Nc, int Nr, int32_t Value) {
    if (!FIsSparse) {
      TMatrixBase::SetVal(Nc, Nr, Value);
    } else {
      SparseSet(Nc, Nr, Value);
    }
  }
  int32_t Elem(int Nc, int Nr) const { return GetVal(Nc, Nr); }
  void SetElem(int Nc, int Nr, int32_t Value) { SetVal(Nc, Nr, Value); }

  // Column c's cells in dense mode; empty in sparse mode or outside the matrix.
  std::span<int32_t> Column(int c) {
    if (FIsSparse) return {};
    return TMatrixBase::Column(c);
  }
  std::span<const int32_t> Column(int c) const {
    if (FIsSparse) return {};
    return TMatrixBase::Column(c);
  }

  // Fires OnPercentDone(this, Percent) when assigned (Sender is not passed on).
  void PercDone(TObject* Sender, int Percent);
  const TOnPercentDoneEvent& OnPercentDone() const { return FOnPercentDone; }
  void SetOnPercentDone(TOnPercentDoneEvent Handler) { FOnPercentDone = std::move(Handler); }

  // ---- Copies (both modes) ----

  // Nothing for a null source or one in the other storage mode. Dense: size and
  // every value through SetVal, then OnChange. Sparse: the list, its capacity,
  // step, bounds and the sizes; OnChange.
  void Clone(const TIntMatrix* MatSource);
  // As TMatrix::CopyFrom: the clamped source block to (DestCol, DestRow), cells
  // outside NrOfColumns x NrOfRows skipped, writes through SetVal, one OnChange.
  void CopyFrom(const TIntMatrix* MatSource, int SourceColLo, int SourceRowLo, int SourceColHi,
                int SourceRowHi, int DestCol, int DestRow);
  // As TMatrix::CopyRowToVec / CopyColToVec, into integer vectors.
  void CopyRowToVec(TIntVector* DestVec, int Row, int FirstCol, int LastCol) const;
  void CopyColToVec(TIntVector* DestVec, int Col, int FirstRow, int LastRow) const;

  // Exchanges rows and columns, sizes included; OnChange; true. Sparse: the
  // entries' positions are exchanged and the list re-sorted (comb sort).
  bool Transpose();

  // ---- Arithmetic and statistics (both modes) ----

  // Wrapping 32-bit sum over the valid range (sparse: of the stored entries in it).
  int32_t Sum(int LoC, int LoR, int HiC, int HiR) const;
  // Wrapping diagonal sum of a non-empty square matrix, else 0 (sparse: of the
  // entries on the diagonal when the high bounds are equal).
  int32_t Trace() const;
  // Mean and variance (divisor N - 1; 1 for fewer than three values) over the
  // valid range; unstored sparse cells count as 0, with the same result as the
  // dense matrix.
  void MeanVar(int LowCol, int LowRow, int HighCol, int HighRow, double& Mean, double& Variance) const;
  // As TMatrix::SkewKurt / SkewKurtSample; unstored sparse cells count as 0.
  void SkewKurt(int LowCol, int LowRow, int HighCol, int HighRow, double& Skewness, double& Kurtosis) const;
  void SkewKurtSample(int LowCol, int LowRow, int HighCol, int HighRow, double& Skewness,
                      double& Kurtosis) const;
  // Extremes of the valid range, starting at 2147483647 and -2147483647;
  // sparse: of the stored entries in the range only.
  void MinMax(int LowCol, int LowRow, int HighCol, int HighRow, int32_t& Minimum, int32_t& Maximum) const;
  // Dense: every cell := value. Sparse: every stored entry := value (≠ 0), or
  // for 0 the list is reset (capacity AllocBy, no entries, empty bounds). OnChange.
  void Fill(int32_t value);
  // A := A + B (wrapping). False for a null B or a sparse A. A sparse B is added
  // entry by entry when A has at least B's high column and row; two dense
  // matrices must have equal size. OnChange; true.
  bool Add(const TIntMatrix* MatB);

  // ---- Dense mode only: DARIMatrixError "Component "<Name>": <member>: not
  // available for a sparse matrix" in sparse mode ----

  // Cells with RangeLow <= v <= RangeHigh.
  int CountValues(int LowCol, int HighCol, int LowRow, int HighRow, int32_t RangeLow, int32_t RangeHigh) const;
  // Cells v of the valid range with (v AND Bitmask) = 0.
  int CountMaskedZeros(int LowCol, int HighCol, int LowRow, int HighRow, uint32_t Bitmask) const;
  // Means of the columns (dimColumns) or rows (dimRows) as doubles.
  void MeanVec(TDims Dim, TVector* Means) const;
  // 32 hexadecimal digits: byte k of every value (columns outer, least
  // significant first) feeds CRC-32 register k, k = 0..3.
  std::string CRCofData() const;
  void FillDiag(int32_t value);
  void Find(int LowCol, int HighCol, int LowRow, int HighRow, int32_t Value, int& ColIx, int& RowIx) const;
  int FindInSortedColumn(int Col, bool ColIsAscending, int32_t Value) const;
  double GeometricMean(int LowCol, int LowRow, int HighCol, int HighRow) const;
  double HarmonicMean(int LowCol, int LowRow, int HighCol, int HighRow) const;
  bool Quartiles(int LowCol, int LowRow, int HighCol, int HighRow, double& Q1, double& Q2, double& Q3) const;
  double Percentile(double prob, int LowCol, int LowRow, int HighCol, int HighRow) const;
  double Percentile(double prob, int LowCol, int LowRow, int HighCol, int HighRow, int SampleSize) const;
  bool Subtract(const TIntMatrix* MatB);
  void SAdd(int32_t Scalar);
  void SMult(int32_t Scalar);
  // Products with wrapping 32-bit sums; sizes and results as for TMatrix. The
  // result may be an operand; it must be dense too.
  bool Multiply(const TIntMatrix* MatB, TIntMatrix* MatRes);
  bool Multiply(const TIntVector* VecB, TIntVector* VecRes);
  bool MultiplyTransposed(const TIntMatrix* MatB, TIntMatrix* MatRes);
  bool TransposeAndMultiply(const TIntMatrix* MatB, TIntMatrix* MatRes);
  bool TransposeAndMultiply(const TIntVector* VecB, TIntVector* VecRes);
  bool EMult(const TIntMatrix* MatB, TIntMatrix* MatRes);
  void SortRows(int SortColIx, bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow);
  void SortCols(int SortRowIx, bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow);
  void MirrorColumns();
  void MirrorRows();
  void ExchangeColumns(int c1, int c2);
  void ExchangeRows(int r1, int r2);
  void EdgeVector(TOrientation Orient, TEdgeOp EdgeOp, TVector* DestVec) const;

  // ---- Persistence (int_matrix_io.cpp; the forms are in docs/formats.md) ----
  // The text, binary and XML forms are those of TMatrix with int32 values (the
  // binary element code 2, decimal integer texts), with the same contracts;
  // they are dense-mode members and raise the sparse-mode error above. Loaders
  // read into scratch storage and leave the matrix unchanged when they fail;
  // values that are not integers within 32 bits make a text or XML input fail.
  // A sparse matrix is kept with StoreSparseMat / LoadSparseMat.

  // Text form: index line "LoC LoR HiC HiR", then one line per row of the block.
  bool StoreOnFile(int LoC, int LoR, int HiC, int HiR, const std::string& FileName) const;
  // Reads the text form into the cells it names (a token that is not a number
  // leaves its cell). With AdjustMatrixSize the matrix is resized to HiC x HiR
  // first, else it must reach them. False, unchanged, for an unreadable file, a
  // bad index line, a matrix too small, a value that is not a 32-bit integer,
  // or a file that ends early.
  bool LoadFromFile(const std::string& FileName, bool AdjustMatrixSize);
  // Binary form of the block (ranges made valid) with DataID. A null memory
  // stream is created and handed back; a null file stream writes nothing.
  void SaveToStream(TMemoryStream*& OutStream, int LoC, int LoR, int HiC, int HiR) const;
  void SaveToStream(TFileStream* OutStream, int LoC, int LoR, int HiC, int HiR) const;
  // One binary form at the stream position: with AdjustMatrixSize the matrix
  // takes its size, else the cells go to the top left block of a matrix large
  // enough. False, unchanged, for a null stream, a bad header, another element
  // type (a double matrix) or rank, a matrix too small, a short stream.
  bool LoadFromStream(TMemoryStream* InStream, bool AdjustMatrixSize);
  bool LoadFromStream(TFileStream* InStream, bool AdjustMatrixSize);
  // The whole matrix in binary form; DARIMatrixError "Component "<Name>":
  // cannot write binary file "<FName>"" when it cannot be written.
  void SaveBinary(const std::string& FName) const;
  // Size, values and DataID from the file; DARIMatrixError "Component
  // "<Name>": cannot load binary file "<FName>"" (unchanged) when it is not a
  // valid binary integer matrix.
  void LoadBinary(const std::string& FName);
  // Sizes and DataID of a binary integer matrix file; false when not valid.
  bool ReadBinaryHeader(const std::string& FName, int& NrColumns, int& NrRows, std::string& DataID) const;
  // XML form: as TMatrix, the cell texts decimal integers.
  void WriteToOpenXMLFile(std::ostream& OutFile, bool CreateHeader, const std::string& DataID) const;
  void WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) const;
  // DARIMatrixError "Component "<Name>": cannot write XML file "<FName>"" on failure.
  void SaveAsXMLFile(const std::string& FName, const std::string& DataID) const;
  // The first matrix element with id DataID (any when empty): size, values, id;
  // unlisted cells 0. False, unchanged, when there is none or it is malformed.
  // The stream is left after the element on success, where it was on failure.
  bool ReadFromXMLStream(TStream* InStream, const std::string& DataID);
  bool ReadFromOpenXMLFile(std::istream& InFile, const std::string& DataID);
  bool LoadFromXMLFile(const std::string& FName, const std::string& DataID);

  // Sparse form (both modes): sizes, growth step, DataID and the stored
  // entries in (column, row) order; a dense matrix writes its non-zero cells.
  // False when the file cannot be created, written or closed.
  bool StoreSparseMat(const std::string& FileName) const;
  // Reads the sparse form: the matrix becomes sparse with the file's sizes,
  // step, DataID and entries (capacity = entry count, bounds from the
  // entries); one OnChange. False, unchanged, for an unreadable file, a wrong
  // magic, version or element code, a size or step out of range, a length that
  // does not match the entry count, an index below 1, or entries out of order
  // or repeated.
  bool LoadSparseMat(const std::string& FileName);

 private:
  int32_t SparseGet(int Nc, int Nr) const;
  void SparseSet(int Nc, int Nr, int32_t Value);
  // Index of the first entry not before (Nc, Nr) in (column, row) order; may
  // be FSparseNumElem (one past the last), which is never read.
  int32_t SparseLowerBound(int Nc, int Nr) const;
  // The list with capacity FAllocBy, no entries and empty bounds.
  void ResetSparseList();
  // Capacity + FAllocBy; the not-enough-memory error when it cannot be had.
  void GrowSparseList();
  // Raises the dense-only error for Member in sparse mode.
  void RequireDense(const char* Member) const;
  // The valid range LowCol..HighCol x LowRow..HighRow (not empty) of a sparse
  // matrix as a dense column-major block, unstored cells 0.
  std::vector<int32_t> SparseRangeBlock(int LowCol, int LowRow, int HighCol, int HighRow) const;
  // True when the entry lies in the range.
  bool InRange(const TSpMatElemInt& e, int LowCol, int HighCol, int LowRow, int HighRow) const {
    return e.colidx >= LowCol && e.colidx <= HighCol && e.rowidx >= LowRow && e.rowidx <= HighRow;
  }

  bool FIsSparse = false;
  int FNumAllocated = 0;
  int FAllocBy = 1;
  int FSparseNumElem = 0;
  int FSparseLowCol = 2147483647;
  int FSparseHighCol = 1;
  int FSparseLowRow = 2147483647;
  int FSparseHighRow = 1;
  std::vector<TSpMatElemInt> SpMat;  // FNumAllocated entries, the first FSparseNumElem in use
  TOnPercentDoneEvent FOnPercentDone;
};

}  // namespace dari
