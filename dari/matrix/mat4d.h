// TMat4D: a four-dimensional array of doubles addressed Elem(column, row, layer,
// time slot), all 1-based: a sequence of 3-D volumes such as image stacks over
// time. Blocks of it reduce into a TMatrix, and it exchanges time slots with
// TMat3D and layers with TMatrix. Its record-based binary file format is
// described with the file operations below.
//
// Storage is one contiguous block, time slot outermost, then layer, then row,
// column innermost: the same order as the binary file. Operations over a block
// report their results as if visiting it column outermost, then row, layer,
// time slot innermost (the first of equally close values in that order wins).
//
// Progress: "percent events" raise OnPercentDone with a percentage whenever a
// step counter reaches a multiple of max(total div 100, 1); "global progress"
// steps ProcStat (and calls MathFeedBackProc) whenever a counter of the block's
// (column, row) pairs reaches a multiple of pairs div 100 + 1.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "dari/base/types.h"
#include "dari/matrix/mat3d.h"
#include "dari/matrix/matrix.h"
#include "dari/matrix/matrix_error.h"
#include "dari/platform/component.h"

namespace dari {

// Receives one value streamed from a binary file by TMat4D::ReadBinary.
using TOnReadMat4DElementEvent =
    std::function<void(TObject* Sender, int ix, int iy, int il, int it, double Value)>;

class TMat4D : public TComponent {
 public:
  // A 1 x 1 x 1 x 1 array holding 0 with an empty DataID.
  explicit TMat4D(TComponent* AOwner = nullptr);
  std::string ClassName() const override { return "TMat4D"; }

  int NrOfColumns() const { return FNumX; }
  int NrOfRows() const { return FNumY; }
  int NrOfLayers() const { return FNumZ; }
  int NrOfTimeSlots() const { return FNumT; }
  // Resize keeping the other counts; a value below 1 counts as 1.
  void SetNrOfColumns(int Value);
  void SetNrOfRows(int Value);
  void SetNrOfLayers(int Value);
  void SetNrOfTimeSlots(int Value);

  const std::string& DataID() const { return FDataID; }
  void SetDataID(const std::string& Value) { FDataID = Value; }

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Handler) { FOnChange = std::move(Handler); }
  const TOnPercentDoneEvent& OnPercentDone() const { return FOnPercentDone; }
  void SetOnPercentDone(TOnPercentDoneEvent Handler) { FOnPercentDone = std::move(Handler); }
  const TOnReadMat4DElementEvent& OnReadElement() const { return FOnReadElement; }
  void SetOnReadElement(TOnReadMat4DElementEvent Handler) { FOnReadElement = std::move(Handler); }

  // Raise OnChange, OnPercentDone, OnReadElement when assigned.
  void Changed() {
    if (FOnChange) FOnChange(this);
  }
  void PercDone(TObject* Sender, int Percent) {
    if (FOnPercentDone) FOnPercentDone(Sender, Percent);
  }
  void ReadElement(TObject* Sender, int ix, int iy, int il, int it, double Value) {
    if (FOnReadElement) FOnReadElement(Sender, ix, iy, il, it, Value);
  }

  // Element (Nx, Ny, Nz, Nt); 0 outside the array.
  double GetVal(int Nx, int Ny, int Nz, int Nt) const {
    if (!Inside(Nx, Ny, Nz, Nt)) return 0.0;
    return FData[Index(Nx, Ny, Nz, Nt)];
  }
  // Stores Value; indices outside the array are ignored. No event.
  void SetVal(int Nx, int Ny, int Nz, int Nt, double Value) {
    if (Inside(Nx, Ny, Nz, Nt)) FData[Index(Nx, Ny, Nz, Nt)] = Value;
  }
  double Elem(int Nx, int Ny, int Nz, int Nt) const { return GetVal(Nx, Ny, Nz, Nt); }
  void SetElem(int Nx, int Ny, int Nz, int Nt, double Value) { SetVal(Nx, Ny, Nz, Nt, Value); }

  // New counts; values inside the old and the new extents are kept, all others
  // are 0; OnChange fires. Counts below 1, or the current counts, change
  // nothing. Always true; storage that cannot be had raises DARIMatrixError
  // "Component "<Name>": not enough memory on heap" and leaves the array as it was.
  bool Resize(int Nc, int Nr, int Nl, int Nt);
  // Resize, then Fill(0).
  bool ResizeAndClear(int Nc, int Nr, int Nl, int Nt);

  // Every element := value; OnChange.
  void Fill(double value);
  // Elements (i, i, i, i), i = 1..min of the four counts, := value; OnChange.
  void FillDiag(double value);
  // Layer Layer of every time slot := value; a layer outside the array does
  // nothing. No event.
  void FillLayer(int Layer, double value);
  // Random fills as TMat3D's, drawn column outermost, then row, layer, time
  // slot innermost; OnChange.
  void FillRandomUniform(double RangeLow, double RangeHigh);
  void FillRandomGauss(double Mean, double StdDev);

  // Block operations: each range is made valid (MakeValid...Range) first.

  // Position of the element closest to Value (first in visiting order on ties);
  // all outputs 0 when none is closer than the largest double.
  void Find(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer, int LowTimeSlot,
            int HighTimeSlot, double Value, int& ColIx, int& RowIx, int& LayerIx, int& TimeSlotIx) const;
  // Extremes from +-uc_MaxReal; global progress.
  void MinMax(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer, int LowTimeSlot,
              int HighTimeSlot, double& Minimum, double& Maximum) const;
  // Mean and variance (divisor n - 1; 1 for fewer than three values); global progress.
  void MeanVar(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer, int LowTimeSlot,
               int HighTimeSlot, double& Mean, double& Variance) const;
  // Sum and sum of squares of the block; global progress.
  double Sum(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer, int LowTimeSlot,
             int HighTimeSlot) const;
  double SquaredSum(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer,
                    int LowTimeSlot, int HighTimeSlot) const;
  // Number of elements with RangeLow <= x <= RangeHigh (saturates at INT_MAX).
  int CountValues(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer, int LowTimeslot,
                  int HighTimeslot, double RangeLow, double RangeHigh) const;
  // Exact value of 0-based rank round(n prob / 100) (at most n - 1) of the block;
  // prob in percent, clamped into 0..100. Five elements drawn from the
  // process-wide generator (not reseeded) propose a frequent value; when the
  // rank falls among the copies of that value it is returned without a
  // selection pass. A buffer that cannot be had raises the memory error.
  double Percentile(double prob, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer,
                    int LowTimeSlot, int HighTimeSlot) const;
  // The same rank taken from SampleSize elements drawn with replacement after
  // reseeding the generator from the clock; a SampleSize of 0 or below, or not
  // smaller than the block, gives the exact percentile.
  double Percentile(double prob, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer,
                    int LowTimeSlot, int HighTimeSlot, int SampleSize) const;

  // Reduce the block along its layers and time slots: DestMat becomes (block
  // columns) x (block rows), cleared, and receives per (column, row) the mean,
  // the maximum (from -uc_MaxReal), the minimum (from uc_MaxReal) or the
  // population standard deviation sqrt(max(0, Sxx/N - (Sx/N)^2)) at
  // (c - LowCol + 1, r - LowRow + 1); DestMat notifies once more at the end.
  // Global progress. A null DestMat does nothing.
  void MeanOfLayersToMatrix(TMatrix* DestMat, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer,
                            int HighLayer, int LowTimeSlot, int HighTimeSlot) const;
  void MaximumOfLayersToMatrix(TMatrix* DestMat, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer,
                               int HighLayer, int LowTimeSlot, int HighTimeSlot) const;
  void MinimumOfLayersToMatrix(TMatrix* DestMat, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer,
                               int HighLayer, int LowTimeSlot, int HighTimeSlot) const;
  void StdDevOfLayersToMatrix(TMatrix* DestMat, int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer,
                              int HighLayer, int LowTimeSlot, int HighTimeSlot) const;

  // Crops the array to the block (moved to position (1, 1, 1, 1)); OnChange.
  // Percent events: two steps per (time slot, layer) pair of the block.
  void Cut(int LowCol, int HighCol, int LowRow, int HighRow, int LowLayer, int HighLayer, int LowTimeslot,
           int HighTimeslot);
  // Subsamples (Average false: the first element of each block of XDiv x YDiv x
  // ZDiv x TDiv elements) or block-averages (the sum of the block's elements
  // inside the array over the full block size). Offsets are reduced modulo
  // their divisors, divisors below 1 count as 1; the new extent along x is
  // (NrOfColumns - XOffset - 1) div XDiv + 1, likewise for the others. OnChange;
  // one percent step per new (time slot, layer) pair.
  void Resample(int XDiv, int XOffset, int YDiv, int YOffset, int ZDiv, int ZOffset, int TDiv, int TOffset,
                bool Average);
  // Exchanges columns and rows in every layer and time slot; OnChange; true.
  // Percent events: one step per (column, row) pair in each of two passes.
  // AbortMathProc is tested before every column of each pass: an abort leaves
  // the array unchanged and answers false. No memory: the memory error.
  bool Transpose();
  // Reverse the order along one dimension; OnChange (also for an extent of 1).
  void MirrorColumns();
  void MirrorRows();
  void MirrorLayers();
  void MirrorTimeSlots();

  // Copies the block of MatSource (ranges made valid against the source) so
  // that its first element lands at (DestCol, DestRow, DestLayer, DestTSlot);
  // positions outside this array are skipped. Global progress; OnChange. The
  // source may be this array. A null source does nothing.
  void CopyFrom(const TMat4D* MatSource, int SrcLowCol, int SrcHighCol, int SrcLowRow, int SrcHighRow,
                int SrcLowLayer, int SrcHighLayer, int SrcLowTSlot, int SrcHighTSlot, int DestCol, int DestRow,
                int DestLayer, int DestTSlot);
  // Resizes to MatSource's counts and copies every element (not DataID, not
  // the handlers); global progress; OnChange. A null source does nothing.
  void Clone(const TMat4D* MatSource);
  // From another TMat4D: counts, DataID, values and the three handlers, without
  // an event. Any other source raises EConvertError.
  void Assign(const TPersistent* Source) override;

  // The five exchanges below raise no OnChange of this array. Errors name the
  // dimension: DARIMatrixError "Component "<Name>": specified time slot (layer,
  // column, row) beyond data range". Null objects do nothing.

  // DestMat becomes the block of time slot TimeSlot, placed at (1, 1, 1).
  void CopyTimeSlotToMat3D(TMat3D* DestMat, int LowCol, int HighCol, int LowRow, int HighRow, int LowLay,
                           int HighLay, int TimeSlot) const;
  // Element (c, r, l) of SrcMat (ranges made valid against this array; cells
  // outside SrcMat read 0) goes to (c - SrcLowCol + DestCol, r - SrcLowRow +
  // DestRow, l - SrcLowLay + DestLayer) of TimeSlot when inside.
  void CopyMat3DToTimeSlot(const TMat3D* SrcMat, int SrcLowCol, int SrcHighCol, int SrcLowRow, int SrcHighRow,
                           int SrcLowLay, int SrcHighLay, int TimeSlot, int DestCol, int DestRow, int DestLayer);
  // DestMat becomes the rectangle of layer Layer, time slot TimeSlot, placed at
  // (1, 1) through its SetVal. The layer is checked before the time slot.
  void CopyLayerToMatrix(TMatrix* DestMat, int LowCol, int HighCol, int LowRow, int HighRow, int Layer,
                         int TimeSlot) const;
  // Cell (c, r) of SrcMat (ranges made valid against this array; cells outside
  // SrcMat read 0) goes to (c - SrcLowCol + LayLowCol, r - SrcLowRow + LayLowRow)
  // of layer Layer, time slot TimeSlot, when inside.
  void CopyMatrixToLayer(const TMatrix* SrcMat, int SrcLowCol, int SrcHighCol, int SrcLowRow, int SrcHighRow,
                         int Layer, int TimeSlot, int LayLowCol, int LayLowRow);
  // Src[0], Src[1], ... go to layers FirstLayer, FirstLayer + 1, ... of pixel
  // (Col, Row) in TimeSlot, up to the last layer or the end of Src. Column,
  // row, layer and time slot are checked in this order.
  void Copy1DArrayToPixel(const TDoubleArray& Src, int Col, int Row, int FirstLayer, int TimeSlot);

  // 0-based address ((iy - 1) NrOfColumns + (ix - 1)) NrOfLayers + (il - 1)
  // inside one time slot (layer fastest, then column, then row); -1 for an
  // index outside the array, -2 when a time slot holds more than 2147483647
  // elements.
  int Lin3DAddr(int ix, int iy, int il) const;
  // Inverse of Lin3DAddr; false for an address outside 0..(elements of a time slot) - 1.
  bool ConvertLinTo3DAddr(int LinAddr, int& ix, int& iy, int& il) const;
  // Size of the data in megabytes (2^20 bytes).
  double MemoryConsumed() const;
  // 64-character checksum as TMat3D's, visiting column outermost, then row,
  // layer, time slot innermost; one percent step per (column, row) pair.
  std::string CRCofData() const;

  // Range rule: (0, 0) is the whole extent; otherwise bounds clamped into
  // 1..count and reversed bounds exchanged.
  void MakeValidColRange(int& LowCol, int& HighCol) const;
  void MakeValidRowRange(int& LowRow, int& HighRow) const;
  void MakeValidLayerRange(int& LowLayer, int& HighLayer) const;
  void MakeValidTSlotRange(int& LowTSlot, int& HighTSlot) const;

  // ---- Binary record files (mat4d_file.cpp) ----
  // A file is a sequence of 4096-byte records. Record 0 is the header: X, Y, Z
  // and T as little-endian int32 at offsets 0, 4, 8, 12, then DataID in Latin-1
  // as one length byte and at most 255 characters at offset 16, the rest zero.
  // Records 1, 2, ... hold 512 little-endian IEEE doubles each: the X Y Z T
  // values in storage order (time slot outermost, column innermost); the tail
  // of the last record is zero. A time-slot range selects TSlotStart..TSlotEnd:
  // a start beyond the slot count N raises "specified time slot beyond data
  // range", the end is limited to N, a start or end of 0 or below selects
  // 1..N, reversed bounds are exchanged. A header read from a file must hold
  // counts of at least 1 whose product fits and a file long enough for them,
  // else DARIMatrixError "Component "<Name>": invalid or truncated binary file"
  // before anything is allocated. Other I/O failures raise the stream's
  // EStreamError (EFOpenError when a file cannot be opened).

  // Creates (replaces) FName with the selected time slots; percent events per value.
  void SaveBinary(const std::string& FName, int TSlotStart, int TSlotEnd) const;
  // Appends the selected time slots to FName, whose X, Y, Z must equal this
  // array's (else "X,Y,Z of matrices do not match"); percent events per value.
  void AppendToBinaryFile(const std::string& FName, int TSlotStart, int TSlotEnd) const;
  // Replaces this array by the selected time slots of the file (and DataID by
  // the file's); OnChange; percent events per value. A file that cannot be read
  // whole, or storage that cannot be had, raises "cannot resize, memory low"
  // and leaves the array as it was.
  void LoadBinary(const std::string& FName, int TSlotStart, int TSlotEnd);
  // Raises OnReadElement(this, ix, iy, il, it, value) for every value of the
  // selected slots, it counted from 1 at TSlotStart; nothing is stored.
  // Percent events per value.
  void ReadBinary(const std::string& FName, int TSlotStart, int TSlotEnd);
  // Reads the header only; true when all four counts are at least 1.
  bool ReadBinaryHeader(const std::string& FName, int& NrColumns, int& NrRows, int& NrLayers, int& NrTimeSlots,
                        std::string& DataID) const;
  // Reads layer Layer of time slot TSlot of the file into the same layer and
  // time slot of this array (columns 1..X, rows 1..Y); percent events per value.
  // TSlot outside 1..T of the file or beyond this array, and Layer outside the
  // file or this array, raise the time slot or layer error; an array with fewer
  // columns or rows than the file raises "X,Y,Z of matrices do not match".
  // No event.
  void ReadLayer(const std::string& FName, int Layer, int TSlot);
  // The same layer into Data, sized X x Y and indexed [column][row] (0-based);
  // checked against the file only.
  void ReadLayer(const std::string& FName, int Layer, int TSlot, TDouble2DArray& Data) const;

  // The elements in storage order (time slot outermost, column innermost), for
  // the library's bulk operations.
  std::span<double> Storage() { return FData; }
  std::span<const double> Storage() const { return FData; }

  // ---- XML persistence (array_xml_io.cpp; the form is in docs/formats.md) ----
  // As TMat3D's with rank 4: <numtimeslots> and a t attribute on each cell.
  void WriteToOpenXMLFile(std::ostream& OutFile, bool CreateHeader, const std::string& DataID) const;
  void SaveAsXMLFile(const std::string& FName, const std::string& DataID) const;
  bool ReadFromOpenXMLFile(std::istream& InFile, const std::string& DataID);
  bool LoadFromXMLFile(const std::string& FName, const std::string& DataID);

 protected:
  void AssignTo(TPersistent* Dest) const override;

 private:
  bool Inside(int Nx, int Ny, int Nz, int Nt) const {
    return Nx >= 1 && Nx <= FNumX && Ny >= 1 && Ny <= FNumY && Nz >= 1 && Nz <= FNumZ && Nt >= 1 && Nt <= FNumT;
  }
  size_t Index(int Nx, int Ny, int Nz, int Nt) const {
    const size_t nx = static_cast<size_t>(FNumX), ny = static_cast<size_t>(FNumY), nz = static_cast<size_t>(FNumZ);
    return ((static_cast<size_t>(Nt - 1) * nz + static_cast<size_t>(Nz - 1)) * ny + static_cast<size_t>(Ny - 1)) *
               nx +
           static_cast<size_t>(Nx - 1);
  }
  [[noreturn]] void RaiseError(const char* Text) const;
  // Installs Block (already of the new extents) as the storage.
  void Install(std::vector<double>& Block, int Nc, int Nr, int Nl, int Nt);

  int FNumX = 1;
  int FNumY = 1;
  int FNumZ = 1;
  int FNumT = 1;
  std::string FDataID;
  std::vector<double> FData;
  TNotifyEvent FOnChange;
  TOnPercentDoneEvent FOnPercentDone;
  TOnReadMat4DElementEvent FOnReadElement;
};

}  // namespace dari
