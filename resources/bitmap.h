// Bitmap 10: a 16-colour strip of ten 34 x 34 buttons, 34 pixels wide and
// 340 high, each with a small waveform glyph. It is drawn here at compile
// time and stored as the bytes of a BMP file.
#pragma once

#include <array>
#include <cstdint>

namespace bmp {

inline constexpr int kWidth = 34;
inline constexpr int kHeight = 340;
inline constexpr int kCell = 34;
inline constexpr int kCells = kHeight / kCell;
inline constexpr uint32_t kRowBytes = ((kWidth * 4 + 31) / 32) * 4;  // 4 bits a pixel, rows of whole words
inline constexpr uint32_t kPaletteBytes = 16 * 4;
inline constexpr uint32_t kPixelOffset = 14 + 40 + kPaletteBytes;
inline constexpr uint32_t kFileBytes = kPixelOffset + kRowBytes * kHeight;

// The Windows 16-colour palette, each entry as {blue, green, red}.
inline constexpr uint8_t kPalette[16][3] = {
    {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},   {128, 0, 0}, {128, 0, 128},
    {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},     {0, 255, 0}, {0, 255, 255},
    {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
};
enum : uint8_t { kBlack = 0, kDarkGrey = 8, kLightGrey = 7, kWhite = 15 };
// The glyph colour of each button (palette indices).
inline constexpr uint8_t kGlyphColor[kCells] = {1, 4, 2, 5, 3, 6, 9, 12, 1, 4};

constexpr double ConstSin(double x) {
  constexpr double kPi = 3.14159265358979323846;
  while (x > kPi) x -= 2 * kPi;
  while (x < -kPi) x += 2 * kPi;
  double term = x;
  double sum = x;
  for (int n = 1; n < 12; ++n) {
    term *= -x * x / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

// Height of glyph `shape` at column t (0 to 1), -1 to 1.
constexpr double Glyph(int shape, double t) {
  constexpr double kTwoPi = 6.28318530717958647692;
  switch (shape) {
    case 0:  // sine
      return ConstSin(kTwoPi * 2 * t);
    case 1:  // square
      return ConstSin(kTwoPi * 2 * t) >= 0 ? 0.8 : -0.8;
    case 2: {  // triangle
      const double phase = t * 3 - static_cast<int>(t * 3);
      return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
    }
    case 3: {  // sawtooth
      const double phase = t * 3 - static_cast<int>(t * 3);
      return 2 * phase - 1;
    }
    case 4:  // tremolo: a fast sine under a slow swell
      return ConstSin(kTwoPi * 6 * t) * (0.55 + 0.45 * ConstSin(kTwoPi * t));
    case 5:  // echoes: a decaying sine
      return ConstSin(kTwoPi * 4 * t) * (1 - t);
    case 6: {  // limiting: a clipped sine
      const double v = 1.6 * ConstSin(kTwoPi * 2 * t);
      return v > 0.7 ? 0.7 : (v < -0.7 ? -0.7 : v);
    }
    case 7:  // gate: bursts with silence between
      return ConstSin(kTwoPi * 3 * t) > 0.2 ? ConstSin(kTwoPi * 12 * t) : 0;
    case 8:  // stretch: a slow sine
      return ConstSin(kTwoPi * t);
    default:  // pitch bend: a rising chirp
      return ConstSin(kTwoPi * (1 + 3 * t) * t);
  }
}

struct Canvas {
  uint8_t pixel[kHeight][kWidth] = {};  // top row first
};

constexpr void Put(Canvas& canvas, int x, int y, uint8_t color) {
  if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) canvas.pixel[y][x] = color;
}

constexpr void DrawButton(Canvas& canvas, int cell) {
  const int top = cell * kCell;
  for (int y = 0; y < kCell; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t color = kLightGrey;
      if (x == 0 || y == 0) color = kWhite;
      if (x == kWidth - 1 || y == kCell - 1) color = kBlack;
      if ((x == kWidth - 2 || y == kCell - 2) && x > 0 && y > 0) color = kDarkGrey;
      canvas.pixel[top + y][x] = color;
    }
  }
  // The zero line, dotted, and the glyph joined column to column.
  const int middle = top + kCell / 2;
  for (int x = 4; x <= 29; x += 2) Put(canvas, x, middle, kDarkGrey);
  int previous = middle;
  for (int x = 4; x <= 29; ++x) {
    const double t = (x - 4) / 25.0;
    const double height = Glyph(cell, t) * 11;
    const int y = middle - static_cast<int>(height >= 0 ? height + 0.5 : height - 0.5);
    const int from = x == 4 ? y : previous;
    const int step = y >= from ? 1 : -1;
    for (int yy = from; yy != y + step; yy += step) Put(canvas, x, yy, kGlyphColor[cell]);
    previous = y;
  }
}

constexpr void PutWord(std::array<uint8_t, kFileBytes>& out, uint32_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

constexpr std::array<uint8_t, kFileBytes> MakeButtonStrip() {
  Canvas canvas;
  for (int cell = 0; cell < kCells; ++cell) DrawButton(canvas, cell);

  std::array<uint8_t, kFileBytes> out = {};
  // BITMAPFILEHEADER
  out[0] = 'B';
  out[1] = 'M';
  PutWord(out, 2, kFileBytes, 4);
  PutWord(out, 10, kPixelOffset, 4);
  // BITMAPINFOHEADER
  PutWord(out, 14, 40, 4);
  PutWord(out, 18, kWidth, 4);
  PutWord(out, 22, kHeight, 4);
  PutWord(out, 26, 1, 2);  // planes
  PutWord(out, 28, 4, 2);  // bits per pixel
  PutWord(out, 30, 0, 4);  // no compression
  PutWord(out, 34, kRowBytes * kHeight, 4);
  PutWord(out, 38, 2835, 4);  // 72 dpi
  PutWord(out, 42, 2835, 4);
  PutWord(out, 46, 16, 4);  // colours used
  PutWord(out, 50, 16, 4);
  for (int i = 0; i < 16; ++i) {
    out[54 + 4 * i] = kPalette[i][0];
    out[54 + 4 * i + 1] = kPalette[i][1];
    out[54 + 4 * i + 2] = kPalette[i][2];
  }
  // Rows bottom-up, two pixels a byte, high nibble first.
  for (int row = 0; row < kHeight; ++row) {
    const uint32_t at = kPixelOffset + kRowBytes * static_cast<uint32_t>(kHeight - 1 - row);
    for (int x = 0; x < kWidth; x += 2) {
      out[at + x / 2] = static_cast<uint8_t>((canvas.pixel[row][x] << 4) | canvas.pixel[row][x + 1]);
    }
  }
  return out;
}

inline constexpr std::array<uint8_t, kFileBytes> kButtonStrip = MakeButtonStrip();

}  // namespace bmp
