// Tests of TMat4D: sizes, element access, fills, block statistics, reductions
// into a matrix, reshaping, copies and exchanges with TMatrix and TMat3D,
// linear addressing and the checksum.
#include "dari/matrix/mat4d.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "dari/base/progress.h"
#include "dari/platform/exceptions.h"
#include "dari/platform/memory.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

// Fills m with 1000 t + 100 l + 10 r + c, so every value tells its position.
void FillPattern(TMat4D& m, int Nc, int Nr, int Nl, int Nt) {
  // The pattern stays readable while each index is at most 9. For example, cell (2, 3, 1, 2) holds
  // 2132.
  m.Resize(Nc, Nr, Nl, Nt);
  for (int c = 1; c <= Nc; ++c)
    for (int r = 1; r <= Nr; ++r)
      for (int l = 1; l <= Nl; ++l)
        for (int t = 1; t <= Nt; ++t) m.SetVal(c, r, l, t, 1000.0 * t + 100.0 * l + 10.0 * r + c);
}
// The value FillPattern stores at (c, r, l, t), so expectations can be computed from positions.
double Pattern(int c, int r, int l, int t) { return 1000.0 * t + 100.0 * l + 10.0 * r + c; }

// A 2 x 1 x 2 x 2 array holding x = c + 2 (t - 1) + 4 (l - 1): pixel 1 holds
// 1, 3, 5, 7 and pixel 2 holds 2, 4, 6, 8.
void FillSmall(TMat4D& m) {
  m.Resize(2, 1, 2, 2);
  for (int c = 1; c <= 2; ++c)
    for (int l = 1; l <= 2; ++l)
      for (int t = 1; t <= 2; ++t) m.SetVal(c, 1, l, t, c + 2.0 * (t - 1) + 4.0 * (l - 1));
}

// Sets AbortMathProc for the life of the guard.
struct AbortGuard {
  // AbortMathProc is a global flag. The destructor clears it whatever it held, so an abort set
  // inside the scope, even by a handler, does not reach later tests.
  explicit AbortGuard(bool v) { AbortMathProc = v; }
  ~AbortGuard() { AbortMathProc = false; }
};

TEST(Mat4DContainer, NewArrayAccessAndCountSetters) {
  TMat4D m;
  EXPECT_EQ(m.ClassName(), "TMat4D");
  // A new array has one cell in each dimension, holding 0.
  EXPECT_EQ(m.NrOfColumns() * m.NrOfRows() * m.NrOfLayers() * m.NrOfTimeSlots(), 1);
  EXPECT_EQ(m.Elem(1, 1, 1, 1), 0.0);
  int events = 0;
  m.SetOnChange([&](TObject*) { ++events; });
  m.SetVal(1, 1, 1, 1, 3.0);
  m.SetVal(1, 1, 1, 2, 9.0);
  // The writes to slot 2 of a one-slot array and to column 0 are ignored, as the GetVal check
  // shows. SetVal raises no change event.
  m.SetVal(0, 1, 1, 1, 9.0);
  EXPECT_EQ(m.GetVal(1, 1, 1, 2), 0.0);
  EXPECT_EQ(m.Elem(1, 1, 1, 1), 3.0);
  EXPECT_EQ(events, 0);
  m.SetNrOfTimeSlots(0);
  EXPECT_EQ(events, 0);  // 0 is 1: the current count
  m.SetNrOfTimeSlots(3);
  m.SetNrOfColumns(2);
  // Each count change raises one change event and keeps the values in the overlap.
  EXPECT_EQ(events, 2);
  EXPECT_EQ(m.NrOfTimeSlots(), 3);
  EXPECT_EQ(m.Elem(1, 1, 1, 1), 3.0);
  // A row count of 0 is taken as 1, as with time slots.
  EXPECT_TRUE(m.Resize(2, 0, 1, 1));
  EXPECT_EQ(m.NrOfRows(), 1);
}

TEST(Mat4DContainer, ResizeKeepsOverlapAndFailsWithoutChange) {
  TMat4D m;
  m.SetName("Hyper");
  FillPattern(m, 3, 2, 2, 2);
  // Rows and slots grow and column 3 is dropped. Kept cells hold their pattern values, and the new
  // cells (row 3, slot 3) are 0.
  m.Resize(2, 3, 2, 3);
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 3; ++r)
      for (int l = 1; l <= 2; ++l)
        for (int t = 1; t <= 3; ++t) EXPECT_EQ(m.Elem(c, r, l, t), (r <= 2 && t <= 2) ? Pattern(c, r, l, t) : 0.0);
  // The storage is had before the counts change: a failure keeps everything.
  detail::SetAllocationCeiling(1 << 20);
  try {
    // 1000*1000*10*2 = 2*10^7 values, which is over the ceiling of 1 << 20 = 1048576 whether
    // counted in values or in bytes.
    m.Resize(1000, 1000, 10, 2);
    ADD_FAILURE() << "no error";
  } catch (const DARIMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"Hyper\": not enough memory on heap");
  }
  // INT_MAX to the fourth power does not fit any size type and is refused as well.
  EXPECT_THROW(m.Resize(INT_MAX, INT_MAX, INT_MAX, INT_MAX), DARIMatrixError);
  detail::SetAllocationCeiling(0);
  // After both failures, the sizes and values are still those of the 2 x 3 x 2 x 3 array.
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.NrOfRows(), 3);
  EXPECT_EQ(m.NrOfTimeSlots(), 3);
  EXPECT_EQ(m.Elem(2, 2, 2, 2), Pattern(2, 2, 2, 2));
}

TEST(Mat4DFill, FillsAndTheirEvents) {
  TMat4D m;
  m.Resize(3, 3, 4, 2);
  int events = 0;
  m.SetOnChange([&](TObject*) { ++events; });
  m.Fill(1.0);
  // FillDiag sets the cells whose column, row, layer and slot are equal: (1,1,1,1) and (2,2,2,2).
  // (3,3,3,3) does not exist with 2 slots, so (3,3,3,2) keeps 1.
  m.FillDiag(7.0);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(m.Elem(1, 1, 1, 1), 7.0);
  EXPECT_EQ(m.Elem(2, 2, 2, 2), 7.0);
  EXPECT_EQ(m.Elem(3, 3, 3, 2), 1.0);
  // FillLayer writes one layer in every slot: 3*3*2 = 18 cells. Layers 0 and 5 lie outside the 4
  // layers and change nothing. None of these calls raise a change event.
  m.FillLayer(3, 5.0);
  m.FillLayer(0, 9.0);
  m.FillLayer(5, 9.0);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(m.CountValues(0, 0, 0, 0, 0, 0, 0, 0, 5.0, 5.0), 3 * 3 * 2);
  EXPECT_EQ(m.CountValues(0, 0, 0, 0, 0, 0, 0, 0, 9.0, 9.0), 0);
  m.FillRandomUniform(2.0, 4.0);
  double lo, hi;
  m.MinMax(0, 0, 0, 0, 0, 0, 0, 0, lo, hi);
  EXPECT_GE(lo, 2.0);
  EXPECT_LT(hi, 4.0);
  // A standard deviation of 0 puts all 3*3*4*2 = 72 cells at the mean. Each random fill raises one
  // change event.
  m.FillRandomGauss(-1.0, 0.0);
  EXPECT_EQ(m.CountValues(0, 0, 0, 0, 0, 0, 0, 0, -1.0, -1.0), 72);
  EXPECT_EQ(events, 4);
}

TEST(Mat4DStatistics, BlockMomentsCountsAndExtremes) {
  TMat4D m;
  FillSmall(m);
  double mean, var, lo, hi;
  // All 8 values 1..8: sum 36, squares 204, variance (204 - 36^2 / 8) / 7 = 6.
  m.MeanVar(0, 0, 0, 0, 0, 0, 0, 0, mean, var);
  EXPECT_EQ(mean, 4.5);
  EXPECT_EQ(var, 6.0);
  // Block bounds come in low/high pairs for column, row, layer and slot. A 0, 0 pair means the
  // whole extent of that dimension.
  EXPECT_EQ(m.Sum(0, 0, 0, 0, 0, 0, 0, 0), 36.0);
  EXPECT_EQ(m.SquaredSum(0, 0, 0, 0, 0, 0, 0, 0), 204.0);
  // Two values (1 and 3): variance 1 by convention.
  m.MeanVar(1, 1, 0, 0, 1, 1, 0, 0, mean, var);
  EXPECT_EQ(mean, 2.0);
  EXPECT_EQ(var, 1.0);
  // Column 2, layer 2: values 6 and 8; reversed slot bounds are exchanged.
  EXPECT_EQ(m.Sum(2, 2, 1, 1, 2, 2, 2, 1), 14.0);
  EXPECT_EQ(m.SquaredSum(2, 2, 1, 1, 2, 2, 2, 1), 100.0);
  // Both limits are inclusive, so values 2, 3, 4 and 5 are counted.
  EXPECT_EQ(m.CountValues(0, 0, 0, 0, 0, 0, 0, 0, 2.0, 5.0), 4);
  // Layer 2 holds values 5..8.
  m.MinMax(0, 0, 0, 0, 2, 2, 0, 0, lo, hi);
  EXPECT_EQ(lo, 5.0);
  EXPECT_EQ(hi, 8.0);
  int c, r, l, t;
  // Find gives the position of the value nearest 4.4, which is 4 at column 2, slot 2 (2 + 2*1 +
  // 4*0).
  m.Find(0, 0, 0, 0, 0, 0, 0, 0, 4.4, c, r, l, t);
  EXPECT_EQ(std::tie(c, r, l, t), std::make_tuple(2, 1, 1, 2));
}

TEST(Mat4DStatistics, FindTiesGoToTheFirstInColumnRowLayerSlotOrder) {
  TMat4D m;
  m.Resize(2, 2, 2, 2);
  // Equal values at (2, 1, 1, 1) and (1, 2, 2, 2): column 1 comes first,
  // although it lies later in storage.
  m.Fill(50.0);
  m.SetVal(2, 1, 1, 1, 5.0);
  m.SetVal(1, 2, 2, 2, 5.0);
  m.SetVal(1, 2, 2, 1, 5.0);
  int c, r, l, t;
  m.Find(0, 0, 0, 0, 0, 0, 0, 0, 5.0, c, r, l, t);
  // (1,2,2,1) wins over (1,2,2,2) because the slot is scanned innermost.
  EXPECT_EQ(std::tie(c, r, l, t), std::make_tuple(1, 2, 2, 1));
  // NaN matches nothing, and Find then reports 0 for all four indices.
  m.Find(0, 0, 0, 0, 0, 0, 0, 0, std::nan(""), c, r, l, t);
  EXPECT_EQ(std::tie(c, r, l, t), std::make_tuple(0, 0, 0, 0));
}

TEST(Mat4DStatistics, GlobalProgressPerColumnRowPair) {
  TMat4D m;
  m.Resize(10, 20, 2, 3);
  int calls = 0;
  // MathFeedBackProc is global, so it is cleared below before any check runs.
  MathFeedBackProc = [&](double) { ++calls; };
  const double before = ProcStat;
  double a, b;
  m.MinMax(0, 0, 0, 0, 0, 0, 0, 0, a, b);
  m.MeanVar(0, 0, 0, 0, 0, 0, 0, 0, a, b);
  MathFeedBackProc = nullptr;
  // 200 pairs: a step every 3 pairs, 66 steps per operation.
  EXPECT_EQ(ProcStat - before, 132.0);
  // Each step also calls MathFeedBackProc once, so the call count equals the rise in ProcStat.
  EXPECT_EQ(calls, 132);
}

TEST(Mat4DPercentile, ExactRankAlsoBelowAFrequentValue) {
  // A frequent value with smaller values below it: the frequent value must
  // not be returned for ranks that belong to the smaller ones.
  const struct {
    std::vector<double> values;
    double prob, expected;
  } cases[] = {
      {{5, 5, 1, 5, 5, 1, 5, 5, 1, 5}, 0, 1},    {{5, 5, 1, 5, 5, 1, 5, 5, 1, 5}, 20, 1},
      {{5, 5, 1, 5, 5, 1, 5, 5, 1, 5}, 25, 1},   {{5, 5, 1, 5, 5, 1, 5, 5, 1, 5}, 30, 5},
      {{5, 5, 1, 5, 5, 1, 5, 5, 1, 5}, 100, 5},  {{0, 0, -1, 0, 0, -2, 0, 0, -3, 0}, 0, -3},
      {{0, 0, -1, 0, 0, -2, 0, 0, -3, 0}, 10, -2}, {{0, 0, -1, 0, 0, -2, 0, 0, -3, 0}, 30, 0},
      {{0, 0, 0, 0, 7, 0, 0, 0, 0, 0}, 50, 0},   {{0, 0, 0, 0, 7, 0, 0, 0, 0, 0}, 100, 7},
      {{4, 3, 2, 1, 9, 8, 7, 6, 5, 0}, 50, 5},   {{4, 3, 2, 1, 9, 8, 7, 6, 5, 0}, -10, 0},
  };
  for (const auto& tc : cases) {
    TMat4D m;
    m.Resize(5, 1, 1, 2);
    // Values 0..4 go to columns 1..5 of slot 1, and values 5..9 to slot 2.
    for (int i = 0; i < 10; ++i) m.SetVal(i % 5 + 1, 1, 1, i / 5 + 1, tc.values[static_cast<size_t>(i)]);
    for (uint64_t seed = 1; seed <= 20; ++seed) {
      // Twenty seeds: the exact result must not depend on the random generator's state.
      SeedUniformRandom(seed);
      EXPECT_EQ(m.Percentile(tc.prob, 0, 0, 0, 0, 0, 0, 0, 0), tc.expected) << tc.prob << " seed " << seed;
    }
    // Sample sizes of 0, below 0 or not smaller than the block: exact.
    for (int s : {0, -1, 10})
      EXPECT_EQ(m.Percentile(tc.prob, 0, 0, 0, 0, 0, 0, 0, 0, s), tc.expected) << tc.prob << " sample " << s;
  }
}

TEST(Mat4DPercentile, SampledValueComesFromTheBlock) {
  TMat4D m;
  FillPattern(m, 4, 4, 4, 4);
  for (int i = 0; i < 5; ++i) {
    // The block is columns 2..3, all rows, layer 4 and slot 1, with a sample size of 3. Any
    // returned value must come from that block.
    const double v = m.Percentile(50, 2, 3, 0, 0, 4, 4, 1, 1, 3);
    // In the pattern, slot 1 keeps v below 2000, layer 4 puts v mod 1000 in 400..499, and the last
    // digit is the column.
    EXPECT_EQ(std::fmod(v, 1000.0) >= 400.0 && std::fmod(v, 1000.0) < 500.0 && v < 2000.0, true) << v;
    const int c = static_cast<int>(v) % 10;
    EXPECT_TRUE(c == 2 || c == 3) << v;
  }
}

TEST(Mat4DReduction, LayersAndSlotsIntoMatrix) {
  TMat4D m;
  FillSmall(m);
  TMatrix dest;
  using Reduce = void (TMat4D::*)(TMatrix*, int, int, int, int, int, int, int, int) const;
  // Pixel 1 holds 1, 3, 5, 7 and pixel 2 holds 2, 4, 6, 8: population standard
  // deviation sqrt(5) for both; over layer 1 only, 1 and 3 give 1.
  const struct {
    Reduce op;
    int lowLayer, highLayer;
    double p1, p2;
  } cases[] = {
      {&TMat4D::MeanOfLayersToMatrix, 0, 0, 4.0, 5.0},
      {&TMat4D::MaximumOfLayersToMatrix, 0, 0, 7.0, 8.0},
      {&TMat4D::MinimumOfLayersToMatrix, 0, 0, 1.0, 2.0},
      {&TMat4D::StdDevOfLayersToMatrix, 0, 0, std::sqrt(5.0), std::sqrt(5.0)},
      {&TMat4D::StdDevOfLayersToMatrix, 1, 1, 1.0, 1.0},
      {&TMat4D::MeanOfLayersToMatrix, 2, 2, 6.0, 7.0},
  };
  // Each operation reduces over the selected layers and slots of every column-row pair. With layer
  // 2 only, pixel 1 averages 5 and 7 to 6, and pixel 2 averages 6 and 8 to 7.
  for (const auto& tc : cases) {
    (m.*tc.op)(&dest, 0, 0, 0, 0, tc.lowLayer, tc.highLayer, 0, 0);
    ASSERT_EQ(dest.NrOfColumns(), 2);
    ASSERT_EQ(dest.NrOfRows(), 1);
    EXPECT_DOUBLE_EQ(dest.Elem(1, 1), tc.p1);
    EXPECT_DOUBLE_EQ(dest.Elem(2, 1), tc.p2);
  }
  // A sub-block lands at (1, 1); a constant block has deviation 0, not NaN.
  TMat4D big;
  FillPattern(big, 4, 3, 2, 2);
  // The block is columns 2..3, row 3, all layers and slot 2. A layer adds 100, so the mean of
  // layers 1 and 2 is the layer-1 value + 50.
  big.MeanOfLayersToMatrix(&dest, 2, 3, 3, 3, 0, 0, 2, 2);
  ASSERT_EQ(dest.NrOfColumns(), 2);
  ASSERT_EQ(dest.NrOfRows(), 1);
  EXPECT_EQ(dest.Elem(1, 1), Pattern(2, 3, 1, 2) + 50.0);
  EXPECT_EQ(dest.Elem(2, 1), Pattern(3, 3, 1, 2) + 50.0);
  big.Fill(0.1);
  // Reducing the whole array makes dest 4 x 3, one cell per column-row pair.
  big.StdDevOfLayersToMatrix(&dest, 0, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(dest.Elem(4, 3), 0.0);
  // A null destination is accepted and the call simply returns.
  big.StdDevOfLayersToMatrix(nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
}

TEST(Mat4DReshape, CutMovesBlockToOrigin) {
  TMat4D m;
  FillPattern(m, 4, 3, 2, 2);
  std::vector<int> percents;
  int events = 0;
  m.SetOnPercentDone([&](TObject* s, int p) {
    EXPECT_EQ(s, &m);
    percents.push_back(p);
  });
  m.SetOnChange([&](TObject*) { ++events; });
  // Columns 3..2 are taken as 2..3, with rows 2..3, layer 2 and all slots. The result is 2 x 2 x 1
  // x 2, and its cell (c, r) is the old (c+1, r+1).
  m.Cut(3, 2, 2, 3, 2, 2, 0, 0);
  EXPECT_EQ(std::make_tuple(m.NrOfColumns(), m.NrOfRows(), m.NrOfLayers(), m.NrOfTimeSlots()),
            std::make_tuple(2, 2, 1, 2));
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 2; ++r)
      for (int t = 1; t <= 2; ++t) EXPECT_EQ(m.Elem(c, r, 1, t), Pattern(c + 1, r + 1, 2, t));
  // The cut raises one change event.
  EXPECT_EQ(events, 1);
  // Two passes over 2 (time slot, layer) pairs: 4 steps.
  EXPECT_EQ(percents, (std::vector<int>{25, 50, 75, 100}));
}

TEST(Mat4DReshape, ResampleSubsamplesOrAverages) {
  struct Case {
    int xdiv, xoff;
    bool average;
    std::vector<double> expected;
  };
  // Divisor 2 from column 1 samples 1, 3 and 5. Averaging divides each block sum by the full
  // divisor even where the block runs past column 5, so the last block gives 5/2 = 2.5 and a
  // divisor of 7 gives 15/7. Offsets 1 and 3 both start at column 2. Divisors 0 and -3 leave the
  // row unchanged. Divisor 3 with offset -1 samples columns 0 and 3, and column 0, lying outside,
  // gives 0.
  const Case cases[] = {
      {2, 0, false, {1, 3, 5}},  {2, 0, true, {1.5, 3.5, 2.5}}, {2, 1, false, {2, 4}},
      {2, 3, false, {2, 4}},     {0, 0, false, {1, 2, 3, 4, 5}}, {-3, 0, true, {1, 2, 3, 4, 5}},
      {3, -1, false, {0, 3}},    {7, 0, true, {15.0 / 7.0}},
  };
  for (const auto& tc : cases) {
    TMat4D m;
    m.Resize(5, 1, 1, 1);
    for (int c = 1; c <= 5; ++c) m.SetVal(c, 1, 1, 1, c);
    // Arguments are (divisor, offset) pairs for columns, rows, layers and slots, then the
    // averaging flag.
    m.Resample(tc.xdiv, tc.xoff, 1, 0, 1, 0, 1, 0, tc.average);
    ASSERT_EQ(m.NrOfColumns(), static_cast<int>(tc.expected.size())) << tc.xdiv << " " << tc.xoff;
    for (int c = 1; c <= m.NrOfColumns(); ++c)
      EXPECT_DOUBLE_EQ(m.Elem(c, 1, 1, 1), tc.expected[static_cast<size_t>(c - 1)]) << tc.xdiv << " " << tc.xoff;
  }
  // Averaging over time slots and layers: 2 x 2 blocks of layers and slots.
  TMat4D m;
  FillSmall(m);
  int events = 0, percents = 0;
  m.SetOnChange([&](TObject*) { ++events; });
  m.SetOnPercentDone([&](TObject*, int) { ++percents; });
  // Halving layers and slots with averaging turns each pixel's four values into one: 1,3,5,7 give
  // 4 and 2,4,6,8 give 5. The call raises one change event and one percent event.
  m.Resample(1, 0, 1, 0, 2, 0, 2, 0, true);
  EXPECT_EQ(std::make_tuple(m.NrOfColumns(), m.NrOfLayers(), m.NrOfTimeSlots()), std::make_tuple(2, 1, 1));
  EXPECT_EQ(m.Elem(1, 1, 1, 1), 4.0);
  EXPECT_EQ(m.Elem(2, 1, 1, 1), 5.0);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(percents, 1);
}

TEST(Mat4DReshape, TransposeExchangesColumnsAndRows) {
  TMat4D m;
  FillPattern(m, 3, 2, 2, 2);
  std::vector<int> percents;
  m.SetOnPercentDone([&](TObject*, int p) { percents.push_back(p); });
  // Transpose returns true when it completes, and every cell moves from (c, r) to (r, c).
  EXPECT_TRUE(m.Transpose());
  EXPECT_EQ(std::make_tuple(m.NrOfColumns(), m.NrOfRows()), std::make_tuple(2, 3));
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 3; ++r)
      for (int l = 1; l <= 2; ++l)
        for (int t = 1; t <= 2; ++t) EXPECT_EQ(m.Elem(c, r, l, t), Pattern(r, c, l, t));
  // 2 passes over 6 pairs: 12 steps.
  ASSERT_EQ(percents.size(), 12u);
  // The first step is 1/12 of the work, 8.33 %, reported as 8.
  EXPECT_EQ(percents.front(), 8);
  EXPECT_EQ(percents.back(), 100);
}

TEST(Mat4DReshape, AbortedTransposeLeavesArrayUnchanged) {
  TMat4D m;
  FillPattern(m, 3, 2, 2, 2);
  const std::string before = m.CRCofData();
  int events = 0;
  m.SetOnChange([&](TObject*) { ++events; });
  {
    AbortGuard abort(true);
    // With the flag already set, Transpose fails straight away.
    EXPECT_FALSE(m.Transpose());
  }
  // An abort requested during the second pass.
  m.SetOnPercentDone([&](TObject*, int p) {
    // The first of the two passes ends at 50 %, so percents above 60 occur only in the second
    // pass.
    if (p > 60) AbortMathProc = true;
  });
  {
    // The guard clears the flag on entry, and clears it again at scope exit after the handler has
    // set it.
    AbortGuard reset(false);
    EXPECT_FALSE(m.Transpose());
  }
  m.SetOnPercentDone(nullptr);
  // Neither aborted call changed the sizes or values or raised a change event.
  EXPECT_EQ(events, 0);
  EXPECT_EQ(std::make_tuple(m.NrOfColumns(), m.NrOfRows()), std::make_tuple(3, 2));
  EXPECT_EQ(m.CRCofData(), before);
}

TEST(Mat4DReshape, MirrorEachDimension) {
  using Mirror = void (TMat4D::*)();
  const struct {
    Mirror op;
    std::function<double(int, int, int, int)> expected;
  } cases[] = {
      {&TMat4D::MirrorColumns, [](int c, int r, int l, int t) { return Pattern(4 - c, r, l, t); }},
      {&TMat4D::MirrorRows, [](int c, int r, int l, int t) { return Pattern(c, 3 - r, l, t); }},
      {&TMat4D::MirrorLayers, [](int c, int r, int l, int t) { return Pattern(c, r, 5 - l, t); }},
      {&TMat4D::MirrorTimeSlots, [](int c, int r, int l, int t) { return Pattern(c, r, l, 2 - t); }},
  };
  for (const auto& tc : cases) {
    TMat4D m;
    // The array is 3 x 2 x 4 x 1. Mirroring maps index i to N + 1 - i, so layer 1 swaps with layer
    // 4; with one slot, MirrorTimeSlots maps slot 1 onto itself.
    FillPattern(m, 3, 2, 4, 1);
    int events = 0;
    m.SetOnChange([&](TObject*) { ++events; });
    (m.*tc.op)();
    EXPECT_EQ(events, 1);
    for (int c = 1; c <= 3; ++c)
      for (int r = 1; r <= 2; ++r)
        for (int l = 1; l <= 4; ++l) EXPECT_EQ(m.Elem(c, r, l, 1), tc.expected(c, r, l, 1));
  }
}

TEST(Mat4DCopies, CopyFromBlockClipsAndCopiesOntoItself) {
  TMat4D src, dest;
  FillPattern(src, 3, 3, 2, 2);
  dest.Resize(3, 3, 2, 2);
  int events = 0;
  dest.SetOnChange([&](TObject*) { ++events; });
  // Source block columns 1..2, rows 1..2, layer 2, slot 1 to (2, 2, 1, 2).
  dest.CopyFrom(&src, 2, 1, 0, 2, 2, 2, 1, 1, 2, 2, 1, 2);
  EXPECT_EQ(events, 1);
  // Only source columns 1..2 and rows 1..2 are copied, and they land in dest at columns 2..3, rows
  // 2..3.
  EXPECT_EQ(dest.Elem(2, 2, 1, 2), Pattern(1, 1, 2, 1));
  EXPECT_EQ(dest.Elem(3, 3, 1, 2), Pattern(2, 2, 2, 1));
  // The sum shows exactly four cells were written; every other cell is still 0.
  EXPECT_EQ(dest.Sum(0, 0, 0, 0, 0, 0, 0, 0),
            Pattern(1, 1, 2, 1) + Pattern(2, 1, 2, 1) + Pattern(1, 2, 2, 1) + Pattern(2, 2, 2, 1));
  dest.CopyFrom(&src, 0, 0, 0, 0, 0, 0, 0, 0, INT_MAX, INT_MIN, 1, 1);  // lands nowhere
  // A null source copies nothing.
  dest.CopyFrom(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1);
  EXPECT_EQ(events, 2);
  // Onto itself, overlapping: every value is the one from before the copy.
  TMat4D row;
  row.Resize(3, 1, 1, 1);
  for (int c = 1; c <= 3; ++c) row.SetVal(c, 1, 1, 1, c);
  // Columns 1..2 are copied onto columns 2..3 of the same array. The result 1, 1, 2 reads each
  // source value before it is overwritten; a forward in-place copy would give 1, 1, 1.
  row.CopyFrom(&row, 1, 2, 0, 0, 0, 0, 0, 0, 2, 1, 1, 1);
  EXPECT_EQ(std::make_tuple(row.Elem(1, 1, 1, 1), row.Elem(2, 1, 1, 1), row.Elem(3, 1, 1, 1)),
            std::make_tuple(1.0, 1.0, 2.0));
}

TEST(Mat4DCopies, CloneAssignAndAssignTo) {
  TMat4D a, b;
  FillPattern(a, 2, 2, 2, 2);
  a.SetDataID("volume");
  int aEvents = 0;
  a.SetOnChange([&](TObject*) { ++aEvents; });
  // Clone copies the values but neither the identifier nor the change handler.
  b.Clone(&a);
  EXPECT_EQ(b.CRCofData(), a.CRCofData());
  EXPECT_EQ(b.DataID(), "");
  EXPECT_FALSE(static_cast<bool>(b.OnChange()));
  TMat4D c;
  // Assign also copies the identifier and the handler, and raises no change event on a.
  c.Assign(&a);
  EXPECT_EQ(aEvents, 0);
  EXPECT_EQ(c.DataID(), "volume");
  EXPECT_EQ(c.CRCofData(), a.CRCofData());
  c.Fill(0.0);  // the copied handler is a's
  EXPECT_EQ(aEvents, 1);
  TMatrix mat;
  // Assignment between TMat4D and TMatrix fails in both directions with EConvertError.
  EXPECT_THROW(c.Assign(&mat), EConvertError);
  try {
    mat.Assign(&c);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TMat4D to a TMatrix");
  }
}

TEST(Mat4DExchange, TimeSlotsWithMat3DAndLayersWithMatrix) {
  TMat4D m;
  FillPattern(m, 3, 3, 3, 2);
  TMat3D cube;
  // Takes columns 2..3, all rows, layer 3 and slot 2, giving a 2 x 3 x 1 cube.
  m.CopyTimeSlotToMat3D(&cube, 2, 3, 0, 0, 3, 3, 2);
  ASSERT_EQ(std::make_tuple(cube.NrOfColumns(), cube.NrOfRows(), cube.NrOfLayers()), std::make_tuple(2, 3, 1));
  EXPECT_EQ(cube.Elem(1, 1, 1), Pattern(2, 1, 3, 2));
  EXPECT_EQ(cube.Elem(2, 3, 1), Pattern(3, 3, 3, 2));

  TMat4D n;
  n.Resize(3, 3, 3, 2);
  int events = 0;
  n.SetOnChange([&](TObject*) { ++events; });
  // Cube columns 1..2 (ranges made valid against n) to columns 2..3.
  n.CopyMat3DToTimeSlot(&cube, 1, 2, 1, 1, 1, 1, 1, 2, 1, 3);
  // Cube row 1 lands at columns 2..3, row 1, layer 3, slot 1, and only those two values are
  // written.
  EXPECT_EQ(n.Elem(2, 1, 3, 1), Pattern(2, 1, 3, 2));
  EXPECT_EQ(n.Elem(3, 1, 3, 1), Pattern(3, 1, 3, 2));
  EXPECT_EQ(n.Sum(0, 0, 0, 0, 0, 0, 0, 0), Pattern(2, 1, 3, 2) + Pattern(3, 1, 3, 2));

  TMatrix mat;
  // Takes all columns, rows 2..3, layer 1 and slot 2, giving a 3 x 2 matrix. Cell mat(3, 2) is
  // array cell (3, 3, 1, 2).
  m.CopyLayerToMatrix(&mat, 0, 0, 2, 3, 1, 2);
  ASSERT_EQ(std::make_tuple(mat.NrOfColumns(), mat.NrOfRows()), std::make_tuple(3, 2));
  EXPECT_EQ(mat.Elem(3, 2), Pattern(3, 3, 1, 2));
  // Matrix cells (1..3, 1..2) to (2.., 2..) of layer 2, slot 1: four fit.
  n.Fill(0.0);
  events = 0;
  n.CopyMatrixToLayer(&mat, 0, 0, 0, 0, 2, 1, 2, 2);
  EXPECT_EQ(n.Elem(2, 2, 2, 1), mat.Elem(1, 1));
  EXPECT_EQ(n.Elem(3, 3, 2, 1), mat.Elem(2, 2));
  EXPECT_EQ(n.Elem(3, 2, 2, 1), mat.Elem(2, 1));
  EXPECT_EQ(n.Sum(0, 0, 0, 0, 0, 0, 0, 0), mat.Elem(1, 1) + mat.Elem(2, 1) + mat.Elem(1, 2) + mat.Elem(2, 2));
  // CopyMatrixToLayer raises no change event.
  EXPECT_EQ(events, 0);

  // A 5-element array at layer 3 of a 4-layer pixel writes layers 3 and 4 only.
  TMat4D p;
  p.Resize(2, 2, 4, 1);
  p.Copy1DArrayToPixel({1, 2, 3, 4, 5}, 2, 1, 3, 1);
  // 1 + 2 = 3, so the three elements that would go past layer 4 are dropped.
  EXPECT_EQ(p.Sum(0, 0, 0, 0, 0, 0, 0, 0), 3.0);
  EXPECT_EQ(p.Elem(2, 1, 3, 1), 1.0);
  EXPECT_EQ(p.Elem(2, 1, 4, 1), 2.0);
}

TEST(Mat4DExchange, IndicesOutsideRaiseTheirDimensionsError) {
  TMat4D m;
  m.SetName("Hyper");
  m.Resize(2, 2, 2, 2);
  TMat3D cube;
  TMatrix mat;
  const std::string prefix = "Component \"Hyper\": specified ";
  // Each case puts one index beyond its dimension of the 2 x 2 x 2 x 2 array, and the message
  // names that dimension. The pixel cases show the column is checked before the row, the row
  // before the layer, and the layer before the slot.
  const struct {
    std::function<void()> call;
    const char* what;
  } cases[] = {
      {[&] { m.CopyTimeSlotToMat3D(&cube, 0, 0, 0, 0, 0, 0, 3); }, "time slot"},
      {[&] { m.CopyMat3DToTimeSlot(&cube, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1); }, "time slot"},
      {[&] { m.CopyLayerToMatrix(&mat, 0, 0, 0, 0, 3, 3); }, "layer"},
      {[&] { m.CopyLayerToMatrix(&mat, 0, 0, 0, 0, 1, 3); }, "time slot"},
      {[&] { m.CopyMatrixToLayer(&mat, 0, 0, 0, 0, 0, 0, 1, 1); }, "layer"},
      {[&] { m.CopyMatrixToLayer(&mat, 0, 0, 0, 0, 1, -1, 1, 1); }, "time slot"},
      {[&] { m.Copy1DArrayToPixel({1}, 3, 9, 9, 9); }, "column"},
      {[&] { m.Copy1DArrayToPixel({1}, 1, 0, 9, 9); }, "row"},
      {[&] { m.Copy1DArrayToPixel({1}, 1, 1, 3, 9); }, "layer"},
      {[&] { m.Copy1DArrayToPixel({1}, 1, 1, 1, 9); }, "time slot"},
  };
  for (const auto& tc : cases) {
    try {
      tc.call();
      ADD_FAILURE() << "no error: " << tc.what;
    } catch (const DARIMatrixError& e) {
      EXPECT_EQ(e.what(), prefix + tc.what + " beyond data range");
    }
  }
}

TEST(Mat4DEvents, HandlersThatResizeTheArrayCannotMakeItReachOutside) {
  // Each operation calls a handler mid-way that shrinks the array; the
  // operation must stay inside the storage (checked under the sanitizers).
  const struct {
    const char* name;
    std::function<void(TMat4D&)> op;
  } cases[] = {
      {"Cut", [](TMat4D& m) { m.Cut(0, 0, 0, 0, 0, 0, 0, 0); }},
      {"Transpose", [](TMat4D& m) { EXPECT_FALSE(m.Transpose()); }},
      {"CRCofData", [](TMat4D& m) { m.CRCofData(); }},
  };
  for (const auto& tc : cases) {
    TMat4D m;
    FillPattern(m, 20, 10, 3, 3);
    // The handler shrinks the array to 1 x 1 x 1 x 1 at the first percent event, in the middle of
    // each operation.
    m.SetOnPercentDone([&m](TObject*, int) { m.Resize(1, 1, 1, 1); });
    tc.op(m);
    SUCCEED() << tc.name;
  }
  TMat4D m;
  FillPattern(m, 20, 10, 3, 3);
  // The global feedback handler shrinks the array during MinMax and again during
  // MeanOfLayersToMatrix. FillPattern restores the full size between the two calls, and the
  // handler is cleared at the end.
  MathFeedBackProc = [&m](double) { m.Resize(2, 1, 1, 1); };
  double lo, hi;
  m.MinMax(0, 0, 0, 0, 0, 0, 0, 0, lo, hi);
  FillPattern(m, 20, 10, 3, 3);
  TMatrix dest;
  m.MeanOfLayersToMatrix(&dest, 0, 0, 0, 0, 0, 0, 0, 0);
  MathFeedBackProc = nullptr;
}

TEST(Mat4DAddressing, LinearAddressesInsideOneTimeSlot) {
  TMat4D m;
  m.Resize(3, 2, 4, 2);
  const struct {
    int ix, iy, il, addr;
  } cases[] = {{1, 1, 1, 0},  {2, 1, 1, 4},  {1, 1, 2, 1},  {1, 2, 1, 12}, {3, 2, 4, 23},
               {4, 1, 1, -1}, {0, 1, 1, -1}, {1, 3, 1, -1}, {1, 1, 5, -1}};
  for (const auto& tc : cases) {
    EXPECT_EQ(m.Lin3DAddr(tc.ix, tc.iy, tc.il), tc.addr) << tc.ix << tc.iy << tc.il;
    int x = 0, y = 0, l = 0;
    if (tc.addr >= 0) {
      // ConvertLinTo3DAddr is the inverse, succeeding for addresses 0..23.
      EXPECT_TRUE(m.ConvertLinTo3DAddr(tc.addr, x, y, l));
      EXPECT_EQ(std::make_tuple(x, y, l), std::make_tuple(tc.ix, tc.iy, tc.il));
    }
  }
  int x, y, l;
  // 24 = 3*2*4 is one past the last address of a time slot.
  EXPECT_FALSE(m.ConvertLinTo3DAddr(24, x, y, l));
  EXPECT_FALSE(m.ConvertLinTo3DAddr(-1, x, y, l));
  TMat4D big;
  big.Resize(1024, 1024, 1, 1);
  // 1024*1024 values of 8 bytes make 8 * 2^20 bytes, reported as 8.0.
  EXPECT_EQ(big.MemoryConsumed(), 8.0);
}

TEST(Mat4DChecksum, ReferenceValuesAndPercentSteps) {
  // Reference values from an independent CRC-32 (python zlib): a single zero
  // byte gives D202EF8D; 11, 12, 21, 22 are fed column outermost, time slot innermost.
  TMat4D m;
  // The result is 64 hex digits in eight 8-digit groups. A new 1 x 1 x 1 x 1 array holding 0
  // repeats one group eight times.
  EXPECT_EQ(m.CRCofData(), "D202EF8DD202EF8DD202EF8DD202EF8DD202EF8DD202EF8DD202EF8DD202EF8D");
  m.Resize(2, 1, 1, 2);
  for (int c = 1; c <= 2; ++c)
    for (int t = 1; t <= 2; ++t) m.SetVal(c, 1, 1, t, 10.0 * c + t);
  std::vector<int> percents;
  m.SetOnPercentDone([&](TObject*, int p) { percents.push_back(p); });
  EXPECT_EQ(m.CRCofData(), "2144DF1C2144DF1C2144DF1C2144DF1C2144DF1C2144DF1CFFC86F894C6F0474");
  // Computing the checksum raises percent events at 50 and 100.
  EXPECT_EQ(percents, (std::vector<int>{50, 100}));
}

// Values far from zero (1e15 + 1..8, variance 6 as for 1..8) and a NaN in the
// block (every percentile NaN).
TEST(Mat4DStatistics, FarFromZeroAndNaN) {
  TMat4D m;
  FillSmall(m);
  // Storage() gives direct access to the values in storage order, without SetVal.
  for (int i = 0; i < 8; ++i) m.Storage()[static_cast<size_t>(i)] += 1e15;
  double mean, var;
  // Squares near 10^30 cannot hold differences of a few units in a double, so a variance of
  // exactly 6 shows the spread is not taken from raw sums of squares.
  m.MeanVar(0, 0, 0, 0, 0, 0, 0, 0, mean, var);
  EXPECT_EQ(mean, 1e15 + 4.5);
  EXPECT_EQ(var, 6.0);
  // One NaN anywhere in the block makes every percentile NaN.
  m.Storage()[5] = std::numeric_limits<double>::quiet_NaN();
  for (double p : {0.0, 50.0, 100.0}) EXPECT_TRUE(std::isnan(m.Percentile(p, 0, 0, 0, 0, 0, 0, 0, 0))) << p;
}

}  // namespace
}  // namespace dari
