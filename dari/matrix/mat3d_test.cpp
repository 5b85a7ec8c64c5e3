// Tests of TMat3D: sizes, element access, fills, search, extremes,
// percentiles, layer exchange with TMatrix, cloning and the checksum; and
// TMatrix::CopyFrom from one layer of a 3-D array.
#include "dari/matrix/mat3d.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "dari/base/progress.h"
#include "dari/platform/memory.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

// Fills m (Nc x Nr x Nl) with 100 c + 10 r + l, so every value tells its position.
void FillPattern(TMat3D& m, int Nc, int Nr, int Nl) {
  m.Resize(Nc, Nr, Nl);
  for (int c = 1; c <= Nc; ++c)
    for (int r = 1; r <= Nr; ++r)
      for (int l = 1; l <= Nl; ++l) m.SetVal(c, r, l, 100.0 * c + 10.0 * r + l);
}

TEST(Mat3DContainer, NewArrayAndElementAccess) {
  TMat3D m;
  m.SetName("Cube");
  EXPECT_EQ(m.NrOfColumns(), 1);
  EXPECT_EQ(m.NrOfRows(), 1);
  EXPECT_EQ(m.NrOfLayers(), 1);
  EXPECT_EQ(m.Elem(1, 1, 1), 0.0);
  EXPECT_EQ(m.DataID(), "");
  EXPECT_EQ(m.ClassName(), "TMat3D");
  int events = 0;
  m.SetOnChange([&](TObject*) { ++events; });
  m.SetElem(1, 1, 1, 4.5);
  for (auto [c, r, l] : std::vector<std::tuple<int, int, int>>{{0, 1, 1}, {2, 1, 1}, {1, 2, 1}, {1, 1, 0}, {1, 1, 2}}) {
    m.SetVal(c, r, l, 9.0);
    EXPECT_EQ(m.GetVal(c, r, l), 0.0);
  }
  EXPECT_EQ(m.Elem(1, 1, 1), 4.5);
  EXPECT_EQ(events, 0);  // element writes raise no event
}

TEST(Mat3DContainer, ResizeRulesKeepOverlap) {
  TMat3D m;
  FillPattern(m, 2, 2, 2);
  int events = 0;
  m.SetOnChange([&](TObject*) { ++events; });
  EXPECT_TRUE(m.Resize(0, 5, 5));  // a count below 1 changes nothing
  EXPECT_TRUE(m.Resize(2, 2, 2));  // the current counts: no event
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(m.Resize(3, 2, 2));
  EXPECT_EQ(events, 1);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 2; ++r)
      for (int l = 1; l <= 2; ++l) EXPECT_EQ(m.Elem(c, r, l), c <= 2 ? 100.0 * c + 10.0 * r + l : 0.0);
  m.Resize(1, 3, 1);
  EXPECT_EQ(m.Elem(1, 1, 1), 111.0);
  EXPECT_EQ(m.Elem(1, 2, 1), 121.0);
  EXPECT_EQ(m.Elem(1, 3, 1), 0.0);
  m.SetNrOfLayers(0);
  EXPECT_EQ(m.NrOfLayers(), 1);
  m.SetNrOfColumns(-4);
  EXPECT_EQ(m.NrOfColumns(), 1);
  m.SetNrOfRows(2);
  EXPECT_EQ(m.NrOfRows(), 2);
  EXPECT_EQ(m.Elem(1, 2, 1), 121.0);
  // ResizeAndClear clears also at the current size.
  EXPECT_TRUE(m.ResizeAndClear(1, 2, 1));
  EXPECT_EQ(m.Elem(1, 1, 1), 0.0);
}

TEST(Mat3DContainer, StorageThatCannotBeHadLeavesArrayUnchanged) {
  TMat3D m;
  m.SetName("Cube");
  FillPattern(m, 2, 2, 2);
  detail::SetAllocationCeiling(1 << 20);
  try {
    m.Resize(1000, 1000, 10);
    ADD_FAILURE() << "no error";
  } catch (const DARIMatrixError& e) {
    EXPECT_STREQ(e.what(), "Component \"Cube\": not enough memory on heap");
  }
  EXPECT_THROW(m.Resize(INT_MAX, INT_MAX, INT_MAX), DARIMatrixError);
  detail::SetAllocationCeiling(0);
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.Elem(2, 2, 2), 222.0);
}

TEST(Mat3DFill, FillsAndTheirEvents) {
  TMat3D m;
  m.Resize(3, 4, 2);
  int events = 0;
  m.SetOnChange([&](TObject*) { ++events; });
  m.Fill(2.0);
  EXPECT_EQ(events, 0);
  m.FillDiag(7.0);
  EXPECT_EQ(events, 1);
  for (int c = 1; c <= 3; ++c)
    for (int r = 1; r <= 4; ++r)
      for (int l = 1; l <= 2; ++l)
        EXPECT_EQ(m.Elem(c, r, l), (c == r && r == l) ? 7.0 : 2.0) << c << r << l;
  m.FillRandomUniform(-1.0, 3.0);
  double lo, hi;
  m.MinMax(0, 0, 0, 0, 0, 0, lo, hi);
  EXPECT_GE(lo, -1.0);
  EXPECT_LT(hi, 3.0);
  EXPECT_LT(lo, hi);
  m.FillRandomGauss(10.0, 0.0);  // a zero spread gives the mean exactly
  m.MinMax(0, 0, 0, 0, 0, 0, lo, hi);
  EXPECT_EQ(lo, 10.0);
  EXPECT_EQ(hi, 10.0);
  EXPECT_EQ(events, 3);
}

TEST(Mat3DSearch, FindTakesFirstClosestInDefaultOrder) {
  TMat3D m;
  m.Resize(2, 2, 2);
  m.SetVal(1, 2, 1, 1.0);
  m.SetVal(1, 2, 2, 5.0);
  m.SetVal(2, 1, 1, 5.0);  // later in the default order than (1, 2, 2)
  int c, r, l;
  m.Find(0, 0, 0, 0, 0, 0, 5.0, c, r, l);
  EXPECT_EQ(std::tie(c, r, l), std::make_tuple(1, 2, 2));
  m.Find(2, 2, 0, 0, 0, 0, 4.0, c, r, l);  // restricted to column 2
  EXPECT_EQ(std::tie(c, r, l), std::make_tuple(2, 1, 1));
  m.Find(0, 0, 0, 0, 0, 0, 1.2, c, r, l);
  EXPECT_EQ(std::tie(c, r, l), std::make_tuple(1, 2, 1));
  m.Find(0, 0, 0, 0, 0, 0, std::nan(""), c, r, l);
  EXPECT_EQ(std::tie(c, r, l), std::make_tuple(0, 0, 0));
}

TEST(Mat3DSearch, MinMaxOfBlockAndItsProgressSteps) {
  TMat3D m;
  FillPattern(m, 10, 20, 3);
  double lo, hi;
  const double before = ProcStat;
  m.MinMax(0, 0, 0, 0, 0, 0, lo, hi);
  EXPECT_EQ(lo, 111.0);
  EXPECT_EQ(hi, 1203.0);
  // 200 (column, row) pairs: a step every 200 div 100 + 1 = 3 pairs.
  EXPECT_EQ(ProcStat - before, 66.0);
  m.MinMax(3, 2, 7, 5, 3, 3, lo, hi);  // reversed bounds are exchanged
  EXPECT_EQ(lo, 253.0);
  EXPECT_EQ(hi, 373.0);
}

TEST(Mat3DPercentile, ExactRanksWithoutInterpolation) {
  TMat3D m;
  m.Resize(2, 1, 2);
  m.SetVal(1, 1, 1, 4.0);
  m.SetVal(1, 1, 2, 2.0);
  m.SetVal(2, 1, 1, 3.0);
  m.SetVal(2, 1, 2, 1.0);
  // n = 4: rank round(4 prob / 100) limited to 3.
  const struct {
    double prob, expected;
  } cases[] = {{0, 1}, {-5, 1}, {12.5, 1}, {37.5, 3}, {50, 3}, {62.5, 3}, {100, 4}, {250, 4}};
  for (const auto& tc : cases) EXPECT_EQ(m.Percentile(tc.prob, 0, 0, 0, 0, 0, 0), tc.expected) << tc.prob;
  // Block of column 2 only: 3 and 1.
  EXPECT_EQ(m.Percentile(100, 2, 2, 0, 0, 0, 0), 3.0);
  // Sample sizes of 0, below 0 or not smaller than the block give the exact value.
  for (int s : {0, -3, 4, 50}) EXPECT_EQ(m.Percentile(50, 0, 0, 0, 0, 0, 0, s), 3.0) << s;
}

TEST(Mat3DPercentile, SampledValueComesFromTheBlock) {
  TMat3D m;
  FillPattern(m, 6, 6, 6);
  for (int i = 0; i < 5; ++i) {
    const double v = m.Percentile(50, 2, 3, 0, 0, 4, 4, 5);
    const int c = static_cast<int>(v) / 100, r = static_cast<int>(v) / 10 % 10, l = static_cast<int>(v) % 10;
    EXPECT_TRUE(c >= 2 && c <= 3 && r >= 1 && r <= 6 && l == 4) << v;
  }
}

TEST(Mat3DLayers, CopyLayerToMatrix) {
  TMat3D m;
  m.SetName("Cube");
  FillPattern(m, 4, 3, 2);
  TMatrix dest;
  int destEvents = 0;
  dest.SetOnChange([&](TObject*) { ++destEvents; });
  m.CopyLayerToMatrix(&dest, 3, 2, 0, 0, 2);
  ASSERT_EQ(dest.NrOfColumns(), 2);
  ASSERT_EQ(dest.NrOfRows(), 3);
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(dest.Elem(c, r), 100.0 * (c + 1) + 10.0 * r + 2);
  EXPECT_EQ(destEvents, 1 + 6);  // the resize, then one per element written
  for (int layer : {0, 3, -1}) {
    try {
      m.CopyLayerToMatrix(&dest, 0, 0, 0, 0, layer);
      ADD_FAILURE() << "no error for layer " << layer;
    } catch (const DARIMatrixError& e) {
      EXPECT_STREQ(e.what(), "Component \"Cube\": specified layer beyond data range");
    }
  }
}

TEST(Mat3DLayers, CopyMatrixToLayerUsesBoundsAsGiven) {
  TMat3D m;
  m.SetName("Cube");
  m.Resize(3, 3, 2);
  TMatrix src;
  src.Resize(2, 2);
  for (int c = 1; c <= 2; ++c)
    for (int r = 1; r <= 2; ++r) src.SetVal(c, r, 10.0 * c + r);
  int events = 0;
  m.SetOnChange([&](TObject*) { ++events; });
  // Source columns 0..2 (column 0 reads 0) to layer columns 2..4 (4 is outside).
  m.CopyMatrixToLayer(&src, 0, 2, 1, 2, 2, 2, 1);
  EXPECT_EQ(m.Elem(2, 1, 2), 0.0);
  EXPECT_EQ(m.Elem(3, 1, 2), 11.0);
  EXPECT_EQ(m.Elem(3, 2, 2), 12.0);
  EXPECT_EQ(m.Elem(1, 1, 2), 0.0);
  EXPECT_EQ(m.Elem(3, 1, 1), 0.0);
  EXPECT_EQ(events, 0);
  // Extreme bounds visit only the cells that land inside.
  m.CopyMatrixToLayer(&src, INT_MIN, INT_MAX, INT_MIN, INT_MAX, 1, INT_MAX, INT_MIN);
  m.CopyMatrixToLayer(&src, 1, 1, 1, 1, 1, 1, 1);
  EXPECT_EQ(m.Elem(1, 1, 1), 11.0);
  EXPECT_THROW(m.CopyMatrixToLayer(&src, 1, 1, 1, 1, 3, 1, 1), DARIMatrixError);
}

TEST(Mat3DCopies, CloneAndChecksum) {
  TMat3D a, b;
  FillPattern(a, 2, 3, 4);
  a.SetDataID("a");
  int events = 0;
  b.SetOnChange([&](TObject*) { ++events; });
  b.Clone(&a);
  EXPECT_EQ(events, 2);  // resize and clone
  EXPECT_EQ(b.NrOfRows(), 3);
  EXPECT_EQ(b.Elem(2, 3, 4), 234.0);
  EXPECT_EQ(b.DataID(), "");
  b.Clone(nullptr);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(a.CRCofData(), b.CRCofData());
  EXPECT_EQ(a.CRCofData().size(), 64u);
  b.SetVal(1, 1, 1, 0.5);
  EXPECT_NE(a.CRCofData(), b.CRCofData());
  // Reference values from an independent CRC-32 (python zlib): a single zero
  // byte gives D202EF8D; values 11, 12, 21, 22 fed in this order.
  TMat3D z;
  EXPECT_EQ(z.CRCofData(), "D202EF8DD202EF8DD202EF8DD202EF8DD202EF8DD202EF8DD202EF8DD202EF8D");
  z.Resize(2, 1, 2);
  z.SetVal(1, 1, 1, 11);
  z.SetVal(1, 1, 2, 12);
  z.SetVal(2, 1, 1, 21);
  z.SetVal(2, 1, 2, 22);
  EXPECT_EQ(z.CRCofData(), "2144DF1C2144DF1C2144DF1C2144DF1C2144DF1C2144DF1CFFC86F894C6F0474");
}

TEST(Mat3DCopies, MatrixCopyFromOneLayer) {
  TMat3D m;
  FillPattern(m, 3, 3, 2);
  TMatrix dest;
  dest.Resize(3, 3);
  // Layer 0 is layer 1, layer 9 the last one; the 2 x 2 block lands at (2, 2)
  // and only the cells inside the matrix are written.
  const struct {
    int layer;
    double expected22;
  } cases[] = {{0, 111.0}, {1, 111.0}, {2, 112.0}, {9, 112.0}};
  for (const auto& tc : cases) {
    dest.Fill(0.0);
    dest.CopyFrom(&m, 1, 1, 2, 2, tc.layer, 2, 2);
    EXPECT_EQ(dest.Elem(2, 2), tc.expected22);
    EXPECT_EQ(dest.Elem(3, 3), tc.expected22 + 110.0);
    EXPECT_EQ(dest.Elem(1, 1), 0.0);
  }
  dest.CopyFrom(static_cast<const TMat3D*>(nullptr), 1, 1, 2, 2, 1, 1, 1);
  EXPECT_EQ(dest.Elem(2, 2), 112.0);
}

TEST(Mat3DPercentile, NaNInTheBlockGivesNaN) {
  TMat3D m;
  m.Resize(2, 1, 2);
  m.SetVal(1, 1, 1, 4.0);
  m.SetVal(1, 1, 2, std::numeric_limits<double>::quiet_NaN());
  m.SetVal(2, 1, 1, 3.0);
  m.SetVal(2, 1, 2, 1.0);
  for (double p : {0.0, 50.0, 100.0}) EXPECT_TRUE(std::isnan(m.Percentile(p, 0, 0, 0, 0, 0, 0))) << p;
}

}  // namespace
}  // namespace dari
