#include "dari/kohonen/kohonen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>
#include <vector>

#include "dari/base/constants.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

// Makes Weights read the stored weights: standard deviations 1, means 0.
void ExposeRawWeights(TKohonen& k) {
  for (int i = 1; i <= k.NrOfInSens(); ++i) {
    k.StdDevVec.SetVal(i, 1.0);
    k.MeanVec.SetVal(i, 0.0);
  }
}

// A training matrix of the given rows (each row one object).
void SetRows(TKohonen& k, const std::vector<std::vector<double>>& rows) {
  TMatrix m;
  m.Resize(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c) m.SetVal(static_cast<int>(c) + 1, static_cast<int>(r) + 1, rows[r][c]);
  k.SetTrainData(&m);
}

// Runs exactly one epoch from the current step and returns its percentage.
int OneEpoch(TKohonen& k) {
  int percent = -1;
  k.SetOnFeedback([&](TObject* sender, int p) {
    EXPECT_EQ(sender, &k);
    percent = p;
    k.AbortTraining();
  });
  k.ContinueTraining();
  k.SetOnFeedback(nullptr);
  return percent;
}

TEST(Kohonen, DefaultsAndPlainProperties) {
  TKohonen k;
  EXPECT_EQ(k.ClassName(), "TKohonen");
  EXPECT_EQ(k.SizeX(), 1);
  EXPECT_EQ(k.SizeY(), 1);
  EXPECT_EQ(k.NrOfInSens(), 1);
  EXPECT_EQ(k.InitialNeighbors(), 2);
  EXPECT_EQ(k.NrOfTrnSteps(), 200);
  EXPECT_EQ(k.InitialAlpha(), 1.0);
  EXPECT_FALSE(k.Cyclic());
  EXPECT_EQ(k.Comment(), "");
  EXPECT_EQ(k.CurrentStep(), 1);
  EXPECT_EQ(k.TrainData()->NrOfColumns(), 1);
  EXPECT_EQ(k.TrainData()->NrOfRows(), 1);
  EXPECT_EQ(k.MeanVec.NrOfElem(), 1);
  // Random weights, but both scaling vectors are zero: every weight reads 0.
  EXPECT_EQ(k.Weights(1, 1, 1), 0.0);

  k.SetInitialNeighbors(5);
  k.SetNrOfTrnSteps(30);
  k.SetInitialAlpha(0.25);
  k.SetCyclic(true);
  k.SetComment("iris");
  EXPECT_EQ(k.InitialNeighbors(), 5);
  EXPECT_EQ(k.NrOfTrnSteps(), 30);
  EXPECT_EQ(k.InitialAlpha(), 0.25);
  EXPECT_TRUE(k.Cyclic());
  EXPECT_EQ(k.Comment(), "iris");
}

TEST(Kohonen, RandomWeightsInGeneratorOrder) {
  TKohonen k;
  k.SetSizeX(2);
  k.SetSizeY(3);
  k.SetNrOfInSens(2);
  ExposeRawWeights(k);
  SeedUniformRandom(77);
  std::vector<double> expected;
  for (int i = 0; i < 12; ++i) expected.push_back((UniformRandom() - 0.5) * 0.2);
  SeedUniformRandom(77);
  k.SetWeigtsToRandom();
  size_t n = 0;
  for (int x = 1; x <= 2; ++x)
    for (int y = 1; y <= 3; ++y)
      for (int i = 1; i <= 2; ++i) EXPECT_EQ(k.Weights(x, y, i), expected[n++]) << x << y << i;
}

TEST(Kohonen, SizeSettersIgnoreNonPositiveAndClearWeights) {
  TKohonen k;
  ExposeRawWeights(k);
  const double w = k.Weights(1, 1, 1);
  ASSERT_NE(w, 0.0);
  for (int bad : {0, -3}) {
    k.SetSizeX(bad);
    k.SetSizeY(bad);
    k.SetNrOfInSens(bad);
    EXPECT_EQ(k.SizeX(), 1);
    EXPECT_EQ(k.SizeY(), 1);
    EXPECT_EQ(k.NrOfInSens(), 1);
    EXPECT_EQ(k.Weights(1, 1, 1), w);
  }
  k.SetSizeX(3);
  EXPECT_EQ(k.SizeX(), 3);
  for (int x = 1; x <= 3; ++x) EXPECT_EQ(k.Weights(x, 1, 1), 0.0);

  // NrOfInSens also discards the training data and the scaling.
  SetRows(k, {{1.0}, {2.0}});
  k.StandardizeData();
  k.SetNrOfInSens(4);
  EXPECT_EQ(k.TrainData()->NrOfColumns(), 4);
  EXPECT_EQ(k.TrainData()->NrOfRows(), 2);
  for (int c = 1; c <= 4; ++c)
    for (int r = 1; r <= 2; ++r) EXPECT_EQ(k.TrainData()->GetVal(c, r), 0.0);
  EXPECT_EQ(k.MeanVec.NrOfElem(), 4);
  EXPECT_EQ(k.StdDevVec.GetVal(1), 0.0);
}

TEST(Kohonen, TrainDataIsCopiedAlsoFromItself) {
  TKohonen k;
  k.SetSizeX(2);
  TMatrix m;
  m.Resize(2, 3);
  const double values[3][2] = {{1, 2}, {3, 4}, {5, 9}};
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) m.SetVal(c, r, values[r - 1][c - 1]);
  k.SetTrainData(&m);
  m.SetVal(1, 1, 100);  // the map holds its own copy
  EXPECT_EQ(k.NrOfInSens(), 2);
  EXPECT_EQ(k.MeanVec.NrOfElem(), 2);
  EXPECT_EQ(k.TrainData()->GetVal(1, 1), 1.0);

  k.SetTrainData(k.TrainData());
  ASSERT_EQ(k.TrainData()->NrOfColumns(), 2);
  ASSERT_EQ(k.TrainData()->NrOfRows(), 3);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 2; ++c) EXPECT_EQ(k.TrainData()->GetVal(c, r), values[r - 1][c - 1]);

  k.SetTrainData(nullptr);
  EXPECT_EQ(k.NrOfInSens(), 2);
}

TEST(Kohonen, StandardizeDataAndWeightsInDataUnits) {
  TKohonen k;
  k.SetSizeX(2);
  SetRows(k, {{1, 2}, {3, 4}, {5, 9}});
  k.StandardizeData();
  // Column 1: mean 3, sd sqrt(8 / 2) = 2; column 2: mean 5, sd sqrt(26 / 2).
  EXPECT_DOUBLE_EQ(k.MeanVec.GetVal(1), 3.0);
  EXPECT_DOUBLE_EQ(k.StdDevVec.GetVal(1), 2.0);
  EXPECT_DOUBLE_EQ(k.MeanVec.GetVal(2), 5.0);
  EXPECT_DOUBLE_EQ(k.StdDevVec.GetVal(2), std::sqrt(13.0));
  EXPECT_DOUBLE_EQ(k.TrainData()->GetVal(1, 1), -1.0);
  EXPECT_DOUBLE_EQ(k.TrainData()->GetVal(2, 3), 4.0 / std::sqrt(13.0));
  // Zero weights read as the column means.
  EXPECT_DOUBLE_EQ(k.Weights(2, 1, 1), 3.0);
  EXPECT_DOUBLE_EQ(k.Weights(1, 1, 2), 5.0);
}

TEST(Kohonen, FeedbackRadiusAndStepsOfAFullTraining) {
  TKohonen k;
  k.SetSizeX(3);
  k.SetSizeY(3);
  SetRows(k, {{0.5}, {-0.5}});
  std::vector<int> percents;
  std::vector<int> radii;
  k.SetOnFeedback([&](TObject*, int p) {
    percents.push_back(p);
    radii.push_back(k.CurrentNeighbors());
  });
  k.Trainit();
  ASSERT_EQ(percents.size(), 199u);  // steps 1..199
  EXPECT_EQ(k.CurrentStep(), 200);
  // s / 2 rounded, halves to even: 0.5, 1, 1.5, 2, 2.5, 3, 3.5 -> 0 1 2 2 2 3 4.
  const std::vector<int> head = {0, 1, 2, 2, 2, 3, 4};
  EXPECT_EQ(std::vector<int>(percents.begin(), percents.begin() + 7), head);
  EXPECT_EQ(percents.back(), 100);  // 99.5
  // Radius round(q^2 + 1), q = (200 - s) / 200: 2 while q^2 >= 0.5, that is
  // s <= 200 (1 - 1/sqrt 2) = 58.6, then 1.
  for (size_t i = 0; i < radii.size(); ++i) EXPECT_EQ(radii[i], i + 1 <= 58 ? 2 : 1) << "step " << i + 1;
}

TEST(Kohonen, AbortAfterFirstEpochAndResume) {
  TKohonen k;
  k.SetSizeX(2);
  SetRows(k, {{1.0}, {-1.0}});
  int calls = 0;
  k.SetOnFeedback([&](TObject*, int) {
    ++calls;
    k.AbortTraining();
  });
  k.Trainit();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(k.CurrentStep(), 2);
  EXPECT_EQ(k.CurrentNeighbors(), 2);
  EXPECT_DOUBLE_EQ(k.CurrentAlpha(), 0.995 * 0.995);

  std::vector<int> percents;
  k.SetOnFeedback([&](TObject*, int p) { percents.push_back(p); });
  k.ContinueTraining();  // the abort request was cleared
  ASSERT_EQ(percents.size(), 198u);
  EXPECT_EQ(percents.front(), 1);
  EXPECT_EQ(k.CurrentStep(), 200);
  // Beyond the last step one more epoch still runs.
  k.ContinueTraining();
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(k.CurrentStep(), 201);
}

TEST(Kohonen, NonPositiveStepCountTrainsAsOneStep) {
  for (int steps : {0, -5}) {
    TKohonen k;
    k.SetSizeX(2);
    SetRows(k, {{1.0}});  // weights now zero
    ExposeRawWeights(k);
    k.SetNrOfTrnSteps(steps);
    std::vector<int> percents;
    k.SetOnFeedback([&](TObject*, int p) { percents.push_back(p); });
    k.ContinueTraining();
    EXPECT_EQ(percents, std::vector<int>{100}) << steps;
    EXPECT_EQ(k.CurrentStep(), 2);
    EXPECT_EQ(k.CurrentNeighbors(), 1);  // q = 0
    EXPECT_EQ(k.CurrentAlpha(), 0.0);
    EXPECT_EQ(k.Weights(1, 1, 1), 0.0);
    EXPECT_EQ(k.Weights(2, 1, 1), 0.0);
  }
}

// The cells a single object moves in the first epoch: with all weights zero
// every cell is as near as the winner (1, 1), so each cell of the window takes
// the factor alpha = 0.995^2 and the others stay 0.
TEST(Kohonen, NeighbourhoodWindowClippedOrWrapped) {
  struct Case {
    int size;
    bool cyclic;
    int neighbors;
    std::set<std::pair<int, int>> moved;
  };
  const Case cases[] = {
      // Radius 2 around (1, 1), clipped to the map.
      {5, false, 2, {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}},
      // Cyclic 4 x 4: radius 2 reaches half the size, so 1 is used; x, y in {4, 1, 2}.
      {4, true, 2, {{4, 4}, {4, 1}, {4, 2}, {1, 4}, {1, 1}, {1, 2}, {2, 4}, {2, 1}, {2, 2}}},
      // Cyclic 5 x 5: 5 div 2 = 2, so again radius 1.
      {5, true, 2, {{5, 5}, {5, 1}, {5, 2}, {1, 5}, {1, 1}, {1, 2}, {2, 5}, {2, 1}, {2, 2}}},
      // Initial radius 0: only the winner.
      {5, false, 0, {{1, 1}}},
      // A radius far beyond the map reaches every cell without overflow.
      {3, false, 2000000000, {{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {3, 2}, {3, 3}}},
  };
  const double alpha = 0.995 * 0.995;
  for (const Case& c : cases) {
    TKohonen k;
    k.SetSizeX(c.size);
    k.SetSizeY(c.size);
    k.SetCyclic(c.cyclic);
    k.SetInitialNeighbors(c.neighbors);
    SetRows(k, {{2.0}});
    ExposeRawWeights(k);
    EXPECT_EQ(OneEpoch(k), 0);
    for (int x = 1; x <= c.size; ++x)
      for (int y = 1; y <= c.size; ++y) {
        const double expected = c.moved.count({x, y}) ? 2.0 * alpha : 0.0;
        EXPECT_DOUBLE_EQ(k.Weights(x, y, 1), expected) << c.size << (c.cyclic ? " cyclic " : " ") << x << "," << y;
      }
  }
}

TEST(Kohonen, UpdateFallsOffWithExcessDistance) {
  TKohonen k;
  k.SetSizeX(3);
  k.SetInitialNeighbors(1);
  SetRows(k, {{1.0}, {-1.0}});
  ExposeRawWeights(k);
  OneEpoch(k);
  // Epoch 1, alpha = 0.995^2, radius round(1) = 1. Object 1 (value 1): all
  // cells zero, winner (1, 1), cells 1 and 2 move to a = alpha. Object 2
  // (value -1): cell 3 (still 0) is nearest (D = 1); window cells 2 and 3:
  // cell 3 moves by alpha to -alpha; cell 2 has D = (a + 1)^2, excess
  // (a + 1)^2 - 1, factor alpha / (1 + sqrt(excess)).
  const double a = 0.995 * 0.995;
  const double h2 = a / (1.0 + std::sqrt((a + 1) * (a + 1) - 1));
  EXPECT_DOUBLE_EQ(k.Weights(1, 1, 1), a);
  EXPECT_DOUBLE_EQ(k.Weights(2, 1, 1), a + (-1.0 - a) * h2);
  EXPECT_DOUBLE_EQ(k.Weights(3, 1, 1), -a);
}

TEST(Kohonen, ApplyItFindsTheNearestCellInStandardisedUnits) {
  // Radius 0: each object moves only its winner, from 0 to alpha * value.
  TKohonen k;
  k.SetSizeX(2);
  k.SetInitialNeighbors(0);
  SetRows(k, {{1.0}, {-1.0}});
  OneEpoch(k);
  const double a = 0.995 * 0.995;  // cell (1, 1) holds a, cell (2, 1) holds -a

  struct Case {
    double in, mean, sd;
    int bx;
    double dist;
  };
  const Case cases[] = {
      {0.9, 0, 0, 1, (a - 0.9) * (a - 0.9)},       // unscaled before StandardizeData
      {-0.2, 0, 0, 2, (-a + 0.2) * (-a + 0.2)},
      {0.0, 0, 0, 1, a * a},                        // tie: the first cell
      {10 + 2 * 0.9, 10, 2, 1, (a - 0.9) * (a - 0.9)},  // z = (in - mean) / sd
      {10.5, 10, 0, 1, (a - 0.5) * (a - 0.5)},      // sd 0: only centred
  };
  for (const Case& c : cases) {
    k.MeanVec.SetVal(1, c.mean);
    k.StdDevVec.SetVal(1, c.sd);
    TVector in;
    in.SetVal(1, c.in);
    int bx = -7, by = -7;
    double d = -1;
    k.ApplyIt(&in, bx, by, d);
    EXPECT_EQ(bx, c.bx) << c.in;
    EXPECT_EQ(by, 1);
    EXPECT_NEAR(d, c.dist, 1e-15) << c.in;
  }

  // No cell nearer than the largest double: outputs untouched, Distance at it.
  TVector nan;
  nan.SetVal(1, std::numeric_limits<double>::quiet_NaN());
  int bx = -7, by = -7;
  double d = 0;
  k.ApplyIt(&nan, bx, by, d);
  EXPECT_EQ(bx, -7);
  EXPECT_EQ(by, -7);
  EXPECT_EQ(d, static_cast<double>(uc_MaxDouble));
  d = 0;
  k.ApplyIt(nullptr, bx, by, d);
  EXPECT_EQ(d, static_cast<double>(uc_MaxDouble));
}

TEST(Kohonen, TrainingSeparatesTwoClusters) {
  TKohonen k;  // also: the default 1 x 1 map trains, its one cell always wins
  k.Trainit();
  int bx = 0, by = 0;
  double d = 0;
  TVector probe;
  probe.SetVal(1, 123.0);
  k.ApplyIt(&probe, bx, by, d);
  EXPECT_EQ(bx, 1);
  EXPECT_EQ(by, 1);

  k.SetSizeX(4);
  k.SetSizeY(1);
  SetRows(k, {{-5.0, 1.0}, {5.0, -1.0}, {-5.1, 1.1}, {4.9, -1.1}, {-4.9, 0.9}, {5.1, -0.9}});
  k.StandardizeData();
  k.SetNrOfTrnSteps(50);
  k.Trainit();
  int left = 0, right = 0, y = 0;
  probe.SetVal(1, -5.0);
  probe.SetVal(2, 1.0);
  k.ApplyIt(&probe, left, y, d);
  probe.SetVal(1, 5.0);
  probe.SetVal(2, -1.0);
  k.ApplyIt(&probe, right, y, d);
  EXPECT_NE(left, right);
  // The winners' weights, in data units, lie on the side of their cluster.
  EXPECT_LT(k.Weights(left, 1, 1), 0.0);
  EXPECT_GT(k.Weights(right, 1, 1), 0.0);
  for (int x = 1; x <= 4; ++x) EXPECT_TRUE(std::isfinite(k.Weights(x, 1, 2)));
}

}  // namespace
}  // namespace dari
