// TKohonen: a two-dimensional self-organising (Kohonen) map. It is trained on
// the rows of a matrix (columns = inputs, rows = training objects) and then
// maps an object to its best-matching cell. The weights live in a TMat3D
// indexed (cell x, cell y, input); the weight vector of one cell is contiguous,
// so the winner search runs straight through the storage.
#pragma once

#include <array>
#include <atomic>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "dari/base/types.h"
#include "dari/matrix/mat3d.h"
#include "dari/matrix/matrix.h"
#include "dari/platform/component.h"
#include "dari/platform/streams.h"
#include "dari/vector/vector.h"

namespace dari {

class TKohonen : public TComponent {
 public:
  // A 1 x 1 map of one input with random weights; 200 training steps, initial
  // radius 2 and learning rate 1, not cyclic; a 1 x 1 zero training matrix.
  explicit TKohonen(TComponent* AOwner = nullptr);
  std::string ClassName() const override { return "TKohonen"; }

  // Map width and height in cells. A value <= 0 is ignored; any other value
  // replaces every weight by 0 (a SizeX x SizeY x NrOfInSens array). Storage
  // that cannot be had raises the TMat3D memory error and changes nothing.
  int SizeX() const { return FSizeX; }
  void SetSizeX(int Value);
  int SizeY() const { return FSizeY; }
  void SetSizeY(int Value);

  // Inputs per object. A value <= 0 is ignored; any other value replaces the
  // weights, the training matrix (NrOfInSens x objects) and both scaling
  // vectors by zeros: earlier training data is discarded.
  int NrOfInSens() const { return FNrInSens; }
  void SetNrOfInSens(int Value);
  void SetNumInsens(int Value) { SetNrOfInSens(Value); }

  // The training matrix, owned by the map: row r is training object r, one
  // column per input. Callers may fill it in place (keeping NrOfInSens columns).
  TMatrix* TrainData() { return &FDataMat; }
  const TMatrix* TrainData() const { return &FDataMat; }
  // Copies all of Value (which stays the caller's; it may be TrainData itself)
  // into the training matrix; NrOfInSens := its column count, the number of
  // training objects := its row count; the weights and both scaling vectors
  // become zeros. A null Value or one without columns changes nothing.
  void SetTrainData(const TMatrix* Value);
  void SetDataMat(const TMatrix* Value) { SetTrainData(Value); }

  // Initial neighbourhood radius in cells (default 2).
  int InitialNeighbors() const { return FMaxNeighb; }
  void SetInitialNeighbors(int Value) { FMaxNeighb = Value; }
  // Number of training steps M; Trainit runs the epochs 1..M-1 (default 200).
  // A value <= 0 trains as 1.
  int NrOfTrnSteps() const { return FMaxSteps; }
  void SetNrOfTrnSteps(int Value) { FMaxSteps = Value; }
  // Initial learning rate (default 1.0).
  double InitialAlpha() const { return FMaxAlpha; }
  void SetInitialAlpha(double Value) { FMaxAlpha = Value; }
  // Toroidal map: neighbourhoods wrap around the edges (default false).
  bool Cyclic() const { return FCyclic; }
  void SetCyclic(bool Value) { FCyclic = Value; }
  // Free text.
  const std::string& Comment() const { return FComment; }
  void SetComment(const std::string& Value) { FComment = Value; }

  // The training state: the next epoch to run (1-based), and the radius and
  // learning rate of the last epoch run.
  int CurrentStep() const { return FCurStep; }
  int CurrentNeighbors() const { return FCurNeighb; }
  double CurrentAlpha() const { return FCurAlpha; }

  // Raised after every epoch with the map and the percentage of steps done.
  const TOnPercentDoneEvent& OnFeedback() const { return FOnFeedback; }
  void SetOnFeedback(TOnPercentDoneEvent Handler) { FOnFeedback = std::move(Handler); }

  // Weight wi of cell (ix, iy), all 1-based, in the units of the training data
  // before standardisation: stored weight x StdDevVec[wi] + MeanVec[wi]. Every
  // part read outside its object is 0, so before StandardizeData (zero scaling
  // vectors) every weight reads 0.
  double Weights(int ix, int iy, int wi) const;
  double GetWeight(int ix, int iy, int wi) const { return Weights(ix, iy, wi); }

  // Standardises every column of the training matrix in place (TMatrix::
  // StandardizeColumns) and keeps the column means and standard deviations in
  // MeanVec and StdDevVec.
  void StandardizeData();

  // Every weight := (u - 0.5) * 0.2, u uniform in [0, 1) from the process-wide
  // generator, cell x outermost, then cell y, input innermost.
  void SetWeigtsToRandom();

  // Training from scratch: step 1, random weights, then ContinueTraining.
  void Trainit();
  // Runs epochs from CurrentStep while no abort is requested and the step is
  // below NrOfTrnSteps; always at least one epoch. With M = NrOfTrnSteps and
  // s the step, q = (M - s) / M: radius round(q^2 (InitialNeighbors - 1) + 1),
  // rate q^2 InitialAlpha. For each training row in order: the winner is the
  // first cell (x outer, y inner) of least squared distance D_win; every cell of
  // the square window of that radius around it (clipped, or wrapped on a cyclic
  // map where the radius is at most SizeX div 2 - 1, resp. SizeY) moves towards
  // the row by the factor rate / (1 + sqrt(max(0, D - D_win))), the winner by
  // rate. After each epoch OnFeedback gets round(100 s / M) and the step advances.
  void ContinueTraining();
  // Asks a running training to stop after the epoch in progress; CurrentStep
  // then holds the next step, where ContinueTraining resumes. May be called from
  // the OnFeedback handler or from another thread.
  void AbortTraining() { FAbort = true; }
  // Raises OnFeedback(this, Percent) when a handler is assigned.
  void DoFeedback(int Percent);

  // The best-matching cell of one object (element i of InData is input i):
  // Distance := the least squared distance of a cell's weights to the object
  // standardised with MeanVec and StdDevVec (an input whose deviation is 0 is
  // only centred), BestIx/BestIy := that cell, the first in x-outer, y-inner
  // order. Distance starts at uc_MaxDouble and BestIx/BestIy are not set when no
  // cell is nearer (for example with NaN inputs). Missing inputs read 0; a null
  // InData only sets Distance.
  void ApplyIt(const TVector* InData, int& BestIx, int& BestIy, double& Distance) const;

  // ---- XML persistence (kohonen_xml.cpp; the form is in docs/formats.md) ----

  // Tags of the XML form, in this order; TKohonenXMLTagTexts holds their texts.
  // Declared in the class because the matrices and the data table have tags of
  // the same names.
  enum TKohonenXMLTag : uint8_t {
    xmlSizeX, xmlSizeY, xmlComment, xmlNrInsens, xmlMaxNeighb, xmlMaxSteps, xmlMaxAlpha, xmlCurStep,
    xmlCyclic, xmlCell, xmlMeanStdDev, xmlEndKohonen, xmlInvalid
  };
  static constexpr std::array<std::string_view, 13> TKohonenXMLTagTexts = {
      "sizex",       "sizey",  "comment", "nrinsens",   "maxneighb", "maxsteps",  "maxalpha",
      "currentstep", "cyclic", "cell",    "meanstddev", "/kohonen",  "invalidtag"};

  // Write the map (sizes, comment, training parameters, current step, cyclic
  // flag as "FALSE"/"TRUE", the scaling vectors and every cell's stored
  // weights) as one <kohonen id="DataID"> element, after an XML declaration
  // when CreateHeader. SaveAsXMLFile writes the declaration and raises
  // DARIError "Component "<Name>": cannot write XML file "<FName>"" when the
  // file cannot be written; a stream write failure raises EStreamError.
  void WriteToOpenXMLFile(std::ostream& OutFile, bool CreateHeader, const std::string& DataID) const;
  void WriteToXMLStream(TStream* OutStream, bool CreateHeader, const std::string& DataID) const;
  void SaveAsXMLFile(const std::string& FName, const std::string& DataID) const;
  // Read the first <kohonen> element whose id is DataID (any when DataID is
  // empty). True on success: sizes, parameters, comment, scaling vectors and
  // weights are replaced (the training matrix keeps its rows and gets zero
  // columns of the new input count when that count changed). False, the map
  // unchanged, for a missing or malformed element, a size below 1, a size
  // product beyond what the element's length can list, a value that is not a
  // number, a cell or input outside the sizes, or an unreadable source. The
  // stream is left after the element on success; the open file after the line
  // that closes it.
  bool ReadFromXMLStream(TStream* InStream, const std::string& DataID);
  bool ReadFromOpenXMLFile(std::istream& InFile, const std::string& DataID);
  bool LoadFromXMLFile(const std::string& FName, const std::string& DataID);
  // The same on text in memory (the first matching element).
  bool ReadFromXMLText(std::string_view Text, const std::string& DataID);
  std::string XMLText(bool CreateHeader, const std::string& DataID) const;

  // Column means and standard deviations of the training data, one element per
  // input; zeros until StandardizeData.
  TVector MeanVec;
  TVector StdDevVec;

 private:
  // One epoch at step FCurStep over every training row.
  void TrainEpoch(int Steps);
  // Replaces the weights by zeros of the current size.
  void ClearWeights(int Nx, int Ny, int Ni);
  // Resets both scaling vectors to Ni zeros.
  void ClearScaling(int Ni);

  int FMaxNeighb = 2;
  std::string FComment;
  int FCurNeighb = 0;
  int FMaxSteps = 200;
  int FCurStep = 1;
  double FMaxAlpha = 1.0;
  double FCurAlpha = 0.0;
  TMat3D FKohMat;
  int FSizeX = 1;
  int FSizeY = 1;
  int FNrInSens = 1;
  int FNrTrnObj = 1;
  bool FCyclic = false;
  std::atomic<bool> FAbort = false;
  TOnPercentDoneEvent FOnFeedback;
  TMatrix FDataMat;
  std::vector<double> FRow;  // scratch: the training row being presented
};

}  // namespace dari
