// In-memory GDI: 24-bit RGB bitmaps, pens, brushes, fonts and device
// contexts that draw into a selected bitmap. Handles are plain numbers
// that are never reused, so a stale handle is refused, not followed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/host/win32.h"

namespace tsyhost::gdi {

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // row-major, top row first

  Bitmap(int w, int h, COLORREF fill = RGB(0, 0, 0))
      : width(w > 0 ? w : 0), height(h > 0 ? h : 0), pixels(static_cast<size_t>(width) * height, fill) {}
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  COLORREF& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct Pen {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = RGB(0, 0, 0);
};

struct Brush {
  bool hollow = false;
  COLORREF color = RGB(255, 255, 255);
};

// Fixed-cell bitmap font.
struct Font {
  int cellWidth = 6;
  int cellHeight = 8;
};

// The face colour of dialogs and controls.
inline constexpr COLORREF kFaceColor = RGB(236, 233, 216);

inline constexpr int kFontCellWidth = 6;
inline constexpr int kFontCellHeight = 8;

// The bitmap behind a handle, or null.
std::shared_ptr<Bitmap> FindBitmap(HGDIOBJ handle);
// A new bitmap handle over the given bitmap.
HBITMAP AddBitmap(std::shared_ptr<Bitmap> bitmap);
// A device context that draws into the bitmap (a window's DC).
HDC CreateBitmapDC(std::shared_ptr<Bitmap> bitmap);
// The bitmap currently selected into a DC, or null.
std::shared_ptr<Bitmap> DCBitmap(HDC dc);

// Host objects of the interface's look.
HFONT UIFont(int32_t which);
HBRUSH UIBrush(COLORREF color);  // a shared solid brush of that colour (never deleted)
HPEN UIPen(COLORREF color);

// Writes a bitmap as an 8-bit RGB PNG, atomically (temp file + rename).
bool WritePng(const Bitmap& bitmap, const std::string& path, std::string* error);

// Number of live GDI objects and DCs (tests check for leaks).
size_t LiveObjectCount();

}  // namespace tsyhost::gdi
