// Readers for the ASC text form: the four-line header and the names that may
// follow it. The form itself is described in docs/formats.md.
#pragma once

#include <string>
#include <string_view>

#include "dari/base/types.h"

namespace dari {

// Longest name ParseQuotedName collects (bytes); further characters are dropped.
inline constexpr size_t MaxQuotedNameLength = 255;

// Value of TQuotedStrState after a name without quotes has begun.
inline constexpr TQuotedStrState qsInBareName = static_cast<TQuotedStrState>(3);

// Feeds one character of a name. Reset State to qsIdle and Name to "" before
// the first character. Blanks, tabs and line ends before a name are skipped.
// A name enclosed in Quote is complete at its closing quote (it may hold
// blanks); a name that begins with another character is complete at the next
// blank, tab or line end (so "x   y" gives the two names x and y). Returns true
// once the name is complete (and for every later call) with State = qsDone.
// Names are cut to MaxQuotedNameLength bytes.
bool ParseQuotedName(char Ch, char Quote, std::string& Name, TQuotedStrState& State);

// Result codes of ReadHeaderOfASC.
inline constexpr int ascHeaderOK = 0;
inline constexpr int ascCannotOpen = -1;      // the file cannot be opened or read
inline constexpr int ascHeaderTooShort = -2;  // fewer than four header lines
inline constexpr int ascBadColumns = -3;      // column count missing or below 1
inline constexpr int ascBadRows = -4;         // row count missing, negative, or rows x columns more than the file can hold
inline constexpr int ascBadFlags = -8;        // line 4 does not start with three TRUE/FALSE words

// Reads the header of an ASC file: line 1 the comment (without control
// characters); lines 2 and 3 begin with the number of columns and of rows;
// line 4 begins with three or four words TRUE or FALSE (any case): row
// attributes present, column names present, row names present, and an
// optional fourth flag (false when absent) that marks a form this reader does
// not know. Text after the numbers and flags (such as ";nr. of rows") is
// ignored. The counts are checked against the size of the file, each row and
// value needing at least two bytes, so a hostile header cannot make a reader
// allocate more than the file justifies. 0 on success, else one of the
// negative codes above; the outputs are meaningful only on success.
int ReadHeaderOfASC(const std::string& FName, std::string& Comment, int& NrOfColumns, int& NrOfRows,
                    bool& RowAttributes, bool& ColumnNames, bool& RowNames, bool& Further);

// The same on the text of a file already in memory; HeaderEnd receives the
// offset of the first byte after line 4.
int ReadHeaderOfASCText(std::string_view Text, std::string& Comment, int& NrOfColumns, int& NrOfRows,
                        bool& RowAttributes, bool& ColumnNames, bool& RowNames, bool& Further, size_t& HeaderEnd);

}  // namespace dari
