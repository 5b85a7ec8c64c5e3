// TDataTable: a rectangular table of cells for statistical data sets, columns
// being variables and rows objects. Every cell holds a double (in the TMatrix
// NumericData) and a one-byte cell state; every column has a name, an integer
// attribute, a measurement scale type and up to 150 nominal identifiers; every
// row has a name and an attribute; the table has a free comment.
//
// The table listens to NumericData: a change of the matrix raises the table's
// OnChange, and every exchange the matrix reports while it sorts moves the cell
// states (and, during a table sort that includes headers, names, attributes and
// variable descriptions) with the values. All indices are 1-based.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dari/base/types.h"
#include "dari/datatable/datatable_error.h"
#include "dari/matrix/matrix.h"
#include "dari/platform/component.h"
#include "dari/platform/streams.h"
#include "dari/vector/vector.h"

namespace dari {

namespace detail {
struct TImportedTable;
}

// Measurement scale of a column; the numeric order is the measurement level
// (higher = richer scale).
enum TMScaleType : uint8_t { stUnknown = 0, stNominal = 1, stOrdinal = 2, stInterval = 3, stRatio = 4 };

// Display names of the scale types, indexed by TMScaleType.
inline constexpr std::array<std::string_view, 5> MScaleTypeNames = {"Unknown", "Nominal", "Ordinal",
                                                                    "Interval", "Ratio"};

// A nominal identifier: at most 10 bytes (longer texts are cut wherever one is
// stored or compared, never inside a UTF-8 character).
using TNominalIDStr = std::string;
// A column or row name: at most 50 bytes, cut the same way.
using TDTNameStr = std::string;

// Number of nominal identifier slots of a column.
inline constexpr int NrOfNominalIDs = 150;

// Description of one column: its scale type and its identifiers. Slot k
// (1..150) is IDs[k - 1]; an empty string marks a free slot.
struct TVTypeSpec {
  TMScaleType MScaleType = stInterval;
  std::array<TNominalIDStr, NrOfNominalIDs> IDs;
};

// Delimiters of the delimiter-separated text form (CSV). csvUnknown asks the
// import to detect the delimiter from the first record.
enum TCSVDelimiters : uint8_t { csvComma, csvColon, csvSemicolon, csvTab, csvUnknown };

// The delimiter character of each TCSVDelimiters value ('\0' for csvUnknown).
inline constexpr std::array<char, 5> CSVDelimiters = {',', ':', ';', '\t', '\0'};

// Where and why a text import failed: Code is the import's result (0 when it
// succeeded), Line and Column the 1-based position in the text (Column counts
// bytes; both 0 when the failure has no position, such as an unreadable file).
struct TTextImportReport {
  int Code = 0;
  int Line = 0;
  int Column = 0;
  std::string Message;
};

// Results of the CSV import.
inline constexpr int csvOK = 0;
inline constexpr int csvCannotRead = -1;       // the file cannot be opened or read
inline constexpr int csvBadQuotes = -2;        // a quoted cell is not closed, or text follows its closing quote
inline constexpr int csvBadNumber = -3;        // a cell is neither a number nor a missing-value marker
inline constexpr int csvTooManyCells = -4;     // a record holds more cells than the header (first record)
inline constexpr int csvNoData = -5;           // no record (or, with column headers, no header record)
inline constexpr int csvTooLarge = -6;         // more than 2^31 - 1 rows or columns, or no memory for them

// A source of text, such as a user interface's clipboard: the table's imports
// read from it through this interface.
class TClipboard {
 public:
  virtual ~TClipboard() = default;
  // The text the source holds now (empty when it holds none).
  virtual std::string AsText() const = 0;
};

// Results of the table's ASC import besides those of ReadHeaderOfASC.
inline constexpr int ascBadRowAttribute = -5;  // a row attribute is not an integer in the int32 range
inline constexpr int ascBadValue = -6;         // a value is not a number (or the text ends early)
inline constexpr int ascUnknownForm = -7;      // the header's fourth flag is set
inline constexpr int ascTooLarge = -9;         // the block does not fit at the position, or no memory

// Raised after the dimensions of a table changed.
using TDataTableResizeEvent =
    std::function<void(TObject* Sender, int OldColumns, int OldRows, int NewColumns, int NewRows)>;

class TDataTable : public TComponent {
 public:
  // A table of 1 column x 1 row: value 0, state 0, names C-1 and R-1, attributes
  // 0, scale type stInterval with empty identifiers, an own NumericData. Raises
  // DARIDataTableError "Component "<Name>": failed to initialize (out of memory)"
  // when its storage cannot be had.
  explicit TDataTable(TComponent* AOwner = nullptr);
  // Frees the own matrix; an attached external matrix only loses the table's
  // OnChange and OnSortExchange handlers and stays alive.
  ~TDataTable() override;

  std::string ClassName() const override { return "TDataTable"; }

  // The matrix that holds the cell values (NrOfColumns x NrOfRows). Callers may
  // read and write its cells; to use another matrix call AssignAnotherDataMatrix
  // instead of writing this pointer.
  TMatrix* NumericData = nullptr;

  // ---- Size ----

  int NrOfColumns() const { return FNrOfCols; }
  int NrOfRows() const { return FNrOfRows; }
  // Change the number of columns (rows); a negative count is taken as 0. Values,
  // states, names and attributes of the kept part stay; new cells hold 0 with
  // state 0, new columns are named C-<n> with attribute 0 and stInterval, new
  // rows R-<n> with attribute 0. Raises OnResize (no other event) unless the
  // count is unchanged. When memory runs out the table is left exactly as it
  // was: DARIMatrixError from NumericData, or DARIDataTableError "Component
  // "<Name>": not enough memory on heap" for the table's own arrays.
  void SetNrOfColumns(int Nc) { Resize(Nc, FNrOfRows); }
  void SetNrOfRows(int Nr) { Resize(FNrOfCols, Nr); }
  // Both dimensions at once, with one OnResize; rules as above. A matrix whose
  // size was changed without an event is brought back to the table's size.
  void Resize(int NrCols, int NrRows);

  // Range rules of every ranged operation: (0, 0) is the whole extent, bounds are
  // clamped into it, reversed bounds exchanged. An empty extent gives the empty
  // range (1, 0).
  void MakeValidColRange(int& LowCol, int& HighCol) const;
  void MakeValidRowRange(int& LowRow, int& HighRow) const;

  // ---- Cells ----
  // Out-of-range cells read 0, "", false; writes to them are ignored without an
  // event (SetIsEmpty and SetIsImputed raise OnChange in every case).

  // The value in NumericData; in a stNominal or stOrdinal column rounded to the
  // nearest integer (halves to even), the stored value staying as it is.
  double Elem(int ACol, int ARow) const;
  // Stores Value into NumericData (which raises OnChange), then raises OnChange
  // once more. The cell state is not touched.
  void SetElem(int ACol, int ARow, double Value);

  // Identifier text of a categorical cell: the value rounded to k; slot k for k
  // in 1..150 (possibly empty), else k in decimal cut to 10 characters ("0",
  // "-3", "151"; "NAN", "INF", "-INF" for non-finite values). Empty for columns
  // that are not stNominal or stOrdinal.
  TNominalIDStr ElemNominal(int ACol, int ARow) const;
  // Stores the index of Value among the column's identifiers (ignoring case);
  // an identifier not found takes the first free slot. Raises OnChange (twice,
  // as SetElem). No free slot: DARIDataTableError "Component "<Name>": number of
  // available nominal values exceeded", nothing stored. Scale type and cell
  // state are never changed; a non-categorical column takes a new slot on each
  // call, and an empty Value marks the first free slot, which stays empty.
  void SetElemNominal(int ACol, int ARow, const std::string& Value);

  // The state byte: bit values 1 (no usable number), 2 (empty), 32 (imputed),
  // 64 and 128 (markings), 4, 8, 16 (free for callers). New cells have 0.
  uint8_t CellState(int ACol, int ARow) const;
  // Raises OnChangeCellState only when the byte differs from the stored one.
  void SetCellState(int ACol, int ARow, uint8_t Value);
  // True when neither bit value 1 nor 2 is set.
  bool IsNumber(int ACol, int ARow) const;
  // Bit value 2. The setter sets or clears it through SetCellState, then raises
  // OnChange.
  bool IsEmpty(int ACol, int ARow) const;
  void SetIsEmpty(int ACol, int ARow, bool Value);
  // Bit value 32, with the setter's rules of SetIsEmpty.
  bool IsImputed(int ACol, int ARow) const;
  void SetIsImputed(int ACol, int ARow, bool Value);

  // ---- Names, attributes, scale types, comment ----

  // Setters cut the name to 50 bytes and raise OnChangeNames.
  TDTNameStr ColName(int ColNr) const;
  void SetColName(int ColNr, const std::string& HLine);
  TDTNameStr RowName(int RowNr) const;
  void SetRowName(int RowNr, const std::string& HLine);

  // Setters raise OnChangeAttrib.
  int32_t ColAttrib(int ColNr) const;
  void SetColAttrib(int ColNr, int32_t Attrib);
  int32_t RowAttrib(int RowNr) const;
  void SetRowAttrib(int RowNr, int32_t Attrib);

  // stUnknown out of range. The setter keeps the identifiers and raises
  // OnChangeSetup; a value beyond stRatio is ignored.
  TMScaleType MScaleType(int ColNr) const;
  void SetMScaleType(int ColNr, TMScaleType Value);

  const std::string& Comment() const { return FComment; }
  // Stores Text without its control characters, raises OnChangeSetup.
  void SetComment(const std::string& Text);

  // ---- Nominal identifiers ----

  // Slot OrdVal (1..150) of a stNominal or stOrdinal column; "" for other
  // columns or indices out of range.
  TNominalIDStr NominalID(int ColIx, int OrdVal) const;
  TNominalIDStr GetNominalID(int ColIx, int OrdVal) const { return NominalID(ColIx, OrdVal); }
  // An empty MScaleID empties the slot whatever the scale type; a non-empty one
  // (cut to 10 bytes) is stored only in a stNominal or stOrdinal column.
  // OnChangeSetup in both cases; indices out of range: nothing, no event.
  void SetNominalID(int ColIx, int OrdVal, const std::string& MScaleID);

  // Index 1..150 of ID (cut to 10 bytes) among the column's identifiers, the
  // first slot that matches; IgnoreCase folds A..Z only. 0 when absent, ID is
  // empty, Col is out of range or the column is neither stNominal nor stOrdinal.
  int OrdinalOfNominalID(int Col, const std::string& ID, bool IgnoreCase) const;
  // Index of MScaleID (cut to 10 bytes, found ignoring case), or the first free
  // slot that now holds it; the column becomes stNominal and OnChangeSetup is
  // raised. 0, nothing changed, for a column out of range or without a free slot.
  int AddNominalID(int Col, const std::string& MScaleID);
  // Empties all 150 identifiers (scale type unchanged), raises OnChangeSetup.
  void ClearNominalIDs(int Col);
  // Numbers of the stNominal and stOrdinal columns, ascending.
  TIntArray ListOfCategorialVars() const;
  // Highest scale type in the column range, never below stNominal (an empty
  // table gives stNominal).
  TMScaleType FindHighestMLevel(int FirstCol, int LastCol) const;
  // Lowest scale type in the column range, starting from stRatio (an empty table
  // gives stRatio).
  TMScaleType FindLowestMLevel(int FirstCol, int LastCol) const;

  // ---- Attributes in bulk ----

  // Number of distinct column (row) attribute values; 0 without columns (rows).
  int ColAttribLevels() const;
  int RowAttribLevels() const;
  // Extreme attribute of the range. Col (Row) is set to 0, then to the number of
  // each later element that holds a strictly larger (smaller) value than the
  // running extreme, which starts with the range's first element: it stays 0
  // when the first element holds the extreme. An empty table answers 0.
  int32_t MaxColAttrib(int FirstCol, int LastCol, int& Col) const;
  int32_t MinColAttrib(int FirstCol, int LastCol, int& Col) const;
  int32_t MaxRowAttrib(int FirstRow, int LastRow, int& Row) const;
  int32_t MinRowAttrib(int FirstRow, int LastRow, int& Row) const;
  // Every column (row) attribute := Attrib; OnChangeAttrib.
  void SetColAttributes(int32_t Attrib);
  void SetRowAttributes(int32_t Attrib);
  // Every attribute := (attribute AND NOT Mask) OR (Attrib AND Mask); OnChangeAttrib.
  void SetColAttributes(int32_t Attrib, uint32_t Mask);
  void SetRowAttributes(int32_t Attrib, uint32_t Mask);

  // ---- Whole table ----

  // Names back to C-<n> and R-<n>, states and attributes 0, every column
  // stInterval with empty identifiers, the comment empty, values 0; the size is
  // kept. Raises OnChange (from the matrix), then OnChangeNames, OnChangeAttrib,
  // OnChangeCellState, OnChangeSetup.
  void Clear();

  // Makes NewDMat the table's NumericData: the table takes its size (names,
  // attributes, states adapted as by Resize, which raises OnResize when the size
  // differs), frees its own matrix, sets every column to stInterval (identifiers
  // kept) and wires the matrix's OnChange and OnSortExchange to itself. Then
  // OnResize (old and new size), OnChange, OnChangeSetup, OnChangeNames,
  // OnChangeAttrib, OnChangeCellState. The caller keeps NewDMat alive as long as
  // the table uses it. A previously attached matrix is neither resized nor
  // freed; it only loses the table's handlers. Null or the current NumericData:
  // nothing happens.
  void AssignAnotherDataMatrix(TMatrix* NewDMat);

  // Copies values (ExtTab's Elem, so categorical values arrive rounded) and
  // states of the source block (each bound clamped into ExtTab, reversed bounds
  // exchanged) so that its first cell lands at (DestCol, DestRow); cells outside
  // this table are skipped. Names, attributes and scale types are not copied.
  // Raises OnChange and OnChangeCellState once. ExtTab may be this table,
  // overlapping blocks included. Null: nothing.
  void CopyFrom(const TDataTable* ExtTab, int SourceColLo, int SourceRowLo, int SourceColHi, int SourceRowHi,
                int DestCol, int DestRow);
  // Makes this table a copy of ExtTab: size (Resize), comment, column names,
  // attributes, scale types, identifiers (a non-categorical source column gives
  // empty slots), values (ExtTab's Elem), row names and attributes, states.
  // Raises OnChange, OnChangeCellState, OnChangeSetup, OnChangeNames,
  // OnChangeAttrib, then OnResize (old and new size) even when the size is the
  // same. Null: nothing.
  void CopyContentsFrom(const TDataTable* ExtTab);
  // Copies every state from a table of the same size and raises
  // OnChangeCellState: true. Another size or null: false, nothing changed.
  bool CopyCellStatesFrom(const TDataTable* ExtTab);

  // 64-character checksum (eight CRC-32 registers; a byte at position p of its
  // item goes to register p mod 8) of, in this order: the comment, each column
  // name, each column attribute's lowest byte (position = column number), each
  // row name, each row attribute's lowest byte (position = row number), each
  // column's scale type (position = column number), and each column's
  // identifiers 1..150; positions in texts count bytes from 1.
  std::string CRCofNamesAndAttributes() const;
  // 64-character checksum of the states, column by column, position = row number.
  std::string CRCofCellStates() const;

  // Number of the first column (row) whose name equals ColID (cut to 50 bytes),
  // both without leading and trailing blanks and with a..z folded to upper case;
  // 0 when none matches.
  int FindColIndex(const std::string& ColID) const;
  int FindRowIndex(const std::string& RowID) const;
  // Length in bytes of the longest column (row) name; 0 without columns (rows).
  int MaxColNameLength() const;
  int MaxRowNameLength() const;

  // Tags of the table's XML form, in this order; TDTxmlTagTexts holds their
  // texts. Declared in the class because the matrices and the Kohonen map have
  // tags of the same names.
  enum TDTxmlTags : uint8_t {
    xmlDataTableId, xmlDataTableEndId, xmlComment, xmlSize, xmlColNames, xmlRowNames, xmlColAttrib,
    xmlRowAttrib, xmlColId, xmlRowId, xmlDataCells, xmlCellID, xmlVarType, xmlVarIdentifier, xmlInvalid
  };
  static constexpr std::array<std::string_view, 15> TDTxmlTagTexts = {
      "datatable", "/datatable", "comment", "size", "colnames", "rownames", "colattrib", "rowattrib",
      "col",       "row",        "datacells", "cell", "vardef", "idf",      "invalid"};

  // ---- Delimiter-separated text (datatable_csv.cpp; the form is in docs/formats.md) ----

  // Writes the table as delimiter-separated text: optionally a comment line
  // ("# " and the comment), optionally a header record of the column names
  // (its first cell empty when row names follow, then "attribute" when row
  // attributes follow), then one record per row: optionally the row name and
  // the row attribute, then the cells. A cell whose state marks it empty or
  // not a number is written as an empty cell; values are written with "." as
  // decimal separator, Precision significant digits (1..17; any other value
  // gives the shortest text that reads back exactly). Texts holding the
  // delimiter, a double quote, a line break or leading or trailing blanks are
  // enclosed in double quotes with inner quotes doubled. Records end in CR LF.
  // csvUnknown writes with commas. The result is empty on success, else the
  // message of the failure (the file could not be created or written).
  std::string ExportAsCSV(const std::string& FName, int Precision, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                          bool IncludeRowHeaders) const;
  std::string ExportAsCSV(const std::string& FName, int Precision, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                          bool IncludeRowHeaders, bool IncludeRowAttributes) const;
  std::string ExportAsCSV(const std::string& FName, int Precision, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                          bool IncludeRowHeaders, bool IncludeRowAttributes, bool IncludeComment) const;
  // The same text, returned instead of written.
  std::string CSVText(int Precision, TCSVDelimiters Delimiter, bool IncludeColHeaders, bool IncludeRowHeaders,
                      bool IncludeRowAttributes, bool IncludeComment) const;
  // Writes CSVText to an open stream; the result as for the file form.
  std::string ExportAsCSV(std::ostream& Out, int Precision, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                          bool IncludeRowHeaders, bool IncludeRowAttributes, bool IncludeComment) const;

  // Reads delimiter-separated text (UTF-8, an initial byte-order mark skipped;
  // records end in LF, CR LF or CR; quoted cells may hold delimiters, doubled
  // quotes and line breaks). Lines starting with "#" before the first record
  // form the comment. With IncludeColHeaders the first record names the
  // columns (its first cell is skipped when IncludeRowHeaders); without it the
  // columns are C-1, C-2 ... With IncludeRowHeaders each record starts with
  // the row name. Blank lines are skipped. Numbers are read with "." as decimal
  // separator whatever the locale; a cell that is empty, blank, "NA", "N/A",
  // "#N/A" or "NaN" (any case) is missing: value 0 with state 3 (not a number,
  // empty). A record shorter than the header has missing cells at its end.
  // The table takes the size of the text (every column stInterval, attributes
  // 0) and raises OnResize (when the size changes), OnChange, OnChangeNames,
  // OnChangeAttrib, OnChangeCellState and OnChangeSetup. Returns csvOK or one of
  // the negative csv... codes; on failure the table is left exactly as it was.
  // csvUnknown (or any value beyond it) takes the most frequent of tab, semicolon, comma and colon
  // outside quotes in the first record (comma when none occurs).
  int ImportFromCSV(const std::string& FName, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                    bool IncludeRowHeaders);
  // The same, reporting the line and column of the failure in Report.
  int ImportFromCSV(const std::string& FName, TCSVDelimiters Delimiter, bool IncludeColHeaders,
                    bool IncludeRowHeaders, TTextImportReport& Report);
  // The same from text in memory, and from the rest of an open stream.
  int ImportCSVText(std::string_view Text, TCSVDelimiters Delimiter, bool IncludeColHeaders, bool IncludeRowHeaders,
                    TTextImportReport& Report);
  int ImportFromCSV(std::istream& In, TCSVDelimiters Delimiter, bool IncludeColHeaders, bool IncludeRowHeaders,
                    TTextImportReport& Report);

  // ---- ASC text (datatable_asc.cpp; the form is in docs/formats.md) ----

  // Writes the table in the ASC form: comment, column count, row count, the
  // flags "TRUE TRUE TRUE" (row attributes, column names, row names), the
  // quoted column names, then per row the attribute, the quoted name and the
  // values (Precision significant digits, 1..17, else the shortest exact
  // text; "NA" for a cell that is empty or not a number). Double quotes inside
  // names are written as "'". The result is empty on success, else the message
  // of the failure.
  std::string ExportAsASC(const std::string& FName, int Precision) const;
  std::string ExportAsASC(TStream& OutStream, int Precision) const;
  void ExportAsASC(std::ostream& Out, int Precision) const;
  std::string ASCText(int Precision) const;

  // Replaces the table by the contents of an ASC text (any column and row
  // count; names and row attributes as the header's flags say; "NA" or "NaN"
  // cells are missing: value 0, state 3). Returns 0, ascBadRowAttribute,
  // ascBadValue, ascUnknownForm, ascTooLarge or a code of ReadHeaderOfASC; on
  // failure the table is unchanged. Events as ImportFromCSV.
  int ImportASC(const std::string& FName);
  int ImportASC(TStream& InStream);
  int ImportASC(const TClipboard& ClipBd);
  int ImportASCText(std::string_view Text);

  // Pastes the block of an ASC text into the table with its first cell at
  // (PosX, PosY) (values below 1 taken as 1), enlarging the table when the
  // block reaches beyond it. Values and states of the covered cells are
  // replaced; with ReplaceIDs the names (and row attributes) the text carries
  // replace those of the covered columns and rows. Codes as ImportASC; on
  // failure the table is unchanged. Raises OnResize when the table grew, then
  // OnChange, OnChangeCellState and, with ReplaceIDs, OnChangeNames and
  // OnChangeAttrib.
  int ReadFromASC(const std::string& FName, int PosX, int PosY, bool ReplaceIDs);
  int ReadFromASC(TStream& InStream, int PosX, int PosY, bool ReplaceIDs);
  int ReadFromASC(const TClipboard& ClipBd, int PosX, int PosY, bool ReplaceIDs);
  int ReadFromASCText(std::string_view Text, int PosX, int PosY, bool ReplaceIDs);

  // ---- XML (datatable_xml.cpp; the form is in docs/formats.md) ----

  // Write the whole table (comment, size, names, attributes, scale types and
  // identifiers, every cell with its state) as one <datatable id="DataID">
  // element, after an XML declaration when CreateHeader. Values are written
  // with Precision significant digits (1..17), otherwise as the shortest text
  // that reads back exactly. SaveAsXMLFile writes the declaration and raises
  // DARIDataTableError "Component "<Name>": cannot write XML file "<FName>""
  // when the file cannot be written; stream write failures raise EStreamError.
  void SaveAsXMLFile(const std::string& FName, int Precision, const std::string& DataID) const;
  void WriteToXMLStream(TStream* OutStream, bool CreateHeader, int Precision, const std::string& DataID) const;
  void WriteToOpenXMLFile(std::ostream& OutFile, bool CreateHeader, int Precision, const std::string& DataID) const;
  std::string XMLText(bool CreateHeader, int Precision, const std::string& DataID) const;

  // Read the first <datatable> element whose id is DataID (any when DataID is
  // empty) and make the table its copy, with the events of ImportFromCSV. False,
  // the table unchanged and no event, for a missing or malformed element, a
  // size that is negative or larger than the element could describe, an index
  // outside the size, a value that is not a number, a state beyond 255 or an
  // unknown scale type. ReadFromXMLString starts at byte StartAt (0-based) of
  // InString and sets StartAt after the element and its line end on success. The stream reader
  // leaves the stream after the element (at its start on failure); the
  // open-file reader reads lines up to the one that closes the element.
  bool LoadFromXMLFile(const std::string& FName, const std::string& DataID);
  bool ReadFromXMLStream(TStream* InStream, const std::string& DataID);
  bool ReadFromXMLString(const std::string& InString, int& StartAt, const std::string& DataID);
  bool ReadFromOpenXMLFile(std::istream& InFile, const std::string& DataID);
  // ---- Statistics over cells (datatable_stats.cpp) ----
  // Every ranged member normalises its column and row range first (0, 0 is the
  // whole extent). Cells are visited column by column, rows ascending. Number
  // cells have neither bit value 1 nor 2 in their state; NumCells are the number
  // cells of numeric (stInterval, stRatio) columns; ValidCells the number cells
  // of any column; a number cell is marked by a mask m when state AND m AND 252
  // is not 0. Values are raw unless stated; sums run in double, in eight lanes
  // per column position (the order of TMatrix::MeanVar). Counts beyond the int
  // range are reported as INT_MAX.

  int CountNumCells(int LowCol, int LowRow, int HighCol, int HighRow) const;
  int CountValidCells(int LowCol, int LowRow, int HighCol, int HighRow) const;
  // Cells with bit value 2 (32), whatever their column.
  int CountEmptyCells(int LowCol, int LowRow, int HighCol, int HighRow) const;
  int CountImputedCells(int LowCol, int LowRow, int HighCol, int HighRow) const;
  // Sum of the NumCells; NumData their number.
  double SumOfNumCells(int LowCol, int LowRow, int HighCol, int HighRow, int& NumData) const;
  // Sum of the cells of numeric columns marked by CellState; NumData their number.
  double SumOfMarkedCells(int LowCol, int LowRow, int HighCol, int HighRow, uint8_t CellState,
                          int& NumData) const;
  // Extremes of the NumCells (marked cells of any column; ValidCells with
  // categorical values rounded): each strictly smaller (larger) value replaces
  // the running one, which starts at uc_MaxReal (-uc_MaxReal), so no cell
  // leaves these start values. Returns the number of cells.
  int MinMaxOfNumCells(int LowCol, int LowRow, int HighCol, int HighRow, double& Minimum,
                       double& Maximum) const;
  int MinMaxOfMarkedCells(int LowCol, int LowRow, int HighCol, int HighRow, uint8_t CellState,
                          double& Minimum, double& Maximum) const;
  int MinMaxOfValidCells(int LowCol, int LowRow, int HighCol, int HighRow, double& Minimum,
                         double& Maximum) const;
  // Mean Sx/n (0 for no cell) and variance (Sxx - Sx^2/n)/(n - 1), which is 1
  // for fewer than three cells, of the NumCells (of the marked cells of numeric
  // columns). Returns n.
  int MeanVarOfNumCells(int LowCol, int LowRow, int HighCol, int HighRow, double& Mean,
                        double& Variance) const;
  int MeanVarOfMarkedCells(int LowCol, int LowRow, int HighCol, int HighRow, uint8_t CellState, double& Mean,
                           double& Variance) const;
  // exp(mean of ln x) over the positive NumCells, 0 when a cell holds 0 or no
  // cell is selected; NumData the number of positive cells. A negative value
  // raises DARIMatrixError "Component "<Name>": negative argument passed to
  // GeometricMean".
  double GeometricMeanOfNumCells(int LowCol, int LowRow, int HighCol, int HighRow, int& NumData) const;
  // n / sum(1/x) over the NumCells, 0 for no cell; NumData = n. A value <= 0
  // raises DARIMatrixError "Component "<Name>": negative or zero argument
  // passed to HarmonicMean".
  double HarmonicMeanOfNumCells(int LowCol, int LowRow, int HighCol, int HighRow, int& NumData) const;
  // Percentile (prob in percent, clamped into 0..100) of the NumCells (marked
  // cells of numeric columns): with the n values sorted, position
  // (n - 1) prob / 100 interpolated between its neighbours; 0 for no value, the
  // largest for prob 100. NumData = n. A buffer that cannot be had raises
  // DARIMatrixError "Component "<Name>": not enough memory on heap".
  double PercentileOfNumCells(double prob, int LowCol, int LowRow, int HighCol, int HighRow,
                              int& NumData) const;
  double PercentileOfMarkedCells(double prob, int LowCol, int LowRow, int HighCol, int HighRow,
                                 uint8_t CellState, int& NumData) const;
  // Quartiles of the NumCells at the 1-based positions (n + 1) q, interpolated;
  // a position before the first value takes the first, one beyond n - 1 the
  // largest (1, 2, 3 give 1, 2, 3). No value: all 0; NumData = n; true. A
  // buffer that cannot be had raises DARIDataTableError "Component "<Name>":
  // not enough memory on heap".
  bool QuartilesOfNumCells(int LowCol, int LowRow, int HighCol, int HighRow, double& Q1, double& Q2,
                           double& Q3, int& NumData) const;
  // Copies the number cells of any column (CellState 255), or those whose state
  // shares a bit with CellState, in visiting order to elements 1, 2, ... of
  // DestVect, which ends with one element per copied cell (a single 0 when none
  // is). Returns the number copied; null DestVect: 0, nothing done.
  int CopyCellsToVector(int LowCol, int LowRow, int HighCol, int HighRow, uint8_t CellState,
                        TVector* DestVect) const;
  // Cells of one column (row) whose state shares a bit with StateMask; 0 for an
  // index outside the table.
  int CountMarkedCellsInColumn(int Col, uint8_t StateMask) const;
  int CountMarkedCellsInRow(int Row, uint8_t StateMask) const;
  // Whether a state of the column (row) shares a bit with CellState; false for
  // an index outside the table.
  bool IfColHasCellState(int col, uint8_t CellState) const;
  bool IfRowHasCellState(int row, uint8_t CellState) const;
  // True when every raw value of the column equals the one in row 1 (states
  // ignored); false for a column outside the table.
  bool IsConstantColumn(int ColIx) const;
  // True when the column holds exactly two distinct raw values: v1 the one in
  // row 1, v2 the first other one. v1, v2 are 0 unless found; false for fewer
  // than two rows or a column outside the table.
  bool CheckDichotomousColumn(int col, double& v1, double& v2) const;
  // Covariance-type matrix of columns LoC..HiC (not normalised; a column outside
  // the table has no number cells) over the rows LoR..HiR (normalised once) into
  // the leading m x m block of CovarMat, m = HiC - LoC + 1. A row counts for a
  // pair when both its cells are number cells; values are read as Elem does.
  // Mode 0: sum xy / (n - 1); 1: sum (x - mean)(y - mean) / (n - 1), the means
  // from MeanVarOfNumCells (0 for a non-numeric column); 2: Pearson correlation
  // (0 for n < 3 or a constant column; diagonal 1); 3: its square; 4:
  // sum (x - y)^2 / (n - 1); other modes 0. A pair with fewer than two counted
  // rows gives 0 in modes 0, 1, 4. Sets AbortMathProc to false, steps the
  // progress counter once per column of the mean pass (modes >= 1) and of the
  // main pass and reads AbortMathProc before each column of the main pass; an
  // abort returns false, the columns done so far written. False, nothing
  // written, for a null or too small CovarMat.
  bool CalcCovar(TMatrix* CovarMat, int LoC, int HiC, int LoR, int HiR, int Mode);

  // ---- Transforms and bulk state operations (datatable_stats.cpp) ----

  // Each numeric column with a NumCells variance > 0 becomes (x - mean)/sd in
  // its number cells. Means[c] and StdDevs[c] receive every numeric column's
  // mean and standard deviation (0 for a variance rounded below 0) where the
  // vectors are given and long enough. OnChange once if a column changed.
  void StandardizeNumCellColumns(TVector* Means, TVector* StdDevs);
  // The same per row (mean and variance over the numeric columns; every number
  // cell of the row is transformed), results at index r, then OnChange. A
  // stNominal or stOrdinal column raises DARIDataTableError "standardization of
  // rows is not possible with nominal or ordinal variables", nothing changed.
  void StandardizeNumCellRows(TVector* Means, TVector* StdDevs);
  // Subtracts each numeric column's NumCells mean from its number cells; Means[c]
  // receives it; OnChange.
  void MeanCenterNumCellColumns(TVector* Means);
  // The same per row; a categorical column raises DARIDataTableError "mean
  // centering of rows is not possible with nominal or ordinal variables".
  void MeanCenterNumCellRows(TVector* Means);
  // Writes Value through NumericData into every cell whose state shares a bit
  // with StateMask (states unchanged); one more OnChange when any was written.
  // Returns their number.
  int FillMarkedCells(double Value, uint8_t StateMask);
  // Every state := CellState; OnChangeCellState.
  void SetAllCellStates(uint8_t CellState);
  // Every state := state XOR StateMask; OnChangeCellState.
  void InvertCellStates(uint8_t StateMask);
  // Clears bit values 64 and 128 in every state; OnChangeCellState.
  void UnmarkAllCells();
  // Exchanges bit values 64 and 128 in every state; OnChangeCellState.
  void ExchangeMarkings();

  // ---- Reordering (datatable_order.cpp) ----

  // Sorts rows LowRow..HighRow by column SortColIx through NumericData's
  // SortRows (comb sort, equal keys never exchanged): the values of columns
  // LowCol..HighCol and of the key column move, their cell states with them,
  // and with IncludeHeaders the row names and attributes (then OnChangeNames
  // and OnChangeAttrib). OnChange comes from the matrix; OnSortExchange is
  // raised for every exchange when assigned. Without an OnSortExchange handler
  // the key is sorted once and everything else gathered into place, the same
  // arrangement.
  void SortRows(int SortColIx, bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow,
                bool IncludeHeaders);
  // The same for columns LowCol..HighCol by row SortRowIx (headers: column
  // names, attributes and descriptions).
  void SortCols(int SortRowIx, bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow,
                bool IncludeHeaders);
  // Comb sort of the block's rows (columns) by their names, compared byte by
  // byte (a proper prefix first), with IgnoreCase after folding A..Z. An
  // exchange moves the two names and attributes (for columns also the
  // descriptions) and, within the block, the values (through NumericData's
  // SetVal) and states, then raises OnSortExchange (2, i, j, LowCol, HighCol)
  // for rows, (1, i, j, LowRow, HighRow) for columns. Then OnChange and
  // OnChangeNames; nothing for a range of one row (column).
  void SortRowNames(bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow);
  void SortRowNames(bool Ascending, bool IgnoreCase, int LowCol, int LowRow, int HighCol, int HighRow);
  void SortColNames(bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow);
  void SortColNames(bool Ascending, bool IgnoreCase, int LowCol, int LowRow, int HighCol, int HighRow);
  // The same by the signed attributes; OnChange and OnChangeAttrib at the end.
  void SortRowAttributes(bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow);
  void SortColAttributes(bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow);
  // Exchange two whole rows (columns) with values, states, names, attributes
  // (and descriptions), then OnChange, OnChangeCellState, OnChangeAttrib,
  // OnChangeNames, OnChangeSetup. An index outside the table: nothing, no event.
  void ExchangeRows(int r1, int r2);
  void ExchangeColumns(int c1, int c2);
  // Reverse the order of all rows (columns) with everything attached; the five
  // events of ExchangeRows.
  void MirrorRows();
  void MirrorColumns();
  // Inserts an empty row (column) at ix, 1 <= ix <= count + 1 (otherwise
  // nothing): the rows from ix on move one place down, taking attribute, name,
  // states and values (as Elem reads them: categorical ones rounded); the new
  // row has attribute 0, an empty name, values 0 and states 0. A moved column
  // takes its scale type, and its identifiers when it is categorical (empty
  // slots otherwise); a new column is stInterval with empty identifiers.
  // OnResize, then OnChange, OnChangeCellState, OnChangeAttrib, OnChangeNames,
  // OnChangeSetup.
  void InsertRow(int ix);
  void InsertColumn(int ix);
  // Removes row (column) ix when 1 <= ix <= count and count >= 2; the rows after
  // it move up with attribute, name, raw values and states; a moved column takes
  // its scale type, and its identifiers only when it is categorical. Events as
  // InsertRow.
  void RemoveRow(int ix);
  void RemoveColumn(int ix);
  // Reshapes the C x R table into long form: q = 1 (+1 with ColHeadsAsVar, +2
  // with IncludeColRowNumbers) columns and R*C rows, former cell (k, r) in row
  // (k - 1) R + r. Column 1 holds k with ColHeadsAsVar (nominal, identifiers
  // "k:<name of column k>" cut to 10 bytes, named "(column)"); columns q - 2 and
  // q - 1 hold k and r with IncludeColRowNumbers ("(col. index)",
  // "(row index)"); column q "(data)" holds the former Elem and state and takes
  // the table's highest scale level. Rows take the former row's name and
  // attribute. Other states, attributes and scale types stay as the resize
  // left them. OnResize, then OnChangeSetup, OnChangeNames, OnChangeAttrib,
  // OnChangeCellState, OnChange. R*C beyond the int range, or storage that
  // cannot be had: DARIDataTableError "Component "<Name>": not enough memory
  // on heap", the table unchanged.
  void Serialize(bool ColHeadsAsVar, bool IncludeColRowNumbers);

  // ---- Notification ----

  // Raise OnChange, OnChangeSetup, OnChangeNames, OnChangeAttrib and
  // OnChangeCellState respectively, when assigned, with the table as Sender.
  void ChangedData();
  void ChangedSetup();
  void ChangedNames();
  void ChangedAttrib();
  void ChangedCellStates();
  // The handler wired to NumericData.OnChange. When the matrix now has another
  // size (a caller resized it directly) the table first adapts its states,
  // names, attributes and descriptions to it and raises OnResize; then ChangedData.
  void DataHasChanged(TObject* Sender);
  // The handler wired to NumericData.OnSortExchange. Kind 1: columns Ix1 and Ix2
  // were exchanged within rows First..Last; other kinds: rows Ix1 and Ix2 within
  // columns First..Last. The two columns' (rows') states in that range are
  // exchanged, and while a table sort runs also the states of its key row
  // (column) when it lies outside that range; while a table sort that includes
  // headers runs, also their names, attributes and (for columns) descriptions.
  // Indices outside the table are ignored. Then OnSortExchange with the table as Sender and the same values.
  void ExchangeDuringSort(TObject* Sender, uint8_t Kind, int Ix1, int Ix2, int First, int Last);
  // Raises OnPercentDone with the table as Sender.
  void PercDone(TObject* Sender, int Percentage);

  const TNotifyEvent& OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Handler) { FOnChange = std::move(Handler); }
  const TNotifyEvent& OnChangeSetup() const { return FOnChangeSetup; }
  void SetOnChangeSetup(TNotifyEvent Handler) { FOnChangeSetup = std::move(Handler); }
  const TNotifyEvent& OnChangeNames() const { return FOnChangeNames; }
  void SetOnChangeNames(TNotifyEvent Handler) { FOnChangeNames = std::move(Handler); }
  const TNotifyEvent& OnChangeCellState() const { return FOnChangeCellSt; }
  void SetOnChangeCellState(TNotifyEvent Handler) { FOnChangeCellSt = std::move(Handler); }
  const TNotifyEvent& OnChangeAttrib() const { return FOnChangeAttrib; }
  void SetOnChangeAttrib(TNotifyEvent Handler) { FOnChangeAttrib = std::move(Handler); }
  const TOnPercentDoneEvent& OnPercentDone() const { return FOnPercentDone; }
  void SetOnPercentDone(TOnPercentDoneEvent Handler) { FOnPercentDone = std::move(Handler); }
  const TDataTableResizeEvent& OnResize() const { return FOnResize; }
  void SetOnResize(TDataTableResizeEvent Handler) { FOnResize = std::move(Handler); }
  const TSortExchgEvent& OnSortExchange() const { return FOnSortExchange; }
  void SetOnSortExchange(TSortExchgEvent Handler) { FOnSortExchange = std::move(Handler); }

 private:
  friend struct TDataTableTestAccess;
  friend struct TTableCellsView;
  class TChangeEventsSuspended;
  class TMatrixChangeDetached;

  bool ValidCell(int ACol, int ARow) const {
    return ACol >= 1 && ACol <= FNrOfCols && ARow >= 1 && ARow <= FNrOfRows;
  }
  bool ValidCol(int ColNr) const { return ColNr >= 1 && ColNr <= FNrOfCols; }
  bool ValidRow(int RowNr) const { return RowNr >= 1 && RowNr <= FNrOfRows; }
  bool IsCategorical(int ColNr) const {
    const TMScaleType t = FVType[static_cast<size_t>(ColNr - 1)].MScaleType;
    return t == stNominal || t == stOrdinal;
  }
  // Index of cell (c, r) in FCState: column-first, NrOfRows states per column,
  // the order of NumericData's values.
  size_t StateIndex(int ACol, int ARow) const {
    return static_cast<size_t>(ACol - 1) * static_cast<size_t>(FNrOfRows) + static_cast<size_t>(ARow - 1);
  }
  uint8_t* StateColumn(int ACol) {
    return FCState.data() + static_cast<size_t>(ACol - 1) * static_cast<size_t>(FNrOfRows);
  }
  const uint8_t* StateColumn(int ACol) const {
    return FCState.data() + static_cast<size_t>(ACol - 1) * static_cast<size_t>(FNrOfRows);
  }

  // Brings states, names, attributes and descriptions to Nc x Nr (and, when
  // ResizeMatrix, NumericData too); everything new is allocated before anything
  // is replaced, so a failure leaves the table as it was. No event.
  void ResizeArrays(int Nc, int Nr, bool ResizeMatrix);
  // Makes the table the imported one (size, names, attributes, values,
  // states, comment; every column stInterval) and raises the import's events.
  // A memory failure while resizing leaves the table as it was.
  void CommitImport(detail::TImportedTable& T);
  void WireMatrix();
  // Exchange of two rows (columns) by a name or attribute sort within the block.
  void SortExchangeRows(int i, int j, int LowCol, int HighCol);
  void SortExchangeCols(int i, int j, int LowRow, int HighRow);
  // Runs the comb sort of the block's rows (columns) over integer keys.
  void CombSortRowsByKeys(std::vector<int32_t>& Keys, bool Ascending, int LowCol, int LowRow, int HighCol,
                          int HighRow);
  void CombSortColsByKeys(std::vector<int32_t>& Keys, bool Ascending, int LowCol, int LowRow, int HighCol,
                          int HighRow);
  // Sorts rows by the key column with one sort of the key and gathers; false
  // (nothing changed) when it cannot run (matrix out of step, no scratch memory).
  bool SortRowsGathered(int SortColIx, bool Ascending, int LowCol, int LowRow, int HighCol, int HighRow,
                        bool IncludeHeaders);
  void RaiseAllChanged();
  // Standardises (Scale) or centres the numeric columns / the rows.
  void TransformColumns(TVector* Means, TVector* StdDevs, bool Scale);
  void TransformRows(TVector* Means, TVector* StdDevs, bool Scale);
  void RaiseResize(int OldCols, int OldRows);
  [[noreturn]] void RaiseNoMemory() const;
  void SetStateBit(int ACol, int ARow, uint8_t Bit, bool Value);

  TNotifyEvent FOnChange;
  TNotifyEvent FOnChangeSetup;
  TNotifyEvent FOnChangeNames;
  TNotifyEvent FOnChangeCellSt;
  TNotifyEvent FOnChangeAttrib;
  TOnPercentDoneEvent FOnPercentDone;
  TDataTableResizeEvent FOnResize;
  std::string FComment;
  std::vector<int32_t> FRowAtt;
  std::vector<int32_t> FColAtt;
  std::vector<TVTypeSpec> FVType;
  std::vector<uint8_t> FCState;  // column-first, NrOfRows per column
  std::vector<TDTNameStr> FColName;
  std::vector<TDTNameStr> FRowName;
  int FNrOfCols = 0;
  int FNrOfRows = 0;
  bool FSortIncludeHd = false;  // set by the table's sorts: headers travel with exchanges
  int FSortKeyCol = 0;          // key column of a running SortRows: its states move with its values
  int FSortKeyRow = 0;          // key row of a running SortCols
  TSortExchgEvent FOnSortExchange;
  bool FExtMatAssigned = false;
  std::unique_ptr<TMatrix> FOwnData;  // the own matrix; empty once an external one is attached
};

}  // namespace dari
