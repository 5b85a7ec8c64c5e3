/*
 * Table-driven tests pin down how the number routines write and read text. The writing routines
 * cover 1-2-5 rounding, axis scale parameters, fixed, exponential and engineering texts, degree
 * texts, degree conversion and rounding, integer texts in several bases, Roman numerals and hex
 * images of floating-point values. The reading side covers the scanners and the whole-text
 * validators. Each row feeds one call and streams its input into the failure message, so a failing
 * row can be identified. Scanners take a 1-based position by reference. It ends on the first
 * unread character after a success and is left unchanged after a failure. Errors are checked by
 * catching the library's error type and comparing what().
 */
#include "dari/math1/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "dari/math1/math1_error.h"

namespace dari {
namespace {

// NaN is unequal even to itself, so NaN results are checked with std::isnan and never with
// equality.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each row gives the nearest value of the 1-2-5 series and the values rounded towards plus and
// minus infinity. For -140, "up" is -100 and "down" is -200. The 7.9 row expects 5 as nearest,
// even though 10 lies closer in plain distance.
TEST(Round125, SeriesInBothDirections) {
  struct Case {
    double x, nearest, up, down;
  } cases[] = {
      {0.0037, 0.005, 0.005, 0.002},  // m = 3.7
      {-140, -100, -100, -200},       // m = 1.4
      {140, 100, 200, 100},
      {1000, 1000, 1000, 1000},  // log10 snaps to the whole decade
      {0, 0, 0, 0},
      {7.9, 5, 10, 5},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(Round125(c.x), c.nearest) << c.x;
    EXPECT_DOUBLE_EQ(RoundPos125(c.x), c.up) << c.x;
    EXPECT_DOUBLE_EQ(RoundNeg125(c.x), c.down) << c.x;
  }
  // NaN passes through the rounding unchanged.
  EXPECT_TRUE(std::isnan(Round125(kNaN)));
}

// From a tick count and two bounds, CalcScalePars gives the first tick, the step and the number of
// sub-intervals. A descending axis gets a negative step. Equal bounds give step 0 with one
// sub-interval.
TEST(CalcScalePars, TicksStepsAndSubIntervals) {
  struct Case {
    int n;
    long double x1, x2, first, dist;
    uint16_t sub;
  } cases[] = {
      {4, 0, 100, 0, 20, 4},     // step 25 falls to 20
      {5, 0, 100, 0, 10, 5},     // a raw step of exactly 20 falls to 10
      {0, 2.5, 7, 3, 1, 5},      // unit steps from Int(X1) - 1
      {-3, 2.5, 7, 3, 1, 5},     // a negative count is taken as 0
      {4, 100, 0, 100, -20, 4},  // descending axis
      {3, 1, 1, 1, 0, 1},
  };
  for (const auto& c : cases) {
    // The outputs start at sentinel values, so a call that left an output unwritten cannot pass by
    // chance.
    long double first = -99, dist = -99;
    uint16_t sub = 99;
    CalcScalePars(c.n, c.x1, c.x2, first, dist, sub);
    // The long double results are compared as doubles with a 1e-9 tolerance rather than exactly.
    EXPECT_NEAR(static_cast<double>(first), static_cast<double>(c.first), 1e-9) << c.n << " " << (double)c.x1;
    EXPECT_NEAR(static_cast<double>(dist), static_cast<double>(c.dist), 1e-9) << c.n << " " << (double)c.x1;
    EXPECT_EQ(sub, c.sub) << c.n << " " << (double)c.x1;
  }
}

// The test only finishes if CalcScalePars returns when its step cannot move a bound of this size.
TEST(CalcScalePars, EndsWhenTheStepIsBelowThePrecisionOfTheBound) {
  // A step of 1e6 at 2^90, where one unit in the last place is 2^26: adding the
  // step one at a time can leave the first tick where it is.
  const long double x1 = std::ldexp(1.0L, 90);
  // The span is 2^50 over 2^30 ticks. That is a raw step of 2^20 = 1048576, which rounds down in
  // the 1-2-5 series to the 1e6 checked below.
  const long double x2 = x1 + std::ldexp(1.0L, 50);
  long double first = 0, dist = 0;
  uint16_t sub = 0;
  CalcScalePars(1 << 30, x1, x2, first, dist, sub);
  EXPECT_EQ(dist, 1e6L);
  // The first tick must stay within 2^27 of the lower bound.
  EXPECT_LE(std::fabs(first - x1), std::ldexp(1.0L, 27));
}

// RealText(x, w, d) pads on the left to width w and never truncates: "1.50" comes out at width 1.
// With d = -1 the text is exponential with a four-digit signed exponent, and the width sets the
// decimals as w - 9, so 13 gives 4 and 26 gives 17. Negative zero prints without its sign. NaN and
// the infinities are right-aligned, and +Inf keeps its plus sign.
TEST(RealText, FixedExponentialAndSpecialValues) {
  struct Case {
    long double x;
    int w, d;
    const char* text;
  } cases[] = {
      {1.5, 1, 2, "1.50"},
      {-1.5, 7, 1, "   -1.5"},
      {2.5, 1, 0, "2"},  // halves to even on the binary value
      {123.45, 13, -1, " 1.2345E+0002"},
      {1.5, 13, -1, " 1.5000E+0000"},
      {2, 26, -1, " 2.00000000000000000E+0000"},
      {-0.00123, 10, -1, "-1.2E-0003"},
      {-0.0, 10, -1, " 0.0E+0000"},
      {1e300, 12, -1, " 1.000E+0300"},
      {kNaN, 5, 2, "  NaN"},
      {kInf, 1, -1, "+Inf"},
      {-kInf, 6, 3, "  -Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(RealText(c.x, c.w, c.d), c.text) << (double)c.x;
}

// With d = -2, strf writes a two-digit exponent and the decimals are w - 7, so " 1.235E+05" has 3
// at width 10. A minus sign takes the leading blank. A value whose exponent needs three digits,
// such as 1e150, fills the whole width with stars. With d = -1 the result matches RealText's
// four-digit form.
TEST(Strf, TwoDigitExponentAndOverflowStars) {
  struct Case {
    double x;
    int w, d;
    const char* text;
  } cases[] = {
      {123456.0, 10, -2, " 1.235E+05"}, {1e-5, 9, -2, " 1.00E-05"}, {-2.5, 8, -2, "-2.5E+00"},
      {1e150, 10, -2, "**********"},    {1.5, 6, 2, "  1.50"},      {123.45, 13, -1, " 1.2345E+0002"},
      {kNaN, 8, -2, "     NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(strf(c.x, c.w, c.d), c.text) << c.x;
}

// MakeEFormat writes a 0.ddd mantissa with the given number of digits. The exponent has two
// digits, or three once the value needs them: 1e150 is 0.1 × 10^151.
TEST(MakeEFormat, NormalisedMantissaWithTwoOrThreeExponentDigits) {
  struct Case {
    double x;
    int w, digits;
    const char* text;
  } cases[] = {
      {123.45, 12, 5, " 0.12345E+03"},
      {1e150, 12, 4, " 0.1000E+151"},  // three digits, not "0.1E+51"
      {1e-150, 12, 4, " 0.1000E-149"},
      {-0.001234, 8, 3, "-0.123E-02"},
      {0, 10, 3, " 0.000E+00"},
      {5, 1, 1, " 0.50E+01"},  // width 8 and digits 2 at least
      {-kInf, 8, 3, "    -Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeEFormat(c.x, c.w, c.digits), c.text) << c.x;
}

// EEngStr(x, p) rounds to p significant digits and appends a prefix letter, so 4700 at p = 1
// becomes "5k". A negative p puts the letter where the decimal point would be, as in "4k7". Values
// in the units range get no letter, and zero shows p - 1 decimals.
TEST(EEngStr, PrefixesAndCompactStyle) {
  struct Case {
    double x;
    int p;
    const char* text;
  } cases[] = {
      {4700, 2, "4.7k"},   {4700, -2, "4k7"},   {0.00123, 3, "1.23m"}, {-12, 2, "-12"},     {0, 3, "0.00"},
      {1.5e-15, 2, "1.5f"}, {2.5e14, 2, "250T"}, {4700, 1, "5k"},      {kNaN, 2, "NaN"},    {-kInf, 2, "-Inf"},
      {47e6, -20, "47M0000000"},  // precision clamped to -9: nine significant digits
  };
  for (const auto& c : cases) EXPECT_EQ(EEngStr(c.x, c.p), c.text) << c.x << " " << c.p;
}

// The formats are 0 (decimal degrees with the mark), 1 (degrees and minutes), 2 (degrees, minutes
// and seconds) and 3 (a bare number). Format 4 gives an empty text. The minutes field is
// right-aligned to two digits. Worked example: 12.5042° is 30.252', that is 30' and 15.12",
// printed as 15.1".
TEST(DegreeToStr, AllFormats) {
  struct Case {
    double x;
    int format, d;
    const char* text;
  } cases[] = {
      {12.5, 0, 2, "12.50\xC2\xB0"},
      {12.5, 1, 1, "12\xC2\xB0 30.0'"},
      {-0.5, 1, 0, "-0\xC2\xB0  30'"},
      {1.9999999, 1, 1, "2\xC2\xB0  0.0'"},  // rounding carries into the degrees
      {12.5042, 2, 1, "12\xC2\xB0 30' 15.1\""},
      {12.5, 3, 20, "12.50000000"},  // decimals clamped to 8
      {12.5, 4, 1, ""},
      {kNaN, 1, 1, "NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DegreeToStr(c.x, static_cast<TDegreeFormat>(c.format), c.d), c.text) << c.x << " " << c.format;
  }
}

// ConvertDegrees rewrites the three parts in place. Parts below the target format's precision are
// folded in and zeroed: 10° 30' 36" becomes 10 + 0.5 + 0.01 = 10.51°. Converting a format into
// itself also zeroes the unused parts. Rows converting from format 3 leave all three parts as they
// were.
TEST(ConvertDegrees, TableOfConversionsAndRangeErrors) {
  struct Case {
    double deg, min, sec;
    int from, to;
    double deg2, min2, sec2;
  } cases[] = {
      {10.5, 0, 0, 0, 2, 10, 30, 0},   {10, 30.5, 0, 1, 2, 10, 30, 30}, {10, 30, 0, 1, 0, 10.5, 0, 0},
      {10, 30, 36, 2, 0, 10.51, 0, 0}, {10.25, 0, 0, 0, 1, 10, 15, 0},  {10, 30, 30, 2, 1, 10, 30.5, 0},
      {10, 30, 30, 1, 1, 10, 30, 0},   {10, 30, 30, 3, 0, 10, 30, 30},  {-10.5, 5, 5, 0, 0, -10.5, 0, 0},
  };
  for (const auto& c : cases) {
    double deg = c.deg, min = c.min, sec = c.sec;
    ConvertDegrees(deg, min, sec, static_cast<TDegreeFormat>(c.from), static_cast<TDegreeFormat>(c.to));
    EXPECT_NEAR(deg, c.deg2, 1e-12) << c.from << "->" << c.to;
    EXPECT_NEAR(min, c.min2, 1e-12) << c.from << "->" << c.to;
    EXPECT_NEAR(sec, c.sec2, 1e-12) << c.from << "->" << c.to;
  }
  // Minutes of 61 are out of range, so ConvertDegrees must throw before any conversion. Reaching
  // FAIL() means no error was raised.
  double d = 1, m = 61, s = 0;
  try {
    ConvertDegrees(d, m, s, dfDeg, dfDeg);
    FAIL();
  } catch (const DARIMath1Error& e) {
    EXPECT_STREQ(e.what(), "ConvertDegrees: invalid range of minutes");
  }
  m = 0;
  // A NaN in the seconds also counts as out of range.
  s = kNaN;
  try {
    ConvertDegrees(d, m, s, dfDeg, dfDeg);
    FAIL();
  } catch (const DARIMath1Error& e) {
    EXPECT_STREQ(e.what(), "ConvertDegrees: invalid range of seconds");
  }
}

// RoundDegrees moves to the next round step of the largest nonzero part and always moves, even
// from a round value: 4° goes up to 5° and down to 3°. The results cap at 360°, a negative value
// rounds up to 0, and 7' 9" goes up to 10'.
TEST(RoundDegrees, StepsOfTheLargestPart) {
  struct Case {
    int deg, min, sec;
    bool up;
    int deg2, min2, sec2;
  } cases[] = {
      {4, 0, 0, true, 5, 0, 0},    {4, 0, 0, false, 3, 0, 0},  {0, 45, 0, true, 1, 0, 0},
      {0, 45, 0, false, 0, 30, 0}, {0, 0, 50, true, 0, 1, 0},  {0, 0, 50, false, 0, 0, 30},
      {400, 0, 0, true, 360, 0, 0}, {4, 30, 20, true, 5, 0, 0}, {-1, 5, 5, true, 0, 0, 0},
      {0, 70, 0, true, 1, 0, 0},   {0, 0, 0, true, 0, 0, 0},   {0, 7, 9, true, 0, 10, 0},
  };
  for (const auto& c : cases) {
    int d = c.deg, m = c.min, s = c.sec;
    RoundDegrees(d, m, s, c.up);
    EXPECT_EQ(d, c.deg2) << c.deg << " " << c.min << " " << c.sec << " " << c.up;
    EXPECT_EQ(m, c.min2) << c.deg << " " << c.min << " " << c.sec << " " << c.up;
    EXPECT_EQ(s, c.sec2) << c.deg << " " << c.min << " " << c.sec << " " << c.up;
  }
}

// Decimal zero-pads to the given digits without counting the sign, and keeps only the last digits
// when the number is longer. Hex, Octal and Bin write negatives as 32-bit two's complement and cap
// the digits at that width. Roman writes thousands as repeated M up to 29999 and gives an empty
// text outside 1..29999.
TEST(IntegerTexts, DecimalHexOctalBinRoman) {
  EXPECT_EQ(Decimal(-42, 5), "-00042");
  EXPECT_EQ(Decimal(123456, 3), "456");
  EXPECT_EQ(Decimal(7, 0), "7");
  EXPECT_EQ(Decimal(INT32_MIN, 10), "-2147483648");  // |value| in 64 bits
  EXPECT_EQ(Decimal(INT32_MIN, 3), "-648");
  EXPECT_EQ(Hex(255, 0), "F");
  EXPECT_EQ(Hex(-1, 8), "FFFFFFFF");
  EXPECT_EQ(Hex(0x1234ABCD, 20), "1234ABCD");
  EXPECT_EQ(Octal(-1, 11), "37777777777");
  EXPECT_EQ(Octal(8, 4), "0010");
  EXPECT_EQ(Bin(5, 8), "00000101");
  EXPECT_EQ(Bin(INT32_MIN, 40), "1" + std::string(31, '0'));
  EXPECT_EQ(Roman(1994), "MCMXCIV");
  EXPECT_EQ(Roman(4000), "MMMM");
  EXPECT_EQ(Roman(29999), std::string(29, 'M') + "CMXCIX");
  EXPECT_EQ(Roman(0), "");
  EXPECT_EQ(Roman(30000), "");
}

// Surrounding blanks and a plus sign are accepted. Overflow, an empty text, fractions, trailing
// letters and a lone sign all return the default.
TEST(StrToIntDefault, ValidTextsAndFallbacks) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"42", 42}, {" -7 ", -7}, {"+3", 3}, {"-2147483648", INT32_MIN}, {"2147483648", -1},
      {"", -1},   {"1.5", -1},  {"12a", -1}, {"-", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToIntDefault(c.text, -1), c.value) << c.text;
}

// Images are the uppercase hex of the raw bits, most significant first: 8, 16 and 20 digits for
// float, double and long double. Reading back accepts lowercase. The memcmp check makes -0.0 and
// denormals round-trip bit for bit, which == could not show. For NaN, only the NaN-ness is
// checked.
TEST(FPNumToHex, ImagesAndExactRoundTrips) {
  EXPECT_EQ(FPNumToHex(1.0), "3FF0000000000000");
  EXPECT_EQ(FPNumToHex(1.0f), "3F800000");
  EXPECT_EQ(FPNumToHex(1.0L), "3FFF8000000000000000");
  EXPECT_EQ(FPNumToHex(-2.0), "C000000000000000");
  EXPECT_EQ(HexToDouble("3ff0000000000000"), 1.0);
  EXPECT_EQ(HexToSingle("3F800000"), 1.0f);
  EXPECT_EQ(HexToExtended("3fff8000000000000000"), 1.0L);
  const double values[] = {-0.0, 4.9e-324, 1.7976931348623157e308, 0.1, -kInf};
  for (double v : values) {
    const double back = HexToDouble(FPNumToHex(v));
    EXPECT_EQ(std::memcmp(&back, &v, sizeof v), 0) << v;
  }
  const double nanBack = HexToDouble(FPNumToHex(kNaN));
  EXPECT_TRUE(std::isnan(nanBack));
  EXPECT_EQ(HexToExtended(FPNumToHex(0.1L)), 0.1L);
}

// A wrong length or a non-hex character raises the error, naming the function and quoting the
// text.
TEST(FPNumToHex, MalformedTextsRaiseTheErrorQuotingThem) {
  struct Case {
    int kind;
    const char* text;
    const char* message;
  } cases[] = {
      {8, "3ff000000000000", "HexToDouble: invalid hex string \"3ff000000000000\""},
      {8, "3ff000000000000g", "HexToDouble: invalid hex string \"3ff000000000000g\""},
      {4, "3F80000", "HexToSingle: invalid hex string \"3F80000\""},
      {10, "", "HexToExtended: invalid hex string \"\""},
  };
  for (const auto& c : cases) {
    try {
      if (c.kind == 4) HexToSingle(c.text);
      if (c.kind == 8) HexToDouble(c.text);
      if (c.kind == 10) HexToExtended(c.text);
      // ADD_FAILURE, unlike FAIL, lets the loop go on to the remaining rows.
      ADD_FAILURE() << c.text;
    } catch (const DARIError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Scanning from position 0 or past the end fails. Leading blanks are skipped, and the scan stops
// at the first character that is not a digit of the base, so "778" reads octal 77 = 63. Hex wraps
// to 32 bits ("FFFFFFFF" is -1) but rejects a ninth digit. Decimal overflow fails.
TEST(Scanners, IntegersAdvanceOnSuccessAndStayOnFailure) {
  struct Case {
    char kind;
    const char* text;
    int start;
    int32_t value;
    int end;  // the ChPos after the scan; start when it fails
  } cases[] = {
      {'d', " 12 x", 1, 12, 4},
      {'d', "-2147483648", 1, INT32_MIN, 12},
      {'d', "2147483648", 1, 0, 1},  // overflow
      {'d', "x12", 1, 0, 1},
      {'d', "x12", 2, 12, 4},
      {'d', "12", 0, 0, 0},
      {'d', "12", 3, 0, 3},
      {'h', "ff;", 1, 255, 3},
      {'h', "FFFFFFFF", 1, -1, 9},
      {'h', "100000000", 1, 0, 1},
      {'o', "778", 1, 63, 3},
      {'b', "1012", 1, 5, 4},
      {'b', "2", 1, 0, 1},
  };
  for (const auto& c : cases) {
    int pos = c.start;
    int32_t v = 0;
    if (c.kind == 'd') v = ScanDecimal(c.text, pos);
    if (c.kind == 'h') v = ScanHex(c.text, pos);
    if (c.kind == 'o') v = ScanOctal(c.text, pos);
    if (c.kind == 'b') v = ScanBin(c.text, pos);
    EXPECT_EQ(v, c.value) << c.kind << " " << c.text;
    EXPECT_EQ(pos, c.end) << c.kind << " " << c.text;
  }
}

// ScanFPNum(text, exp, maxChars, pos) reads the exponent only when exp is set. A nonzero maxChars
// stops after that many characters, so "12345" with 3 gives 123. Overflow fails without moving;
// underflow gives 0 and consumes the text. In "1e", only the 1 is read.
TEST(Scanners, RealNumbers) {
  struct Case {
    const char* text;
    bool exp;
    int maxChars;
    double value;
    int end;
  } cases[] = {
      {"1.5e3x", true, 0, 1500, 6}, {"1.5e3x", false, 0, 1.5, 4}, {"12345", false, 3, 123, 4},
      {" -.5", true, 0, -0.5, 5},   {"1e999", true, 0, 0, 1},     {"1e-999", true, 0, 0, 7},
      {"abc", true, 0, 0, 1},       {"1e", true, 0, 1, 2},        {"+", true, 0, 0, 1},
  };
  for (const auto& c : cases) {
    int pos = 1;
    EXPECT_EQ(ScanFPNum(c.text, c.exp, c.maxChars, pos), c.value) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

// The format output reports 0, 1 or 2 parts read, and -1 on failure. With sign false, a leading
// minus fails. Minutes beyond 59 end the scan after the degrees. Worked example: 12 + 30/60 +
// 15/3600 = 12.5041666….
TEST(Scanners, Degrees) {
  struct Case {
    const char* text;
    bool sign;
    double value;
    int format;
    int end;
  } cases[] = {
      {"12\xC2\xB0 30' 15\"", true, 12.504166666666666, 2, 13},
      {"12.5", false, 12.5, 0, 5},
      {"-12d30'", true, -12.5, 1, 8},
      {"-12d30'", false, 0, -1, 1},
      {"12\xC2\xB0" "75'", true, 12, 0, 5},  // 75 minutes are not read
      {"x", true, 0, -1, 1},
  };
  for (const auto& c : cases) {
    int pos = 1, format = 9;
    EXPECT_NEAR(ScanDegrees(c.text, pos, c.sign, format), c.value, 1e-12) << c.text;
    EXPECT_EQ(format, c.format) << c.text;
    EXPECT_EQ(pos, c.end) << c.text;
  }
}

// On success the result is days since 1899-12-30 plus the fraction of the day. March 12 lies 12
// days after 2024-02-29, giving 45363. Invalid dates, hour 24 and text shorter than the pattern
// return 0 and leave the position alone.
TEST(Scanners, DateTime) {
  int pos = 1;
  // 45351 days from 1899-12-30 to 2024-02-29 (python datetime); 13:30 is 0.5625 day
  EXPECT_DOUBLE_EQ(ScanDateTime("2024-02-29 13:30:00", "YYYY-MM-DD hh:nn:ss", lgEnglish, pos), 45351.5625);
  EXPECT_EQ(pos, 20);
  pos = 1;
  EXPECT_DOUBLE_EQ(ScanDateTime("12 M\xC3\xA4r 2024", "DD MMM YYYY", lgGerman, pos), 45363);
  EXPECT_EQ(pos, 13);
  pos = 1;
  EXPECT_DOUBLE_EQ(ScanDateTime("12 Mar 2024", "DD MMM YYYY", lgEnglish, pos), 45363);
  const char* bad[] = {"2023-02-29 00:00:00", "2024-13-01 00:00:00", "2024-01-01 24:00:00", "2024-01-01"};
  for (const char* text : bad) {
    pos = 1;
    EXPECT_EQ(ScanDateTime(text, "YYYY-MM-DD hh:nn:ss", lgEnglish, pos), 0) << text;
    EXPECT_EQ(pos, 1) << text;
  }
}

// The validators judge the whole text. The separator mode chooses comma, point or both, and an
// exponent is only allowed on request. Surrounding blanks pass. Overflow fails while underflow
// passes. Hex stops at 8 digits, and decimal integers must fit int32.
TEST(Validators, WholeTextRules) {
  EXPECT_TRUE(IsValidDouble("1,5", false, dsComma));
  EXPECT_FALSE(IsValidDouble("1,5", false, dsPoint));
  EXPECT_TRUE(IsValidDouble("1.5", false, dsBoth));
  EXPECT_FALSE(IsValidDouble("1e5", false, dsPoint));
  EXPECT_TRUE(IsValidDouble("1e5", true, dsPoint));
  EXPECT_TRUE(IsValidDouble(" -0.5 ", false, dsPoint));
  EXPECT_FALSE(IsValidFPNum("1e400", dsPoint));
  EXPECT_TRUE(IsValidFPNum("1e-400", dsPoint));
  for (const char* text : {".", "1.2.3", "", "1e", "- 1", "nan", "inf"}) {
    EXPECT_FALSE(IsValidFPNum(text, dsBoth)) << text;
  }
  EXPECT_TRUE(IsValidHex("FFFFFFFF"));
  EXPECT_FALSE(IsValidHex("100000000"));
  EXPECT_FALSE(IsValidHex(""));
  EXPECT_TRUE(IsValidOct("37777777777"));
  EXPECT_FALSE(IsValidOct("8"));
  EXPECT_TRUE(IsValidBin("1010"));
  EXPECT_FALSE(IsValidBin("102"));
  EXPECT_TRUE(IsValidDecInt("-2147483648"));
  EXPECT_FALSE(IsValidDecInt("2147483648"));
  EXPECT_FALSE(IsValidDecInt("+"));
}

}  // namespace
}  // namespace dari
