// Numbers to text and back: 1-2-5 rounding and axis ticks for chart labels,
// engineering notation, fixed and exponential texts, angles in degrees, minutes
// and seconds, integers in several bases and in Roman numerals, the exact
// hexadecimal image of floating-point numbers, and scanners and validators.
// Everything here ignores the locale: the decimal separator is "." unless a
// TDecPSep argument says otherwise. NaN and infinities are written "NaN",
// "+Inf" and "-Inf" by every formatter of this file.
#pragma once

#include <cstdint>
#include <string>

#include "dari/base/types.h"
#include "dari/platform/extended.h"

namespace dari {

// ---- 1-2-5 series and chart scales ----

// x rounded to 1, 2 or 5 times a power of ten (0 for 0): nearest by the
// breaks 1.5, 3 and 8 of the mantissa. NaN and infinities come back unchanged.
double Round125(double x);
// The same, never below x (towards +infinity).
double RoundPos125(double x);
// The same, never above x (towards -infinity).
double RoundNeg125(double x);

// Tick layout for an axis from X1 to X2 with about NumInt intervals: Dist is
// the step (1, 2 or 5 times a power of ten, negative when X2 < X1), SubInt the
// number of sub-intervals per step, FirstTick the first tick not more than a
// thousandth of a step before X1. NumInt 0 (and a negative NumInt) selects unit
// steps from Int(X1) - 1. X1 = X2 gives (X1, 0, 1). Non-finite bounds give
// (X1, 0, 1) as well.
void CalcScalePars(int NumInt, Extended X1, Extended X2, Extended& FirstTick, Extended& Dist, uint16_t& SubInt);

// ---- Real texts ----

// The library's real text of x: Decimals >= 0 gives fixed notation with
// exactly that many decimals, right-aligned in at least Width characters;
// Decimals < 0 gives exponential notation " d.dddE+dddd" of exactly Width
// characters for Width 10..26 (Width - 9 mantissa decimals, four exponent
// digits, a blank or "-" in the sign position). Widths below 10 give one
// mantissa decimal (10 characters); widths above 26 give 17 decimals padded on
// the left to Width. Decimals above 60 count as 60.
std::string RealText(Extended x, int Width, int Decimals);

// Engineering notation with a unit prefix (a f p n u m k M G T), about
// |Precision| significant digits (Precision clamped to -9..9, |Precision| < 2
// meaning one). A negative Precision selects the compact style in which the
// prefix takes the place of the decimal point ("4k7").
std::string EEngStr(double x, int Precision);

// The real text of x, except Decimals = -2: exponential with a two-digit
// exponent in Width characters (" 1.235E+05" for 123456 in 10; at least 8
// characters, one mantissa decimal, for widths below 8); an exponent that
// needs three or more digits turns the whole text into "*" characters.
std::string strf(double x, int Width, int Decimals);

// x as "0.ddddE+ee" with Digits significant digits (clamped 2..15), padded on
// the left to Width (clamped 8..40) characters; the exponent keeps two digits
// and widens to three when it needs them (1e150 with 4 digits gives
// " 0.1000E+151").
std::string MakeEFormat(double x, int Width, int Digits);

// ---- Angles ----

// Angle as text: dfDeg "12.5°", dfDegMin "12° 30.0'", dfDegMinSec
// "12° 30' 15.0\"", dfNumber "12.5" (Decimals clamped 0..8; the degree sign is
// UTF-8). Minutes and seconds are rounded half away from zero at the given
// decimals. Any other format gives an empty text.
std::string DegreeToStr(double Angle, TDegreeFormat Format, int Decimals);

// Converts an angle held in degrees, minutes and seconds between the formats
// dfDeg, dfDegMin and dfDegMinSec (other combinations change nothing). Raises
// DARIMath1Error "ConvertDegrees: invalid range of minutes" (or "... of
// seconds") when Min or Sec lies outside 0..60.
void ConvertDegrees(double& Deg, double& Min, double& Sec, TDegreeFormat Source, TDegreeFormat Target);

// Rounds an angle up or down to a step of 1, 2, 3, 5, 10, 15, 20, 30, 60, 90,
// 180 or 360 of its largest non-zero part (degrees, else minutes, else
// seconds). A negative part sets all three to 0.
void RoundDegrees(int& Deg, int& Min, int& Sec, bool RoundUp);

// ---- Integers ----

// Exactly Digits (0 taken as 1) decimal digits of |Value|, zero-padded, the
// lowest kept, "-" in front for a negative value. |Value| is formed in 64 bits.
std::string Decimal(int32_t Value, uint8_t Digits);
// The lowest Digits digits of Value read as unsigned 32 bits, upper-case,
// zero-padded; Digits clamped to 1..8 (Hex), 1..11 (Octal), 1..32 (Bin).
std::string Hex(int32_t Value, uint8_t Digits);
std::string Octal(int32_t Value, uint8_t Digits);
std::string Bin(int32_t Value, uint8_t Digits);
// Roman numeral of n ("MCMXCIV"); empty for n <= 0 or n >= 30000.
std::string Roman(int n);
// The decimal integer in s (optional sign, blanks around allowed), or Default
// when s is empty, malformed or outside 32 bits.
int StrToIntDefault(const std::string& s, int Default);

// ---- Floating-point images ----

// The IEEE bytes of the value, most significant first, two upper-case hex
// digits each: 8, 16 or 20 (the 10-byte extended image) characters.
std::string FPNumToHex(float Value);
std::string FPNumToHex(double Value);
std::string FPNumToHex(Extended Value);
// The inverse: exactly 8, 16 or 20 hex digits in either case, else DARIError
// "HexToSingle: invalid hex string "<Text>"" (HexToDouble, HexToExtended alike).
float HexToSingle(const std::string& Text);
double HexToDouble(const std::string& Text);
Extended HexToExtended(const std::string& Text);

// ---- Scanners ----
// A scanner reads one item of Instring starting at the 1-based position ChPos,
// after skipping blanks and tabs. On success it returns the item and moves
// ChPos to the first character after it. On failure (ChPos outside the text,
// no item there, a value beyond the result's range) it returns 0 and leaves
// ChPos unchanged, so an unchanged ChPos is the failure signal.

// Decimal integer with optional sign, within 32 bits.
int32_t ScanDecimal(const std::string& Instring, int& ChPos);
// Hexadecimal, octal and binary digits (no sign, no prefix) read as an unsigned
// 32-bit number, returned with its bits as int32_t ("FFFFFFFF" gives -1); more
// than 32 bits of value is a failure.
int32_t ScanHex(const std::string& Instring, int& ChPos);
int32_t ScanOctal(const std::string& Instring, int& ChPos);
int32_t ScanBin(const std::string& Instring, int& ChPos);
// A real number: optional sign, digits with at most one ".", at least one
// digit, and with AllowExp an exponent "E"/"e" with optional sign. At most
// MaxChars characters are read after the blanks (MaxChars <= 0: no limit), so
// fixed-width fields can be split. A value outside the double range fails.
double ScanFPNum(const std::string& Instring, bool AllowExp, int MaxChars, int& ChPos);
// An angle in decimal degrees: "12.5", "12.5°", "12°30.5'" or
// "12° 30' 15.5\"" ("d" may stand for the degree sign). A sign is accepted only
// when AllowSign is true. Format receives the TDegreeFormat ordinal read (0, 1
// or 2), or -1 on failure; minutes and seconds must lie in [0, 60).
double ScanDegrees(const std::string& Instring, int& ChPos, bool AllowSign, int& Format);
// A date and time following Pattern: "YYYY" year, "MM" month number, "MMM"
// month name abbreviated in Language ("Jan".."Dec"; German "Jan".."Dez", "Mär"
// or "Mrz"), "DD" day, "hh" hour, "nn" minute, "ss" second; any other pattern
// character must match itself. Returns days since 1899-12-30 with the time as
// fraction. Missing fields default to 1899-12-30 00:00:00; an impossible date
// or time fails.
double ScanDateTime(const std::string& Instring, const std::string& Pattern, TLanguage Language, int& ChPos);

// ---- Validators (the whole text, blanks around allowed) ----

// A real number with separator "." (dsPoint), "," (dsComma) or either
// (dsBoth), exponent only with AllowExp, within the double range.
bool IsValidDouble(const std::string& Instring, bool AllowExp, TDecPSep DecPSep);
// IsValidDouble with an exponent allowed.
bool IsValidFPNum(const std::string& Instring, TDecPSep DecPSep);
// Hex, octal or binary digits whose value fits 32 bits unsigned.
bool IsValidHex(const std::string& Instring);
bool IsValidOct(const std::string& Instring);
bool IsValidBin(const std::string& Instring);
// A decimal integer with optional sign within 32 bits signed.
bool IsValidDecInt(const std::string& Instring);

}  // namespace dari
