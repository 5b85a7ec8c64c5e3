#include "dari/math2/img_correlation.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "dari/math2/math2_error.h"
#include "dari/platform/uniform_random.h"

namespace dari {
namespace {

constexpr TImgCompareMode kAllModes[] = {icmRed,       icmBlue,       icmGreen,     icmHue,
                                         icmLightness, icmSaturation, icmGrayValues};

uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

// A w x h bitmap of random colours.
TBitmap RandomBitmap(int w, int h) {
  TBitmap b;
  b.SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.Canvas()->SetPixels(x, y, static_cast<uint32_t>(UniformRandomInt(1 << 24)));
  return b;
}

// A one-column bitmap whose red bytes are the given values.
TBitmap RedColumn(const std::vector<uint32_t>& reds) {
  TBitmap b;
  b.SetSize(1, static_cast<int>(reds.size()));
  for (size_t y = 0; y < reds.size(); ++y) b.Canvas()->SetPixels(0, static_cast<int>(y), Rgb(reds[y], 0, 0));
  return b;
}

TEST(CalcImgCorrelation, AnAreaWithItselfOrAShiftedCopyGivesOne) {
  SeedUniformRandom(5);
  const TBitmap a = RandomBitmap(12, 9);
  // b holds a moved by (3, 2), in a larger bitmap.
  TBitmap b;
  b.SetSize(16, 12);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 12; ++x) b.Canvas()->SetPixels(x + 3, y + 2, a.Canvas()->Pixels(x, y));
  const TRect area{1, 2, 10, 8};
  for (TImgCompareMode mode : kAllModes) {
    SCOPED_TRACE(static_cast<int>(mode));
    EXPECT_NEAR(CalcImgCorrelation(&a, &a, area, area, mode), 1.0, 1e-12);
    EXPECT_NEAR(CalcImgCorrelation(&a, &b, area, TRect{4, 4, 13, 10}, mode), 1.0, 1e-12);
  }
}

TEST(CalcImgCorrelation, HandComputedValuesInEachChannel) {
  // x = 0, 1, 2, 3 and y = 0, 1, 1, 3: Sxy = 4.5, Sxx = 5, Syy = 4.75,
  // r = 4.5 / sqrt(23.75), in the channel the mode reads; the other channels
  // carry noise that must not matter.
  const double r = 4.5 / std::sqrt(23.75);
  struct Case {
    TImgCompareMode mode;
    int shift;  // bit position of the channel
  };
  for (const Case& tc : {Case{icmRed, 0}, Case{icmGreen, 8}, Case{icmBlue, 16}}) {
    SCOPED_TRACE(tc.shift);
    TBitmap a, b;
    a.SetSize(2, 2);
    b.SetSize(2, 2);
    const uint32_t xs[] = {0, 1, 2, 3}, ys[] = {0, 1, 1, 3}, noise[] = {200, 7, 90, 31};
    // Columns first: pairs 1, 2 are column 0 (rows 0, 1), pairs 3, 4 column 1.
    const uint32_t others = ~(0xFFu << tc.shift);
    for (int k = 0; k < 4; ++k) {
      const uint32_t noiseA = noise[k] * 0x010101u, noiseB = noiseA ^ 0x5A5A5Au;
      a.Canvas()->SetPixels(k / 2, k % 2, (noiseA & others) | (xs[k] << tc.shift));
      b.Canvas()->SetPixels(k / 2, k % 2, (noiseB & others) | (ys[k] << tc.shift));
    }
    EXPECT_NEAR(CalcImgCorrelation(&a, &b, TRect{0, 0, 1, 1}, TRect{0, 0, 1, 1}, tc.mode), r, 1e-15);
  }
  // A grey ramp against its inverse: -1. Greys have hue 0 and saturation 0: no variance.
  TBitmap ramp, inverse;
  ramp.SetSize(8, 3);
  inverse.SetSize(8, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 8; ++x) {
      const uint32_t g = static_cast<uint32_t>(30 * x + y);
      ramp.Canvas()->SetPixels(x, y, Rgb(g, g, g));
      inverse.Canvas()->SetPixels(x, y, Rgb(255 - g, 255 - g, 255 - g));
    }
  const TRect all{0, 0, 7, 2};
  EXPECT_NEAR(CalcImgCorrelation(&ramp, &inverse, all, all, icmGrayValues), -1.0, 1e-12);
  EXPECT_NEAR(CalcImgCorrelation(&ramp, &inverse, all, all, icmLightness), -1.0, 1e-12);
  EXPECT_EQ(CalcImgCorrelation(&ramp, &inverse, all, all, icmHue), 0.0);
  EXPECT_EQ(CalcImgCorrelation(&ramp, &inverse, all, all, icmSaturation), 0.0);
}

TEST(CalcImgCorrelation, UniformTinyAndUnknownModeGiveZero) {
  SeedUniformRandom(9);
  const TBitmap a = RandomBitmap(5, 5);
  TBitmap flat;
  flat.SetSize(5, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) flat.Canvas()->SetPixels(x, y, Rgb(10, 200, 30));
  const TRect all{0, 0, 4, 4};
  for (TImgCompareMode mode : kAllModes) {
    EXPECT_EQ(CalcImgCorrelation(&flat, &a, all, all, mode), 0.0);
    // Two pixels (inclusive bounds) are too few.
    EXPECT_EQ(CalcImgCorrelation(&a, &a, TRect{0, 0, 1, 0}, TRect{0, 0, 1, 0}, mode), 0.0);
  }
  EXPECT_EQ(CalcImgCorrelation(&a, &a, all, all, static_cast<TImgCompareMode>(7)), 0.0);
  // Reversed bounds cover no pixel.
  EXPECT_EQ(CalcImgCorrelation(&a, &a, TRect{4, 4, 0, 0}, TRect{4, 4, 0, 0}, icmRed), 0.0);
}

// Only widths are compared; Area1's rows are paired, and pixels of Bmp2 beyond
// its edge read as the outside colour 0.
TEST(CalcImgCorrelation, SizesHeightsAndAreasPastTheBitmap) {
  const TBitmap a = RedColumn({10, 20, 30, 40});
  const TBitmap b = RedColumn({10, 20});
  EXPECT_EQ([&] {
    try {
      CalcImgCorrelation(&a, &a, TRect{0, 0, 9, 3}, TRect{0, 0, 10, 3}, icmRed);
    } catch (const DARIMath2Error& e) {
      return std::string(e.what());
    }
    return std::string();
  }(), "image ranges to compare are not of equal size");
  // x = 10, 20, 30, 40 against y = 10, 20, 0, 0: Sxy = -250, Sxx = 500,
  // Syy = 275, r = -250 / sqrt(137500).
  const double r = -250 / std::sqrt(137500.0);
  EXPECT_NEAR(CalcImgCorrelation(&a, &b, TRect{0, 0, 0, 3}, TRect{0, 0, 0, 3}, icmRed), r, 1e-15);
  EXPECT_NEAR(CalcImgCorrelation(&a, &b, TRect{0, 0, 0, 3}, TRect{0, 0, 0, 1}, icmRed), r, 1e-15);
  EXPECT_NEAR(CalcImgCorrelation(&a, &b, TRect{0, 0, 0, 3}, TRect{0, 0, 0, 99}, icmRed), r, 1e-15);
  // Areas at the ends of the coordinate range: every pixel outside, nothing
  // read out of bounds, no overflow.
  EXPECT_EQ(CalcImgCorrelation(&a, &b, TRect{INT_MAX - 1, INT_MAX - 2, INT_MAX, INT_MAX},
                               TRect{INT_MIN, INT_MIN, INT_MIN + 1, INT_MAX}, icmRed),
            0.0);
  EXPECT_EQ([&] {
    try {
      CalcImgCorrelation(nullptr, &b, TRect{}, TRect{}, icmRed);
    } catch (const DARIMath2Error& e) {
      return std::string(e.what());
    }
    return std::string();
  }(), "CalcImgCorrelation: Bmp1 and/or Bmp2 is undefined");
}

}  // namespace
}  // namespace dari
