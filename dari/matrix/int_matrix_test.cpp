// Tests of TIntMatrix: dense and sparse storage, conversions, copies, wrapping
// integer arithmetic, the dense-only rule; and the arithmetic it shares with
// TMatrix (one typed suite).
#include "dari/matrix/int_matrix.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "dari/matrix/matrix.h"
#include "dari/platform/memory.h"

namespace dari {
namespace {

using Entry = std::tuple<int, int, int>;

// Gives the sparse list as (column, row, value) in stored order.
std::vector<Entry> Entries(const TIntMatrix& m) {
  std::vector<Entry> out;
  for (const TSpMatElemInt& e : m.SparseEntries()) out.emplace_back(e.colidx, e.rowidx, e.value);
  return out;
}

// Rows given row by row.
template <class M>
void SetRows(M& m, const std::vector<std::vector<double>>& rows) {
  // The column count comes from the first row's length, and each value is cast to M::ElemType, so
  // both matrix types can be filled from the same double table.
  m.Resize(rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      m.SetVal(static_cast<int>(c + 1), static_cast<int>(r + 1), static_cast<typename M::ElemType>(rows[r][c]));
}

template <class M>
std::vector<std::vector<double>> GetRows(const M& m) {
  // Returns rows as doubles so results of either matrix type compare against one table.
  std::vector<std::vector<double>> out(static_cast<size_t>(m.NrOfRows()));
  for (int r = 1; r <= m.NrOfRows(); ++r)
    for (int c = 1; c <= m.NrOfColumns(); ++c) out[static_cast<size_t>(r - 1)].push_back(m.GetVal(c, r));
  return out;
}

// The matrix is owned by the unique_ptr, and the cells are written through SetVal in the order
// given.
std::unique_ptr<TIntMatrix> Sparse(int AllocBy, const std::vector<Entry>& cells = {}) {
  std::unique_ptr<TIntMatrix> m(TIntMatrix::CreateSparse(nullptr, AllocBy));
  for (auto [c, r, v] : cells) m->SetVal(c, r, v);
  return m;
}

// ---- Sparse storage ----

TEST(IntMatrixSparse, CreateSparseAndFirstWrite) {
  // A step of 0 is raised to 1, and one slot is allocated even though the list is empty.
  auto m = Sparse(0);
  EXPECT_TRUE(m->IsSparse());
  EXPECT_EQ(m->AllocBy(), 1);
  EXPECT_EQ(m->NumAllocated(), 1);
  EXPECT_EQ(m->NrOfColumns(), 0);
  EXPECT_EQ(m->NrOfRows(), 0);
  int events = 0;
  m->SetOnChange([&events](TObject*) { ++events; });
  // A write beyond the current sizes grows them to 3 x 2 and fires one event; cells never written
  // read 0.
  m->SetElem(3, 2, 5);
  EXPECT_EQ(m->NrOfColumns(), 3);
  EXPECT_EQ(m->NrOfRows(), 2);
  EXPECT_EQ(m->Elem(3, 2), 5);
  EXPECT_EQ(m->Elem(1, 1), 0);
  EXPECT_EQ(events, 1);
  m->SetVal(0, 1, 9);  // below 1: ignored, no event
  m->SetVal(1, -4, 9);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(Entries(*m), (std::vector<Entry>{{3, 2, 5}}));
}

TEST(IntMatrixSparse, EntriesStaySortedAndZeroWritesKeepTheEntry) {
  // Entries set in the order (2,1), (1,5), (1,2) end up sorted by column and then row.
  auto m = Sparse(1, {{2, 1, 7}, {1, 5, 8}, {1, 2, 9}});
  EXPECT_EQ(Entries(*m), (std::vector<Entry>{{1, 2, 9}, {1, 5, 8}, {2, 1, 7}}));
  EXPECT_EQ(m->NumAllocated(), 3);  // grown one step at a time
  // Writing 0 over a stored cell keeps its entry with value 0 instead of removing it.
  m->SetVal(1, 5, 0);
  EXPECT_EQ(Entries(*m), (std::vector<Entry>{{1, 2, 9}, {1, 5, 0}, {2, 1, 7}}));
  EXPECT_EQ(m->NrOfColumns(), 2);
  EXPECT_EQ(m->NrOfRows(), 5);
  // Positions inside the bounds but past the last entry, or between entries:
  // the search ends one past the last entry and reads nothing there.
  for (auto [c, r] : std::vector<std::pair<int, int>>{{2, 2}, {2, 5}, {1, 3}, {1, 1}, {3, 1}, {2, 0}})
    EXPECT_EQ(m->GetVal(c, r), 0) << c << "," << r;
  // The one stored cell among the probed positions reads its value.
  EXPECT_EQ(m->GetVal(2, 1), 7);
}

TEST(IntMatrixSparse, NoUpperLimitOnWrites) {
  auto m = Sparse(4, {{2, 2, 1}});
  // A write at column 1000000 grows NrOfColumns to match, while two entries still fit the capacity
  // of 4 set by the step.
  m->SetVal(1000000, 3, 6);
  EXPECT_EQ(m->NrOfColumns(), 1000000);
  EXPECT_EQ(m->GetVal(1000000, 3), 6);
  EXPECT_EQ(m->NumAllocated(), 4);
}

TEST(IntMatrixSparse, ResizeCropsEntriesAndAnswersFalse) {
  auto m = Sparse(1, {{1, 2, 3}, {1, 5, 4}, {2, 1, 5}});
  int events = 0;
  m->SetOnChange([&events](TObject*) { ++events; });
  // Resizing a sparse matrix to 1 x 3 drops (1,5) and (2,1), sets the high bounds to the new
  // sizes, answers false and fires no event.
  EXPECT_FALSE(m->Resize(1, 3));
  EXPECT_EQ(Entries(*m), (std::vector<Entry>{{1, 2, 3}}));
  EXPECT_EQ(m->NrOfColumns(), 1);
  EXPECT_EQ(m->NrOfRows(), 3);
  EXPECT_EQ(m->SparseHighCol(), 1);
  EXPECT_EQ(m->SparseHighRow(), 3);
  EXPECT_EQ(m->GetVal(1, 2), 3);
  EXPECT_EQ(events, 0);
  EXPECT_FALSE(m->ResizeAndClear(4, 4));  // sparse: contents stay
  EXPECT_EQ(m->GetVal(1, 2), 3);
}

TEST(IntMatrixSparse, ArrayToSparseAndBack) {
  TIntMatrix m;
  SetRows(m, {{0, 7}, {0, 0}});
  // Only non-zero cells become entries: the one cell 7 at (2,1), which also sets all four bounds.
  m.ArrayToSparse(1);
  ASSERT_TRUE(m.IsSparse());
  EXPECT_EQ(Entries(m), (std::vector<Entry>{{2, 1, 7}}));
  EXPECT_EQ(m.SparseLowCol(), 2);
  EXPECT_EQ(m.SparseHighCol(), 2);
  EXPECT_EQ(m.SparseLowRow(), 1);
  EXPECT_EQ(m.SparseHighRow(), 1);
  EXPECT_EQ(m.NrOfColumns(), 2);  // sizes kept
  EXPECT_EQ(m.NrOfRows(), 2);
  // Capacity is tested before each of the four cells: full before the fourth.
  EXPECT_EQ(m.NumAllocated(), 2);
  m.ArrayToSparse(5);  // already sparse: nothing
  EXPECT_EQ(m.AllocBy(), 1);
  // The dense sizes come from the high bounds, 2 columns by 1 row, not from the earlier 2 x 2, and
  // the list is emptied.
  m.SparseToArray();
  ASSERT_FALSE(m.IsSparse());
  EXPECT_EQ(m.NrOfColumns(), 2);
  EXPECT_EQ(m.NrOfRows(), 1);
  EXPECT_EQ(GetRows(m), (std::vector<std::vector<double>>{{0, 7}}));
  EXPECT_TRUE(m.SparseEntries().empty());
}

TEST(IntMatrixSparse, SparseToArrayThatDoesNotFitStaysSparse) {
  auto m = Sparse(2, {{1, 1, 1}, {5000, 5000, 2}});
  // A dense 5000 x 5000 int32 array needs 100,000,000 bytes, more than the 1 MiB ceiling. The
  // conversion therefore throws and the matrix stays sparse. The ceiling is set back to 0 after
  // the check.
  detail::SetAllocationCeiling(1 << 20);
  EXPECT_THROW(m->SparseToArray(), DARIMatrixError);
  detail::SetAllocationCeiling(0);
  EXPECT_TRUE(m->IsSparse());
  EXPECT_EQ(m->GetVal(5000, 5000), 2);
}

TEST(IntMatrixSparse, TransposeExchangesPositionsBoundsAndSizes) {
  auto m = Sparse(1, {{1, 3, 4}, {2, 1, 5}});
  m->Resize(2, 6);
  // Each entry's column and row are swapped and the list re-sorted: (1,3) becomes (3,1) and (2,1)
  // becomes (1,2). The sizes 2 x 6 become 6 x 2, and the bounds swap too.
  EXPECT_TRUE(m->Transpose());
  EXPECT_EQ(Entries(*m), (std::vector<Entry>{{1, 2, 5}, {3, 1, 4}}));
  EXPECT_EQ(m->NrOfColumns(), 6);
  EXPECT_EQ(m->NrOfRows(), 2);
  EXPECT_EQ(m->SparseHighCol(), 3);
  EXPECT_EQ(m->SparseHighRow(), 2);
  EXPECT_EQ(m->GetVal(3, 1), 4);
  EXPECT_EQ(m->Sum(0, 0, 0, 0), 9);  // no entry outside the range
}

TEST(IntMatrixSparse, CloneCopiesListAndSizes) {
  auto src = Sparse(3, {{4, 1, 2}, {1, 6, 3}});
  src->Resize(4, 6);
  auto dst = Sparse(1);
  int events = 0;
  dst->SetOnChange([&events](TObject*) { ++events; });
  // Clone copies the entries, the sizes and the step, with one event. A dense target of a sparse
  // source is left as it was, and a null source changes nothing and fires no event.
  dst->Clone(src.get());
  EXPECT_EQ(Entries(*dst), Entries(*src));
  EXPECT_EQ(dst->NrOfColumns(), 4);
  EXPECT_EQ(dst->NrOfRows(), 6);
  EXPECT_EQ(dst->AllocBy(), 3);
  EXPECT_EQ(dst->Sum(0, 0, 0, 0), 5);
  EXPECT_EQ(events, 1);
  TIntMatrix dense;
  dense.Clone(src.get());  // other mode: nothing
  EXPECT_FALSE(dense.IsSparse());
  EXPECT_EQ(dense.NrOfColumns(), 1);
  dst->Clone(nullptr);
  EXPECT_EQ(events, 1);
}

TEST(IntMatrixSparse, FillSetsStoredEntriesOrResetsTheList) {
  auto m = Sparse(2, {{1, 1, 3}, {2, 3, 4}});
  // A non-zero fill overwrites only the stored entries, so gaps still read 0. Fill(0) empties the
  // list but keeps the capacity of 2 and the sizes, and resets the bounds to INT_MAX and 1.
  m->Fill(9);
  EXPECT_EQ(Entries(*m), (std::vector<Entry>{{1, 1, 9}, {2, 3, 9}}));
  EXPECT_EQ(m->GetVal(2, 2), 0);
  m->Fill(0);
  EXPECT_TRUE(Entries(*m).empty());
  EXPECT_EQ(m->NumAllocated(), 2);
  EXPECT_EQ(m->NrOfColumns(), 2);  // sizes unchanged
  EXPECT_EQ(m->NrOfRows(), 3);
  EXPECT_EQ(m->SparseLowCol(), INT_MAX);
  EXPECT_EQ(m->SparseHighCol(), 1);
}

TEST(IntMatrixSparse, SumTraceAndRangeRules) {
  auto m = Sparse(4, {{1, 1, 2}, {2, 2, 3}, {3, 1, 10}, {3, 3, INT_MAX}});
  // Columns 1 to 2 and rows 1 to 3 hold 2 and 3, giving 5. The whole sum 15 + INT_MAX wraps to
  // -2147483634, and the trace 5 + INT_MAX wraps to -2147483644.
  EXPECT_EQ(m->Sum(1, 1, 2, 3), 5);
  EXPECT_EQ(m->Sum(0, 0, 0, 0), static_cast<int32_t>(15u + 2147483647u));  // wraps
  EXPECT_EQ(m->Trace(), static_cast<int32_t>(5u + 2147483647u));
  // The resize drops (3,3) and leaves a high column of 3 against a high row of 2.
  m->Resize(3, 2);  // high bounds now differ
  EXPECT_EQ(m->Trace(), 0);
}

TEST(IntMatrixSparse, AddIntoDense) {
  TIntMatrix a;
  a.Resize(3, 3);
  a.Fill(1);
  auto b = Sparse(2, {{2, 3, 5}, {3, 1, -4}});
  // Each entry is added at its position: (3,1) gives 1 - 4 = -3 and (2,3) gives 1 + 5 = 6.
  EXPECT_TRUE(a.Add(b.get()));
  EXPECT_EQ(GetRows(a), (std::vector<std::vector<double>>{{1, 1, -3}, {1, 1, 1}, {1, 6, 1}}));
  b->SetVal(4, 1, 1);  // beyond a
  // An entry at column 4 lies outside a's 3 columns, so the add answers false.
  EXPECT_FALSE(a.Add(b.get()));
  EXPECT_FALSE(b->Add(&a));  // a sparse matrix adds nothing
  EXPECT_FALSE(a.Add(nullptr));
}

TEST(IntMatrixSparse, CopiesReadThroughTheElementGetter) {
  auto s = Sparse(2, {{1, 2, 5}, {3, 1, 6}});
  TMatrix d;
  d.Resize(4, 3);
  // Source cell (1,1) maps to target (2,1), so (1,2)=5 lands at (2,2) and (3,1)=6 at (4,1). Gaps
  // read through the getter come out as 0.
  d.CopyFrom(s.get(), 0, 0, 9, 9, 2, 1);
  EXPECT_EQ(GetRows(d), (std::vector<std::vector<double>>{{0, 0, 0, 6}, {0, 5, 0, 0}, {0, 0, 0, 0}}));
  TIntMatrix di;
  di.Resize(2, 2);
  // Into a 2 x 2 target at (1,1), the entry (3,1)=6 falls outside and is skipped, while (1,2)=5
  // lands at (1,2).
  di.CopyFrom(s.get(), 1, 1, 3, 2, 1, 1);  // cells beyond 2 x 2 skipped
  EXPECT_EQ(GetRows(di), (std::vector<std::vector<double>>{{0, 0}, {5, 0}}));
  auto t = Sparse(1);
  t->Resize(2, 2);
  // Copying dense into sparse writes every cell, zeros included, giving four entries.
  t->CopyFrom(&di, 1, 1, 2, 2, 1, 1);
  EXPECT_EQ(Entries(*t), (std::vector<Entry>{{1, 1, 0}, {1, 2, 5}, {2, 1, 0}, {2, 2, 0}}));
  TIntVector v;
  v.Resize(3);
  // Row 1 reads 0 0 6, so v(3) = 6; column 1 reads 0 5, so v(2) = 5.
  s->CopyRowToVec(&v, 1, 0, 0);
  EXPECT_EQ(v.Elem(3), 6);
  s->CopyColToVec(&v, 1, 0, 0);
  EXPECT_EQ(v.Elem(2), 5);
}

TEST(IntMatrixSparse, DenseOnlyMembersRaise) {
  auto m = Sparse(1, {{1, 1, 1}});
  m->SetName("S");
  TIntMatrix d;
  TIntVector iv;
  TVector v;
  int c, r;
  double q1, q2, q3;
  const std::vector<std::pair<std::string, std::function<void()>>> calls = {
      {"SortRows", [&] { m->SortRows(1, true, 0, 0, 0, 0); }},
      {"SortCols", [&] { m->SortCols(1, true, 0, 0, 0, 0); }},
      {"Find", [&] { m->Find(0, 0, 0, 0, 1, c, r); }},
      {"FindInSortedColumn", [&] { m->FindInSortedColumn(1, true, 1); }},
      {"CRCofData", [&] { m->CRCofData(); }},
      {"FillDiag", [&] { m->FillDiag(1); }},
//STATS      {"CountValues", [&] { m->CountValues(0, 0, 0, 0, 0, 1); }},
      {"CountMaskedZeros", [&] { m->CountMaskedZeros(0, 0, 0, 0, 1); }},
//STATS      {"MeanVec", [&] { m->MeanVec(dimColumns, &v); }},
//STATS      {"GeometricMean", [&] { m->GeometricMean(0, 0, 0, 0); }},
//STATS      {"HarmonicMean", [&] { m->HarmonicMean(0, 0, 0, 0); }},
//STATS      {"Quartiles", [&] { m->Quartiles(0, 0, 0, 0, q1, q2, q3); }},
//STATS      {"Percentile", [&] { m->Percentile(50, 0, 0, 0, 0); }},
      {"Subtract", [&] { m->Subtract(&d); }},
      {"SAdd", [&] { m->SAdd(1); }},
      {"SMult", [&] { m->SMult(1); }},
      {"Multiply", [&] { m->Multiply(&d, &d); }},
      {"Multiply", [&] { d.Multiply(m.get(), &d); }},
      {"Multiply", [&] { m->Multiply(&iv, &iv); }},
      {"MultiplyTransposed", [&] { m->MultiplyTransposed(&d, &d); }},
      {"TransposeAndMultiply", [&] { m->TransposeAndMultiply(&d, &d); }},
      {"EMult", [&] { d.EMult(&d, m.get()); }},
      {"MirrorColumns", [&] { m->MirrorColumns(); }},
      {"MirrorRows", [&] { m->MirrorRows(); }},
      {"ExchangeColumns", [&] { m->ExchangeColumns(1, 1); }},
      {"ExchangeRows", [&] { m->ExchangeRows(1, 1); }},
      {"EdgeVector", [&] { m->EdgeVector(orHorizontal, eopSum, &v); }},
  };
  // Every dense-only member must throw with a message naming S and the member. This holds even
  // when the sparse matrix is only an argument of d's member. The list must stay unchanged.
  for (const auto& [name, call] : calls) {
    try {
      call();
      ADD_FAILURE() << name << " did not raise";
    } catch (const DARIMatrixError& e) {
      EXPECT_EQ(std::string(e.what()), "Component \"S\": " + name + ": not available for a sparse matrix");
    }
  }
  EXPECT_EQ(Entries(*m), (std::vector<Entry>{{1, 1, 1}}));
}

// ---- Dense integer matrix ----

TEST(IntMatrixDense, ResizeWithTheCurrentSizeAnswersFalseAndKeepsContents) {
  TIntMatrix m;
  SetRows(m, {{1, 2}, {3, 4}});
  int events = 0;
  m.SetOnChange([&events](TObject*) { ++events; });
  // A resize to the current size answers false, keeps the contents and fires no event.
  // ResizeAndClear to a new size answers true and leaves every cell 0.
  EXPECT_FALSE(m.Resize(2, 2));
  EXPECT_FALSE(m.ResizeAndClear(2, 2));
  EXPECT_EQ(GetRows(m), (std::vector<std::vector<double>>{{1, 2}, {3, 4}}));
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(m.ResizeAndClear(2, 3));
  EXPECT_EQ(m.Sum(0, 0, 0, 0), 0);
}

TEST(IntMatrixDense, ProductsWrapInThirtyTwoBits) {
  TIntMatrix a, b, res;
  SetRows(a, {{65536, 1}, {2, 3}});
  SetRows(b, {{65536, 0}, {1, 1}});
  // (65536 * 65536 + 1) mod 2^32 = 1; the rest by hand.
  ASSERT_TRUE(a.Multiply(&b, &res));
  // The other cells are 65536*0 + 1*1 = 1, 2*65536 + 3*1 = 131075 and 2*0 + 3*1 = 3.
  EXPECT_EQ(GetRows(res), (std::vector<std::vector<double>>{{1, 1}, {131075, 3}}));
  // The cellwise product 65536 * 65536 = 2^32 wraps to 0; the others are 1*0, 2*1 and 3*1.
  ASSERT_TRUE(a.EMult(&b, &res));
  EXPECT_EQ(GetRows(res), (std::vector<std::vector<double>>{{0, 0}, {2, 3}}));
  TIntMatrix big;
  SetRows(big, {{INT_MAX, 1}});
  // INT_MAX + 1 wraps to INT_MIN.
  EXPECT_EQ(big.Sum(0, 0, 0, 0), INT_MIN);
  big.SAdd(1);
  EXPECT_EQ(big.GetVal(1, 1), INT_MIN);
  big.SMult(-1);
  EXPECT_EQ(big.GetVal(1, 1), INT_MIN);  // |-2^31| stays -2^31
  // 1 becomes 2 after SAdd and -2 after SMult.
  EXPECT_EQ(big.GetVal(2, 1), -2);
}

TEST(IntMatrixDense, MultiplyVectorLeavesTheOperand) {
  TIntMatrix a;
  SetRows(a, {{1, 2}, {3, 4}});
  TIntVector x, y;
  x.Resize(2);
  x.Fill(1);
  // A x = (1+2, 3+4) = (3, 7), y is sized to 2 and x keeps its ones. A^T x gives (1+3, 2+4) = (4,
  // 6).
  ASSERT_TRUE(a.Multiply(&x, &y));
  EXPECT_EQ(y.NrOfElem(), 2);
  EXPECT_EQ(y.Elem(1), 3);
  EXPECT_EQ(y.Elem(2), 7);
  EXPECT_EQ(x.Elem(1), 1);
  EXPECT_EQ(x.Elem(2), 1);
  ASSERT_TRUE(a.TransposeAndMultiply(&x, &y));
  EXPECT_EQ(y.Elem(1), 4);
  EXPECT_EQ(y.Elem(2), 6);
}

TEST(IntMatrixDense, CountMaskedZerosAndChecksum) {
  TIntMatrix m;
  SetRows(m, {{1, 256}, {-1, 6}});
  // A cell counts when its AND with the mask is zero.
  EXPECT_EQ(m.CountMaskedZeros(0, 0, 0, 0, 0x1u), 2);    // 256 and 6 are even
  EXPECT_EQ(m.CountMaskedZeros(0, 0, 0, 0, 0x0u), 4);
  // Bit 8 (0x100) is set in -1 but not in 1.
  EXPECT_EQ(m.CountMaskedZeros(1, 1, 0, 0, 0x100u), 1);  // column 1: 1 and -1
  // Register k takes byte k of 1, -1, 256, 6 (columns outer); values from
  // python3 zlib.crc32 of those byte strings.
  EXPECT_EQ(m.CRCofData(), "CE0329A186C7DAB09FDCEBF19FDCEBF1");
  TIntMatrix e;
  e.Resize(0, 2);
  // A matrix with 0 columns gives 32 zero characters.
  EXPECT_EQ(e.CRCofData(), std::string(32, '0'));
}

TEST(IntMatrixDense, PercentDoneNamesTheMatrix) {
  TIntMatrix m;
  TObject* seen = nullptr;
  int pct = -1;
  // The sender reported is the matrix itself, not the object passed in.
  m.PercDone(&m, 10);  // no handler: nothing
  m.SetOnPercentDone([&](TObject* s, int p) {
    seen = s;
    pct = p;
  });
  TIntMatrix other;
  m.PercDone(&other, 40);
  EXPECT_EQ(seen, &m);
  EXPECT_EQ(pct, 40);
}

// ---- Arithmetic shared by TMatrix and TIntMatrix ----

template <class M>
class SharedArith : public ::testing::Test {};
using MatrixTypes = ::testing::Types<TMatrix, TIntMatrix>;
// Runs every shared test once for TMatrix and once for TIntMatrix.
TYPED_TEST_SUITE(SharedArith, MatrixTypes);

TYPED_TEST(SharedArith, CellwiseScalarSumsAndTrace) {
  TypeParam a, b;
  SetRows(a, {{1, 2, 3}, {4, 5, 6}});
  SetRows(b, {{6, 5, 4}, {3, 2, 1}});
  ASSERT_TRUE(a.Add(&b));
  EXPECT_EQ(GetRows(a), (std::vector<std::vector<double>>{{7, 7, 7}, {7, 7, 7}}));
  ASSERT_TRUE(a.Subtract(&b));
  a.SMult(2);
  a.SAdd(-1);
  // After subtracting b again, doubling and subtracting 1, the row 1 2 3 becomes 1 3 5 and 4 5 6
  // becomes 7 9 11.
  EXPECT_EQ(GetRows(a), (std::vector<std::vector<double>>{{1, 3, 5}, {7, 9, 11}}));
  EXPECT_EQ(a.Sum(0, 0, 0, 0), 36);
  // Sum takes low column, low row, high column, high row, so this is columns 2 to 3 of row 2: 9 +
  // 11 = 20.
  EXPECT_EQ(a.Sum(2, 2, 3, 2), 20);
  EXPECT_EQ(a.Trace(), 0);  // not square
  TypeParam s;
  SetRows(s, {{1, 2}, {3, 4}});
  EXPECT_EQ(s.Trace(), 5);
  TypeParam wrong;
  wrong.Resize(2, 3);
  // A 2 x 3 operand does not match a's 3 x 2 sizes, so both operations answer false.
  EXPECT_FALSE(a.Add(&wrong));
  EXPECT_FALSE(a.Subtract(&wrong));
}

TYPED_TEST(SharedArith, ProductsAgainstHandValues) {
  TypeParam a, b, res;
  SetRows(a, {{1, 2}, {3, 4}});
  SetRows(b, {{5, 6}, {7, 8}});
  ASSERT_TRUE(a.Multiply(&b, &res));
  // For example 1*5 + 2*7 = 19 and 3*6 + 4*8 = 50.
  EXPECT_EQ(GetRows(res), (std::vector<std::vector<double>>{{19, 22}, {43, 50}}));
  ASSERT_TRUE(a.MultiplyTransposed(&b, &res));  // A B^T
  EXPECT_EQ(GetRows(res), (std::vector<std::vector<double>>{{17, 23}, {39, 53}}));
  ASSERT_TRUE(a.TransposeAndMultiply(&b, &res));  // A^T B
  EXPECT_EQ(GetRows(res), (std::vector<std::vector<double>>{{26, 30}, {38, 44}}));
  ASSERT_TRUE(a.Multiply(&b, &a));  // the result may be an operand
  EXPECT_EQ(GetRows(a), (std::vector<std::vector<double>>{{19, 22}, {43, 50}}));
  TypeParam r3;
  r3.Resize(3, 1);
  // r3 has 3 columns and 1 row, but a's 2 columns need a 2-row operand, so the product answers
  // false.
  EXPECT_FALSE(a.Multiply(&r3, &res));
}

TYPED_TEST(SharedArith, EdgeVectorPerRowAndColumn) {
  TypeParam a;
  SetRows(a, {{1, -2, 3}, {4, 5, 6}});
  TVector v;
  // Horizontal gives one value per row: 1 - 2 + 3 = 2 and 4 + 5 + 6 = 15. Vertical gives one per
  // column: min(-2, 5) = -2 and mean(3, 6) = 4.5. The results always go into a TVector.
  a.EdgeVector(orHorizontal, eopSum, &v);
  EXPECT_EQ(v.NrOfElem(), 2);
  EXPECT_EQ(v.Elem(1), 2.0);
  EXPECT_EQ(v.Elem(2), 15.0);
  a.EdgeVector(orVertical, eopMin, &v);
  EXPECT_EQ(v.NrOfElem(), 3);
  EXPECT_EQ(v.Elem(2), -2.0);
  a.EdgeVector(orVertical, eopMean, &v);
  EXPECT_EQ(v.Elem(3), 4.5);
}

TYPED_TEST(SharedArith, CopyRowAndColumnToVector) {
  TypeParam a;
  SetRows(a, {{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}});
  using V = std::conditional_t<std::is_same_v<TypeParam, TMatrix>, TVector, TIntVector>;
  V v;
  v.Resize(2);
  a.CopyRowToVec(&v, 2, 0, 0);  // cut at the vector's length
  EXPECT_EQ(v.Elem(1), 6);
  EXPECT_EQ(v.Elem(2), 7);
  v.Resize(7);
  // Columns 2 to 4 of row 2, the values 7 8 9, are written from v(1); v(4) reads 0.
  a.CopyRowToVec(&v, 9, 2, 4);  // row clamped to 2
  EXPECT_EQ(v.Elem(1), 7);
  EXPECT_EQ(v.Elem(3), 9);
  EXPECT_EQ(v.Elem(4), 0);
  // Column 5 reads 5 10, and v(3), which held 9 from the previous call, reads 0 afterwards.
  a.CopyColToVec(&v, 5, 0, 0);
  EXPECT_EQ(v.Elem(1), 5);
  EXPECT_EQ(v.Elem(2), 10);
  EXPECT_EQ(v.Elem(3), 0);
}

}  // namespace
}  // namespace dari
