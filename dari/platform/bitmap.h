// A small in-memory bitmap of 32-bit colours for pixel-oriented functions (image
// correlation), with a canvas that reads and writes single pixels, and a loader
// for binary PGM (P5) and PPM (P6) files. No graphics library is involved.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "dari/platform/exceptions.h"

namespace dari {

// Raised for a malformed or unreadable image file and for a bitmap size that
// cannot be allocated.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

class TBitmap;

// The colour every read outside a bitmap answers: 0 (black).
inline constexpr uint32_t BitmapOutsideColor = 0;

// Pixel access to a bitmap. A colour is 0x00BBGGRR: the low byte is red, the
// second green, the third blue. Coordinates are 0-based from the top left.
class TCanvas {
 public:
  // The colour of pixel (x, y); BitmapOutsideColor outside the bitmap.
  uint32_t Pixels(int x, int y) const;
  // Sets pixel (x, y); a position outside the bitmap is ignored.
  void SetPixels(int x, int y, uint32_t Colour);

 private:
  friend class TBitmap;
  explicit TCanvas(TBitmap* Bitmap) : FBitmap(Bitmap) {}
  TBitmap* FBitmap;
};

// A bitmap of Width x Height pixels, stored row by row. A new bitmap is 0 x 0.
// Copies are deep; each bitmap owns its canvas.
class TBitmap {
 public:
  TBitmap() : FCanvas(this) {}
  TBitmap(const TBitmap& Other);
  TBitmap& operator=(const TBitmap& Other);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Change the size; pixels inside both the old and the new size keep their
  // colours, new pixels are 0. A negative size counts as 0. A size whose pixel
  // storage cannot be had raises EInvalidGraphic and leaves the bitmap unchanged.
  void SetWidth(int Value) { SetSize(Value, FHeight); }
  void SetHeight(int Value) { SetSize(FWidth, Value); }
  void SetSize(int NewWidth, int NewHeight);

  // The bitmap's canvas, owned by the bitmap.
  TCanvas* Canvas() { return &FCanvas; }
  const TCanvas* Canvas() const { return &FCanvas; }

 private:
  friend class TCanvas;
  friend void LoadBitmapFromPNM(TBitmap* Bitmap, std::istream& Stream);

  int FWidth = 0;
  int FHeight = 0;
  std::vector<uint32_t> FPixels;  // row y at FPixels[y * FWidth]
  TCanvas FCanvas;
};

// Replaces Bitmap's size and pixels by the image of a binary PGM (P5, grey g
// becomes the colour with red = green = blue = g) or PPM (P6) read from Stream.
// Header fields may be separated by white space and '#' comments; samples with
// a maximum value above 255 take two bytes, most significant first; every
// sample is scaled to 0..255 (rounded to nearest). A malformed, truncated or
// unsupported file raises EInvalidGraphic and leaves Bitmap unchanged; a null
// Bitmap raises EInvalidGraphic too.
void LoadBitmapFromPNM(TBitmap* Bitmap, std::istream& Stream);

// The same from the file FileName; a file that cannot be opened raises
// EFOpenError "Cannot open file \"<FileName>\"".
void LoadBitmapFromFile(TBitmap* Bitmap, const std::string& FileName);

}  // namespace dari
