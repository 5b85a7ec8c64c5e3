// The real text of a double appended to a buffer, for writers of many values
// (the vector and matrix text files) that would otherwise build one string per
// value. The text is the one RealText (number_format.h) gives.
#pragma once

#include <string>

namespace dari::detail {

void AppendRealText(std::string& Out, double x, int Width, int Decimals);

}  // namespace dari::detail

namespace dari::detail {

// Free-format reading of numbers separated by blanks, tabs and line breaks.
// Skips the separators at Pos and takes the next token; false when none is
// left. Converted tells whether the whole token is a real number (optional "+"
// or "-", "NaN", "Inf" in any case, exponent allowed); Value is set only then.
bool NextRealToken(const char*& Pos, const char* End, double& Value, bool& Converted);

}  // namespace dari::detail
