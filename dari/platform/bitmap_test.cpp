/*
 * Tests the bitmap through its public interface: resizing and out-of-range access, deep copies,
 * the allocation ceiling, and PNM loading of good and malformed input. Pixels are compared whole
 * through AllPixels, row by row, so a shifted row shows as a wrong position.
 */
#include "dari/platform/bitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "dari/platform/memory.h"

namespace dari {
namespace {

// Every pixel of a bitmap, row by row.
std::vector<uint32_t> AllPixels(const TBitmap& b) {
  std::vector<uint32_t> v;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) v.push_back(b.Canvas()->Pixels(x, y));
  return v;
}

TEST(Bitmap, ResizeKeepsPixelsAndOutsideIsFixed) {
  TBitmap b;
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), BitmapOutsideColor);
  b.SetWidth(3);
  b.SetHeight(2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.Canvas()->SetPixels(x, y, static_cast<uint32_t>(10 * y + x + 1));
  // Writes outside are dropped, reads outside answer the fixed colour.
  const int outside[][2] = {{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {-2147483647 - 1, 2147483647}};
  for (const auto& p : outside) {
    b.Canvas()->SetPixels(p[0], p[1], 0xFFFFFF);
    EXPECT_EQ(b.Canvas()->Pixels(p[0], p[1]), BitmapOutsideColor);
  }
  EXPECT_EQ(AllPixels(b), (std::vector<uint32_t>{1, 2, 3, 11, 12, 13}));

  b.SetWidth(4);  // a new column of zeros, old pixels at their places
  EXPECT_EQ(AllPixels(b), (std::vector<uint32_t>{1, 2, 3, 0, 11, 12, 13, 0}));
  // Width 2 drops the third column; height 3 adds a row of zeros.
  b.SetSize(2, 3);
  EXPECT_EQ(AllPixels(b), (std::vector<uint32_t>{1, 2, 11, 12, 0, 0}));
  // A negative height counts as 0, leaving no pixel readable.
  b.SetHeight(-5);
  EXPECT_EQ(b.Height(), 0);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), BitmapOutsideColor);
}

TEST(Bitmap, CopiesAreDeepAndOwnTheirCanvas) {
  TBitmap a;
  a.SetSize(2, 1);
  a.Canvas()->SetPixels(1, 0, 7);
  // Each copy must write to its own storage; a shared canvas or pixel vector would show 9 in a.
  TBitmap b(a);
  b.Canvas()->SetPixels(1, 0, 9);
  EXPECT_EQ(a.Canvas()->Pixels(1, 0), 7u);
  TBitmap c;
  c = b;
  c.Canvas()->SetPixels(0, 0, 5);
  // The write through c must not reach b, and c must still hold b's 9.
  EXPECT_EQ(AllPixels(b), (std::vector<uint32_t>{0, 9}));
  EXPECT_EQ(AllPixels(c), (std::vector<uint32_t>{5, 9}));
}

TEST(Bitmap, SizeBeyondMemoryRaisesAndKeepsTheBitmap) {
  TBitmap b;
  b.SetSize(2, 2);
  b.Canvas()->SetPixels(1, 1, 42);
  // A 1 MiB ceiling makes 2^20 x 2^20 pixels (2^42 bytes) fail the size check.
  detail::SetAllocationCeiling(1 << 20);
  EXPECT_THROW(b.SetSize(1 << 20, 1 << 20), EInvalidGraphic);
  // 0 restores the physical-memory default for later tests.
  detail::SetAllocationCeiling(0);
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), 42u);
}

// One well-formed file with its expected size and pixels, row by row.
struct PnmCase {
  const char* name;
  std::string file;
  int width, height;
  std::vector<uint32_t> pixels;
};

TEST(LoadBitmapFromPNM, GreyAndColourFilesWithCommentsAndWideSamples) {
  const PnmCase cases[] = {
      {"pgm", std::string("P5\n3 1\n255\n") + '\x00' + '\x80' + '\xff', 3, 1, {0, 0x808080, 0xFFFFFF}},
      // Red, green, blue pixels: low byte red.
      {"ppm",
       std::string("P6 2 2 255\n") + std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff\x01\x02\x03", 12),
       2, 2, {0x0000FF, 0x00FF00, 0xFF0000, 0x030201}},
      // Maximum 15: 15 -> 255, 1 -> round(255 / 15) = 17, 8 -> round(136) = 136.
      {"comments and scaling",
       std::string("P5 # grey\n#another comment\n3\t1 # size\n15\n") + '\x0f' + '\x01' + '\x08', 3, 1,
       {0xFFFFFF, 0x111111, 0x888888}},
      // Two bytes per sample, most significant first: 65535 -> 255, 257 -> 1,
      // 32768 -> round(127.5019...) = 128.
      {"16-bit", std::string("P5\n3 1\n65535\n") + std::string("\xff\xff\x01\x01\x80\x00", 6), 3, 1,
       {0xFFFFFF, 0x010101, 0x808080}},
  };
  for (const PnmCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    std::istringstream in(tc.file);
    TBitmap b;
    LoadBitmapFromPNM(&b, in);
    EXPECT_EQ(b.Width(), tc.width);
    EXPECT_EQ(b.Height(), tc.height);
    EXPECT_EQ(AllPixels(b), tc.pixels);
  }
}

TEST(LoadBitmapFromPNM, MalformedFilesRaiseAndLeaveTheBitmap) {
  // Each case fails a different check: "no separator before raster" breaks the single white-space
  // rule, "absurd size" the 1 << 30 side limit, and "huge size" meets that limit exactly but fails
  // the allocation.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"ascii variant", "P2\n1 1\n255\n0\n"},
      {"not an image", "GIF89a"},
      {"truncated raster", std::string("P6\n2 1\n255\n") + std::string("\x01\x02\x03\x04", 4)},
      {"missing maximum", "P5\n1 1\n"},
      {"letter in width", "P5\nx 1\n255\n\x01"},
      {"no separator before raster", "P5\n1 1\n255\x01"},
      {"zero width", "P5\n0 1\n255\n"},
      {"zero maximum", std::string("P5\n1 1\n0\n") + '\x00'},
      {"maximum above 65535", "P5\n1 1\n65536\n\x01\x01"},
      {"sample above maximum", "P5\n1 1\n10\n\x0b"},
      {"absurd size", "P5\n99999999999 99999999999\n255\n"},
      {"huge size", "P5\n1073741824 1073741824\n255\n"},
  };
  for (const auto& [name, file] : cases) {
    SCOPED_TRACE(name);
    TBitmap b;
    // A marked 1 x 1 bitmap shows whether a failed load changed anything.
    b.SetSize(1, 1);
    b.Canvas()->SetPixels(0, 0, 0x123456);
    std::istringstream in(file);
    EXPECT_THROW(LoadBitmapFromPNM(&b, in), EInvalidGraphic);
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.Canvas()->Pixels(0, 0), 0x123456u);
  }
  // A null bitmap raises even with a valid file.
  std::istringstream in("P5\n1 1\n255\n\x01");
  EXPECT_THROW(LoadBitmapFromPNM(nullptr, in), EInvalidGraphic);
}

TEST(LoadBitmapFromFile, ReadsAFileAndRefusesAMissingOne) {
  const std::string path = ::testing::TempDir() + "dari_bitmap_test.ppm";
  {
    std::ofstream out(path, std::ios::binary);
    // Samples 10, 20, 30 must land as red, green, blue: 0x1E140A.
    out << "P6\n1 1\n255\n" << '\x0a' << '\x14' << '\x1e';
  }
  TBitmap b;
  LoadBitmapFromFile(&b, path);
  EXPECT_EQ(AllPixels(b), (std::vector<uint32_t>{0x1E140A}));
  // Once removed, the file cannot be opened, and b keeps its earlier 1 x 1 image.
  std::remove(path.c_str());
  EXPECT_THROW(LoadBitmapFromFile(&b, path), EFOpenError);
  EXPECT_EQ(b.Width(), 1);
}

}  // namespace
}  // namespace dari
