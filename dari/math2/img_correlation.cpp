/*
 * Correlates two bitmap areas. Each pixel of Area1 and its partner, shifted by the offset between
 * the areas' top left corners, are read through PixelAt, reduced to one number by PixelValue and
 * entered as an x/y pair into a TCurveFit, whose CalcStatistics supplies the coefficient.
 * Coordinates, offsets and loop counters are kept in 64 bits so that bounds near the int limits
 * cannot overflow.
 */
#include "dari/math2/img_correlation.h"

#include <limits>

#include "dari/base/colors.h"
#include "dari/math2/curve_fit.h"
#include "dari/math2/math2_error.h"

namespace dari {
namespace {

// Pixel (x, y) of a canvas for coordinates formed in 64 bits: those beyond the
// int range lie outside every bitmap.
uint32_t PixelAt(const TCanvas* c, int64_t x, int64_t y) {
  // The range check comes before narrowing: x = INT_MAX + 3, reached through an offset, yields the
  // outside colour instead of wrapping to a negative coordinate.
  constexpr int64_t lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  if (x < lo || x > hi || y < lo || y > hi) return BitmapOutsideColor;
  return c->Pixels(static_cast<int>(x), static_cast<int>(y));
}

// The number a pixel is reduced to under one of the enumeration's modes.
double PixelValue(uint32_t colour, TImgCompareMode Mode) {
  // Red is the lowest byte, green the next and blue the third.
  const int r = static_cast<int>(colour & 0xFF);
  const int g = static_cast<int>((colour >> 8) & 0xFF);
  const int b = static_cast<int>((colour >> 16) & 0xFF);
  double intensity = 0, saturation = 0, hue = 0;
  switch (Mode) {
    case icmRed:
      return r;
    case icmBlue:
      return b;
    case icmGreen:
      return g;
    case icmGrayValues:
      return RGBtoGray(r, g, b);
    default:
      RGBtoHSI(r, g, b, intensity, saturation, hue);
      // Modes reaching here other than icmHue and icmLightness yield saturation.
      return Mode == icmHue ? hue : Mode == icmLightness ? intensity : saturation;
  }
}

}  // namespace

double CalcImgCorrelation(const TBitmap* Bmp1, const TBitmap* Bmp2, const TRect& Area1,
                          const TRect& Area2, TImgCompareMode Mode) {
  if (Bmp1 == nullptr || Bmp2 == nullptr)
    throw DARIMath2Error("CalcImgCorrelation: Bmp1 and/or Bmp2 is undefined");
  // Widths are subtracted in 64 bits so that INT_MIN or INT_MAX bounds cannot overflow.
  if (int64_t{Area1.Right} - Area1.Left != int64_t{Area2.Right} - Area2.Left)
    throw DARIMath2Error("image ranges to compare are not of equal size");
  const int64_t dx = int64_t{Area2.Left} - Area1.Left;
  const int64_t dy = int64_t{Area2.Top} - Area1.Top;
  // Any other mode value enters no pair.
  if (Mode > icmGrayValues) return 0.0;
  const TCanvas* c1 = Bmp1->Canvas();
  const TCanvas* c2 = Bmp2->Canvas();
  TCurveFit pairs;
  // With 64-bit counters, Right = INT_MAX still ends the loop, and reversed bounds enter no pair.
  for (int64_t u = Area1.Left; u <= Area1.Right; ++u) {
    for (int64_t v = Area1.Top; v <= Area1.Bottom; ++v) {
      pairs.EnterStatValue(PixelValue(PixelAt(c1, u, v), Mode),
                           PixelValue(PixelAt(c2, u + dx, v + dy), Mode));
    }
  }
  int n = 0;
  double meanX = 0, meanY = 0, sdX = 0, sdY = 0, meanDiff = 0, sdDiff = 0, rxy = 0;
  // Only rxy is returned; the other statistics are discarded.
  pairs.CalcStatistics(n, meanX, meanY, sdX, sdY, meanDiff, sdDiff, rxy);
  return rxy;
}

}  // namespace dari
