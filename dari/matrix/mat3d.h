// TMat3D: a three-dimensional array of doubles addressed Elem(column, row,
// layer), all 1-based. It holds the weights of the self-organising map and
// single time slots of TMat4D, and exchanges single layers with TMatrix.
//
// Storage is one contiguous block in the array's default order: column
// outermost, then row, then layer innermost. Every whole-array traversal
// (filling, cloning, checksum, search, collecting values) follows that order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "dari/matrix/matrix.h"
#include "dari/matrix/matrix_error.h"
#include "dari/platform/component.h"

namespace dari {

class TMat3D : public TComponent {
 public:
  // A 1 x 1 x 1 array holding 0 with an empty DataID.
  explicit TMat3D(TComponent* AOwner = nullptr);
  std::string ClassName() const override { return "TMat3D"; }

  int NrOfColumns() const { return FNumX; }
  int NrOfRows() const { return FNumY; }
  int NrOfLayers() const { return FNumZ; }
  // Resize keeping the other two counts; a value below 1 counts as 1.
  void SetNrOfColumns(int Value);
  void SetNrOfRows(int Value);
  void SetNrOfLayers(int Value);

  const std::string& DataID() const { return FDataID; }
  void SetDataID(const std::string& Value) { FDataID = Value; }

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Handler) { FOnChange = std::move(Handler); }
  // Calls OnChange(this) when a handler is assigned.
  void Changed() {
    if (FOnChange) FOnChange(this);
  }

  // Element (Nx, Ny, Nz); 0 outside the array.
  double GetVal(int Nx, int Ny, int Nz) const {
    if (!Inside(Nx, Ny, Nz)) return 0.0;
    return FData[Index(Nx, Ny, Nz)];
  }
  // Stores Value; indices outside the array are ignored. No event.
  void SetVal(int Nx, int Ny, int Nz, double Value) {
    if (Inside(Nx, Ny, Nz)) FData[Index(Nx, Ny, Nz)] = Value;
  }
  double Elem(int Nx, int Ny, int Nz) const { return GetVal(Nx, Ny, Nz); }
  void SetElem(int Nx, int Ny, int Nz, double Value) { SetVal(Nx, Ny, Nz, Value); }

  // New counts; values whose indices lie inside the old and the new extents
  // are kept, all others are 0; OnChange fires. Counts below 1, or the current
  // counts, change nothing. Always true; storage that cannot be had raises
  // DARIMatrixError "Component "<Name>": not enough memory on heap" and leaves
  // the array unchanged.
  bool Resize(int Nc, int Nr, int Nl);
  // Resize, then Fill(0).
  bool ResizeAndClear(int Nc, int Nr, int Nl);

  // Every element := value; no event.
  void Fill(double value);
  // Elements (i, i, i), i = 1..min of the three counts, := value; OnChange.
  void FillDiag(double value);
  // Element := RangeLow + u (RangeHigh - RangeLow), u uniform on [0, 1) from the
  // process-wide generator drawn in the default order; OnChange.
  void FillRandomUniform(double RangeLow, double RangeHigh);
  // Element := g StdDev + Mean, g from GRandom in the default order; OnChange.
  void FillRandomGauss(double Mean, double StdDev);

  // Position of the element of the block closest to Value; the first one in the
  // default order wins ties. All three outputs are 0 when no element is closer
  // than the largest double (for example a NaN Value).
  void Find(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer, double Value,
            int& ColIx, int& RowIx, int& LayerIx) const;
  // Extremes of the block, starting from +-uc_MaxReal. One progress step per
  // 1/100 of the block's (column, row) pairs; no abort test.
  void MinMax(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer, double& Minimum,
              double& Maximum) const;
  // The value of 0-based rank round(n prob / 100) (halves to even, at most
  // n - 1) among the block's n values; prob in percent, clamped into 0..100.
  // No interpolation. A buffer that cannot be had raises the memory error.
  double Percentile(double prob, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer,
                    int HighLayer) const;
  // The same rank taken from SampleSize elements drawn with replacement after
  // reseeding the process-wide generator from the clock. A SampleSize of 0 or
  // below, or not smaller than the block, gives the exact percentile.
  double Percentile(double prob, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer,
                    int SampleSize) const;

  // Resizes DestMat to the (made valid) rectangle of layer Layer and stores
  // element (c, r, Layer) at (c - LowCol + 1, r - LowRow + 1) through its SetVal.
  // A Layer outside the array raises DARIMatrixError "Component "<Name>":
  // specified layer beyond data range". A null DestMat does nothing.
  void CopyLayerToMatrix(TMatrix* DestMat, int LowCol, int HighCol, int LowRow, int HighRow, int Layer) const;
  // Copies cells (c, r) of SrcMat, bounds taken as given (cells outside SrcMat
  // read 0), to (c - SrcLowCol + LayLowCol, r - SrcLowRow + LayLowRow, Layer)
  // where that lies inside the array. Layer outside: the error above. No event.
  void CopyMatrixToLayer(const TMatrix* SrcMat, int SrcLowCol, int SrcHighCol, int SrcLowRow, int SrcHighRow,
                         int Layer, int LayLowCol, int LayLowRow);

  // Resizes to MatSource's counts and copies every element, then OnChange.
  // DataID is not copied; a null source does nothing.
  void Clone(const TMat3D* MatSource);

  // 64-character checksum: byte i of each element's IEEE double (default order,
  // least significant byte first) feeds CRC-32 register i; the eight
  // complemented registers in upper-case hex.
  std::string CRCofData() const;

  // Range rule: (0, 0) is the whole extent; otherwise bounds clamped into
  // 1..count and reversed bounds exchanged.
  void MakeValidColRange(int& LowCol, int& HighCol) const;
  void MakeValidRowRange(int& LowRow, int& HighRow) const;
  void MakeValidLayerRange(int& LowLayer, int& HighLayer) const;

  // The elements in the default order, for the library's bulk operations.
  std::span<double> Storage() { return FData; }
  std::span<const double> Storage() const { return FData; }

  // ---- XML persistence (array_xml_io.cpp; the form is in docs/formats.md) ----
  // The XML form with rank 3: <matrix id="DataID">, <numcols>, <numrows>,
  // <numplanes>, one <cell c r l> per element, </matrix>; CreateHeader puts the
  // XML declaration first. Stream write failures raise EStreamError;
  // SaveAsXMLFile raises DARIMatrixError "Component "<Name>": cannot write XML
  // file "<FName>"".
  void WriteToOpenXMLFile(std::ostream& OutFile, bool CreateHeader, const std::string& DataID) const;
  void WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) const;
  void SaveAsXMLFile(const std::string& FName, const std::string& DataID) const;
  // Reads the first matrix element whose id is DataID (empty: the first one):
  // the array is resized to its sizes (each at least 1), takes every cell
  // (unlisted ones 0) and the id, then OnChange. False, array unchanged, for
  // a missing or malformed element or one of another rank; the stream or file
  // is left as TMatrix's readers leave it.
  bool ReadFromXMLStream(TStream* InStream, const std::string& DataID);
  bool ReadFromOpenXMLFile(std::istream& InFile, const std::string& DataID);
  bool LoadFromXMLFile(const std::string& FName, const std::string& DataID);

 private:
  bool Inside(int Nx, int Ny, int Nz) const {
    return Nx >= 1 && Nx <= FNumX && Ny >= 1 && Ny <= FNumY && Nz >= 1 && Nz <= FNumZ;
  }
  size_t Index(int Nx, int Ny, int Nz) const {
    return (static_cast<size_t>(Nx - 1) * static_cast<size_t>(FNumY) + static_cast<size_t>(Ny - 1)) *
               static_cast<size_t>(FNumZ) +
           static_cast<size_t>(Nz - 1);
  }
  [[noreturn]] void RaiseLayerError() const;

  int FNumX = 1;
  int FNumY = 1;
  int FNumZ = 1;
  std::string FDataID;
  std::vector<double> FData;
  TNotifyEvent FOnChange;
};

}  // namespace dari
