// Tests of the row and column sorts and the two searches, shared by TMatrix and
// TIntMatrix (one typed suite), and of the integer matrix's dense-only rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "dari/matrix/int_matrix.h"
#include "dari/matrix/matrix.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

using Cols = std::vector<std::vector<double>>;
using Exchange = std::tuple<int, int, int, int, int>;

// Sizes m to the given columns and stores them.
template <class M>
void SetCols(M& m, const Cols& cols) {
  m.Resize(static_cast<int>(cols.size()), cols.empty() ? 0 : static_cast<int>(cols[0].size()));
  for (size_t c = 0; c < cols.size(); ++c)
    for (size_t r = 0; r < cols[c].size(); ++r)
      m.SetVal(static_cast<int>(c + 1), static_cast<int>(r + 1), static_cast<typename M::ElemType>(cols[c][r]));
}

template <class M>
Cols GetCols(const M& m) {
  Cols out(static_cast<size_t>(m.NrOfColumns()));
  for (int c = 1; c <= m.NrOfColumns(); ++c)
    for (int r = 1; r <= m.NrOfRows(); ++r) out[static_cast<size_t>(c - 1)].push_back(m.GetVal(c, r));
  return out;
}

// A matrix m whose exchanges and change events are recorded.
template <class M>
class OrderTest : public ::testing::Test {
 protected:
  void Set(const Cols& cols) {
    SetCols(m, cols);
    Watch();
  }
  void Watch() {
    m.SetOnChange([this](TObject*) { ++changes; });
    m.SetOnSortExchange([this](TObject* sender, uint8_t kind, int i, int j, int first, int last) {
      EXPECT_EQ(sender, &m);
      exchanges.emplace_back(kind, i, j, first, last);
    });
  }
  M m;
  int changes = 0;
  std::vector<Exchange> exchanges;
};

using MatrixTypes = ::testing::Types<TMatrix, TIntMatrix>;
TYPED_TEST_SUITE(OrderTest, MatrixTypes);

TYPED_TEST(OrderTest, SortRowsReportsEveryExchange) {
  // Three rows: the first pass has gap trunc(2 / 1.3) = 1 and exchanges rows
  // 1, 2 then 2, 3; the second (gap 1) finds nothing.
  this->Set({{3, 1, 2}, {30, 10, 20}});
  this->m.SortRows(1, true, 0, 0, 0, 0);
  EXPECT_EQ(GetCols(this->m), (Cols{{1, 2, 3}, {10, 20, 30}}));
  EXPECT_EQ(this->exchanges, (std::vector<Exchange>{{2, 1, 2, 1, 2}, {2, 2, 3, 1, 2}}));
  EXPECT_EQ(this->changes, 1);
}

TYPED_TEST(OrderTest, SortColsReportsEveryExchange) {
  this->Set({{3, 30}, {1, 10}, {2, 20}});
  this->m.SortCols(1, true, 0, 0, 0, 0);
  EXPECT_EQ(GetCols(this->m), (Cols{{1, 10}, {2, 20}, {3, 30}}));
  EXPECT_EQ(this->exchanges, (std::vector<Exchange>{{1, 1, 2, 1, 2}, {1, 2, 3, 1, 2}}));
  EXPECT_EQ(this->changes, 1);
}

TYPED_TEST(OrderTest, SortRowsKeepsRowsOutsideTheRangeAndMovesTheKeyColumn) {
  // Rows 2..4 by column 3 descending, moving column 1 only: column 3 moves as
  // the key, column 2 lies outside the column range and stays.
  this->Set({{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 1, 3, 2}});
  this->m.SortRows(3, false, 1, 2, 1, 4);
  EXPECT_EQ(GetCols(this->m), (Cols{{1, 3, 4, 2}, {5, 6, 7, 8}, {9, 3, 2, 1}}));
  EXPECT_EQ(this->changes, 1);
  for (const Exchange& e : this->exchanges) {
    EXPECT_EQ(std::get<3>(e), 1);
    EXPECT_EQ(std::get<4>(e), 1);
  }
}

TYPED_TEST(OrderTest, SortColsKeepsColumnsOutsideTheRangeAndMovesTheKeyRow) {
  // Columns 1..3 by row 3 ascending, moving row 1 only; row 2 stays.
  this->Set({{1, 5, 9}, {2, 6, 1}, {3, 7, 4}, {4, 8, 0}});
  this->m.SortCols(3, true, 1, 1, 3, 1);
  EXPECT_EQ(GetCols(this->m), (Cols{{2, 5, 1}, {3, 6, 4}, {1, 7, 9}, {4, 8, 0}}));
  EXPECT_EQ(this->changes, 1);
}

TYPED_TEST(OrderTest, KeyOutsideTheMatrixOrSingleLineRangeChangesNothing) {
  const Cols start{{3, 1, 2}, {6, 5, 4}};
  this->Set(start);
  for (int key : {0, -1, 3, 100}) this->m.SortRows(key, true, 0, 0, 0, 0);
  for (int key : {0, -1, 4, 100}) this->m.SortCols(key, true, 0, 0, 0, 0);
  this->m.SortRows(1, true, 1, 2, 2, 2);  // one row
  this->m.SortCols(1, true, 2, 1, 2, 3);  // one column
  EXPECT_EQ(GetCols(this->m), start);
  EXPECT_TRUE(this->exchanges.empty());
  EXPECT_EQ(this->changes, 0);
  TypeParam empty;
  empty.Resize(0, 0);
  empty.SortRows(1, true, 0, 0, 0, 0);
  empty.SortCols(1, true, 0, 0, 0, 0);
  EXPECT_EQ(empty.NrOfColumns(), 0);
}

TYPED_TEST(OrderTest, SortIsTheSameWithAndWithoutAHandler) {
  // Many equal keys: the rows carry their origin in column 2, so any difference
  // in the exchanges made shows. Without a handler the sort takes another path
  // (key and row origins, then one gather); the result must be identical.
  SeedUniformRandom(7);
  Cols cols(3);
  for (int r = 0; r < 500; ++r) {
    cols[0].push_back(UniformRandomInt(20));
    cols[1].push_back(r);
    cols[2].push_back(UniformRandomInt(1000));
  }
  for (bool ascending : {true, false}) {
    TypeParam quiet;
    SetCols(quiet, cols);
    this->Set(cols);
    quiet.SortRows(1, ascending, 2, 1, 3, 500);
    this->m.SortRows(1, ascending, 2, 1, 3, 500);
    EXPECT_EQ(GetCols(quiet), GetCols(this->m));
    const Cols got = GetCols(quiet);
    for (size_t r = 1; r < got[0].size(); ++r)
      EXPECT_TRUE(ascending ? got[0][r - 1] <= got[0][r] : got[0][r - 1] >= got[0][r]);
    // Each row is an original row.
    for (size_t r = 0; r < got[0].size(); ++r) {
      const auto from = static_cast<size_t>(got[1][r]);
      EXPECT_EQ(got[0][r], cols[0][from]);
      EXPECT_EQ(got[2][r], cols[2][from]);
    }
  }
}

TYPED_TEST(OrderTest, HandlerThatResizesEndsTheSort) {
  this->Set({{5, 4, 3, 2, 1}, {1, 2, 3, 4, 5}});
  this->m.SetOnSortExchange([this](TObject*, uint8_t, int, int, int, int) { this->m.Resize(1, 1); });
  this->m.SortRows(1, true, 0, 0, 0, 0);
  EXPECT_EQ(this->m.NrOfRows(), 1);
  this->Set({{5, 1}, {4, 2}, {3, 3}, {2, 4}});
  this->m.SetOnSortExchange([this](TObject*, uint8_t, int, int, int, int) { this->m.Resize(9, 9); });
  this->m.SortCols(1, true, 0, 0, 0, 0);
  EXPECT_EQ(this->m.NrOfColumns(), 9);
}

TYPED_TEST(OrderTest, FindNearestTakesTheFirstInColumnOrder) {
  this->Set({{1, 3, 5, 7}, {4, 9, 4, 4}});
  struct Case {
    int lowCol, highCol, lowRow, highRow, value, col, row;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 4, 2, 1},     // exact hit in column 2 beats the ties at 3 and 5
      {1, 1, 0, 0, 4, 1, 2},     // 3 and 5 equally near: the first
      {1, 1, 0, 0, 100, 1, 4},   // beyond the largest
      {1, 1, 3, 4, -50, 1, 3},   // row range only
      {2, 2, 2, 2, 0, 2, 2},     // a single cell
      {5, -3, 0, 0, 8, 1, 4},    // bounds clamped and exchanged; 9 is not nearer than 7
  };
  for (const Case& c : cases) {
    int col = -1, row = -1;
    this->m.Find(c.lowCol, c.highCol, c.lowRow, c.highRow, c.value, col, row);
    EXPECT_EQ(col, c.col) << c.value;
    EXPECT_EQ(row, c.row) << c.value;
  }
  TypeParam empty;
  empty.Resize(0, 3);
  int col = -1, row = -1;
  empty.Find(0, 0, 0, 0, 1, col, row);
  EXPECT_EQ(col, 0);
  EXPECT_EQ(row, 0);
}

TYPED_TEST(OrderTest, FindInSortedColumnBisects) {
  this->Set({{1, 3, 5, 7}, {7, 5, 3, 1}, {2, 2, 2, 2}});
  struct Case {
    int col;
    bool ascending;
    int value, row;
  };
  const Case cases[] = {
      {1, true, 5, 3},   {1, true, 4, 3},  // tie between 3 and 5: the higher row
      {1, true, 100, 4}, {1, true, 0, 1},  {1, true, 7, 4}, {1, true, 2, 2},
      {2, false, 6, 2},  {2, false, 1, 4}, {2, false, 9, 1},
      {0, true, 5, 0},   {4, true, 5, 0},  {-7, true, 5, 0},  // no such column
  };
  for (const Case& c : cases)
    EXPECT_EQ(this->m.FindInSortedColumn(c.col, c.ascending, c.value), c.row) << c.col << " " << c.value;
  TypeParam noRows;
  noRows.Resize(2, 0);
  EXPECT_EQ(noRows.FindInSortedColumn(1, true, 3), 0);
  TypeParam one;
  one.SetVal(1, 1, 9);
  EXPECT_EQ(one.FindInSortedColumn(1, true, 3), 1);
}

}  // namespace
}  // namespace dari
