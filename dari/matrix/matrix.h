// TMatrix: the library's two-dimensional container of doubles, addressed
// Elem(c, r) with the column index first, both 1-based. In statistical use the
// columns are variables and the rows objects. A component: it has an optional
// owner and a Name that its error messages quote.
//
// Events: OnChange fires after every completed modification (once per bulk
// operation, once per element written through SetVal; products write their
// result cells through the result's SetVal). OnSortExchange fires for every
// exchange made by the sorting operations; OnCalcDistance supplies a user
// distance of two rows.
//
// Size, element access and the range rules (NrOfColumns, Elem, SetElem,
// Resize, MakeValidColRange, ...) are inherited from TMatrixBase and documented
// in internal/matrix_base.h, which is installed with this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "dari/base/types.h"
#include "dari/matrix/internal/matrix_base.h"
#include "dari/matrix/internal/matrix_order.h"
#include "dari/matrix/matrix_error.h"
#include "dari/platform/streams.h"
#include "dari/vector/int_vector.h"
#include "dari/vector/vector.h"

namespace dari {

class TMat3D;
class TIntMatrix;

class TMatrix : public detail::TMatrixBase<double> {
 public:
  // A 1 x 1 matrix holding 0, DataID empty, Precision(1) = 15, Precision(2) = -1.
  explicit TMatrix(TComponent* AOwner = nullptr) : TMatrixBase(AOwner) {}
  std::string ClassName() const override { return "TMatrix"; }

  // ---- Container (matrix.cpp) ----

  // Two stored precision slots: ix > 1 addresses slot 2, anything else slot 1.
  // Written values are clamped into -1..25. Only stored and copied here.
  int Precision(int ix) const { return GetFPrecis(ix); }
  void SetPrecision(int ix, int value) { SetFPrecis(ix, value); }
  int GetFPrecis(int ix) const { return ix > 1 ? FPrecis[1] : FPrecis[0]; }
  void SetFPrecis(int ix, int value);

  const TOnCalcDistanceEvent& OnCalcDistance() const { return FOnCalcDist; }
  void SetOnCalcDistance(TOnCalcDistanceEvent Handler) { FOnCalcDist = std::move(Handler); }

  // From another TMatrix: size, DataID, values, both precision slots and the
  // three event handlers, without an event. Any other source raises EConvertError.
  void Assign(const TPersistent* Source) override;

  // Becomes a copy of MatSource's size and values, each stored through SetVal
  // (one OnChange per element when a handler is set), then one more OnChange.
  // DataID, precision and handlers are not copied; a null source does nothing.
  void Clone(const TMatrix* MatSource) { CloneCore(MatSource); }

  // Copies the block SourceColLo..SourceColHi x SourceRowLo..SourceRowHi of
  // MatSource (bounds clamped into the source, reversed bounds exchanged) so that
  // its first cell lands at (DestCol, DestRow); cells outside this matrix are
  // skipped, it is never enlarged. Writes go through SetVal, then one OnChange.
  // The source may be this matrix, overlapping blocks included.
  void CopyFrom(const TMatrix* MatSource, int SourceColLo, int SourceRowLo, int SourceColHi, int SourceRowHi,
                int DestCol, int DestRow) {
    CopyBlockFrom(MatSource, SourceColLo, SourceRowLo, SourceColHi, SourceRowHi, DestCol, DestRow);
  }
  // The same from an integer matrix, its values converted to double. The source
  // is read through its element getter, so a sparse source works too.
  void CopyFrom(const TIntMatrix* MatSource, int SourceColLo, int SourceRowLo, int SourceColHi,
                int SourceRowHi, int DestCol, int DestRow);
  // A null source (of either kind) does nothing; a literal nullptr lands here.
  void CopyFrom(std::nullptr_t, int, int, int, int, int, int) {}

  // The same copy from layer SourceLayer of a 3-D array (a layer below 1 is
  // layer 1, one beyond the array its last layer). A null source does nothing.
  void CopyFrom(const TMat3D* MatSource, int SourceColLo, int SourceRowLo, int SourceColHi, int SourceRowHi,
                int SourceLayer, int DestCol, int DestRow);

  // Copies the vector's elements Source1stElem..SourceLastElem (vector range
  // rule) down column DestCol from row DestRow on.
  void CopyFromVec(const TVector* VecSource, int Source1stElem, int SourceLastElem, int DestCol,
                   int DestRow) {
    CopyFromVec(dimRows, VecSource, Source1stElem, SourceLastElem, DestCol, DestRow);
  }
  // dimColumns: along row DestRow from column DestCol on; dimRows: down column
  // DestCol from row DestRow on. Writes go through SetVal (cells outside are
  // skipped), then one OnChange (also for an unknown Dim, which writes nothing).
  // A null vector does nothing.
  void CopyFromVec(TDims Dim, const TVector* VecSource, int Source1stElem, int SourceLastElem, int DestCol,
                   int DestRow);

  // Fills DestVec with 0, then copies row Row (clamped), columns FirstCol..LastCol
  // (made valid), to its elements 1, 2, ...; the vector is not resized and a
  // range longer than the vector is cut at its high end. Null does nothing.
  void CopyRowToVec(TVector* DestVec, int Row, int FirstCol, int LastCol) const;
  // The same for column Col (clamped), rows FirstRow..LastRow.
  void CopyColToVec(TVector* DestVec, int Col, int FirstRow, int LastRow) const;

  // Element := RangeLow + u (RangeHigh - RangeLow), u uniform on [0, 1) from the
  // process-wide generator, columns outer; one OnChange.
  void FillRandomUniform(double RangeLow, double RangeHigh);
  // Element := g StdDev + Mean with g from GRandom, columns outer; one OnChange.
  void FillRandomGauss(double Mean, double StdDev);

  // 64-character checksum: byte k of every element's IEEE double (columns
  // outer, least significant byte first) feeds CRC-32 register k; the eight
  // complemented registers in upper-case hex. Empty matrix: 64 zeros.
  std::string CRCofData() const;

  // ---- Arithmetic (matrix_arith.cpp) ----
  // Boolean results are false, with nothing changed, for a null object or sizes
  // that do not fit. Products give each cell the sum over ascending i of the
  // products, written through the result's SetVal; the result may be one of the
  // operands. "Notifies" below: this matrix fires OnChange once at the end.

  // A := A + B, A := A - B (same size); notifies.
  bool Add(const TMatrix* MatB);
  bool Subtract(const TMatrix* MatB);
  // Every element + Scalar, every element * Scalar; notifies.
  void SAdd(double Scalar);
  void SMult(double Scalar);

  // MatRes (columns of B x rows of A) := A B; needs NrOfColumns = rows of B.
  bool Multiply(const TMatrix* MatB, TMatrix* MatRes);
  // VecRes (NrOfRows elements, SetVecSize) := A VecB; needs NrOfColumns = elements of VecB.
  bool Multiply(const TVector* VecB, TVector* VecRes);
  // MatRes (rows of B x rows of A) := A B^T; needs NrOfColumns = columns of B.
  bool MultiplyTransposed(const TMatrix* MatB, TMatrix* MatRes);
  // MatRes (columns of B x columns of A) := A^T B; needs NrOfRows = rows of B.
  bool TransposeAndMultiply(const TMatrix* MatB, TMatrix* MatRes);
  // VecRes (NrOfColumns elements) := A^T VecB; needs NrOfRows = elements of VecB.
  bool TransposeAndMultiply(const TVector* VecB, TVector* VecRes);
  // MatRes := A * B element by element (same size).
  bool EMult(const TMatrix* MatB, TMatrix* MatRes);

  // MatRes (n x n) := A^T A / Norm, written straight into its storage (no
  // per-cell events, none from A). One progress step per column of A; an abort
  // request stops it with false (MatRes partly filled). Null MatRes or Norm = 0:
  // false, nothing changed.
  bool Square(TMatrix* MatRes, double Norm);

  // Exchanges rows and columns; notifies; true (see TMatrixBase::Transpose).
  using TMatrixBase::Transpose;

  // Diagonal sum of a non-empty square matrix, else 0.
  double Trace() const;
  // Sum over the valid column range LoC..HiC and row range LoR..HiR; 0 for an
  // empty matrix.
  double Sum(int LoC, int LoR, int HiC, int HiR) const;
  // Order-fold forward differences down every column, then NrOfRows shrinks by
  // Order (this notifies). Nothing unless 1 <= Order <= 10 and Order < NrOfRows.
  void Diff(int Order);
  // One aggregate per row (Orient ordinal 0: NrOfRows elements) or per column
  // (other values: NrOfColumns elements) into DestVec (SetVecSize, element
  // setter). eopMin starts at uc_MaxDouble, eopMax at -uc_MaxDouble; eopMean over
  // no elements gives 0. The matrix does not notify; a null vector does nothing.
  void EdgeVector(TOrientation Orient, TEdgeOp EdgeOp, TVector* DestVec) const;

  // ExchangeColumns, ExchangeRows, MirrorColumns, MirrorRows: see TMatrixBase.

  // ---- Linear algebra (linalg.cpp) ----

  // Crout LU decomposition with implicit partial pivoting: MatL := L (unit
  // diagonal), MatU := U, L U = A with rows permuted. False for a non-square
  // matrix, a null object, a zero row or a pivot below 1e-100.
  bool LUdecomposition(TMatrix* MatL, TMatrix* MatU) const;
  // det(A); NaN when an element is NaN or infinite; 0 when the LU decomposition
  // fails otherwise (singular).
  double Determinant() const;
  // Replaces A by its inverse. False for a non-square, empty, singular or
  // non-finite matrix or on an abort request, and A is then left unchanged (the
  // elimination works on one scratch copy); OnChange fires.
  bool Invert();
  // Cholesky factor of a symmetric positive definite matrix into MatL; the strict
  // upper triangle of A receives L^T. False when not square or not positive definite.
  bool CholeskyDecomp(TMatrix* MatL);
  // Equilibrates off-diagonal row and column sums in place; false when not square.
  bool Balance();
  // Column-sum, row-sum, spectral or Frobenius norm; 0 for another value. A NaN
  // element gives NaN for the column-sum, row-sum and Frobenius norms.
  // ntSpectral raises DARIMatrixError "near singular covariance matrix" when the
  // singular value decomposition fails.
  double Norm(TNormType nt) const;

  // ---- Statistics and normalisation (matrix_stats.cpp) ----
  // Every range is made valid with MakeValidColRange / MakeValidRowRange first
  // ((0, 0) is the whole extent, bounds are clamped, reversed bounds exchanged).
  // A matrix with 0 columns or rows has an empty range: the outputs keep their
  // start values. The range statistics fire no event.

  // Mean and variance of the range (divisor N - 1; 1 for fewer than three
  // values), the sums in eight lanes per column position combined as
  // ((l0+l1)+(l2+l3))+((l4+l5)+(l6+l7)). Both start at 0.
  void MeanVar(int LowCol, int LowRow, int HighCol, int HighRow, double& Mean, double& Variance) const;
  // Means resized to the number of columns (dimColumns) or rows (dimRows) and
  // filled with the mean of each, summed in ascending index order (0 for lines
  // of length 0); then one OnChange of Means. A null Means does nothing.
  void MeanVec(TDims Dim, TVector* Means) const;
  // Smallest and largest value of the range; start values uc_MaxReal and
  // -uc_MaxReal, kept for an empty range.
  void MinMax(int LowCol, int LowRow, int HighCol, int HighRow, double& Minimum, double& Maximum) const;
  // Value of 0-based rank min(round(N prob / 100), N - 1) of the range (prob
  // clamped into 0..100, NaN as 0), found on a private copy; 0 for an empty
  // range. Raises "not enough memory on heap" when the copy does not fit.
  double Percentile(double prob, int LowCol, int LowRow, int HighCol, int HighRow) const;
  // The same estimated from SampleSize values drawn with replacement (the
  // generator reseeded from the clock); 0 when prob / 100 falls strictly between
  // the shares of negative and of non-positive values drawn. A SampleSize that
  // is not positive or not smaller than the range gives the exact percentile.
  double Percentile(double prob, int LowCol, int LowRow, int HighCol, int HighRow, int SampleSize) const;
  // Quartiles of a sorted copy x1..xN: position (N + 1) q for q = 1/4, 1/2, 3/4,
  // interpolated between neighbours; a position before x1 interpolates from x1
  // with weight 0, one at or past xN takes xN; N = 1 gives x1 three times.
  // False (all three 0) for an empty range. Sorting steps ProcStat.
  bool Quartiles(int LowCol, int LowRow, int HighCol, int HighRow, double& Q1, double& Q2, double& Q3) const;
  // exp(sum of ln x / rows / columns) in column order; 0 when a value is 0 and
  // for an empty range. A negative value raises DARIMatrixError "negative
  // argument passed to GeometricMean".
  double GeometricMean(int LowCol, int LowRow, int HighCol, int HighRow) const;
  // N / sum of 1/x in column order; 0 for an empty range. A value that is not
  // positive raises DARIMatrixError "negative or zero argument passed to
  // HarmonicMean".
  double HarmonicMean(int LowCol, int LowRow, int HighCol, int HighRow) const;
  // Population skewness s3 / N / sd^3 and excess kurtosis s4 / N / sd^4 - 3, s_k
  // the sums of (x - mean)^k in double and column order, sd with divisor N - 1.
  // One value, or a deviation that is 0 (or NaN from rounding), leaves the raw
  // sums s3 and s4; an empty range 0 and 0.
  void SkewKurt(int LowCol, int LowRow, int HighCol, int HighRow, double& Skewness, double& Kurtosis) const;
  // The sample versions of SkewKurt's values (bias-corrected with N); 0 and 0
  // for up to three values; SkewKurt's raw sums are passed on uncorrected.
  void SkewKurtSample(int LowCol, int LowRow, int HighCol, int HighRow, double& Skewness,
                      double& Kurtosis) const;
  // Counts the range (LoX..HiX columns, LoY..HiY rows) into round(|LastBin -
  // FirstBin| / BinWidth) bins of width BinWidth from FirstBin on; values below
  // FirstBin count in Underflow, values past the last bin in Overflow, MaxCnt is
  // the fullest bin. Histo is resized to the bin count and cleared (one
  // OnChange when a value was counted). False, nothing touched, for a null
  // Histo, a width that is not positive or a bin count outside 1..500.
  bool Histogram(int LoX, int LoY, int HiX, int HiY, double FirstBin, double LastBin, double BinWidth,
                 TIntVector* Histo, int& Underflow, int& Overflow, int& MaxCnt) const;
  // Number of values v of the range with RangeLow <= v <= RangeHigh (at most
  // the int maximum). The range is passed as (LowCol, HighCol, LowRow,
  // HighRow), unlike the (LowCol, LowRow, HighCol, HighRow) of the other range
  // members: this order is part of the documented contract and callers rely on
  // it, so it is kept.
  int CountValues(int LowCol, int HighCol, int LowRow, int HighRow, double RangeLow, double RangeHigh) const;
  // Pearson correlation of the cells of this matrix and OtherMat (same size),
  // sums in column order; 0 for fewer than three cells or a constant matrix.
  // A null or differently sized OtherMat raises DARIMatrixError "matrices do
  // not match".
  double Correlate(const TMatrix* OtherMat) const;
  // Each column (row) with a positive variance becomes (x - mean) / sd; its
  // mean and standard deviation (0 where unchanged) go to element c (r) of
  // Means and StdDevs where those exist (no resize; null allowed), then one
  // OnChange of each vector and of the matrix.
  void StandardizeColumns(TVector* Means, TVector* StdDevs);
  void StandardizeRows(TVector* Means, TVector* StdDevs);
  // Subtracts from each column (row) its mean; Means (null allowed) is resized
  // to the number of columns (rows) and receives them; then one OnChange of
  // Means and of the matrix.
  void MeanCenterColumns(TVector* Means);
  void MeanCenterRows(TVector* Means);
  // Each column (row) becomes (x - median) / d with d = |median -
  // Percentile(RefQuant)| where d > 0; medians and d go to Medians and
  // QuantDiffs where those elements exist (no resize); then one OnChange of
  // each vector and of the matrix. Nothing is done for a matrix with no rows
  // (columns).
  void QNormalizeColumns(double RefQuant, TVector* Medians, TVector* QuantDiffs);
  void QNormalizeRows(double RefQuant, TVector* Medians, TVector* QuantDiffs);

  // ---- Distances, sorting and searching (matrix_dist.cpp, internal/matrix_order.cpp) ----
  // Rows are objects and columns their features.

  // Distance or similarity of rows obj1 and obj2 over all columns, sums in
  // column order: dmJaccard a/(b + c - a) and dmDice 2a/(b + c) with a = Σxy,
  // b = Σx², c = Σy² (both 1 for two all-zero rows); dmManhattan Σ|x - y|;
  // dmEuclid √Σ(x - y)²; dmEuclidSqr Σ(x - y)²; dmUserDef what OnCalcDistance
  // leaves in its Distance (started at 0), 0 without a handler. Rows outside the
  // matrix read as 0.
  double DistanceOfObjects(TDistMode Mode, int obj1, int obj2) const;
  // Fills the existing DMat (NrOfRows x NrOfRows) with the values of all row
  // pairs, 0 on the diagonal; each pair's value is the one DistanceOfObjects
  // gives. Returns 0; -2 when DMat is null or its column count is not NrOfRows,
  // else -1 when it is not square (nothing written then). DMat is not resized;
  // with an OnChange handler it receives every value through SetVal (order
  // (i, i), (i, j), (j, i) for j > i, (m, m) last). DMat may be this matrix.
  int CalcDistMat(TDistMode Mode, TMatrix* DMat);

  // Comb sort (shrink factor 1.3, equal keys never exchanged, not stable) of
  // rows LowRow..HighRow by column SortColIx; the cells of columns
  // LowCol..HighCol and of the key column move with their rows. Each exchange
  // of rows i, j reports OnSortExchange(2, i, j, LowCol, HighCol); one OnChange
  // at the end. A key column outside the matrix or a range of fewer than two
  // rows changes nothing and fires nothing.
  void SortRows(int SortColIx, bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow) {
    detail::SortRowsOf(*this, SortColIx, Ascending, LowCol, LowRow, HighCol, HighRow);
  }
  // The same for columns LowCol..HighCol by row SortRowIx, moving rows
  // LowRow..HighRow and the key row; exchanges report (1, i, j, LowRow, HighRow).
  void SortCols(int SortRowIx, bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow) {
    detail::SortColsOf(*this, SortRowIx, Ascending, LowCol, LowRow, HighCol, HighRow);
  }
  // Position of the element of the range nearest to Value (smallest |x - Value|;
  // the first in column order on ties); (0, 0) for an empty range.
  void Find(int LowCol, int HighCol, int LowRow, int HighRow, double Value, int& ColIx, int& RowIx) const {
    detail::FindNearest(*this, LowCol, HighCol, LowRow, HighRow, Value, ColIx, RowIx);
  }
  // Row of the sorted column Col holding Value, found by bisection; without an
  // exact hit the nearer of the two bracketing rows (ties to the higher row).
  // 0 for a column outside the matrix or a matrix without rows.
  int FindInSortedColumn(int Col, bool ColIsAscending, double Value) const {
    return detail::FindInSortedColumnOf(*this, Col, ColIsAscending, Value);
  }
  // ---- Persistence (matrix_io.cpp; the formats are in docs/formats.md) ----
  // Loaders never change the matrix when they fail: they read into scratch
  // storage, check every size against the input before allocating, and commit
  // at the end with one OnChange.

  // Text form: the index line "LoC LoR HiC HiR" of the block (ranges made valid
  // as by MakeValidColRange/MakeValidRowRange), then one line per row with the
  // values of the block's columns, each the shortest text that reads back as
  // the same double. False when the file cannot be created, written or closed.
  bool StoreOnFile(int LoC, int LoR, int HiC, int HiR, const std::string& FileName) const;
  // Reads the text form into the cells it names (values in free format; a token
  // that is not a number leaves its cell alone). With AdjustMatrixSize the
  // matrix is resized to HiC x HiR first (keeping its values), else it must
  // already reach them. False, matrix unchanged, for an unreadable file, a bad
  // index line, a matrix too small, or a file that ends before the last value.
  bool LoadFromFile(const std::string& FileName, bool AdjustMatrixSize);
  // AutoDetect reads a headerless table: each line holding a digit is a row,
  // the number of values on the first such line the number of columns (the
  // size with AdjustMatrixSize); values fill the cells row by row, a token that
  // is not a number leaving its cell. False only when the file cannot be read.
  bool LoadFromFile(const std::string& FileName, bool AdjustMatrixSize, bool AutoDetect);

  // Binary form of the block LoC..HiC x LoR..HiR (ranges made valid), DataID
  // included. A null memory stream is created and handed back; a null file
  // stream writes nothing. Write failures raise EStreamError.
  void SaveToStream(TMemoryStream*& OutStream, int LoC, int LoR, int HiC, int HiR) const;
  void SaveToStream(TFileStream* OutStream, int LoC, int LoR, int HiC, int HiR) const;
  // Reads one binary form at the stream position. With AdjustMatrixSize the
  // matrix takes its size, else the form's cells go to the top left block of a
  // matrix that must be large enough. DataID is taken from the form. False,
  // matrix unchanged, for a null stream, a bad header, another element type or
  // rank, a matrix too small, or a stream that ends early.
  bool LoadFromStream(TMemoryStream* InStream, bool AdjustMatrixSize);
  bool LoadFromStream(TFileStream* InStream, bool AdjustMatrixSize);
  // The whole matrix in binary form. Raises DARIMatrixError
  // "Component "<Name>": cannot write binary file "<FName>"" when the file
  // cannot be created, written or closed.
  void SaveBinary(const std::string& FName) const;
  // Replaces size, values and DataID by the file's. Raises DARIMatrixError
  // "Component "<Name>": cannot load binary file "<FName>"" (matrix unchanged)
  // when the file cannot be read or is not a valid binary matrix.
  void LoadBinary(const std::string& FName);
  // The sizes and DataID of a binary matrix file; false (outputs untouched)
  // when the file cannot be read or its header is not valid.
  bool ReadBinaryHeader(const std::string& FName, int& NrColumns, int& NrRows, std::string& DataID) const;

  // XML form: <matrix id="DataID">, <numcols>, <numrows>, then one
  // <cell c=".." r="..">value</cell> per cell, column by column, and </matrix>;
  // CreateHeader puts the XML declaration first. Write failures of the stream
  // raise EStreamError; SaveAsXMLFile raises DARIMatrixError "Component
  // "<Name>": cannot write XML file "<FName>"".
  void WriteToOpenXMLFile(std::ostream& OutFile, bool CreateHeader, const std::string& DataID) const;
  void WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) const;
  void SaveAsXMLFile(const std::string& FName, const std::string& DataID) const;
  // Reads the first matrix element whose id is DataID (an empty DataID takes
  // the first one) and takes its size, values and id. Cells not listed are 0.
  // False, matrix unchanged, when there is no such element or it is malformed
  // (a cell outside the sizes, a value that is not a number, sizes with more
  // cells than the element could list, another rank). The stream is left after
  // the element and its line end on success and where it was on failure; the
  // open file after the line that closes the element.
  bool ReadFromXMLStream(TStream* InStream, const std::string& DataID);
  bool ReadFromOpenXMLFile(std::istream& InFile, const std::string& DataID);
  bool LoadFromXMLFile(const std::string& FName, const std::string& DataID);

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  int FPrecis[2] = {15, -1};
  TOnCalcDistanceEvent FOnCalcDist;
};

}  // namespace dari
