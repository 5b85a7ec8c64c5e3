// Similarity of two rectangular areas of two bitmaps: the Pearson correlation
// of their pixels, paired position by position and reduced to one number each
// by a colour channel or a derived quantity (hue, lightness, saturation, grey).
#pragma once

#include <cstdint>

#include "dari/platform/bitmap.h"
#include "dari/platform/int_geometry.h"

namespace dari {

// What a pixel is reduced to: its red, blue or green byte, the hue, intensity
// (lightness) or saturation of RGBtoHSI, or the grey value of RGBtoGray.
enum TImgCompareMode : uint8_t {
  icmRed,
  icmBlue,
  icmGreen,
  icmHue,
  icmLightness,
  icmSaturation,
  icmGrayValues
};

// Correlation coefficient (as TCurveFit::CalcStatistics) of the pixel pairs of
// Area1 in Bmp1 and Area2 in Bmp2. Right and Bottom are inclusive. Column u =
// Area1.Left..Right (outer) and row v = Area1.Top..Bottom (inner) pair pixel
// (u, v) of Bmp1 with pixel (u + dx, v + dy) of Bmp2, where (dx, dy) is the
// offset of Area2's top left corner from Area1's; so Area1 alone fixes the
// number of pairs and Area2's height is not looked at. Pixels outside a bitmap
// read as BitmapOutsideColor. Returns 0 for two or fewer pairs, for values of
// zero variance, and for a Mode outside the enumeration (no pairs).
// Raises DARIMath2Error "image ranges to compare are not of equal size" when
// the two areas differ in Right - Left, and "CalcImgCorrelation: Bmp1 and/or
// Bmp2 is undefined" for a null bitmap.
double CalcImgCorrelation(const TBitmap* Bmp1, const TBitmap* Bmp2, const TRect& Area1,
                          const TRect& Area2, TImgCompareMode Mode);

}  // namespace dari
