/*
 * Holds a table of numeric values in a TMatrix, which it either owns or borrows. Beside the matrix
 * it keeps per-column names, attributes and scale types with nominal-ID slots, per-row names and
 * attributes, and one state byte per cell stored column by column. Indices are 1-based: setters
 * ignore invalid cells, and getters return 0, empty text or stUnknown for them. Each change calls
 * one Changed* notifier, while bulk copies suspend events with TChangeEventsSuspended and raise
 * them once at the end. The matrix's OnChange and OnSortExchange call back into the table, so
 * resizes and sorts done on the matrix keep the side arrays in step.
 */
#include "dari/datatable/datatable.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <stdexcept>
#include <utility>

#include "dari/base/crc32.h"
#include "dari/base/range.h"
#include "dari/base/strings.h"
#include "dari/datatable/internal/cells_view.h"
#include "dari/datatable/internal/table_text.h"
#include "dari/matrix/internal/matrix_base_impl.h"
#include "dari/platform/memory.h"
#include "dari/platform/numeric.h"

namespace dari {
namespace {

// Names are cut to this many bytes when stored, and FindName cuts its search key the same way.
constexpr size_t kNameBytes = 50;
// Nominal identifiers are cut to this many bytes, also when one is searched for.
constexpr size_t kIDBytes = 10;
// Cell-state bits. Either kStateNoNumber or kStateEmpty makes IsNumber false, and kStateImputed is
// only read back by IsImputed. SetCellState stores any other bits unchanged.
constexpr uint8_t kStateNoNumber = 1;
constexpr uint8_t kStateEmpty = 2;
constexpr uint8_t kStateImputed = 32;

// Gives default names such as "C-3" for column 3 or "R-12" for row 12.
std::string DefaultName(char Prefix, int Number) {
  return std::string{Prefix, '-'} + std::to_string(Number);
}

bool IsCategoricalType(TMScaleType t) {
  return t == stNominal || t == stOrdinal;
}

// Feeds Byte at position Pos (1-based) of its item into register Pos mod 8.
void FeedAt(detail::TCrc8Registers& Regs, uint8_t Byte, size_t Pos) {
  // Bytes are spread over eight registers by their position within the item, so the result depends
  // on where a byte sits and not only on the byte sequence: Pos 1 feeds register 1, and Pos 8
  // feeds register 0.
  uint32_t& reg = Regs.Reg[Pos & 7u];
  reg = CalcNextCRC32(Byte, reg);
}

void FeedText(detail::TCrc8Registers& Regs, const std::string& Text) {
  for (size_t i = 0; i < Text.size(); ++i) FeedAt(Regs, static_cast<uint8_t>(Text[i]), i + 1);
}

// Number (1-based) of the first name equal to ID under the name-search rules, or 0.
int FindName(const std::vector<TDTNameStr>& Names, const std::string& ID) {
  // The key is cut to kNameBytes before it is trimmed, so an over-long ID can still match the name
  // it would have become when stored.
  const std::string key = detail::CutText(ID, kNameBytes);
  const std::string_view wanted = detail::TrimBlanks(key);
  for (size_t i = 0; i < Names.size(); ++i)
    if (detail::EqualIgnoringAsciiCase(detail::TrimBlanks(Names[i]), wanted)) return static_cast<int>(i + 1);
  return 0;
}

int LongestName(const std::vector<TDTNameStr>& Names) {
  size_t longest = 0;
  for (const TDTNameStr& n : Names) longest = std::max(longest, n.size());
  return static_cast<int>(longest);
}

// Extreme of Att[First-1..Last-1] after the range rule; Ix as documented for
// MaxColAttrib. Better(a, b) is true when a replaces the running extreme b.
template <class Better>
int32_t ExtremeAttrib(const std::vector<int32_t>& Att, int First, int Last, int& Ix, Better better) {
  Ix = 0;
  detail::MakeValidRange(First, Last, static_cast<int>(Att.size()));
  if (First > Last) return 0;
  // The running extreme changes only when Better is strictly true, so on equal values the earlier
  // element is kept.
  int32_t extreme = Att[static_cast<size_t>(First - 1)];
  for (int i = First + 1; i <= Last; ++i) {
    const int32_t a = Att[static_cast<size_t>(i - 1)];
    if (better(a, extreme)) {
      extreme = a;
      Ix = i;
    }
  }
  return extreme;
}

void MaskAttributes(std::vector<int32_t>& Att, int32_t Attrib, uint32_t Mask) {
  // Only the bits set in Mask take Attrib's bits. Example: a = 0xF0, Attrib = 0x0F and Mask = 0x0C
  // give (0xF0 & ~0x0C) | 0x0C = 0xFC.
  const uint32_t set = static_cast<uint32_t>(Attrib) & Mask;
  for (int32_t& a : Att) a = static_cast<int32_t>((static_cast<uint32_t>(a) & ~Mask) | set);
}

}  // namespace

// Saves and clears the table's change events (OnChange and OnChangeSetup, or all
// five) and puts them back when it goes out of scope, also on an exception.
class TDataTable::TChangeEventsSuspended {
 public:
  // Each handler is taken out with std::exchange, which leaves nullptr behind, so the Changed*
  // notifiers find nothing to call while this object lives.
  TChangeEventsSuspended(TDataTable& Table, bool AllFive) : t(Table), all(AllFive) {
    change = std::exchange(t.FOnChange, nullptr);
    setup = std::exchange(t.FOnChangeSetup, nullptr);
    if (all) {
      names = std::exchange(t.FOnChangeNames, nullptr);
      cellSt = std::exchange(t.FOnChangeCellSt, nullptr);
      attrib = std::exchange(t.FOnChangeAttrib, nullptr);
    }
  }
  ~TChangeEventsSuspended() {
    // Restoring assigns without a check, so a handler installed while events were suspended is
    // replaced by the saved one.
    t.FOnChange = std::move(change);
    t.FOnChangeSetup = std::move(setup);
    if (all) {
      t.FOnChangeNames = std::move(names);
      t.FOnChangeCellSt = std::move(cellSt);
      t.FOnChangeAttrib = std::move(attrib);
    }
  }
  TChangeEventsSuspended(const TChangeEventsSuspended&) = delete;
  TChangeEventsSuspended& operator=(const TChangeEventsSuspended&) = delete;

 private:
  TDataTable& t;
  bool all;
  TNotifyEvent change, setup, names, cellSt, attrib;
};

// ---- Construction ----

TDataTable::TDataTable(TComponent* AOwner) : TComponent(AOwner) {
  // The table starts at 1 x 1 with its own matrix. Both kinds of allocation failure become
  // DARIDataTableError, and the matrix is released first so NumericData does not point at freed
  // storage.
  try {
    FOwnData = std::make_unique<TMatrix>(nullptr);
    NumericData = FOwnData.get();
    ResizeArrays(1, 1, false);
  } catch (const std::bad_alloc&) {
    FOwnData.reset();
    NumericData = nullptr;
    throw DARIDataTableError(ComponentMessage(Name(), "failed to initialize (out of memory)"));
  } catch (const DARIError&) {
    FOwnData.reset();
    NumericData = nullptr;
    throw DARIDataTableError(ComponentMessage(Name(), "failed to initialize (out of memory)"));
  }
  // Wiring comes after every step that can throw, so the matrix calls back only into a fully built
  // table.
  WireMatrix();
}

TDataTable::~TDataTable() {
  // Handlers on a borrowed matrix capture this and must be cleared before the table dies. An owned
  // matrix is destroyed together with FOwnData.
  if (FExtMatAssigned && NumericData != nullptr) {
    NumericData->SetOnChange(nullptr);
    NumericData->SetOnSortExchange(nullptr);
  }
}

void TDataTable::WireMatrix() {
  // The lambdas capture this; they resynchronize the table's arrays when the matrix changes size
  // and move headers and states when the matrix sorts.
  NumericData->SetOnChange([this](TObject* Sender) { DataHasChanged(Sender); });
  NumericData->SetOnSortExchange(
      [this](TObject* Sender, uint8_t Kind, int Ix1, int Ix2, int First, int Last) {
        ExchangeDuringSort(Sender, Kind, Ix1, Ix2, First, Last);
      });
}

void TDataTable::RaiseNoMemory() const {
  throw DARIDataTableError(ComponentMessage(Name(), "not enough memory on heap"));
}

// ---- Size ----

void TDataTable::ResizeArrays(int Nc, int Nr, bool ResizeMatrix) {
  const int oldCols = FNrOfCols;
  const int oldRows = FNrOfRows;
  const bool colsChange = Nc != oldCols;
  const bool rowsChange = Nr != oldRows;
  const auto nc = static_cast<size_t>(Nc);
  const auto nr = static_cast<size_t>(Nr);
  uint64_t cells = 0;
  // The cell count is multiplied in 64 bits with an overflow check, and each block is tested
  // before anything is allocated, so an impossible size raises the out-of-memory error while the
  // table stays unchanged.
  if (__builtin_mul_overflow(static_cast<uint64_t>(Nc), static_cast<uint64_t>(Nr), &cells) ||
      !detail::BlockFits(cells, 1) || !detail::BlockFits(nc, sizeof(TVTypeSpec)) ||
      !detail::BlockFits(nc, sizeof(TDTNameStr)) || !detail::BlockFits(nr, sizeof(TDTNameStr)))
    RaiseNoMemory();

  // Build every array that changes before anything is replaced.
  std::vector<uint8_t> states;
  std::vector<TDTNameStr> colNames, rowNames;
  std::vector<int32_t> colAtt, rowAtt;
  std::vector<TVTypeSpec> vTypes;
  const int keepCols = std::min(oldCols, Nc);
  const int keepRows = std::min(oldRows, Nr);
  try {
    // The state block is rebuilt whenever either extent changes, because its column stride is the
    // row count. Each kept column copies its first keepRows bytes. Example: going from 3 x 4 to 2
    // x 5 copies 4 bytes of columns 1 and 2 into strides of 5, and the fifth byte of each stays 0.
    if (colsChange || rowsChange) {
      states.assign(static_cast<size_t>(cells), 0);
      if (keepRows > 0)
        for (int c = 1; c <= keepCols; ++c)
          std::memcpy(states.data() + static_cast<size_t>(c - 1) * nr, StateColumn(c),
                      static_cast<size_t>(keepRows));
    }
    if (colsChange) {
      colNames.reserve(nc);
      colNames.assign(FColName.begin(), FColName.begin() + keepCols);
      // Kept columns retain their names, attributes and type specs, new columns get names like
      // "C-4", and resize value-initializes the new type specs.
      for (int c = keepCols + 1; c <= Nc; ++c) colNames.push_back(DefaultName('C', c));
      colAtt.assign(nc, 0);
      std::copy_n(FColAtt.begin(), keepCols, colAtt.begin());
      vTypes.reserve(nc);
      vTypes.assign(FVType.begin(), FVType.begin() + keepCols);
      vTypes.resize(nc);
    }
    if (rowsChange) {
      rowNames.reserve(nr);
      rowNames.assign(FRowName.begin(), FRowName.begin() + keepRows);
      for (int r = keepRows + 1; r <= Nr; ++r) rowNames.push_back(DefaultName('R', r));
      rowAtt.assign(nr, 0);
      std::copy_n(FRowAtt.begin(), keepRows, rowAtt.begin());
    }
  } catch (const std::bad_alloc&) {
    // A length_error from an oversized vector is reported the same way as bad_alloc.
    RaiseNoMemory();
  } catch (const std::length_error&) {
    RaiseNoMemory();
  }

  if (ResizeMatrix) {
    // The matrix keeps the values of a hidden zero-extent column or row, and a
    // matrix resized behind the table's back may hold other cells; the table's
    // new cells must read 0 in every case.
    const bool matrixInStep = NumericData->NrOfColumns() == oldCols && NumericData->NrOfRows() == oldRows &&
                              oldCols > 0 && oldRows > 0;
    NumericData->Resize(Nc, Nr);  // throws, unchanged, when its storage cannot be had
    // Out of step, each column c <= oldCols is zeroed from row oldRows + 1 on, and every later
    // column is zeroed whole. In step, nothing is filled here.
    if (!matrixInStep) {
      for (int c = 1; c <= Nc; ++c) {
        const std::span<double> col = NumericData->Column(c);
        const size_t first =
            c <= oldCols ? std::min(static_cast<size_t>(std::max(oldRows, 0)), col.size()) : 0;
        std::fill(col.begin() + static_cast<std::ptrdiff_t>(first), col.end(), 0.0);
      }
    }
  }

  // The swaps come after the last call that can throw (the matrix Resize), so a failure anywhere
  // before leaves the old arrays and counts in place.
  if (colsChange || rowsChange) FCState.swap(states);
  if (colsChange) {
    FColName.swap(colNames);
    FColAtt.swap(colAtt);
    FVType.swap(vTypes);
  }
  if (rowsChange) {
    FRowName.swap(rowNames);
    FRowAtt.swap(rowAtt);
  }
  FNrOfCols = Nc;
  FNrOfRows = Nr;
}

void TDataTable::RaiseResize(int OldCols, int OldRows) {
  if (FOnResize) FOnResize(this, OldCols, OldRows, FNrOfCols, FNrOfRows);
}

void TDataTable::Resize(int NrCols, int NrRows) {
  // Negative sizes are clamped to 0. The early return also requires the matrix size to match, so a
  // matrix resized on its own is brought back in step even when the table's counts are unchanged.
  const int nc = std::max(NrCols, 0);
  const int nr = std::max(NrRows, 0);
  const bool matrixInStep = NumericData->NrOfColumns() == nc && NumericData->NrOfRows() == nr;
  if (nc == FNrOfCols && nr == FNrOfRows && matrixInStep) return;
  const int oldCols = FNrOfCols;
  const int oldRows = FNrOfRows;
  {
    // The block closes before RaiseResize, so OnResize handlers run after detached has gone out of
    // scope.
    TMatrixChangeDetached detached(*this);
    ResizeArrays(nc, nr, true);
  }
  // OnResize fires only when the table's own counts changed, not when only the matrix was
  // resynchronized.
  if (nc != oldCols || nr != oldRows) RaiseResize(oldCols, oldRows);
}

void TDataTable::MakeValidColRange(int& LowCol, int& HighCol) const {
  detail::MakeValidRange(LowCol, HighCol, FNrOfCols);
}

void TDataTable::MakeValidRowRange(int& LowRow, int& HighRow) const {
  detail::MakeValidRange(LowRow, HighRow, FNrOfRows);
}

// ---- Cells ----

double TDataTable::Elem(int ACol, int ARow) const {
  // Cells out of range read 0. Categorical columns round the stored double, so a stored 2.6 reads
  // as 3.
  if (!ValidCell(ACol, ARow)) return 0.0;
  const double v = NumericData->GetVal(ACol, ARow);
  return IsCategorical(ACol) ? Round(v) : v;
}

void TDataTable::SetElem(int ACol, int ARow, double Value) {
  if (!ValidCell(ACol, ARow)) return;
  NumericData->SetVal(ACol, ARow, Value);
  ChangedData();
}

TNominalIDStr TDataTable::ElemNominal(int ACol, int ARow) const {
  if (!ValidCell(ACol, ARow) || !IsCategorical(ACol)) return {};
  // The rounded value is the ordinal. A value from 1 to NrOfNominalIDs returns that slot's ID,
  // which may be empty; any other value returns its integer text cut to kIDBytes.
  const double k = Round(NumericData->GetVal(ACol, ARow));
  if (k >= 1.0 && k <= NrOfNominalIDs)
    return FVType[static_cast<size_t>(ACol - 1)].IDs[static_cast<size_t>(k) - 1];
  return detail::CutText(strff(k + 0.0, 0, 0), kIDBytes);  // + 0.0 turns -0 into 0
}

void TDataTable::SetElemNominal(int ACol, int ARow, const std::string& Value) {
  if (!ValidCell(ACol, ARow)) return;
  // An existing ID is matched ignoring case, so "abc" reuses the slot of "ABC"; otherwise the
  // first empty slot takes the new ID. Unlike AddNominalID, this leaves the scale type as it is.
  const std::string id = detail::CutText(Value, kIDBytes);
  int k = OrdinalOfNominalID(ACol, id, true);
  if (k < 1) {
    auto& ids = FVType[static_cast<size_t>(ACol - 1)].IDs;
    const auto slot = std::find_if(ids.begin(), ids.end(), [](const TNominalIDStr& s) { return s.empty(); });
    if (slot == ids.end())
      throw DARIDataTableError(ComponentMessage(Name(), "number of available nominal values exceeded"));
    *slot = id;
    k = static_cast<int>(slot - ids.begin()) + 1;
  }
  // The cell stores the ordinal k, not the text.
  NumericData->SetVal(ACol, ARow, k);
  ChangedData();
}

uint8_t TDataTable::CellState(int ACol, int ARow) const {
  return ValidCell(ACol, ARow) ? FCState[StateIndex(ACol, ARow)] : 0;
}

void TDataTable::SetCellState(int ACol, int ARow, uint8_t Value) {
  if (!ValidCell(ACol, ARow)) return;
  // OnChangeCellSt fires only when the byte really changes.
  uint8_t& st = FCState[StateIndex(ACol, ARow)];
  if (st == Value) return;
  st = Value;
  ChangedCellStates();
}

bool TDataTable::IsNumber(int ACol, int ARow) const {
  // Cells that are not valid are never numbers.
  return ValidCell(ACol, ARow) && (FCState[StateIndex(ACol, ARow)] & (kStateNoNumber | kStateEmpty)) == 0;
}

bool TDataTable::IsEmpty(int ACol, int ARow) const {
  return (CellState(ACol, ARow) & kStateEmpty) != 0;
}

bool TDataTable::IsImputed(int ACol, int ARow) const {
  return (CellState(ACol, ARow) & kStateImputed) != 0;
}

// ChangedData fires even for an invalid cell or an unchanged bit. For a real change it follows the
// cell-state event raised by SetCellState.
void TDataTable::SetStateBit(int ACol, int ARow, uint8_t Bit, bool Value) {
  if (ValidCell(ACol, ARow)) {
    const uint8_t st = FCState[StateIndex(ACol, ARow)];
    SetCellState(ACol, ARow, Value ? static_cast<uint8_t>(st | Bit) : static_cast<uint8_t>(st & ~Bit));
  }
  ChangedData();
}

void TDataTable::SetIsEmpty(int ACol, int ARow, bool Value) {
  SetStateBit(ACol, ARow, kStateEmpty, Value);
}

void TDataTable::SetIsImputed(int ACol, int ARow, bool Value) {
  SetStateBit(ACol, ARow, kStateImputed, Value);
}

// ---- Names, attributes, scale types, comment ----

TDTNameStr TDataTable::ColName(int ColNr) const {
  return ValidCol(ColNr) ? FColName[static_cast<size_t>(ColNr - 1)] : TDTNameStr{};
}

void TDataTable::SetColName(int ColNr, const std::string& HLine) {
  if (!ValidCol(ColNr)) return;
  // The name is cut to kNameBytes before it is stored.
  FColName[static_cast<size_t>(ColNr - 1)] = detail::CutText(HLine, kNameBytes);
  ChangedNames();
}

TDTNameStr TDataTable::RowName(int RowNr) const {
  return ValidRow(RowNr) ? FRowName[static_cast<size_t>(RowNr - 1)] : TDTNameStr{};
}

void TDataTable::SetRowName(int RowNr, const std::string& HLine) {
  if (!ValidRow(RowNr)) return;
  FRowName[static_cast<size_t>(RowNr - 1)] = detail::CutText(HLine, kNameBytes);
  ChangedNames();
}

int32_t TDataTable::ColAttrib(int ColNr) const {
  return ValidCol(ColNr) ? FColAtt[static_cast<size_t>(ColNr - 1)] : 0;
}

void TDataTable::SetColAttrib(int ColNr, int32_t Attrib) {
  if (!ValidCol(ColNr)) return;
  FColAtt[static_cast<size_t>(ColNr - 1)] = Attrib;
  ChangedAttrib();
}

int32_t TDataTable::RowAttrib(int RowNr) const {
  return ValidRow(RowNr) ? FRowAtt[static_cast<size_t>(RowNr - 1)] : 0;
}

void TDataTable::SetRowAttrib(int RowNr, int32_t Attrib) {
  if (!ValidRow(RowNr)) return;
  FRowAtt[static_cast<size_t>(RowNr - 1)] = Attrib;
  ChangedAttrib();
}

TMScaleType TDataTable::MScaleType(int ColNr) const {
  return ValidCol(ColNr) ? FVType[static_cast<size_t>(ColNr - 1)].MScaleType : stUnknown;
}

void TDataTable::SetMScaleType(int ColNr, TMScaleType Value) {
  // Scale types above stRatio are rejected without any event.
  if (!ValidCol(ColNr) || Value > stRatio) return;
  FVType[static_cast<size_t>(ColNr - 1)].MScaleType = Value;
  ChangedSetup();
}

void TDataTable::SetComment(const std::string& Text) {
  FComment = RemoveControlChars(Text);
  ChangedSetup();
}

// ---- Nominal identifiers ----

TNominalIDStr TDataTable::NominalID(int ColIx, int OrdVal) const {
  if (!ValidCol(ColIx) || OrdVal < 1 || OrdVal > NrOfNominalIDs || !IsCategorical(ColIx)) return {};
  return FVType[static_cast<size_t>(ColIx - 1)].IDs[static_cast<size_t>(OrdVal - 1)];
}

void TDataTable::SetNominalID(int ColIx, int OrdVal, const std::string& MScaleID) {
  if (!ValidCol(ColIx) || OrdVal < 1 || OrdVal > NrOfNominalIDs) return;
  TNominalIDStr& slot = FVType[static_cast<size_t>(ColIx - 1)].IDs[static_cast<size_t>(OrdVal - 1)];
  // An empty ID clears the slot in any column, and a non-empty one is stored only in a categorical
  // column; ChangedSetup fires in both cases.
  if (MScaleID.empty())
    slot.clear();
  else if (IsCategorical(ColIx))
    slot = detail::CutText(MScaleID, kIDBytes);
  ChangedSetup();
}

int TDataTable::OrdinalOfNominalID(int Col, const std::string& ID, bool IgnoreCase) const {
  if (!ValidCol(Col) || !IsCategorical(Col)) return 0;
  const std::string id = detail::CutText(ID, kIDBytes);
  // An empty ID never matches, so an empty slot is never reported as the ordinal of an ID.
  if (id.empty()) return 0;
  const auto& ids = FVType[static_cast<size_t>(Col - 1)].IDs;
  for (size_t k = 0; k < ids.size(); ++k)
    if (IgnoreCase ? detail::EqualIgnoringAsciiCase(ids[k], id) : ids[k] == id)
      return static_cast<int>(k + 1);
  return 0;
}

int TDataTable::AddNominalID(int Col, const std::string& MScaleID) {
  if (!ValidCol(Col)) return 0;
  const std::string id = detail::CutText(MScaleID, kIDBytes);
  // A case-insensitive match returns the existing ordinal. When every slot is taken the result is
  // 0 and no event fires. Storing a new ID also makes the column stNominal.
  if (const int found = OrdinalOfNominalID(Col, id, true); found > 0) return found;
  TVTypeSpec& vt = FVType[static_cast<size_t>(Col - 1)];
  const auto slot =
      std::find_if(vt.IDs.begin(), vt.IDs.end(), [](const TNominalIDStr& s) { return s.empty(); });
  if (slot == vt.IDs.end()) return 0;
  *slot = id;
  vt.MScaleType = stNominal;
  ChangedSetup();
  return static_cast<int>(slot - vt.IDs.begin()) + 1;
}

void TDataTable::ClearNominalIDs(int Col) {
  if (!ValidCol(Col)) return;
  for (TNominalIDStr& id : FVType[static_cast<size_t>(Col - 1)].IDs) id.clear();
  ChangedSetup();
}

TIntArray TDataTable::ListOfCategorialVars() const {
  TIntArray list;
  for (int c = 1; c <= FNrOfCols; ++c)
    if (IsCategorical(c)) list.push_back(c);
  return list;
}

// When the range holds no column, the loop does not run and the start value stNominal is returned.
TMScaleType TDataTable::FindHighestMLevel(int FirstCol, int LastCol) const {
  MakeValidColRange(FirstCol, LastCol);
  TMScaleType level = stNominal;
  for (int c = FirstCol; c <= LastCol; ++c)
    level = std::max(level, FVType[static_cast<size_t>(c - 1)].MScaleType);
  return level;
}

TMScaleType TDataTable::FindLowestMLevel(int FirstCol, int LastCol) const {
  MakeValidColRange(FirstCol, LastCol);
  TMScaleType level = stRatio;
  for (int c = FirstCol; c <= LastCol; ++c)
    level = std::min(level, FVType[static_cast<size_t>(c - 1)].MScaleType);
  return level;
}

// ---- Attributes in bulk ----

namespace {

// Distinct values are counted by sorting a copy; for example {3, 1, 3, 0} sorts to {0, 1, 3, 3}
// and gives 3.
int DistinctValues(const std::vector<int32_t>& Att, const std::string& Name) {
  std::vector<int32_t> sorted;
  try {
    sorted = Att;
  } catch (const std::bad_alloc&) {
    throw DARIDataTableError(ComponentMessage(Name, "not enough memory on heap"));
  }
  std::sort(sorted.begin(), sorted.end());
  return static_cast<int>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
}

}  // namespace

int TDataTable::ColAttribLevels() const {
  return DistinctValues(FColAtt, Name());
}
int TDataTable::RowAttribLevels() const {
  return DistinctValues(FRowAtt, Name());
}

int32_t TDataTable::MaxColAttrib(int FirstCol, int LastCol, int& Col) const {
  return ExtremeAttrib(FColAtt, FirstCol, LastCol, Col, [](int32_t a, int32_t b) { return a > b; });
}
int32_t TDataTable::MinColAttrib(int FirstCol, int LastCol, int& Col) const {
  return ExtremeAttrib(FColAtt, FirstCol, LastCol, Col, [](int32_t a, int32_t b) { return a < b; });
}
int32_t TDataTable::MaxRowAttrib(int FirstRow, int LastRow, int& Row) const {
  return ExtremeAttrib(FRowAtt, FirstRow, LastRow, Row, [](int32_t a, int32_t b) { return a > b; });
}
int32_t TDataTable::MinRowAttrib(int FirstRow, int LastRow, int& Row) const {
  return ExtremeAttrib(FRowAtt, FirstRow, LastRow, Row, [](int32_t a, int32_t b) { return a < b; });
}

// Every column gets the same attribute, followed by a single ChangedAttrib.
void TDataTable::SetColAttributes(int32_t Attrib) {
  std::fill(FColAtt.begin(), FColAtt.end(), Attrib);
  ChangedAttrib();
}
void TDataTable::SetRowAttributes(int32_t Attrib) {
  std::fill(FRowAtt.begin(), FRowAtt.end(), Attrib);
  ChangedAttrib();
}
void TDataTable::SetColAttributes(int32_t Attrib, uint32_t Mask) {
  MaskAttributes(FColAtt, Attrib, Mask);
  ChangedAttrib();
}
void TDataTable::SetRowAttributes(int32_t Attrib, uint32_t Mask) {
  MaskAttributes(FRowAtt, Attrib, Mask);
  ChangedAttrib();
}

// ---- Whole table ----

void TDataTable::Clear() {
  // The size is kept. Names return to their defaults, scale types become stInterval, and IDs,
  // attributes, states, comment and all matrix values are cleared before the four events are
  // raised.
  for (int c = 1; c <= FNrOfCols; ++c) {
    FColName[static_cast<size_t>(c - 1)] = DefaultName('C', c);
    TVTypeSpec& vt = FVType[static_cast<size_t>(c - 1)];
    vt.MScaleType = stInterval;
    for (TNominalIDStr& id : vt.IDs) id.clear();
  }
  for (int r = 1; r <= FNrOfRows; ++r) FRowName[static_cast<size_t>(r - 1)] = DefaultName('R', r);
  std::fill(FColAtt.begin(), FColAtt.end(), 0);
  std::fill(FRowAtt.begin(), FRowAtt.end(), 0);
  std::fill(FCState.begin(), FCState.end(), uint8_t{0});
  FComment.clear();
  NumericData->Fill(0.0);
  ChangedNames();
  ChangedAttrib();
  ChangedCellStates();
  ChangedSetup();
}

void TDataTable::AssignAnotherDataMatrix(TMatrix* NewDMat) {
  // A null pointer or the matrix already in use is ignored.
  if (NewDMat == nullptr || NewDMat == NumericData) return;
  const int oldCols = FNrOfCols;
  const int oldRows = FNrOfRows;
  {
    // Only OnChange and OnChangeSetup are suspended here, so the data and setup events fire once
    // after the swap.
    TChangeEventsSuspended suspended(*this, false);
    // Only the table's own arrays follow the new size: the matrix being replaced
    // is either freed next or belongs to its caller, who keeps it as it is.
    const int nc = NewDMat->NrOfColumns();
    const int nr = NewDMat->NrOfRows();
    if (nc != FNrOfCols || nr != FNrOfRows) {
      ResizeArrays(nc, nr, false);
      RaiseResize(oldCols, oldRows);
    }
    // A previously borrowed matrix is unhooked so it stops calling this table. An owned one is
    // destroyed by the reset below.
    if (FExtMatAssigned) {
      NumericData->SetOnChange(nullptr);
      NumericData->SetOnSortExchange(nullptr);
    }
    // After this the table owns no matrix, and the destructor calls into NumericData, so the new
    // matrix must still exist when the table is destroyed.
    FOwnData.reset();
    NumericData = NewDMat;
    FExtMatAssigned = true;
    WireMatrix();
    // Every column becomes stInterval, so Elem reads the new matrix's values without rounding.
    for (TVTypeSpec& vt : FVType) vt.MScaleType = stInterval;
    RaiseResize(oldCols, oldRows);
  }
  ChangedData();
  ChangedSetup();
  ChangedNames();
  ChangedAttrib();
  ChangedCellStates();
}

void TDataTable::CopyFrom(const TDataTable* ExtTab, int SourceColLo, int SourceRowLo, int SourceColHi,
                          int SourceRowHi, int DestCol, int DestRow) {
  if (ExtTab == nullptr) return;
  {
    TChangeEventsSuspended suspended(*this, true);
    detail::TBlockWindow w;
    // When BlockCopyWindow returns false nothing is copied, but the data and cell-state events
    // still fire after the block.
    if (detail::BlockCopyWindow(ExtTab->FNrOfCols, ExtTab->FNrOfRows, FNrOfCols, FNrOfRows, SourceColLo,
                                SourceRowLo, SourceColHi, SourceRowHi, DestCol, DestRow, w)) {
      const auto [c0, c1, r0, r1, colShift, rowShift] = w;
      {
        const auto nr = static_cast<size_t>(r1 - r0 + 1);
        const auto firstSrcRow = static_cast<size_t>(r0 - 1);
        const auto firstDstRow = static_cast<size_t>(r0 + rowShift - 1);
        // A source that shares this table's values (or states) passes each
        // column through a buffer, and the columns are visited away from the
        // destination (as memmove does), so every cell receives its value from
        // before the copy.
        const bool sharedValues = ExtTab->NumericData == NumericData;
        const bool sharedStates = ExtTab == this;
        const auto noMemory = [this] { RaiseNoMemory(); };
        std::vector<double> values = detail::ScratchBuffer<double>(nr, noMemory);
        std::vector<uint8_t> states = detail::ScratchBuffer<uint8_t>(nr, noMemory);
        // A rightward shift visits columns from last to first, and any other shift from first to
        // last. Example: copying columns 1..3 to 2..4 visits 3, 2 and then 1.
        const bool backwards = colShift > 0;
        for (int64_t k = 0; k <= c1 - c0; ++k) {
          const int sc = static_cast<int>(backwards ? c1 - k : c0 + k);
          const int dc = static_cast<int>(sc + colShift);
          const std::span<const double> from = std::as_const(*ExtTab->NumericData).Column(sc);
          const std::span<double> to = NumericData->Column(dc);
          // have counts the source rows the matrix really holds, and fits counts the destination
          // rows it holds. Example: nr = 5 with the run starting at row 2 of a 3-row source column
          // gives have = 2, so three zeros follow.
          const size_t have = from.size() > firstSrcRow ? std::min(nr, from.size() - firstSrcRow) : 0;
          const size_t fits = to.size() > firstDstRow ? std::min(nr, to.size() - firstDstRow) : 0;
          // Values go straight into the destination only when the source matrix is a different one
          // and the whole run fits. Otherwise the buffer takes the run and only its first fits
          // values are copied out.
          const bool direct = !sharedValues && fits == nr;
          double* out = direct ? to.data() + firstDstRow : values.data();
          // Values as the source's Elem reads them: categorical ones rounded.
          if (ExtTab->IsCategorical(sc)) {
            for (size_t i = 0; i < have; ++i) out[i] = Round(from[firstSrcRow + i]);
          } else if (have > 0) {
            std::memcpy(out, from.data() + firstSrcRow, have * sizeof(double));
          }
          std::fill(out + have, out + nr, 0.0);
          if (!direct && fits > 0) std::memcpy(to.data() + firstDstRow, values.data(), fits * sizeof(double));
          // The state block always spans the table's counts, so all nr bytes are copied. In a
          // self-copy they pass through the buffer for the same reason as the values.
          const uint8_t* fromStates = ExtTab->StateColumn(sc) + firstSrcRow;
          if (sharedStates) {
            std::memcpy(states.data(), fromStates, nr);
            fromStates = states.data();
          }
          std::memcpy(StateColumn(dc) + firstDstRow, fromStates, nr);
        }
      }
    }
  }
  ChangedData();
  ChangedCellStates();
}

void TDataTable::CopyContentsFrom(const TDataTable* ExtTab) {
  if (ExtTab == nullptr) return;
  const int oldCols = FNrOfCols;
  const int oldRows = FNrOfRows;
  {
    TChangeEventsSuspended suspended(*this, true);
    // Resize brings both the arrays and the matrix to the source's size, so every index below is
    // valid in both tables.
    Resize(ExtTab->FNrOfCols, ExtTab->FNrOfRows);
    FComment = ExtTab->FComment;
    for (int c = 1; c <= FNrOfCols; ++c) {
      const auto ci = static_cast<size_t>(c - 1);
      FColName[ci] = ExtTab->FColName[ci];
      FColAtt[ci] = ExtTab->FColAtt[ci];
      const TVTypeSpec& src = ExtTab->FVType[ci];
      TVTypeSpec& dst = FVType[ci];
      dst.MScaleType = src.MScaleType;
      // Identifiers travel as NominalID reads them: a non-categorical source
      // column gives empty slots.
      if (IsCategoricalType(src.MScaleType)) {
        // When copying from itself, the assignment of a vector to itself is skipped.
        if (&src != &dst) dst.IDs = src.IDs;
      } else {
        for (TNominalIDStr& id : dst.IDs) id.clear();
      }
      // Values as the source's Elem reads them (categorical ones rounded).
      const std::span<const double> from = std::as_const(*ExtTab->NumericData).Column(c);
      const std::span<double> to = NumericData->Column(c);
      const bool round = IsCategoricalType(src.MScaleType);
      // rows is capped by the destination column's size. Source rows beyond the source matrix read
      // as 0.
      const size_t rows = std::min(to.size(), static_cast<size_t>(FNrOfRows));
      for (size_t r = 0; r < rows; ++r) {
        const double v = r < from.size() ? from[r] : 0.0;
        to[r] = round ? Round(v) : v;
      }
    }
    for (int r = 1; r <= FNrOfRows; ++r) {
      const auto ri = static_cast<size_t>(r - 1);
      FRowName[ri] = ExtTab->FRowName[ri];
      FRowAtt[ri] = ExtTab->FRowAtt[ri];
    }
    // After Resize both state blocks have the same size, so a plain copy fills the whole block.
    if (ExtTab != this) std::copy(ExtTab->FCState.begin(), ExtTab->FCState.end(), FCState.begin());
  }
  ChangedData();
  ChangedCellStates();
  ChangedSetup();
  ChangedNames();
  ChangedAttrib();
  RaiseResize(oldCols, oldRows);
}

bool TDataTable::CopyCellStatesFrom(const TDataTable* ExtTab) {
  // The sizes must match exactly; otherwise nothing is copied and no event fires.
  if (ExtTab == nullptr || ExtTab->FNrOfCols != FNrOfCols || ExtTab->FNrOfRows != FNrOfRows) return false;
  if (ExtTab != this) std::copy(ExtTab->FCState.begin(), ExtTab->FCState.end(), FCState.begin());
  ChangedCellStates();
  return true;
}

// Only the low byte of each attribute and of each scale type enters the checksum, at its index
// position, so two attributes that differ only above bit 7 give the same result.
std::string TDataTable::CRCofNamesAndAttributes() const {
  detail::TCrc8Registers regs;
  FeedText(regs, FComment);
  for (const TDTNameStr& n : FColName) FeedText(regs, n);
  for (size_t c = 0; c < FColAtt.size(); ++c) FeedAt(regs, static_cast<uint8_t>(FColAtt[c]), c + 1);
  for (const TDTNameStr& n : FRowName) FeedText(regs, n);
  for (size_t r = 0; r < FRowAtt.size(); ++r) FeedAt(regs, static_cast<uint8_t>(FRowAtt[r]), r + 1);
  for (size_t c = 0; c < FVType.size(); ++c) FeedAt(regs, FVType[c].MScaleType, c + 1);
  for (const TVTypeSpec& vt : FVType)
    for (const TNominalIDStr& id : vt.IDs) FeedText(regs, id);
  return regs.Result();
}

std::string TDataTable::CRCofCellStates() const {
  detail::TCrc8Registers regs;
  for (int c = 1; c <= FNrOfCols; ++c) {
    const uint8_t* st = StateColumn(c);
    // Each state byte is fed at its row number, so the same bytes in a different row order give a
    // different result.
    for (int r = 1; r <= FNrOfRows; ++r) FeedAt(regs, st[r - 1], static_cast<size_t>(r));
  }
  return regs.Result();
}

int TDataTable::FindColIndex(const std::string& ColID) const {
  return FindName(FColName, ColID);
}
int TDataTable::FindRowIndex(const std::string& RowID) const {
  return FindName(FRowName, RowID);
}
int TDataTable::MaxColNameLength() const {
  return LongestName(FColName);
}
int TDataTable::MaxRowNameLength() const {
  return LongestName(FRowName);
}

// ---- Notification ----

void TDataTable::ChangedData() {
  if (FOnChange) FOnChange(this);
}
void TDataTable::ChangedSetup() {
  if (FOnChangeSetup) FOnChangeSetup(this);
}
void TDataTable::ChangedNames() {
  if (FOnChangeNames) FOnChangeNames(this);
}
void TDataTable::ChangedAttrib() {
  if (FOnChangeAttrib) FOnChangeAttrib(this);
}
void TDataTable::ChangedCellStates() {
  if (FOnChangeCellSt) FOnChangeCellSt(this);
}

// A matrix resized on its own brings the arrays to its size here. New cells get state 0 and new
// rows and columns get default names, while the matrix values are left untouched because
// ResizeMatrix is false.
void TDataTable::DataHasChanged(TObject* /*Sender*/) {
  const int nc = NumericData->NrOfColumns();
  const int nr = NumericData->NrOfRows();
  if (nc != FNrOfCols || nr != FNrOfRows) {
    const int oldCols = FNrOfCols;
    const int oldRows = FNrOfRows;
    ResizeArrays(nc, nr, false);
    RaiseResize(oldCols, oldRows);
  }
  ChangedData();
}

void TDataTable::ExchangeDuringSort(TObject* /*Sender*/, uint8_t Kind, int Ix1, int Ix2, int First,
                                    int Last) {
  // Kind 1 means two columns were exchanged; any other Kind is handled as a row exchange.
  if (Kind == 1) {
    if (ValidCol(Ix1) && ValidCol(Ix2) && Ix1 != Ix2) {
      const auto a = static_cast<size_t>(Ix1 - 1);
      const auto b = static_cast<size_t>(Ix2 - 1);
      // Headers move only when FSortIncludeHd is set, while states inside First..Last always move
      // with the values.
      if (FSortIncludeHd) {
        std::swap(FColAtt[a], FColAtt[b]);
        std::swap(FVType[a], FVType[b]);
        std::swap(FColName[a], FColName[b]);
      }
      uint8_t* s1 = StateColumn(Ix1);
      uint8_t* s2 = StateColumn(Ix2);
      for (int r = std::max(First, 1); r <= std::min(Last, FNrOfRows); ++r) std::swap(s1[r - 1], s2[r - 1]);
      // The key row of a table sort moves with the columns even outside the range.
      if (ValidRow(FSortKeyRow) && (FSortKeyRow < First || FSortKeyRow > Last))
        std::swap(s1[FSortKeyRow - 1], s2[FSortKeyRow - 1]);
    }
  } else if (ValidRow(Ix1) && ValidRow(Ix2) && Ix1 != Ix2) {
    const auto a = static_cast<size_t>(Ix1 - 1);
    const auto b = static_cast<size_t>(Ix2 - 1);
    if (FSortIncludeHd) {
      std::swap(FRowAtt[a], FRowAtt[b]);
      std::swap(FRowName[a], FRowName[b]);
    }
    for (int c = std::max(First, 1); c <= std::min(Last, FNrOfCols); ++c)
      std::swap(FCState[StateIndex(c, Ix1)], FCState[StateIndex(c, Ix2)]);
    // The key column of a table sort moves with the rows even outside the range.
    if (ValidCol(FSortKeyCol) && (FSortKeyCol < First || FSortKeyCol > Last))
      std::swap(FCState[StateIndex(FSortKeyCol, Ix1)], FCState[StateIndex(FSortKeyCol, Ix2)]);
  }
  // The table's own handler hears every exchange, including those with invalid or equal indices
  // that changed nothing here.
  if (FOnSortExchange) FOnSortExchange(this, Kind, Ix1, Ix2, First, Last);
}

// Forwards the percentage with the table itself as sender.
void TDataTable::PercDone(TObject* /*Sender*/, int Percentage) {
  if (FOnPercentDone) FOnPercentDone(this, Percentage);
}

}  // namespace dari
