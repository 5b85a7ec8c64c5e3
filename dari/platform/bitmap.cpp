/*
 * Implements pixel access, resizing and PNM loading for TBitmap. TCanvas indexes its bitmap's
 * row-major FPixels after a bounds check. SetSize and LoadBitmapFromPNM both build the new pixels
 * in a local vector through AllocatePixels and assign members only at the end, so a throw leaves
 * the bitmap as it was.
 */
#include "dari/platform/bitmap.h"

#include <algorithm>
#include <fstream>
#include <new>
#include <utility>

#include "dari/platform/memory.h"

namespace dari {

// Bounds are checked before the index is formed, so extreme coordinates never reach the
// multiplication; e.g. (2, 1) in a 3-wide bitmap is element 1 * 3 + 2 = 5.
uint32_t TCanvas::Pixels(int x, int y) const {
  const TBitmap& b = *FBitmap;
  if (x < 0 || y < 0 || x >= b.FWidth || y >= b.FHeight) return BitmapOutsideColor;
  return b.FPixels[static_cast<size_t>(y) * static_cast<size_t>(b.FWidth) + static_cast<size_t>(x)];
}

void TCanvas::SetPixels(int x, int y, uint32_t Colour) {
  TBitmap& b = *FBitmap;
  if (x < 0 || y < 0 || x >= b.FWidth || y >= b.FHeight) return;
  b.FPixels[static_cast<size_t>(y) * static_cast<size_t>(b.FWidth) + static_cast<size_t>(x)] = Colour;
}

// The canvas is bound to this object, not copied, since Other's canvas points at Other.
TBitmap::TBitmap(const TBitmap& Other)
    : FWidth(Other.FWidth), FHeight(Other.FHeight), FPixels(Other.FPixels), FCanvas(this) {}

// FCanvas stays as it is because it already points at this bitmap.
TBitmap& TBitmap::operator=(const TBitmap& Other) {
  if (this != &Other) {
    FPixels = Other.FPixels;
    FWidth = Other.FWidth;
    FHeight = Other.FHeight;
  }
  return *this;
}

namespace {

// Pixel storage for w x h pixels, all 0, or EInvalidGraphic.
std::vector<uint32_t> AllocatePixels(int w, int h) {
  // 64-bit product, so no int sides overflow: 2^30 x 2^30 gives 2^60 pixels (2^62 bytes) for
  // BlockFits to judge.
  const uint64_t count = static_cast<uint64_t>(w) * static_cast<uint64_t>(h);
  if (!detail::BlockFits(count, sizeof(uint32_t)))
    throw EInvalidGraphic("Bitmap of " + std::to_string(w) + " x " + std::to_string(h) +
                          " pixels is too large");
  // The ceiling check can pass while the allocator still fails, so bad_alloc becomes the same
  // EInvalidGraphic.
  try {
    return std::vector<uint32_t>(static_cast<size_t>(count), 0u);
  } catch (const std::bad_alloc&) {
    throw EInvalidGraphic("Bitmap of " + std::to_string(w) + " x " + std::to_string(h) +
                          " pixels is too large");
  }
}

}  // namespace

void TBitmap::SetSize(int NewWidth, int NewHeight) {
  NewWidth = std::max(NewWidth, 0);
  NewHeight = std::max(NewHeight, 0);
  if (NewWidth == FWidth && NewHeight == FHeight) return;
  // Allocated before any member changes, so a failure leaves the bitmap intact.
  std::vector<uint32_t> pixels = AllocatePixels(NewWidth, NewHeight);
  // Only the overlap is copied, with the old and new widths as row strides; 3 x 2 to 2 x 3 copies
  // two pixels from each old row and leaves the third row 0.
  const int w = std::min(FWidth, NewWidth), h = std::min(FHeight, NewHeight);
  for (int y = 0; y < h; ++y)
    std::copy_n(FPixels.begin() + static_cast<ptrdiff_t>(y) * FWidth, w,
                pixels.begin() + static_cast<ptrdiff_t>(y) * NewWidth);
  FPixels = std::move(pixels);
  FWidth = NewWidth;
  FHeight = NewHeight;
}

namespace {

[[noreturn]] void Malformed(const std::string& What) {
  throw EInvalidGraphic("LoadBitmapFromPNM: " + What);
}

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips white space and comments (from '#' to the end of the line), then reads
// a decimal number of at most Limit.
int ReadHeaderNumber(std::istream& in, int Limit, const char* Field) {
  int c = in.get();
  for (;;) {
    // A comment ends at the line break, which the next pass consumes as white space; end of file
    // breaks out and fails the digit check.
    if (c == '#') {
      while (c != '\n' && c != '\r' && c != std::char_traits<char>::eof()) c = in.get();
    } else if (IsSpace(c)) {
      c = in.get();
    } else {
      break;
    }
  }
  if (c < '0' || c > '9') Malformed(std::string("invalid ") + Field + " in header");
  int64_t value = 0;
  while (c >= '0' && c <= '9') {
    value = value * 10 + (c - '0');
    // Checked per digit in 64 bits, so an over-long number fails before it can overflow.
    if (value > Limit) Malformed(std::string(Field) + " out of range");
    c = in.get();
  }
  // Exactly one white-space character ends a number (the last one before the
  // raster, so it must not be consumed beyond that).
  if (!IsSpace(c)) Malformed(std::string("invalid ") + Field + " in header");
  return static_cast<int>(value);
}

}  // namespace

void LoadBitmapFromPNM(TBitmap* Bitmap, std::istream& Stream) {
  if (Bitmap == nullptr) Malformed("bitmap is undefined");
  char magic[2] = {0, 0};
  Stream.read(magic, 2);
  if (Stream.gcount() != 2 || magic[0] != 'P' || (magic[1] != '5' && magic[1] != '6'))
    Malformed("not a binary PGM (P5) or PPM (P6) image");
  const int channels = magic[1] == '5' ? 1 : 3;
  constexpr int kMaxSide = 1 << 30;
  const int width = ReadHeaderNumber(Stream, kMaxSide, "width");
  const int height = ReadHeaderNumber(Stream, kMaxSide, "height");
  const int maxVal = ReadHeaderNumber(Stream, 65535, "maximum value");
  if (width < 1 || height < 1) Malformed("width and height must be at least 1");
  if (maxVal < 1) Malformed("maximum value must be at least 1");

  std::vector<uint32_t> pixels = AllocatePixels(width, height);
  // maxVal alone decides the sample width, so 256 doubles rowBytes compared with 255.
  const int bytesPerSample = maxVal > 255 ? 2 : 1;
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(channels * bytesPerSample);
  std::vector<unsigned char> row(rowBytes);
  // Rounds to nearest: maxVal 15, v 8 gives (2040 + 7) / 15 = 136; v * 255 fits 32 bits for v up
  // to 65535.
  auto scale = [maxVal](uint32_t v) -> uint32_t {
    if (v > static_cast<uint32_t>(maxVal)) Malformed("sample exceeds the maximum value");
    return (v * 255u + static_cast<uint32_t>(maxVal) / 2u) / static_cast<uint32_t>(maxVal);
  };
  for (int y = 0; y < height; ++y) {
    Stream.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(rowBytes));
    if (static_cast<size_t>(Stream.gcount()) != rowBytes) Malformed("image data truncated");
    const unsigned char* p = row.data();
    uint32_t* out = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) {
      uint32_t s[3];
      for (int ch = 0; ch < channels; ++ch) {
        uint32_t v = *p++;
        if (bytesPerSample == 2) v = (v << 8) | *p++;
        s[ch] = scale(v);
      }
      out[x] = channels == 1 ? (s[0] | (s[0] << 8) | (s[0] << 16)) : (s[0] | (s[1] << 8) | (s[2] << 16));
    }
  }
  // Reached only after the whole raster is decoded.
  Bitmap->FPixels = std::move(pixels);
  Bitmap->FWidth = width;
  Bitmap->FHeight = height;
}

void LoadBitmapFromFile(TBitmap* Bitmap, const std::string& FileName) {
  // Binary mode keeps raster bytes free of newline translation.
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw EFOpenError("Cannot open file \"" + FileName + "\"");
  LoadBitmapFromPNM(Bitmap, in);
}

}  // namespace dari
