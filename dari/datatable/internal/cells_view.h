// Read access to a table's values, states and scale types for the bulk loops of
// internal/cell_select.h, and the guard that detaches the matrix's notification.
// Not part of the installed interface.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "dari/datatable/datatable.h"

namespace dari {

struct TTableCellsView {
  const TDataTable& T;

  // Column c of NumericData (empty outside the matrix).
  std::span<const double> ValueColumn(int c) const { return std::as_const(*T.NumericData).Column(c); }
  const uint8_t* StateColumnOf(int c) const { return T.StateColumn(c); }
  bool CategoricalColumn(int c) const { return T.IsCategorical(c); }
  bool NumericColumn(int c) const {
    const TMScaleType t = T.FVType[static_cast<size_t>(c - 1)].MScaleType;
    return t == stInterval || t == stRatio;
  }
};

// Detaches NumericData's OnChange while the table resizes it and wires the
// matrix's handlers back to the table when it goes out of scope, also on an
// exception (both handlers, so a matrix that lost them gets them back).
class TDataTable::TMatrixChangeDetached {
 public:
  explicit TMatrixChangeDetached(TDataTable& Table) : t(Table) { t.NumericData->SetOnChange(nullptr); }
  ~TMatrixChangeDetached() { t.WireMatrix(); }
  TMatrixChangeDetached(const TMatrixChangeDetached&) = delete;
  TMatrixChangeDetached& operator=(const TMatrixChangeDetached&) = delete;

 private:
  TDataTable& t;
};

}  // namespace dari
