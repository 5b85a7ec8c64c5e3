// TDataTable: sorting by values, names and attributes, exchanging, mirroring,
// inserting and removing rows and columns, and the reshape into long form.
#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "dari/base/strings.h"
#include "dari/datatable/datatable.h"
#include "dari/datatable/internal/cells_view.h"
#include "dari/datatable/internal/table_text.h"
#include "dari/math1/internal/comb_sort.h"
#include "dari/platform/memory.h"
#include "dari/platform/numeric.h"

namespace dari {
namespace {

// Bytes kept of each nominal identifier that Serialize builds, passed to detail::CutText.
constexpr size_t kIDBytes = 10;

// Integer keys that order as the names Lo..Hi (1-based) do: equal names share a
// key, and names compare byte by byte as unsigned characters (a proper prefix
// first), after folding A..Z with IgnoreCase.
std::vector<int32_t> NameRanks(const std::vector<TDTNameStr>& Names, int Lo, int Hi, bool IgnoreCase) {
  // Lo and Hi are 1-based and inclusive, so Names[Lo-1] through Names[Hi-1] are ranked; the
  // callers return before this when the range holds fewer than two names.
  const auto n = static_cast<size_t>(Hi - Lo + 1);
  std::vector<std::string> keys(Names.begin() + (Lo - 1), Names.begin() + Hi);
  if (IgnoreCase)
    for (std::string& k : keys)
      for (char& ch : k) ch = detail::AsciiLower(ch);
  // Indices are sorted by their key, and the rank rises only where a key differs from the previous
  // one, so equal keys share a rank. Example: keys b, a, b give order 1, 0, 2 and ranks 1, 0, 1.
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // std::string compares through char_traits<char>, which orders bytes as unsigned char.
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
  });
  std::vector<int32_t> rank(n);
  int32_t r = 0;
  for (size_t k = 0; k < n; ++k) {
    if (k > 0 && keys[static_cast<size_t>(order[k])] != keys[static_cast<size_t>(order[k - 1])]) ++r;
    rank[static_cast<size_t>(order[k])] = r;
  }
  return rank;
}

// Resets the flags a table sort switches on, also on an exception.
struct TSortFlags {
  bool& IncludeHd;
  int& KeyCol;
  int& KeyRow;
  ~TSortFlags() {
    IncludeHd = false;
    KeyCol = 0;
    KeyRow = 0;
  }
};

}  // namespace

// Used after exchanging, mirroring, inserting and removing, where values, states, attributes and
// names all move.
void TDataTable::RaiseAllChanged() {
  ChangedData();
  ChangedCellStates();
  ChangedAttrib();
  ChangedNames();
  ChangedSetup();
}

// ---- Sorting by a key column or row ----

bool TDataTable::SortRowsGathered(int SortColIx, bool Ascending, int LowCol, int LowRow, int HighCol,
                                  int HighRow, bool IncludeHeaders) {
  // Returns false when this path cannot be used (matrix and table sizes differ, or a buffer cannot
  // be allocated), and SortRows then falls back to the exchange sort. True means the work is done,
  // including when there was nothing to do.
  TMatrix& m = *NumericData;
  if (m.NrOfColumns() != FNrOfCols || m.NrOfRows() != FNrOfRows) return false;
  // An invalid key column leaves everything as it is and still counts as done.
  if (!ValidCol(SortColIx)) return true;  // as the matrix sort: nothing happens
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  // A range of one row or none needs no sort.
  if (HighRow - LowRow <= 0) return true;
  const auto n = static_cast<size_t>(HighRow - LowRow + 1);
  // first is the 0-based offset of LowRow within each column.
  const auto first = static_cast<size_t>(LowRow - 1);

  // The matrix sort of the key beside the row offsets gives the permutation;
  // everything that moves with a row is then gathered into place once.
  TMatrix order(nullptr);
  std::vector<int32_t> from;
  std::vector<double> values;
  std::vector<uint8_t> states;
  std::vector<TDTNameStr> names;
  std::vector<int32_t> attribs;
  // All buffers are allocated before anything moves, so an allocation failure returns false with
  // the table untouched.
  try {
    order.Resize(2, static_cast<int>(n));
    from.resize(n);
    values.resize(n);
    states.resize(n);
    if (IncludeHeaders) {
      names.resize(n);
      attribs.resize(n);
    }
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  } catch (const DARIError&) {
    return false;
  }
  // Column 1 of order holds the key and column 2 each row's offset within the range, 0 to n-1.
  std::copy_n(m.ColPtr(SortColIx) + first, n, order.ColPtr(1));
  double* offsets = order.ColPtr(2);
  for (size_t k = 0; k < n; ++k) offsets[k] = static_cast<double>(k);
  // Sorting order by column 1 carries each offset along with its key; afterwards offsets[k] is the
  // original offset of the row that belongs at position k. Example, ascending keys 30, 10, 20
  // leave offsets 1, 2, 0.
  order.SortRows(1, Ascending, 2, 1, 2, static_cast<int>(n));
  // from[k] is the source offset for target position k.
  for (size_t k = 0; k < n; ++k) from[k] = static_cast<int32_t>(offsets[k]);

  // Gathers through a scratch buffer, because writing into x in place would overwrite rows still
  // to be read.
  auto moveColumn = [&](int c) {
    double* x = m.ColPtr(c) + first;
    for (size_t k = 0; k < n; ++k) values[k] = x[from[k]];
    std::copy(values.begin(), values.end(), x);
    uint8_t* s = StateColumn(c) + first;
    for (size_t k = 0; k < n; ++k) states[k] = s[from[k]];
    std::copy(states.begin(), states.end(), s);
  };
  for (int c = LowCol; c <= HighCol; ++c) moveColumn(c);
  // The key column is reordered as well, even when it lies outside LowCol..HighCol.
  if (SortColIx < LowCol || SortColIx > HighCol) moveColumn(SortColIx);
  if (IncludeHeaders) {
    for (size_t k = 0; k < n; ++k) {
      // Names are moved out of the table into the buffer; from is a permutation, so no name is
      // read after it was moved.
      names[k] = std::move(FRowName[first + static_cast<size_t>(from[k])]);
      attribs[k] = FRowAtt[first + static_cast<size_t>(from[k])];
    }
    std::move(names.begin(), names.end(), FRowName.begin() + static_cast<std::ptrdiff_t>(first));
    std::copy(attribs.begin(), attribs.end(), FRowAtt.begin() + static_cast<std::ptrdiff_t>(first));
  }
  // Values were written through raw column pointers, so the matrix is told of the change once
  // here.
  m.Changed();
  return true;
}

void TDataTable::SortRows(int SortColIx, bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow,
                          bool IncludeHeaders) {
  // Nobody watches single exchanges: one sort of the key, then gathers.
  const bool gathered = !FOnSortExchange && SortRowsGathered(SortColIx, Ascending, LowCol, LowRow, HighCol,
                                                             HighRow, IncludeHeaders);
  if (!gathered) {
    WireMatrix();  // the exchanges must reach the table even if a caller unwired the matrix
    // flags clears FSortIncludeHd, FSortKeyCol and FSortKeyRow when this block ends, even if the
    // matrix sort throws.
    const TSortFlags flags{FSortIncludeHd, FSortKeyCol, FSortKeyRow};
    FSortIncludeHd = IncludeHeaders;
    FSortKeyCol = SortColIx;
    NumericData->SortRows(SortColIx, Ascending, LowCol, LowRow, HighCol, HighRow);
  }
  // The name and attribute notices are raised only when the headers were asked to move.
  if (IncludeHeaders) {
    ChangedNames();
    ChangedAttrib();
  }
}

// Columns have no gathered path; they are always sorted through the matrix, with the same flag
// handling as SortRows.
void TDataTable::SortCols(int SortRowIx, bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow,
                          bool IncludeHeaders) {
  {
    WireMatrix();
    const TSortFlags flags{FSortIncludeHd, FSortKeyCol, FSortKeyRow};
    FSortIncludeHd = IncludeHeaders;
    FSortKeyRow = SortRowIx;
    NumericData->SortCols(SortRowIx, Ascending, LowCol, LowRow, HighCol, HighRow);
  }
  if (IncludeHeaders) {
    ChangedNames();
    ChangedAttrib();
  }
}

// ---- Sorting by names and attributes ----

void TDataTable::SortExchangeRows(int i, int j, int LowCol, int HighCol) {
  // i and j are 1-based rows; the names and attributes swap over the whole row, but values and
  // states only in LowCol..HighCol. The handler then gets 2 for a row exchange.
  const auto a = static_cast<size_t>(i - 1);
  const auto b = static_cast<size_t>(j - 1);
  std::swap(FRowName[a], FRowName[b]);
  std::swap(FRowAtt[a], FRowAtt[b]);
  for (int c = LowCol; c <= HighCol; ++c) {
    const double vi = NumericData->GetVal(c, i);
    const double vj = NumericData->GetVal(c, j);
    NumericData->SetVal(c, i, vj);
    NumericData->SetVal(c, j, vi);
    std::swap(FCState[StateIndex(c, i)], FCState[StateIndex(c, j)]);
  }
  if (FOnSortExchange) FOnSortExchange(this, 2, i, j, LowCol, HighCol);
}

// Like SortExchangeRows for columns: the scale type and nominal identifiers also swap, and the
// handler gets 1.
void TDataTable::SortExchangeCols(int i, int j, int LowRow, int HighRow) {
  const auto a = static_cast<size_t>(i - 1);
  const auto b = static_cast<size_t>(j - 1);
  std::swap(FColName[a], FColName[b]);
  std::swap(FColAtt[a], FColAtt[b]);
  std::swap(FVType[a].MScaleType, FVType[b].MScaleType);
  FVType[a].IDs.swap(FVType[b].IDs);
  for (int r = LowRow; r <= HighRow; ++r) {
    const double vi = NumericData->GetVal(i, r);
    const double vj = NumericData->GetVal(j, r);
    NumericData->SetVal(i, r, vj);
    NumericData->SetVal(j, r, vi);
    std::swap(FCState[StateIndex(i, r)], FCState[StateIndex(j, r)]);
  }
  if (FOnSortExchange) FOnSortExchange(this, 1, i, j, LowRow, HighRow);
}

void TDataTable::CombSortRowsByKeys(std::vector<int32_t>& Keys, bool Ascending, int LowCol, int LowRow,
                                    int HighCol, int /*HighRow*/) {
  // Index i of Keys stands for row LowRow + i, and the callback repeats on the table each exchange
  // the comb sort makes. The size is taken once so that a resize by a handler can be detected.
  const int cols = FNrOfCols;
  const int rows = FNrOfRows;
  detail::CombSortElems(
      Keys.data(), static_cast<std::ptrdiff_t>(Keys.size()), Ascending,
      [&](std::ptrdiff_t i, std::ptrdiff_t j) {
        SortExchangeRows(LowRow + static_cast<int>(i), LowRow + static_cast<int>(j), LowCol, HighCol);
        return FNrOfCols == cols && FNrOfRows == rows;  // a handler that resized ends the sort
      });
}

void TDataTable::CombSortColsByKeys(std::vector<int32_t>& Keys, bool Ascending, int LowCol, int LowRow,
                                    int /*HighCol*/, int HighRow) {
  // As for rows, with index i standing for column LowCol + i.
  const int cols = FNrOfCols;
  const int rows = FNrOfRows;
  detail::CombSortElems(Keys.data(), static_cast<std::ptrdiff_t>(Keys.size()), Ascending,
                        [&](std::ptrdiff_t i, std::ptrdiff_t j) {
                          SortExchangeCols(LowCol + static_cast<int>(i), LowCol + static_cast<int>(j), LowRow,
                                           HighRow);
                          return FNrOfCols == cols && FNrOfRows == rows;
                        });
}

void TDataTable::SortRowNames(bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow) {
  // Compares names case-sensitively.
  SortRowNames(Ascending, false, LowCol, LowRow, HighCol, HighRow);
}

void TDataTable::SortRowNames(bool Ascending, bool IgnoreCase, int LowCol, int LowRow, int HighCol,
                              int HighRow) {
  // Ranges are clamped to the table first; a range of fewer than two rows returns with no notice.
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  if (HighRow - LowRow <= 0) return;
  // Ranks replace the names as keys so that the comb sort compares integers; an allocation failure
  // there becomes RaiseNoMemory.
  std::vector<int32_t> keys = detail::RaiseOnAllocFailure(
      [&] { RaiseNoMemory(); }, [&] { return NameRanks(FRowName, LowRow, HighRow, IgnoreCase); });
  CombSortRowsByKeys(keys, Ascending, LowCol, LowRow, HighCol, HighRow);
  // Values travel with the names, so both data and names are announced.
  ChangedData();
  ChangedNames();
}

void TDataTable::SortColNames(bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow) {
  SortColNames(Ascending, false, LowCol, LowRow, HighCol, HighRow);
}

void TDataTable::SortColNames(bool Ascending, bool IgnoreCase, int LowCol, int LowRow, int HighCol,
                              int HighRow) {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  if (HighCol - LowCol <= 0) return;
  std::vector<int32_t> keys = detail::RaiseOnAllocFailure(
      [&] { RaiseNoMemory(); }, [&] { return NameRanks(FColName, LowCol, HighCol, IgnoreCase); });
  CombSortColsByKeys(keys, Ascending, LowCol, LowRow, HighCol, HighRow);
  ChangedData();
  ChangedNames();
}

void TDataTable::SortRowAttributes(bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow) {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  if (HighRow - LowRow <= 0) return;
  // The attributes themselves are the keys, copied for LowRow..HighRow.
  std::vector<int32_t> keys = detail::RaiseOnAllocFailure(
      [&] { RaiseNoMemory(); },
      [&] { return std::vector<int32_t>(FRowAtt.begin() + (LowRow - 1), FRowAtt.begin() + HighRow); });
  CombSortRowsByKeys(keys, Ascending, LowCol, LowRow, HighCol, HighRow);
  ChangedData();
  ChangedAttrib();
}

void TDataTable::SortColAttributes(bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow) {
  MakeValidColRange(LowCol, HighCol);
  MakeValidRowRange(LowRow, HighRow);
  if (HighCol - LowCol <= 0) return;
  std::vector<int32_t> keys = detail::RaiseOnAllocFailure(
      [&] { RaiseNoMemory(); },
      [&] { return std::vector<int32_t>(FColAtt.begin() + (LowCol - 1), FColAtt.begin() + HighCol); });
  CombSortColsByKeys(keys, Ascending, LowCol, LowRow, HighCol, HighRow);
  ChangedData();
  ChangedAttrib();
}

// ---- Exchanging and mirroring ----

void TDataTable::ExchangeRows(int r1, int r2) {
  // Invalid indices do nothing; equal indices still raise all notices.
  if (!ValidRow(r1) || !ValidRow(r2)) return;
  {
    // The side data is swapped within the same scope as the matrix exchange, and the notices
    // follow only after the scope closes.
    TMatrixChangeDetached detached(*this);
    NumericData->ExchangeRows(r1, r2);
    if (r1 != r2) {
      std::swap(FRowAtt[static_cast<size_t>(r1 - 1)], FRowAtt[static_cast<size_t>(r2 - 1)]);
      std::swap(FRowName[static_cast<size_t>(r1 - 1)], FRowName[static_cast<size_t>(r2 - 1)]);
      for (int c = 1; c <= FNrOfCols; ++c) std::swap(FCState[StateIndex(c, r1)], FCState[StateIndex(c, r2)]);
    }
  }
  RaiseAllChanged();
}

// Along with name and attribute, the scale type, nominal identifiers and whole state column travel
// with the column.
void TDataTable::ExchangeColumns(int c1, int c2) {
  if (!ValidCol(c1) || !ValidCol(c2)) return;
  {
    TMatrixChangeDetached detached(*this);
    NumericData->ExchangeColumns(c1, c2);
    if (c1 != c2) {
      const auto a = static_cast<size_t>(c1 - 1);
      const auto b = static_cast<size_t>(c2 - 1);
      std::swap(FColAtt[a], FColAtt[b]);
      std::swap(FColName[a], FColName[b]);
      std::swap(FVType[a].MScaleType, FVType[b].MScaleType);
      FVType[a].IDs.swap(FVType[b].IDs);
      std::swap_ranges(StateColumn(c1), StateColumn(c1) + FNrOfRows, StateColumn(c2));
    }
  }
  RaiseAllChanged();
}

void TDataTable::MirrorRows() {
  {
    TMatrixChangeDetached detached(*this);
    NumericData->MirrorRows();
    std::reverse(FRowAtt.begin(), FRowAtt.end());
    std::reverse(FRowName.begin(), FRowName.end());
    // States are stored per column with the rows contiguous, so each column's run of FNrOfRows
    // bytes is reversed.
    for (int c = 1; c <= FNrOfCols; ++c) std::reverse(StateColumn(c), StateColumn(c) + FNrOfRows);
  }
  RaiseAllChanged();
}

void TDataTable::MirrorColumns() {
  {
    TMatrixChangeDetached detached(*this);
    NumericData->MirrorColumns();
    std::reverse(FColAtt.begin(), FColAtt.end());
    std::reverse(FColName.begin(), FColName.end());
    // Scale types, identifiers and state columns swap pairwise from both ends toward the middle;
    // with 5 columns the pairs are 1,5 and 2,4, and column 3 stays.
    for (int lo = 1, hi = FNrOfCols; lo < hi; ++lo, --hi) {
      const auto a = static_cast<size_t>(lo - 1);
      const auto b = static_cast<size_t>(hi - 1);
      std::swap(FVType[a].MScaleType, FVType[b].MScaleType);
      FVType[a].IDs.swap(FVType[b].IDs);
      std::swap_ranges(StateColumn(lo), StateColumn(lo) + FNrOfRows, StateColumn(hi));
    }
  }
  RaiseAllChanged();
}

// ---- Inserting and removing ----

void TDataTable::InsertRow(int ix) {
  // ix may be FNrOfRows + 1 to append; the INT_MAX check keeps FNrOfRows + 1 from overflowing.
  if (ix < 1 || ix > FNrOfRows + 1 || FNrOfRows == INT_MAX) return;
  // The resize adds a last row; everything from ix on then shifts down one place, and row ix is
  // cleared.
  Resize(FNrOfCols, FNrOfRows + 1);  // OnResize
  {
    TMatrixChangeDetached detached(*this);
    const auto at = static_cast<size_t>(ix - 1);
    // n is the row count after the resize.
    const auto n = static_cast<size_t>(FNrOfRows);
    for (int c = 1; c <= FNrOfCols; ++c) {
      const std::span<double> x = NumericData->Column(c);
      // Only a column holding exactly n values is shifted.
      if (x.size() == n) {
        std::copy_backward(x.begin() + static_cast<std::ptrdiff_t>(at), x.end() - 1, x.end());
        // The moved values arrive as Elem reads them.
        if (IsCategorical(c))
          for (size_t r = at + 1; r < n; ++r) x[r] = Round(x[r]);
        // The new row reads 0 with state 0, an empty name and attribute 0.
        x[at] = 0.0;
      }
      uint8_t* s = StateColumn(c);
      std::copy_backward(s + at, s + n - 1, s + n);
      s[at] = 0;
    }
    std::move_backward(FRowName.begin() + static_cast<std::ptrdiff_t>(at), FRowName.end() - 1,
                       FRowName.end());
    FRowName[at].clear();
    std::copy_backward(FRowAtt.begin() + static_cast<std::ptrdiff_t>(at), FRowAtt.end() - 1, FRowAtt.end());
    FRowAtt[at] = 0;
  }
  RaiseAllChanged();
}

void TDataTable::InsertColumn(int ix) {
  // ix may be FNrOfCols + 1 to append; the INT_MAX check keeps the count from overflowing.
  if (ix < 1 || ix > FNrOfCols + 1 || FNrOfCols == INT_MAX) return;
  Resize(FNrOfCols + 1, FNrOfRows);  // OnResize
  {
    TMatrixChangeDetached detached(*this);
    const auto rows = static_cast<size_t>(FNrOfRows);
    // Columns are copied from the last down to ix + 1, so each source is read before it is
    // overwritten. Example, inserting at 2 into 3 columns: 4 takes 3, 3 takes 2, then 2 is
    // cleared.
    for (int c = FNrOfCols; c > ix; --c) {
      // Column c takes everything of column c - 1, which is still as it was.
      const auto to = static_cast<size_t>(c - 1);
      const auto from = to - 1;
      const std::span<double> dst = NumericData->Column(c);
      const std::span<const double> src = std::as_const(*NumericData).Column(c - 1);
      const bool categorical = IsCategorical(c - 1);
      for (size_t r = 0; r < std::min(dst.size(), src.size()); ++r)
        dst[r] = categorical ? Round(src[r]) : src[r];
      std::copy_n(StateColumn(c - 1), rows, StateColumn(c));
      FColAtt[to] = FColAtt[from];
      FColName[to] = std::move(FColName[from]);
      FVType[to].MScaleType = FVType[from].MScaleType;
      if (categorical) {
        FVType[to].IDs = std::move(FVType[from].IDs);  // column c - 1 is overwritten or cleared next
      } else {
        // A non-categorical source leaves its target without identifiers.
        for (TNominalIDStr& id : FVType[to].IDs) id.clear();
      }
    }
    // Column ix becomes an empty interval column: zeros, state 0, no name, attribute 0, no
    // identifiers.
    const auto at = static_cast<size_t>(ix - 1);
    const std::span<double> x = NumericData->Column(ix);
    std::fill(x.begin(), x.end(), 0.0);
    std::fill_n(StateColumn(ix), rows, uint8_t{0});
    FColAtt[at] = 0;
    FColName[at].clear();
    FVType[at].MScaleType = stInterval;
    for (TNominalIDStr& id : FVType[at].IDs) id.clear();
  }
  RaiseAllChanged();
}

void TDataTable::RemoveRow(int ix) {
  // At least one row always remains; a one-row table is left as it is.
  if (ix < 1 || ix > FNrOfRows || FNrOfRows < 2) return;
  {
    TMatrixChangeDetached detached(*this);
    const auto at = static_cast<size_t>(ix - 1);
    const auto n = static_cast<size_t>(FNrOfRows);
    const size_t tail = n - at - 1;  // rows after ix
    for (int c = 1; c <= FNrOfCols; ++c) {
      const std::span<double> x = NumericData->Column(c);
      // memmove, because source and target overlap in all but one element.
      if (x.size() == n) std::memmove(x.data() + at, x.data() + at + 1, tail * sizeof(double));
      uint8_t* s = StateColumn(c);
      std::memmove(s + at, s + at + 1, tail);
    }
    std::move(FRowName.begin() + static_cast<std::ptrdiff_t>(at) + 1, FRowName.end(),
              FRowName.begin() + static_cast<std::ptrdiff_t>(at));
    std::copy(FRowAtt.begin() + static_cast<std::ptrdiff_t>(at) + 1, FRowAtt.end(),
              FRowAtt.begin() + static_cast<std::ptrdiff_t>(at));
  }
  // The shrink comes after the shift, so the last row it drops is the copy left behind by the
  // shift.
  Resize(FNrOfCols, FNrOfRows - 1);  // OnResize
  RaiseAllChanged();
}

void TDataTable::RemoveColumn(int ix) {
  // At least one column always remains.
  if (ix < 1 || ix > FNrOfCols || FNrOfCols < 2) return;
  {
    TMatrixChangeDetached detached(*this);
    const auto rows = static_cast<size_t>(FNrOfRows);
    // Columns after ix shift left one place, from ix upward, so each source is read before it is
    // overwritten; the resize then cuts the last column.
    for (int c = ix; c < FNrOfCols; ++c) {
      const auto to = static_cast<size_t>(c - 1);
      const auto from = to + 1;
      const std::span<double> dst = NumericData->Column(c);
      const std::span<const double> src = std::as_const(*NumericData).Column(c + 1);
      std::copy_n(src.begin(), std::min(dst.size(), src.size()), dst.begin());
      std::copy_n(StateColumn(c + 1), rows, StateColumn(c));
      FColAtt[to] = FColAtt[from];
      FColName[to] = std::move(FColName[from]);
      FVType[to].MScaleType = FVType[from].MScaleType;
      // Identifiers move only with a categorical column; otherwise the slot keeps its own.
      if (IsCategorical(c + 1)) FVType[to].IDs = FVType[from].IDs;
    }
  }
  Resize(FNrOfCols - 1, FNrOfRows);  // OnResize
  RaiseAllChanged();
}

// ---- Long form ----

void TDataTable::Serialize(bool ColHeadsAsVar, bool IncludeColRowNumbers) {
  // The C x R table becomes C*R rows in column order: all rows of column 1, then of column 2, and
  // so on. q counts output columns: the data, plus a column-number column with ColHeadsAsVar, plus
  // column and row index columns with IncludeColRowNumbers. Example: 2 x 3 with both flags gives q
  // = 4 and 6 rows; row 4 comes from column 2, row 1.
  const int C = FNrOfCols;
  const int R = FNrOfRows;
  const int64_t newRows64 = static_cast<int64_t>(C) * static_cast<int64_t>(R);
  const int q = 1 + (ColHeadsAsVar ? 1 : 0) + (IncludeColRowNumbers ? 2 : 0);
  uint64_t cells = 0;
  // Both the new row count and the cell count are checked before anything is allocated; either
  // overflow raises the out-of-memory error.
  if (newRows64 > INT_MAX || !detail::CheckedCellCount(q, newRows64, sizeof(double), cells)) RaiseNoMemory();
  const int newRows = static_cast<int>(newRows64);
  // The data column takes the measurement level FindHighestMLevel finds, read while the old column
  // types still exist.
  const TMScaleType level = FindHighestMLevel(0, 0);

  // Everything the long form needs from the table as it is, taken before the
  // resize, so a failure leaves the table unchanged.
  auto raise = [&] { RaiseNoMemory(); };
  const auto total = static_cast<uint64_t>(newRows64);
  std::vector<double> values = detail::ScratchBuffer<double>(total, raise);
  std::vector<uint8_t> states = detail::ScratchBuffer<uint8_t>(total, raise);
  std::vector<TDTNameStr> rowNames = detail::ScratchBuffer<TDTNameStr>(total, raise);
  std::vector<int32_t> rowAtt = detail::ScratchBuffer<int32_t>(total, raise);
  std::vector<std::string> ids;
  detail::RaiseOnAllocFailure(raise, [&] {
    for (int k = 1; k <= C; ++k) {
      const std::span<const double> x = std::as_const(*NumericData).Column(k);
      const bool categorical = IsCategorical(k);
      const auto base = static_cast<size_t>(k - 1) * static_cast<size_t>(R);
      for (int r = 1; r <= R; ++r) {
        const auto i = base + static_cast<size_t>(r - 1);
        // A column shorter than R gives 0 for the rows it lacks.
        const double v = static_cast<size_t>(r) <= x.size() ? x[static_cast<size_t>(r - 1)] : 0.0;
        values[i] = categorical ? Round(v) : v;
        rowNames[i] = FRowName[static_cast<size_t>(r - 1)];
        rowAtt[i] = FRowAtt[static_cast<size_t>(r - 1)];
      }
      std::copy_n(StateColumn(k), static_cast<size_t>(R), states.data() + base);
      // Each identifier is the column number, a colon and the column name, cut later to kIDBytes
      // bytes.
      if (ColHeadsAsVar) ids.push_back(std::to_string(k) + ":" + FColName[static_cast<size_t>(k - 1)]);
    }
  });

  {
    // The resize comes only after every buffer is filled.
    Resize(q, newRows);  // OnResize
    TMatrixChangeDetached detached(*this);
    if (ColHeadsAsVar) {
      // Old identifiers of column 1 are cleared, then one is added per source column unless an
      // equal one is present or no slot is free.
      for (TNominalIDStr& id : FVType[0].IDs) id.clear();
      for (const std::string& id : ids) {
        const std::string cut = detail::CutText(id, kIDBytes);
        // As AddNominalID: the column becomes nominal; beyond 150 identifiers none is added.
        TVTypeSpec& vt = FVType[0];
        const auto slot =
            std::find_if(vt.IDs.begin(), vt.IDs.end(), [](const TNominalIDStr& s) { return s.empty(); });
        if (OrdinalOfNominalID(1, cut, true) == 0 && slot != vt.IDs.end()) *slot = cut;
        vt.MScaleType = stNominal;
      }
      // The fixed names follow q: with both flags, columns 1 to 4 are (column), (col. index), (row
      // index) and (data).
      FColName[0] = "(column)";
    }
    if (IncludeColRowNumbers) {
      FColName[static_cast<size_t>(q - 3)] = "(col. index)";
      FColName[static_cast<size_t>(q - 2)] = "(row index)";
    }
    FColName[static_cast<size_t>(q - 1)] = "(data)";
    FVType[static_cast<size_t>(q - 1)].MScaleType = level;

    const auto rows = static_cast<size_t>(newRows);
    auto column = [&](int c) { return NumericData->Column(c).first(rows); };
    // values fills the data column exactly, since it holds C*R = newRows entries.
    std::copy(values.begin(), values.end(), column(q).begin());
    std::copy_n(states.data(), rows, StateColumn(q));
    for (int k = 1; k <= C; ++k) {
      const auto base = static_cast<size_t>(k - 1) * static_cast<size_t>(R);
      for (int r = 1; r <= R; ++r) {
        const size_t i = base + static_cast<size_t>(r - 1);
        // Column numbers and row numbers are stored 1-based, as in the source table.
        if (ColHeadsAsVar) column(1)[i] = k;
        if (IncludeColRowNumbers) {
          column(q - 2)[i] = k;
          column(q - 1)[i] = r;
        }
      }
    }
    // swap hands the prepared row names and attributes to the table.
    FRowName.swap(rowNames);
    FRowAtt.swap(rowAtt);
  }
  // The notices follow only after the detached scope has closed.
  ChangedSetup();
  ChangedNames();
  ChangedAttrib();
  ChangedCellStates();
  ChangedData();
}

}  // namespace dari
