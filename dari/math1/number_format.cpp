/*
 * Turns numbers into text and reads them back from text. AppendRealTextOf builds every fixed or
 * scientific real text; RealText and detail::AppendRealText wrap it, and strf, MakeEFormat and
 * DegreeToStr reshape what RealText returns. The scanners (ScanDecimal, ScanFPNum, ScanDegrees,
 * ScanDateTime and the based ones) all start at a 1-based ChPos through ScanStart. They move ChPos
 * past what they read only on success and return 0 otherwise. The IsValid functions run the same
 * parsers through WholeText, which accepts a text only when one item fills it, blanks and tabs
 * around allowed.
 */
#include "dari/math1/number_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "dari/base/error.h"
#include "dari/base/stream_helpers.h"
#include "dari/base/strings.h"
#include "dari/math1/internal/real_text.h"
#include "dari/math1/math1_error.h"
#include "dari/platform/numeric.h"

namespace dari {
namespace {

constexpr const char* kDegreeSign = "\xC2\xB0";

// "NaN", "+Inf" or "-Inf" for a non-finite x, else empty.
std::string SpecialText(Extended x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "+Inf" : "-Inf";
  return {};
}

std::string PadLeft(std::string Text, int Width) {
  // Pads only: a text already Width long or longer, or a Width of 0 or less, comes back unchanged
  // and is never cut.
  if (Width > 0 && static_cast<int>(Text.size()) < Width) Text.insert(0, static_cast<size_t>(Width) - Text.size(), ' ');
  return Text;
}

// 10^k in extended precision for the small integer exponents used here.
Extended Pow10(int k) { return std::pow(10.0L, static_cast<Extended>(k)); }

// Decimal exponent of |x| (x finite, non-zero) with the nudge towards whole
// decades used by the 1-2-5 rounding: L within 1e-14 of an integer is that integer.
Extended SnappedLog10(double x) {
  // Without the snap, a log10 landing a hair below 3 for x = 1000 would give e = 2 and m just
  // under 10. RoundNeg125 would then pick 5 and return 500 instead of 1000.
  Extended L = std::log10(static_cast<Extended>(std::fabs(x)));
  const Extended r = std::nearbyint(L);
  if (std::fabs(L - r) < 1e-14L) L = r;
  return L;
}

enum class Round125Mode { Nearest, Up, Down };

double Round125Core(double x, Round125Mode Mode) {
  // Zero, NaN and the infinities are returned as they are.
  if (x == 0 || !std::isfinite(x)) return x;
  const Extended L = SnappedLog10(x);
  const Extended e = std::floor(L);
  // m is the mantissa of |x| in [1, 10), so g * 10^e below is one of 1, 2, 5 or 10 times the
  // decade of |x|.
  const Extended m = std::pow(10.0L, L - e);
  // The "upward" rule for the magnitude: breaks at m <= 1, 2, 5.
  auto upward = [&] { return m <= 1 ? 1 : m <= 2 ? 2 : m <= 5 ? 5 : 10; };
  // The "downward" rule for the magnitude: breaks at m < 2, 5, 10.
  auto downward = [&] { return m < 2 ? 1 : m < 5 ? 2 : m < 10 ? 5 : 10; };
  int g;
  switch (Mode) {
    // Example: x = 0.0042 gives L ≈ -2.377, e = -3, m ≈ 4.2, so g = 5 and the result is 0.005. The
    // sign is put back at the end, so -0.0042 gives -0.005.
    case Round125Mode::Nearest: g = m < 1.5L ? 1 : m < 3 ? 2 : m < 8 ? 5 : 10; break;
    // Up moves the value towards +infinity: a positive magnitude is rounded up and a negative one
    // down. RoundPos125(3) gives 5 and RoundPos125(-3) gives -2; Down mirrors this, giving 2 and
    // -5.
    case Round125Mode::Up: g = x > 0 ? upward() : downward(); break;
    default: g = x > 0 ? downward() : upward(); break;
  }
  // g = 10 carries into the next decade, e.g. RoundPos125(9) = 10.
  const Extended r = g * std::pow(10.0L, e);
  return static_cast<double>(x < 0 ? -r : r);
}

// Mantissa digits and decimal exponent of x rounded to Decimals decimals in
// scientific notation (x finite): "d.ddd" (no "." when Decimals is 0) and E.
template <class F>
void Scientific(F x, int Decimals, std::string_view& Mantissa, int& Exponent, char (&Buffer)[64]) {
  // The sign is left to the caller, so only |x| is written. to_chars gives text such as
  // "1.2346e+05", with Decimals digits after the point.
  const auto res = std::to_chars(Buffer, Buffer + sizeof Buffer, std::fabs(x), std::chars_format::scientific, Decimals);
  const std::string_view text(Buffer, static_cast<size_t>(res.ptr - Buffer));
  const size_t ePos = text.find('e');
  Mantissa = text.substr(0, ePos);
  Exponent = 0;
  const std::string_view exp = text.substr(ePos + 1);
  const char* first = exp.data();
  // from_chars for an integer accepts a leading '-' but not a '+', so the '+' is skipped first.
  if (*first == '+') ++first;
  std::from_chars(first, exp.data() + exp.size(), Exponent);
}

void AppendPadded(std::string& Out, std::string_view Text, int Width) {
  // Same padding rule as PadLeft, but the text is appended to Out instead of a copy being
  // returned.
  if (Width > 0 && static_cast<int>(Text.size()) < Width) Out.append(static_cast<size_t>(Width) - Text.size(), ' ');
  Out.append(Text);
}

// The real text for double and extended: the decimal digits come from the exact
// binary value, so a double gives the same text in either precision.
template <class F>
void AppendRealTextOf(std::string& Out, F x, int Width, int Decimals) {
  if (!std::isfinite(x)) {
    AppendPadded(Out, SpecialText(x), Width);
    return;
  }
  // -0 compares equal to 0, and assigning 0 clears the sign bit, so to_chars writes no "-".
  if (x == 0) x = 0;  // no "-" for a negative zero
  if (Decimals >= 0) {
    char buffer[5000];  // the largest extended has 4933 integer digits
    // Decimals is capped at 60 digits after the point; Width then only pads on the left.
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, std::min(Decimals, 60));
    AppendPadded(Out, std::string_view(buffer, static_cast<size_t>(res.ptr - buffer)), Width);
    return;
  }
  // A negative Decimals selects scientific form. The 9 characters besides the decimals are sign,
  // lead digit, point, 'E', exponent sign and four exponent digits. Width 16 gives 7 decimals:
  // 12345678.9 becomes " 1.2345679E+0007", exactly 16 characters.
  const int decimals = std::clamp(Width - 9, 1, 17);
  char buffer[64];
  std::string_view mantissa;
  int exponent;
  Scientific(x, decimals, mantissa, exponent, buffer);
  char text[40];
  size_t n = 0;
  // Non-negative values get a blank in the sign place, so positive and negative texts have the
  // same length.
  text[n++] = x < 0 ? '-' : ' ';
  for (char c : mantissa) text[n++] = c;
  text[n++] = 'E';
  text[n++] = exponent < 0 ? '-' : '+';
  const int a = std::abs(exponent);
  // The exponent always gets four digits, which holds every extended exponent.
  text[n++] = static_cast<char>('0' + a / 1000 % 10);
  text[n++] = static_cast<char>('0' + a / 100 % 10);
  text[n++] = static_cast<char>('0' + a / 10 % 10);
  text[n++] = static_cast<char>('0' + a % 10);
  AppendPadded(Out, std::string_view(text, n), Width);
}

// Only blank and tab count here; line breaks are not skipped, unlike in NextRealToken.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Value of a digit in Base, or -1.
int DigitValue(char c, int Base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  // Letters are accepted in either case but must be below Base, so '8' in base 8 and 'A' in base
  // 10 give -1.
  return v >= 0 && v < Base ? v : -1;
}

// Reads digits of Base from Pos as an unsigned 32-bit value; false when there
// is no digit or the value needs more than 32 bits.
bool ParseUnsigned(std::string_view Text, size_t& Pos, int Base, uint32_t& Value) {
  uint64_t v = 0;
  const size_t start = Pos;
  while (Pos < Text.size()) {
    const int d = DigitValue(Text[Pos], Base);
    if (d < 0) break;
    v = v * static_cast<uint64_t>(Base) + static_cast<uint64_t>(d);
    // Checked after each digit, so v never grows past 16 * 2^32 and the 64-bit accumulator cannot
    // overflow. On failure Pos is left inside the digits, and every caller drops it.
    if (v > 0xFFFFFFFFull) return false;
    ++Pos;
  }
  Value = static_cast<uint32_t>(v);
  return Pos > start;
}

// Reads an optional sign and decimal digits as a 32-bit signed value.
bool ParseSignedDecimal(std::string_view Text, size_t& Pos, int32_t& Value) {
  bool negative = false;
  if (Pos < Text.size() && (Text[Pos] == '+' || Text[Pos] == '-')) {
    negative = Text[Pos] == '-';
    ++Pos;
  }
  uint64_t v = 0;
  const size_t start = Pos;
  while (Pos < Text.size() && Text[Pos] >= '0' && Text[Pos] <= '9') {
    v = v * 10 + static_cast<uint64_t>(Text[Pos] - '0');
    // The limit is 2^31 so that "-2147483648" can still be read; a larger magnitude fails at once.
    if (v > 2147483648ull) return false;
    ++Pos;
  }
  // A lone sign fails here, with Pos already past the sign; a positive value above 2^31 - 1 fails
  // too.
  if (Pos == start || (!negative && v > 2147483647ull)) return false;
  // Negating in 64 bits keeps -2^31 from overflowing.
  Value = negative ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
  return true;
}

// Number of digits before the point of a clean number text ("-d.dde±x"),
// leading zeros not counted, plus its exponent: > 0 for magnitudes >= 1.
int64_t DecimalMagnitude(std::string_view Clean) {
  // Only the mantissa digits are walked. Example "123.4e2": three leading digits give 3, and the
  // exponent adds 2, so 5. For "0.00123e-400", two zeros after the point give -2 and the exponent
  // adds -400, so -402.
  const size_t e = Clean.find('e');
  const std::string_view mant = Clean.substr(0, e);
  int64_t magnitude = 0;
  bool significant = false;
  bool afterPoint = false;
  for (char c : mant) {
    if (c == '.') {
      afterPoint = true;
    } else if (c >= '0' && c <= '9') {
      if (!afterPoint && (significant || c != '0')) {
        significant = true;
        ++magnitude;
      } else if (afterPoint && !significant) {
        if (c != '0') significant = true;
        else --magnitude;
      }
    }
  }
  if (e != std::string_view::npos) {
    int64_t x = 0;
    size_t i = e + 1;
    const bool neg = i < Clean.size() && Clean[i] == '-';
    if (i < Clean.size() && (Clean[i] == '-' || Clean[i] == '+')) ++i;
    // Each step is capped at 10^9, so a very long exponent cannot overflow int64; the sign test
    // below still comes out right.
    for (; i < Clean.size(); ++i) x = std::min<int64_t>(x * 10 + (Clean[i] - '0'), 1000000000);
    magnitude += neg ? -x : x;
  }
  return magnitude;
}

// Reads a real number at Pos (sign, digits with one separator, optional
// exponent) from at most Limit characters; false when malformed or outside the
// double range.
bool ParseReal(std::string_view Text, size_t& Pos, bool AllowExp, TDecPSep DecPSep, size_t Limit, double& Value) {
  // Limit counts characters from Pos, and end never passes the end of Text.
  const size_t end = std::min(Text.size(), Pos + Limit);
  size_t p = Pos;
  std::string clean;
  // A '+' is dropped and a '-' kept, because from_chars accepts only the '-'.
  if (p < end && (Text[p] == '+' || Text[p] == '-')) {
    if (Text[p] == '-') clean.push_back('-');
    ++p;
  }
  bool digits = false;
  bool point = false;
  while (p < end) {
    const char c = Text[p];
    if (c >= '0' && c <= '9') {
      digits = true;
      clean.push_back(c);
    } else if (!point && ((c == '.' && DecPSep != dsComma) || (c == ',' && DecPSep != dsPoint))) {
      point = true;
      clean.push_back('.');
    } else {
      break;
    }
    ++p;
  }
  // A sign or separator with no digit, such as "-" or ".", fails; ".5" and "5." pass.
  if (!digits) return false;
  // An 'e' with no digits after it is not taken: "12e" reads 12 and stops before the 'e'.
  if (AllowExp && p < end && (Text[p] == 'e' || Text[p] == 'E')) {
    size_t q = p + 1;
    std::string exp = "e";
    if (q < end && (Text[q] == '+' || Text[q] == '-')) exp.push_back(Text[q++]);
    const size_t expStart = q;
    while (q < end && Text[q] >= '0' && Text[q] <= '9') exp.push_back(Text[q++]);
    if (q > expStart) {
      clean += exp;
      p = q;
    }
  }
  double v = 0;
  const auto res = std::from_chars(clean.data(), clean.data() + clean.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Out of range either way: a value below the smallest subnormal is 0, one
    // above the largest double is a failure. The decimal magnitude tells which.
    if (DecimalMagnitude(clean) > 0) return false;
    v = 0;
  } else if (res.ec != std::errc() || !std::isfinite(v)) {
    return false;
  }
  Value = v;
  // Pos moves only on success, to just after the last character used.
  Pos = p;
  return true;
}

// The whole text (blanks around allowed) is one item read by Parse.
template <class Parse>
bool WholeText(const std::string& Text, Parse parse) {
  // An empty or all-blank text fails, because parse finds no item.
  size_t pos = 0;
  while (pos < Text.size() && IsBlank(Text[pos])) ++pos;
  if (!parse(std::string_view(Text), pos)) return false;
  while (pos < Text.size() && IsBlank(Text[pos])) ++pos;
  return pos == Text.size();
}

// Start of a scan: ChPos valid and blanks skipped; false when outside.
bool ScanStart(const std::string& Text, int ChPos, size_t& Pos) {
  // ChPos is 1-based; 0, a negative value or one beyond the text fails.
  if (ChPos < 1 || static_cast<size_t>(ChPos) > Text.size()) return false;
  Pos = static_cast<size_t>(ChPos - 1);
  while (Pos < Text.size() && IsBlank(Text[Pos])) ++Pos;
  return true;
}

template <int Base>
int32_t ScanUnsigned(const std::string& Instring, int& ChPos) {
  size_t pos;
  uint32_t v = 0;
  if (!ScanStart(Instring, ChPos, pos) || !ParseUnsigned(Instring, pos, Base, v)) return 0;
  // ChPos becomes the 1-based position just after the digits.
  ChPos = static_cast<int>(pos + 1);
  // Values above 2^31 - 1 wrap: "FFFFFFFF" returns -1.
  return static_cast<int32_t>(v);
}

std::string Based(int32_t Value, int Digits, int BitsPerDigit) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // The value is taken as its 32-bit pattern, so Hex(-1, 8) is "FFFFFFFF". Digits are filled from
  // the right, and anything above Digits digits is dropped: Hex(0x12345, 4) is "2345".
  const uint32_t mask = (1u << BitsPerDigit) - 1u;
  uint32_t v = static_cast<uint32_t>(Value);
  std::string s(static_cast<size_t>(Digits), '0');
  for (int i = Digits - 1; i >= 0 && v != 0; --i) {
    s[static_cast<size_t>(i)] = kDigits[v & mask];
    v >>= BitsPerDigit;
  }
  return s;
}

// Decodes exactly 2 N hex digits into N bytes, most significant first.
template <size_t N>
bool DecodeHex(const std::string& Text, std::array<uint8_t, N>& Bytes) {
  // Needs exactly two digits per byte, e.g. 8 characters for a float; a sign, blank or other
  // length fails.
  if (Text.size() != 2 * N) return false;
  for (size_t i = 0; i < N; ++i) {
    const int hi = DigitValue(Text[2 * i], 16);
    const int lo = DigitValue(Text[2 * i + 1], 16);
    if (hi < 0 || lo < 0) return false;
    // The first pair of digits becomes Bytes[0].
    Bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return true;
}

template <size_t N>
std::string EncodeHex(const std::array<uint8_t, N>& Bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : Bytes) {
    s.push_back(kDigits[b >> 4]);
    s.push_back(kDigits[b & 15]);
  }
  return s;
}

template <class T>
std::array<uint8_t, sizeof(T)> BigEndianBytes(T Value) {
  // The bytes end up most significant first, matching DecodeHex's order, so the hex text reads as
  // the number is written. FPNumToHex(1.0f) gives "3F800000".
  std::array<uint8_t, sizeof(T)> b;
  std::memcpy(b.data(), &Value, sizeof(T));
  std::reverse(b.begin(), b.end());  // the library targets little-endian hosts
  return b;
}

[[noreturn]] void InvalidHex(const char* Function, const std::string& Text) {
  // Thrown for a text of the wrong length or one holding a character that is not a hex digit; the
  // text is quoted in the message.
  throw DARIError(std::string(Function) + ": invalid hex string \"" + Text + "\"");
}

// x rounded to Decimals decimals, halves away from zero.
Extended RoundAway(Extended x, int Decimals) {
  const Extended f = Pow10(Decimals);
  // std::round takes halves away from zero: 2.5 gives 3 and -2.5 gives -3 at 0 decimals.
  return std::round(x * f) / f;
}

Extended SnapToInteger(Extended t) {
  const Extended r = std::nearbyint(t);
  // Keeps a rounded angle such as 29.999999999999998 from splitting into 29 degrees and almost 60
  // minutes.
  return std::fabs(t - r) < 3e-12L ? r : t;
}

// Degrees part of an angle text: Int(t), or "-0" for a small negative angle.
std::string DegreesPart(Extended t) {
  const Extended d = std::trunc(t);
  // -0.5 truncates to a zero degree part; "-0" keeps the sign, which the minutes, taken from |t|,
  // cannot show.
  if (d == 0 && t < 0) return "-0";
  return RealText(d == 0 ? 0.0L : d, 1, 0);
}

// RoundDegrees uses all twelve entries for degrees and the first nine (1 to 60) for minutes and
// seconds.
constexpr std::array<int, 12> kDegreeSteps = {1, 2, 3, 5, 10, 15, 20, 30, 60, 90, 180, 360};

// Days from 1899-12-30 to the given civil date (proleptic Gregorian).
int64_t DaysFromEpoch(int64_t y, int64_t m, int64_t d) {
  // Counts years from March, so the leap day falls at the end of a computed year.
  y -= m <= 2;
  // Floor division, so negative years land in the right 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the year counted from March 1 (0-based).
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // Day within the 400-year era, with the Gregorian leap days added.
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468 + 25569;  // 25569: days from 1899-12-30 to 1970-01-01
}

int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // A year divisible by 100 is a leap year only when it is also divisible by 400.
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

}  // namespace

double Round125(double x) { return Round125Core(x, Round125Mode::Nearest); }
// RoundPos125 never moves a value down and RoundNeg125 never moves it up, apart from rounding of
// the mantissa: for 3 they give 5 and 2, for -3 they give -2 and -5.
double RoundPos125(double x) { return Round125Core(x, Round125Mode::Up); }
double RoundNeg125(double x) { return Round125Core(x, Round125Mode::Down); }

void CalcScalePars(int NumInt, Extended X1, Extended X2, Extended& FirstTick, Extended& Dist, uint16_t& SubInt) {
  // An empty or non-finite range gives the first tick at X1, a distance of 0 and one subinterval.
  if (X1 == X2 || !std::isfinite(X1) || !std::isfinite(X2)) {
    FirstTick = X1;
    Dist = 0;
    SubInt = 1;
    return;
  }
  const Extended dir = X1 < X2 ? 1 : -1;
  // With no interval count, ticks are 1 apart, starting one below Int(X1), with 5 subintervals for
  // a span of 10 or less and 1 otherwise.
  if (NumInt <= 0) {
    Dist = 1;
    FirstTick = std::trunc(X1) - 1;
    SubInt = std::fabs(X2 - X1) > 10 ? 1 : 5;
  } else {
    // g is log10 of the raw step and h its fractional part. The step becomes the largest of 1, 2
    // or 5 times a power of ten not above the raw step. Example X1 = 0, X2 = 7, NumInt = 5: the
    // raw step is 1.4, h ≈ 0.146 < log10 2, so Dist = 1 with SubInt 5.
    Extended g = std::log10(std::fabs(X2 - X1) / NumInt);
    Extended h = g - std::trunc(g);
    // A raw step that is a power of ten within rounding is treated as exact, so it is not pushed
    // to the decade below.
    if (std::fabs(h) < 1e-10L || std::fabs(h) > 0.9999999999L) {
      h = 0;
      g = std::nearbyint(g);
    }
    // For negative g, trunc rounds towards zero; taking 1 off makes trunc act as floor and brings
    // h into [0, 1). A raw step of 0.03 gives g ≈ -1.523, so g ≈ -2.523 and h ≈ 0.477, which picks
    // 2 * 10^-2 = 0.02 with SubInt 4.
    if (g < 0 && h != 0) g -= 1;
    if (h < 0) h += 1;
    const Extended l2 = std::log10(2.0L);
    const Extended l5 = std::log10(5.0L);
    if (h < l2 + 1e-10L) {
      g = std::trunc(g);
      SubInt = 5;
    } else if (h < l5 + 1e-10L) {
      g = std::trunc(g) + l2;
      SubInt = 4;
    } else {
      g = std::trunc(g) + l5;
      SubInt = 5;
    }
    // dir makes Dist negative for a falling range, so ticks run from X1 towards X2.
    Dist = dir * std::pow(10.0L, g);
    // This starts at or below X1; the block below moves it forward.
    FirstTick = (std::trunc(X1 / Dist) - 1) * Dist;
  }
  // Advance to the first tick not more than a thousandth of a step before X1.
  // The number of steps is computed at once: a loop of additions would never
  // end where FirstTick + Dist rounds back to FirstTick.
  const Extended step = std::fabs(Dist);
  if (step > 0 && std::isfinite(FirstTick)) {
    // In the 0..7 example, FirstTick = -1 gives k = ceil(1 - 0.001) = 1, so the first tick moves
    // to 0.
    const Extended k = std::ceil((X1 - FirstTick) * dir / step - 0.001L);
    if (k > 0 && std::isfinite(k)) FirstTick += k * Dist;
  }
}

// Decimals of 0 or more gives fixed form; a negative Decimals gives scientific form with Width - 9
// decimals, kept within 1 to 17.
std::string RealText(Extended x, int Width, int Decimals) {
  std::string out;
  AppendRealTextOf(out, x, Width, Decimals);
  return out;
}

namespace detail {
// The same text RealText gives, appended to Out without a temporary string.
void AppendRealText(std::string& Out, double x, int Width, int Decimals) { AppendRealTextOf(Out, x, Width, Decimals); }

bool NextRealToken(const char*& Pos, const char* End, double& Value, bool& Converted) {
  // Unlike IsBlank, carriage return and line feed also separate tokens here.
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (Pos < End && separator(*Pos)) ++Pos;
  if (Pos >= End) return false;
  const char* token = Pos;
  while (Pos < End && !separator(*Pos)) ++Pos;
  const char* first = token;
  // One leading '+' is skipped because from_chars refuses it.
  if (first < Pos && *first == '+') ++first;
  double v = 0;
  const auto res = std::from_chars(first, Pos, v);
  // The whole token must be read, so "1.5x" is not converted. After a skipped '+', a following '-'
  // is refused, so "+-1" is not converted either.
  Converted = res.ec == std::errc() && res.ptr == Pos && (first == token || *first != '-');
  if (Converted) Value = v;
  // True even when the token was not a number; Pos is then past the token, so the caller can
  // report it or go on.
  return true;
}
}  // namespace detail

std::string EEngStr(double x, int Precision) {
  if (!std::isfinite(x)) return SpecialText(x);
  const int precision = std::clamp(Precision, -9, 9);
  // |Precision| is the count of significant digits asked for: k digits follow the first
  // significant one. Below 2, k is 0.
  const int k = std::abs(precision) >= 2 ? std::abs(precision) - 1 : 0;
  if (x == 0) return strff(0, 1, k);
  const Extended L = std::log10(std::fabs(static_cast<Extended>(x)));
  const int e = static_cast<int>(std::floor(L));
  // g is the group of three decades, kept within the prefix table: g + 6 indexes kPrefix. Values
  // beyond the table stay in its outermost group with more digits before the point.
  const int g = std::clamp(static_cast<int>(std::floor(L / 3)), -6, 4);
  // The group value has e - 3g + 1 digits before the point, so fewer decimals are asked for.
  // Example: x = 12345, Precision 3 gives k = 2, e = 4, g = 1, so 12.345 is formatted with max(0,
  // 2 - 1) = 1 decimal.
  std::string text = strff(std::fabs(static_cast<Extended>(x)) / Pow10(3 * g), 1, std::max(0, k - (e - 3 * g)));
  if (g != 0) {
    static constexpr char kPrefix[] = "afpnum kMGT";
    const char prefix = kPrefix[g + 6];
    const size_t point = text.find('.');
    if (precision < 0 && point != std::string::npos) {
      // A negative Precision puts the prefix letter in place of the point; otherwise it follows
      // the number, as 'k' does for g = 1.
      text[point] = prefix;
    } else {
      text.push_back(prefix);
    }
  }
  // The magnitude was formatted, so the sign is put back here.
  return x < 0 ? "-" + text : text;
}

std::string strf(double x, int Width, int Decimals) {
  if (!std::isfinite(x)) return PadLeft(SpecialText(x), Width);
  // Only Decimals == -2 is special: a scientific text with a two-digit exponent, kept at Width.
  if (Decimals != -2) return RealText(x, Width, Decimals);
  // Two extra characters are asked for because two exponent digits are removed below, leaving
  // Width characters.
  std::string text = RealText(x, Width + 2, -1);
  const size_t e = text.rfind('E');
  // The four-digit exponent always exists after 'E' and its sign. If its leading two digits are
  // not "00", two digits cannot show it: 1.5e120 at Width 10 becomes ten '*'.
  const bool fits = text[e + 2] == '0' && text[e + 3] == '0';
  text.erase(e + 2, 2);
  if (!fits) std::fill(text.begin(), text.end(), '*');
  return text;
}

std::string MakeEFormat(double x, int Width, int Digits) {
  const int width = std::clamp(Width, 8, 40);
  if (!std::isfinite(x)) return PadLeft(SpecialText(x), width);
  const int digits = std::clamp(Digits, 2, 15);
  // Width digits + 8 gives digits - 1 decimals, so the mantissa holds exactly Digits digits.
  const std::string text = RealText(x, digits + 8, -1);
  // text: sign, D, ".", R (digits - 1), "E", sign, four exponent digits
  const size_t e = text.rfind('E');
  int exponent = std::stoi(text.substr(e + 2));
  if (text[e + 1] == '-') exponent = -exponent;
  // The lead digit moves behind "0.", so the exponent grows by one; zero keeps exponent 0. Example
  // 1234.5 with Digits 4: " 1.235E+0003" becomes " 0.1235E+04".
  if (x != 0) exponent += 1;
  std::string expText = std::to_string(std::abs(exponent));
  // At least two exponent digits; three when needed, e.g. "E+100".
  if (expText.size() < 2) expText = "0" + expText;
  std::string out;
  out += text[0];
  out += "0.";
  out += text[1];
  // Skips the sign, the lead digit and the point, and keeps the remaining digits up to 'E'.
  out += text.substr(3, e - 3);
  out += exponent < 0 ? "E-" : "E+";
  out += expText;
  return PadLeft(out, width);
}

std::string DegreeToStr(double Angle, TDegreeFormat Format, int Decimals) {
  const int d = std::clamp(Decimals, 0, 8);
  // Decimals is clamped to 0..8; a format ordered after dfNumber gives an empty text.
  if (Format > dfNumber) return {};
  if (!std::isfinite(Angle)) return SpecialText(Angle);
  const Extended x = Angle;
  switch (Format) {
    case dfDeg: return RealText(x, 1, d) + kDegreeSign;
    case dfDegMin: {
      // Rounding is done in minutes before the split, so a carry reaches the degrees. 10.9999 with
      // 0 decimals gives 660 minutes, t = 11, so 11 degrees and 0 minutes rather than 10 and 60.
      const Extended t = SnapToInteger(RoundAway(x * 60, d) / 60);
      // Minutes come from |t|, so only the degree part carries the sign. Width d + 3 fits two
      // digits, a point and d decimals.
      return DegreesPart(t) + kDegreeSign + " " + RealText(Frac(std::fabs(t)) * 60, d + 3, d) + "'";
    }
    case dfDegMinSec: {
      const Extended t = SnapToInteger(RoundAway(x * 3600, d) / 3600);
      // The minutes are snapped again, so a rounded t does not give 59.999... minutes.
      const Extended m = SnapToInteger(Frac(std::fabs(t)) * 60);
      return DegreesPart(t) + kDegreeSign + " " + RealText(std::trunc(m), 2, 0) + "' " +
             RealText(Frac(m) * 60, d + 3, d) + "\"";
    }
    // dfNumber gives the plain number with d decimals.
    default: return RealText(x, 1, d);
  }
}

void ConvertDegrees(double& Deg, double& Min, double& Sec, TDegreeFormat Source, TDegreeFormat Target) {
  // Minutes and seconds are checked whatever the formats are; a NaN fails the range test too.
  if (!(Min >= 0 && Min <= 60)) throw DARIMath1Error("ConvertDegrees: invalid range of minutes");
  if (!(Sec >= 0 && Sec <= 60)) throw DARIMath1Error("ConvertDegrees: invalid range of seconds");
  const int from = Source;
  const int to = Target;
  // Target 0 folds minutes and seconds into Deg, target 1 keeps minutes with a fraction, and
  // target 2 keeps whole minutes with seconds.
  if (to == 0) {
    // trunc drops any fraction Deg had before the minutes are added.
    if (from == 1) Deg = std::trunc(Deg) + Min / 60;
    if (from == 2) Deg = std::trunc(Deg) + std::trunc(Min) / 60 + Sec / 3600;
    if (from <= 2) Min = Sec = 0;
  } else if (to == 1) {
    if (from == 0) {
      // Minutes come from |Deg|, so Deg -10.25 becomes Deg -10 and Min 15.
      Min = Frac(std::fabs(Deg)) * 60;
      Deg = std::trunc(Deg);
    }
    if (from == 2) Min = Min + Sec / 60;
    if (from <= 2) Sec = 0;
  } else if (to == 2) {
    if (from == 0) {
      const double m = Frac(std::fabs(Deg)) * 60;
      Deg = std::trunc(Deg);
      Min = std::trunc(m);
      Sec = Frac(m) * 60;
    } else if (from == 1) {
      // The fraction of the minutes becomes seconds: Min 15.5 gives Min 15 and Sec 30.
      Sec = Frac(std::fabs(Min)) * 60;
      Min = std::trunc(Min);
    }
  }
}

void RoundDegrees(int& Deg, int& Min, int& Sec, bool RoundUp) {
  // Any negative part gives 0, 0, 0.
  if (Deg < 0 || Min < 0 || Sec < 0) {
    Deg = Min = Sec = 0;
    return;
  }
  Min = std::min(Min, 59);
  Sec = std::min(Sec, 59);
  // v is the whole angle in degrees, with minutes and seconds capped at 59.
  const double v = Deg + Min / 60.0 + Sec / 3600.0;
  // Rounds v on the first Count table entries scaled by Unit; returns the entry index.
  auto pick = [&](int Count, double Unit) {
    // Up takes the first step at or above v, or the last one if none is. Down takes the last step
    // at or below v, or index 0 when even the first step is above v.
    if (RoundUp) {
      for (int i = 0; i < Count; ++i)
        if (kDegreeSteps[static_cast<size_t>(i)] / Unit >= v) return i;
      return Count - 1;
    }
    int found = 0;
    for (int i = 0; i < Count; ++i)
      if (kDegreeSteps[static_cast<size_t>(i)] / Unit <= v) found = i;
    return found;
  };
  // The largest non-zero unit decides. 7 degrees 20 minutes gives v ≈ 7.33, so 10 degrees up and 5
  // down.
  if (Deg > 0) {
    Min = Sec = 0;
    Deg = kDegreeSteps[static_cast<size_t>(pick(12, 1.0))];
  } else if (Min > 0) {
    Sec = 0;
    const int i = pick(9, 60.0);
    // The 60-minute step becomes 1 degree: 45 minutes rounded up passes 30/60 = 0.5 and reaches
    // 60/60 = 1.
    if (RoundUp && i == 8) {
      Deg = 1;
      Min = 0;
    } else {
      Min = kDegreeSteps[static_cast<size_t>(i)];
    }
  } else if (Sec > 0) {
    const int i = pick(9, 3600.0);
    // Likewise 60 seconds become 1 minute, e.g. 40 seconds rounded up.
    if (RoundUp && i == 8) {
      Min = 1;
      Sec = 0;
    } else {
      Sec = kDegreeSteps[static_cast<size_t>(i)];
    }
  }
}

std::string Decimal(int32_t Value, uint8_t Digits) {
  // The magnitude is zero-padded to Digits (0 counts as 1) and the sign goes in front:
  // Decimal(-42, 4) is "-0042".
  const int digits = Digits == 0 ? 1 : Digits;
  // Negating in 64 bits keeps -2^31 from overflowing.
  uint64_t v = Value < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(Value)) : static_cast<uint64_t>(Value);
  std::string s(static_cast<size_t>(digits), '0');
  // Digits beyond the width are dropped from the front: Decimal(12345, 3) is "345".
  for (int i = digits - 1; i >= 0 && v != 0; --i) {
    s[static_cast<size_t>(i)] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return Value < 0 ? "-" + s : s;
}

// The caps are the digit counts that cover 32 bits in each base: 8, 11 and 32.
std::string Hex(int32_t Value, uint8_t Digits) { return Based(Value, std::clamp<int>(Digits, 1, 8), 4); }
std::string Octal(int32_t Value, uint8_t Digits) { return Based(Value, std::clamp<int>(Digits, 1, 11), 3); }
std::string Bin(int32_t Value, uint8_t Digits) { return Based(Value, std::clamp<int>(Digits, 1, 32), 1); }

std::string Roman(int n) {
  // Only 1 to 29999; anything else gives an empty text.
  if (n <= 0 || n >= 30000) return {};
  static constexpr std::array<std::pair<int, const char*>, 13> kNumerals = {{{1000, "M"},
                                                                             {900, "CM"},
                                                                             {500, "D"},
                                                                             {400, "CD"},
                                                                             {100, "C"},
                                                                             {90, "XC"},
                                                                             {50, "L"},
                                                                             {40, "XL"},
                                                                             {10, "X"},
                                                                             {9, "IX"},
                                                                             {5, "V"},
                                                                             {4, "IV"},
                                                                             {1, "I"}}};
  std::string s;
  // Greedy over the table with its subtractive pairs: 1994 gives "MCMXCIV". Thousands simply
  // repeat, so 4000 is "MMMM".
  for (const auto& [value, text] : kNumerals) {
    while (n >= value) {
      s += text;
      n -= value;
    }
  }
  return s;
}

int StrToIntDefault(const std::string& s, int Default) {
  int32_t v = 0;
  // The whole text must be one decimal int32 with optional blanks around it; overflow or anything
  // extra gives Default.
  return WholeText(s, [&](std::string_view t, size_t& p) { return ParseSignedDecimal(t, p, v); }) ? v : Default;
}

std::string FPNumToHex(float Value) { return EncodeHex(BigEndianBytes(Value)); }
// Most significant byte first: 1.0 gives "3FF0000000000000".
std::string FPNumToHex(double Value) { return EncodeHex(BigEndianBytes(Value)); }
std::string FPNumToHex(Extended Value) {
  std::array<uint8_t, 10> b = detail::EncodeExtended(Value);
  std::reverse(b.begin(), b.end());
  return EncodeHex(b);
}

float HexToSingle(const std::string& Text) {
  std::array<uint8_t, 4> b;
  // Exactly 8 hex digits in either case; anything else throws.
  if (!DecodeHex(Text, b)) InvalidHex("HexToSingle", Text);
  std::reverse(b.begin(), b.end());
  float v;
  std::memcpy(&v, b.data(), sizeof v);
  return v;
}

double HexToDouble(const std::string& Text) {
  std::array<uint8_t, 8> b;
  if (!DecodeHex(Text, b)) InvalidHex("HexToDouble", Text);
  std::reverse(b.begin(), b.end());
  double v;
  std::memcpy(&v, b.data(), sizeof v);
  return v;
}

Extended HexToExtended(const std::string& Text) {
  std::array<uint8_t, 10> b;
  if (!DecodeHex(Text, b)) InvalidHex("HexToExtended", Text);
  std::reverse(b.begin(), b.end());
  return detail::DecodeExtended(b);
}

int32_t ScanDecimal(const std::string& Instring, int& ChPos) {
  size_t pos;
  int32_t v = 0;
  // A failure returns 0 and leaves ChPos as it was, so only a moved ChPos tells a scanned "0" from
  // a failure.
  if (!ScanStart(Instring, ChPos, pos) || !ParseSignedDecimal(Instring, pos, v)) return 0;
  ChPos = static_cast<int>(pos + 1);
  return v;
}

int32_t ScanHex(const std::string& Instring, int& ChPos) { return ScanUnsigned<16>(Instring, ChPos); }
int32_t ScanOctal(const std::string& Instring, int& ChPos) { return ScanUnsigned<8>(Instring, ChPos); }
int32_t ScanBin(const std::string& Instring, int& ChPos) { return ScanUnsigned<2>(Instring, ChPos); }

double ScanFPNum(const std::string& Instring, bool AllowExp, int MaxChars, int& ChPos) {
  size_t pos;
  double v = 0;
  // MaxChars of 0 or less means no limit; the limit counts from the first character after the
  // blanks.
  const size_t limit = MaxChars > 0 ? static_cast<size_t>(MaxChars) : Instring.size();
  // dsPoint: only '.' separates the decimals, so a comma ends the number.
  if (!ScanStart(Instring, ChPos, pos) || !ParseReal(Instring, pos, AllowExp, dsPoint, limit, v)) return 0;
  ChPos = static_cast<int>(pos + 1);
  return v;
}

double ScanDegrees(const std::string& Instring, int& ChPos, bool AllowSign, int& Format) {
  // Format is -1 on failure, 0 for degrees alone, 1 with minutes and 2 with seconds. Example:
  // 12d30'15" gives 12 + 0.5 + 15/3600 ≈ 12.504167 with Format 2.
  Format = -1;
  size_t pos;
  if (!ScanStart(Instring, ChPos, pos)) return 0;
  const std::string_view t(Instring);
  bool negative = false;
  if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) {
    // A sign fails unless AllowSign; it applies to the whole value.
    if (!AllowSign) return 0;
    negative = t[pos] == '-';
    ++pos;
  }
  // A limit longer than any text, so ParseReal is bounded only by the text end.
  const size_t npos = t.size() + 1;  // beyond every text: no limit
  double deg = 0;
  // A second sign, as in "+-12", fails.
  if (pos < t.size() && (t[pos] == '+' || t[pos] == '-')) return 0;
  if (!ParseReal(t, pos, false, dsPoint, npos, deg)) return 0;
  auto takeDegreeSign = [&] {
    // The degree mark is either the two-byte kDegreeSign or a 'd'.
    if (t.substr(pos, 2) == kDegreeSign) {
      pos += 2;
      return true;
    }
    if (pos < t.size() && t[pos] == 'd') {
      ++pos;
      return true;
    }
    return false;
  };
  // A further unsigned part (minutes or seconds) in [0, 60) followed by Mark.
  auto part = [&](char Mark, double& Value) {
    size_t p = pos;
    while (p < t.size() && IsBlank(t[p])) ++p;
    // A part must start with a digit after blanks, so a signed minute or second fails.
    if (p >= t.size() || t[p] < '0' || t[p] > '9') return false;
    double v;
    // No exponent is allowed, the mark must follow the number directly, and 60 or more fails.
    if (!ParseReal(t, p, false, dsPoint, npos, v) || p >= t.size() || t[p] != Mark || !(v < 60)) return false;
    pos = p + 1;
    Value = v;
    return true;
  };
  int format = 0;
  double min = 0, sec = 0;
  if (takeDegreeSign()) {
    const size_t afterDeg = pos;
    if (part('\'', min)) {
      format = 1;
      // Seconds are tried only after whole minutes; if they fail, pos stays after the minutes and
      // Format is 1.
      if (std::trunc(min) == min && part('"', sec)) format = 2;
    } else {
      pos = afterDeg;
    }
  }
  const double value = deg + min / 60 + sec / 3600;
  ChPos = static_cast<int>(pos + 1);
  Format = format;
  return negative ? -value : value;
}

double ScanDateTime(const std::string& Instring, const std::string& Pattern, TLanguage Language, int& ChPos) {
  size_t pos;
  if (!ScanStart(Instring, ChPos, pos)) return 0;
  static constexpr std::array<std::string_view, 12> kEnglish = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  static constexpr std::array<std::string_view, 12> kGerman = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun",
                                                               "Jul", "Aug", "Sep",        "Okt", "Nov", "Dez"};
  const std::string_view t(Instring);
  // Fields the pattern does not name keep these values.
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
  size_t p = 0;
  while (p < Pattern.size()) {
    const char c = Pattern[p];
    size_t run = 1;
    while (p + run < Pattern.size() && Pattern[p + run] == c) ++run;
    const bool field = c == 'Y' || c == 'M' || c == 'D' || c == 'h' || c == 'n' || c == 's';
    if (!field) {
      // Any pattern character that names no field must match the text literally, e.g. the ':' of
      // "hh:nn".
      if (pos >= t.size() || t[pos] != c) return 0;
      ++pos;
      ++p;
      continue;
    }
    if (c == 'M' && run == 3) {
      const auto& names = Language == lgGerman ? kGerman : kEnglish;
      int found = 0;
      size_t length = 0;
      // Names are compared case-sensitively in table order; the first match wins.
      for (size_t i = 0; i < 12 && found == 0; ++i) {
        if (t.substr(pos, names[i].size()) == names[i]) {
          found = static_cast<int>(i) + 1;
          length = names[i].size();
        }
      }
      // In German, "Mrz" is also taken for month 3.
      if (found == 0 && Language == lgGerman && t.substr(pos, 3) == "Mrz") {
        found = 3;
        length = 3;
      }
      if (found == 0) return 0;
      pos += length;
      month = found;
    } else {
      // A numeric field of exactly run digits.
      if (pos + run > t.size()) return 0;
      // Exactly run digits, taken as written, so "YY" gives a two-digit year. The 100000 check
      // keeps long runs from overflowing int.
      int v = 0;
      for (size_t i = 0; i < run; ++i) {
        const char d = t[pos + i];
        if (d < '0' || d > '9' || v > 100000) return 0;
        v = v * 10 + (d - '0');
      }
      pos += run;
      switch (c) {
        case 'Y': year = v; break;
        case 'M': month = v; break;
        case 'D': day = v; break;
        case 'h': hour = v; break;
        case 'n': minute = v; break;
        default: second = v; break;
      }
    }
    p += run;
  }
  // The day is checked against the length of that month in the parsed year; the digit fields
  // cannot be negative.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 || minute > 59 ||
      second > 59) {
    return 0;
  }
  ChPos = static_cast<int>(pos + 1);
  // The time is added as a fraction of a day: 12:00:00 adds 0.5.
  return static_cast<double>(DaysFromEpoch(year, month, day)) + (hour * 3600 + minute * 60 + second) / 86400.0;
}

bool IsValidDouble(const std::string& Instring, bool AllowExp, TDecPSep DecPSep) {
  double v;
  return WholeText(Instring, [&](std::string_view t, size_t& p) {
    // No character limit; the separator follows DecPSep.
    return ParseReal(t, p, AllowExp, DecPSep, t.size(), v);
  });
}

bool IsValidFPNum(const std::string& Instring, TDecPSep DecPSep) { return IsValidDouble(Instring, true, DecPSep); }

// Unsigned digits within 32 bits only: "FFFFFFFF" passes, while "100000000" or a sign fails.
bool IsValidHex(const std::string& Instring) {
  uint32_t v;
  return WholeText(Instring, [&](std::string_view t, size_t& p) { return ParseUnsigned(t, p, 16, v); });
}
bool IsValidOct(const std::string& Instring) {
  uint32_t v;
  return WholeText(Instring, [&](std::string_view t, size_t& p) { return ParseUnsigned(t, p, 8, v); });
}
bool IsValidBin(const std::string& Instring) {
  uint32_t v;
  return WholeText(Instring, [&](std::string_view t, size_t& p) { return ParseUnsigned(t, p, 2, v); });
}
bool IsValidDecInt(const std::string& Instring) {
  int32_t v;
  // Valid only within the int32 range, "-2147483648" included.
  return WholeText(Instring, [&](std::string_view t, size_t& p) { return ParseSignedDecimal(t, p, v); });
}

}  // namespace dari
