// TRandGen: random numbers from an arbitrary distribution given as a table of
// relative probabilities over [LowBorder, HighBorder]. The table has Resolution cells
// (10..4000); cell i covers [Lambda(i), Lambda(i + 1)). It is filled point by point or
// from a built-in shape, may be rescaled, and is sampled by acceptance-rejection with
// linear interpolation inside a cell, using the process-wide uniform generator.
#pragma once

#include <string>
#include <vector>

#include "dari/platform/component.h"
#include "dari/statis/statis_error.h"

namespace dari {

class TRandGen : public TComponent {
 public:
  // 500 cells of 1.0 (uniform), both borders 0. Raises DARIStatisError
  // "Component "<Name>": not enough memory on heap" when the table cannot be had.
  explicit TRandGen(TComponent* AOwner = nullptr);
  std::string ClassName() const override { return "TRandGen"; }

  // The sampled interval. Equal borders are allowed: every draw is that value.
  double LowBorder() const { return FLowBorder; }
  void SetLowBorder(double Value) { FLowBorder = Value; }
  double HighBorder() const { return FHighBorder; }
  void SetHighBorder(double Value) { FHighBorder = Value; }

  // Number of cells R. Setting clamps to 10..4000 and resets every cell to 1.0 (the
  // previous shape is lost); a failed allocation raises "Component "<Name>": not enough
  // memory" and keeps the table.
  int Resolution() const { return FResolution; }
  void SetResolution(int n);

  // Cell Idx (1..R); 0 outside.
  double Probability(int Idx) const;
  double GetProbability(int Idx) const { return Probability(Idx); }
  // Stores Value clamped to [0, 1] (NaN as 0) in cell Idx; ignored outside 1..R.
  void SetProbability(int Idx, double Value);

  // Start of cell ix: LowBorder + (ix - 1)(HighBorder - LowBorder)/R; LowBorder for
  // ix <= 0, HighBorder for ix > R.
  double Lambda(int ix) const;
  double GetLambda(int ix) const { return Lambda(ix); }
  // The cell holding Lambda: 0 below LowBorder, R + 1 above HighBorder and at
  // HighBorder itself (so always R + 1 when the borders are equal), 0 for NaN.
  int IndexOfLambda(double Lambda) const;

  // One random number: a cell k and a position r in it are drawn uniformly and
  // accepted with probability b, the table interpolated linearly between p(k) and
  // p(k + 1) (falling from p(R) to 0 across the last cell); at most 100001 candidates,
  // the last being returned even if rejected. LowBorder + (k - 1 + r)(High - Low)/R.
  double GetRandNum();
  double Random() { return GetRandNum(); }

  // Rescales the cells linearly to [0, 1]; a constant table is left unchanged.
  void Normalize();
  // Divides every cell by the largest; false (unchanged) when the largest is 0.
  bool Standardize();

  // Shapes. Each cell i gets the value at Lambda(i), unscaled (call Standardize so the
  // largest cell is 1 for efficient sampling); a value that is not finite is stored as 0.
  // Normal: exp(-(x - m)^2/(2 s^2)), peak 1.
  void NormalDistri(double m, double s);
  void tDistri(int df);
  // 0 for x < 0.
  void Chi2Distri(int df);
  // 0 for x <= 0.
  void FDistri(int df1, int df2);
  void WeibullDistri(double beta, double eta);
  void UniformDistri();

 private:
  // Cell i := Shape(Lambda(i)) for i = 1..R, non-finite values as 0.
  template <class TShape>
  void FillShape(TShape Shape);

  double FLowBorder = 0.0;
  double FHighBorder = 0.0;
  int FResolution = 500;
  std::vector<double> FDistVec;
};

}  // namespace dari
