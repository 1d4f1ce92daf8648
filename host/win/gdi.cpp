// In-memory GDI over 24-bit RGB bitmaps.
#include "host/win/gdi.h"


#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>


namespace tsyhost::gdi {

namespace {

// Answers a subset of the Win32 drawing calls by writing colours straight into bitmap memory. One
// process-wide registry maps numeric handles to objects and to device contexts, and the drawing
// functions near the end look up the context first and fail when it is unknown. SelectObject
// copies a pen, brush or font into the context and shares the bitmap, so lines and text are drawn
// from the context alone, while FillRect looks its brush up by handle. Lines and outlines run
// through DrawLine and PenDot to Plot or FillArea, which clip to the bitmap.
enum class ObjectKind { Bitmap, Pen, Brush, Font };

// Only the member that matches kind carries meaning; the others keep their defaults. Code must
// check kind before it reads one, as FindBitmap and BrushColor do.
struct Object {
  ObjectKind kind = ObjectKind::Bitmap;
  // Set on shared objects. DeleteObject reports success for them but leaves them in place, and
  // LiveObjectCount does not count them.
  bool stock = false;
  std::shared_ptr<Bitmap> bitmap;
  Pen pen;
  Brush brush;
  Font font;
};

struct DeviceContext {
  // Shared ownership keeps the pixels alive while they are selected here, even after DeleteObject
  // has removed the bitmap's handle.
  std::shared_ptr<Bitmap> bitmap;
  // Kept so that SelectObject can return the previous selection. CreateBitmapDC leaves it null
  // because it is given a bitmap without a handle.
  HGDIOBJ bitmapHandle = nullptr;
  HGDIOBJ penHandle = nullptr;
  HGDIOBJ brushHandle = nullptr;
  HGDIOBJ fontHandle = nullptr;
  // Copies of the selected objects, so that a deleted handle leaves the DC usable.
  Pen pen;
  Brush brush;
  Font font;
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  // Start of the next LineTo. MoveToEx and LineTo update it; Polyline, Rectangle and TextOut leave
  // it alone.
  POINT position{0, 0};
  // Counts the points visited with a dotted pen. It is not reset between lines, so the on/off
  // pattern runs on from one segment to the next.
  uint32_t dotPhase = 0;
};

struct Registry {
  // Handles count up from here in steps of 8, the first being 0x20008. They must stay above 31,
  // because BrushColor reads the values 1 to 31 as system colour numbers. Objects and contexts
  // draw from the same counter, so a handle of one sort is not found in the map of the other.
  uintptr_t next = 0x20000;
  std::map<uintptr_t, Object> objects;
  std::map<uintptr_t, DeviceContext> dcs;
  std::map<int, HGDIOBJ> stock;
  std::map<int32_t, HGDIOBJ> uiFonts;
  std::map<COLORREF, HGDIOBJ> uiBrushes;
  std::map<COLORREF, HGDIOBJ> uiPens;
  HGDIOBJ defaultBitmap = nullptr;

  uintptr_t NewHandle() {
    next += 8;
    return next;
  }
};

Registry& R() {
  static Registry* registry = new Registry;  // lives for the process; handles may be used at exit
  return *registry;
}

uintptr_t Key(const void* handle) { return reinterpret_cast<uintptr_t>(handle); }

// The pointer refers to the entry inside the map. Adding other objects does not move it, but
// erasing this handle ends its life, so it must not be kept across DeleteObject. A null handle has
// key 0, which is never issued, and gives null.
Object* FindObject(HGDIOBJ handle) {
  auto it = R().objects.find(Key(handle));
  return it == R().objects.end() ? nullptr : &it->second;
}

DeviceContext* FindDC(HDC dc) {
  auto it = R().dcs.find(Key(dc));
  return it == R().dcs.end() ? nullptr : &it->second;
}

HGDIOBJ AddObject(Object object) {
  const uintptr_t key = R().NewHandle();
  R().objects.emplace(key, std::move(object));
  return reinterpret_cast<HGDIOBJ>(key);
}

// Creates each stock object on first request and returns the same handle from then on. An unknown
// number gives null and is not remembered.
HGDIOBJ StockObject(int which) {
  auto& stock = R().stock;
  auto it = stock.find(which);
  if (it != stock.end()) return it->second;
  Object object;
  object.stock = true;
  switch (which) {
    case WHITE_BRUSH:
    case 1:  // LTGRAY_BRUSH
    case 2:  // GRAY_BRUSH
    case 3:  // DKGRAY_BRUSH
    case BLACK_BRUSH: {
      // Indexed directly by the stock number, so the cases above must stay within 0 to 4. For
      // example, number 1 gives 192 in all three channels.
      static constexpr BYTE kGrey[] = {255, 192, 128, 64, 0};
      object.kind = ObjectKind::Brush;
      object.brush.color = RGB(kGrey[which], kGrey[which], kGrey[which]);
      break;
    }
    case NULL_BRUSH:
      object.kind = ObjectKind::Brush;
      object.brush.hollow = true;
      break;
    case WHITE_PEN:
      object.kind = ObjectKind::Pen;
      object.pen.color = RGB(255, 255, 255);
      break;
    case BLACK_PEN:
      object.kind = ObjectKind::Pen;
      break;
    case 8:  // NULL_PEN
      object.kind = ObjectKind::Pen;
      // PenDot tests for this same style value and draws nothing, so the two places must agree.
      object.pen.style = 5;
      break;
    case 13:  // SYSTEM_FONT
    case 17:  // DEFAULT_GUI_FONT
      object.kind = ObjectKind::Font;
      break;
    default:
      return nullptr;
  }
  HGDIOBJ handle = AddObject(std::move(object));
  stock.emplace(which, handle);
  return handle;
}

// The bitmap a new memory context holds until another is selected. It is one shared object,
// created on first use, so every such context refers to the same single pixel.
HGDIOBJ DefaultBitmap() {
  if (R().defaultBitmap == nullptr) {
    Object object;
    object.kind = ObjectKind::Bitmap;
    object.stock = true;
    object.bitmap = std::make_shared<Bitmap>(1, 1);
    R().defaultBitmap = AddObject(std::move(object));
  }
  return R().defaultBitmap;
}

// Gives the context its starting selections. The lookups need no null check because these stock
// numbers are all handled by StockObject and stock entries are not erased. The font is not copied:
// the context's own default Font already has the same cell size as the stock one.
HDC NewDC(std::shared_ptr<Bitmap> bitmap, HGDIOBJ bitmapHandle) {
  DeviceContext dc;
  dc.bitmap = std::move(bitmap);
  dc.bitmapHandle = bitmapHandle;
  dc.penHandle = StockObject(BLACK_PEN);
  dc.brushHandle = StockObject(WHITE_BRUSH);
  dc.fontHandle = StockObject(13);
  dc.pen = FindObject(dc.penHandle)->pen;
  dc.brush = FindObject(dc.brushHandle)->brush;
  const uintptr_t key = R().NewHandle();
  R().dcs.emplace(key, std::move(dc));
  return reinterpret_cast<HDC>(key);
}

// System colour brushes are passed as (COLOR_x + 1); they paint in the
// interface background.
bool BrushColor(HBRUSH brush, COLORREF* color) {
  const uintptr_t key = Key(brush);
  if (key > 0 && key <= 31) {
    *color = kFaceColor;
    return true;
  }
  const Object* object = FindObject(brush);
  // A hollow brush has no colour to give, so it fails like an unknown handle and FillRect then
  // returns 0 without painting.
  if (object == nullptr || object->kind != ObjectKind::Brush || object->brush.hollow) return false;
  *color = object->brush.color;
  return true;
}

void Plot(DeviceContext& dc, int x, int y, COLORREF color) {
  if (dc.bitmap && dc.bitmap->Contains(x, y)) dc.bitmap->At(x, y) = color;
}

// Right and bottom are exclusive. Clipping first keeps At within the pixel vector, and a rectangle
// that is inverted or wholly outside leaves the loops empty. With left -2 and right 3, columns 0,
// 1 and 2 are painted.
void FillArea(DeviceContext& dc, int left, int top, int right, int bottom, COLORREF color) {
  if (!dc.bitmap) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, dc.bitmap->width);
  bottom = std::min(bottom, dc.bitmap->height);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) dc.bitmap->At(x, y) = color;
  }
}

void PenDot(DeviceContext& dc, int x, int y) {
  const Pen& pen = dc.pen;
  if (pen.style == 5) return;
  if (pen.style == PS_DOT) {
    // The phase advances for skipped points and for points outside the bitmap too, so clipping a
    // line does not shift its pattern.
    const bool on = (dc.dotPhase++ & 1U) == 0;
    if (!on) return;
  }
  if (pen.width <= 1) {
    Plot(dc, x, y, pen.color);
    return;
  }
  // Centres a square of pen.width pixels on the point. Width 3 covers x-1 to x+1; an even width
  // leans left and up, so width 2 covers x-1 and x.
  const int half = pen.width / 2;
  FillArea(dc, x - half, y - half, x - half + pen.width, y - half + pen.width, pen.color);
}

// Bresenham from (x0, y0) to (x1, y1); the end point is not drawn, as GDI does.
void DrawLine(DeviceContext& dc, int x0, int y0, int x1, int y1) {
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  // err combines both axes, with dy held negative, so one loop serves every direction. From (0,0)
  // to (3,1) it starts at 2 and the points drawn are (0,0), (1,0) and (2,1). Equal end points draw
  // nothing.
  int err = dx + dy;
  int x = x0;
  int y = y0;
  while (x != x1 || y != y1) {
    PenDot(dc, x, y);
    // Taken once before either step, so that both tests see the same error; a diagonal move passes
    // both.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// A 3x5 glyph per character: five rows of three bits (4 left, 1 right).
struct Glyph {
  char ch;
  uint8_t rows[5];
};

constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}},  {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}},  {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}},  {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}},  {'E', {7, 4, 6, 4, 7}}, {'F', {7, 4, 6, 4, 4}},
    {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},  {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}},
    {'K', {5, 5, 6, 5, 5}}, {'L', {4, 4, 4, 4, 7}},  {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}},  {'Q', {2, 5, 5, 6, 3}}, {'R', {6, 5, 6, 5, 5}},
    {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},  {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}},
    {'W', {5, 5, 7, 7, 5}}, {'X', {5, 5, 2, 5, 5}},  {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'.', {0, 0, 0, 0, 2}}, {',', {0, 0, 0, 2, 4}},  {':', {0, 2, 0, 2, 0}}, {';', {0, 2, 0, 2, 4}},
    {'-', {0, 0, 7, 0, 0}}, {'+', {0, 2, 7, 2, 0}},  {'%', {5, 1, 2, 4, 5}}, {'(', {1, 2, 2, 2, 1}},
    {')', {4, 2, 2, 2, 4}}, {'/', {1, 1, 2, 4, 4}},  {'=', {0, 7, 0, 7, 0}}, {'!', {2, 2, 2, 0, 2}},
    {'?', {6, 1, 2, 0, 2}}, {'\'', {2, 2, 0, 0, 0}}, {'"', {5, 5, 0, 0, 0}}, {'#', {5, 7, 5, 7, 5}},
    {'&', {2, 5, 2, 5, 3}}, {'_', {0, 0, 0, 0, 7}},  {'<', {1, 2, 4, 2, 1}}, {'>', {4, 2, 1, 2, 4}},
    {'[', {3, 2, 2, 2, 3}}, {']', {6, 2, 2, 2, 6}},  {'*', {0, 5, 2, 5, 0}},
};

// Lower case shares the capitals' shapes. A character without an entry gets a solid block, so it
// shows up instead of vanishing.
const uint8_t* GlyphRows(char ch) {
  static constexpr uint8_t kUnknown[5] = {7, 7, 7, 7, 7};
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  for (const Glyph& glyph : kGlyphs) {
    if (glyph.ch == ch) return glyph.rows;
  }
  return kUnknown;
}

void DrawText(DeviceContext& dc, int x, int y, const char* text, int len) {
  const int cw = dc.font.cellWidth;
  const int ch = dc.font.cellHeight;
  for (int i = 0; i < len; ++i) {
    const int cx = x + i * cw;
    // The background fills the whole cell before the glyph is drawn, and before the space test, so
    // spaces are painted in opaque mode as well.
    if (dc.bkMode == OPAQUE) FillArea(dc, cx, y, cx + cw, y + ch, dc.bkColor);
    // Space has no table entry; without this it would come out as the solid block for unknown
    // characters.
    if (text[i] == ' ') continue;
    const uint8_t* rows = GlyphRows(text[i]);
    for (int row = 0; row < 5; ++row) {
      for (int col = 0; col < 3; ++col) {
        // Column 0 tests the bit worth 4 and column 2 the bit worth 1. The offset of one pixel
        // leaves a margin at the top and left; in a 6x8 cell two columns and two rows stay free on
        // the other sides.
        if ((rows[row] >> (2 - col)) & 1U) Plot(dc, cx + 1 + col, y + 1 + row, dc.textColor);
      }
    }
  }
}

}  // namespace

std::shared_ptr<Bitmap> FindBitmap(HGDIOBJ handle) {
  const Object* object = FindObject(handle);
  if (object == nullptr || object->kind != ObjectKind::Bitmap) return nullptr;
  return object->bitmap;
}

// The handle shares the caller's bitmap, so drawing through either one is seen by both.
// DeleteObject later drops only the handle's share.
HBITMAP AddBitmap(std::shared_ptr<Bitmap> bitmap) {
  Object object;
  object.kind = ObjectKind::Bitmap;
  object.bitmap = std::move(bitmap);
  return AddObject(std::move(object));
}

HDC CreateBitmapDC(std::shared_ptr<Bitmap> bitmap) { return NewDC(std::move(bitmap), nullptr); }

std::shared_ptr<Bitmap> DCBitmap(HDC dc) {
  const DeviceContext* context = FindDC(dc);
  return context != nullptr ? context->bitmap : nullptr;
}

// Equal keys share one handle. Marking it as stock keeps it alive when a caller passes it to
// DeleteObject, which would otherwise leave a dead handle in this cache.
HFONT UIFont(int32_t which) {
  auto& fonts = R().uiFonts;
  auto it = fonts.find(which);
  if (it != fonts.end()) return it->second;
  Object object;
  object.kind = ObjectKind::Font;
  object.stock = true;
  HGDIOBJ handle = AddObject(std::move(object));
  fonts.emplace(which, handle);
  return handle;
}

HBRUSH UIBrush(COLORREF color) {
  auto& brushes = R().uiBrushes;
  auto it = brushes.find(color);
  if (it != brushes.end()) return it->second;
  Object object;
  object.kind = ObjectKind::Brush;
  object.stock = true;
  object.brush.color = color;
  HGDIOBJ handle = AddObject(std::move(object));
  brushes.emplace(color, handle);
  return handle;
}

HPEN UIPen(COLORREF color) {
  auto& pens = R().uiPens;
  auto it = pens.find(color);
  if (it != pens.end()) return it->second;
  Object object;
  object.kind = ObjectKind::Pen;
  object.stock = true;
  object.pen.color = color;
  HGDIOBJ handle = AddObject(std::move(object));
  pens.emplace(color, handle);
  return handle;
}

// Every open context counts, as does every object that is not stock. Lazily created shared objects
// therefore do not disturb a before-and-after comparison.
size_t LiveObjectCount() {
  size_t count = R().dcs.size();
  for (const auto& [key, object] : R().objects) {
    if (!object.stock) ++count;
  }
  return count;
}

}  // namespace tsyhost::gdi

using tsyhost::gdi::Bitmap;

extern "C" {

HDC CreateCompatibleDC(HDC) {
  using namespace tsyhost::gdi;
  HGDIOBJ bitmap = DefaultBitmap();
  return NewDC(FindObject(bitmap)->bitmap, bitmap);
}

BOOL DeleteDC(HDC dc) {
  using namespace tsyhost::gdi;
  return R().dcs.erase(Key(dc)) != 0 ? TRUE : FALSE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // The product is taken in 64 bits because 65536 x 65536 would not fit in an int. The limit is
  // 67108864 pixels, so 8192 x 8192 is still accepted.
  if (width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > (int64_t{1} << 26)) return nullptr;
  return tsyhost::gdi::AddBitmap(std::make_shared<Bitmap>(width, height));
}

// Returns the handle it replaces, so the caller can select that one back later. An unknown context
// or object gives null and changes nothing. The object's kind alone decides which slot is
// replaced.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  Object* object = FindObject(obj);
  if (context == nullptr || object == nullptr) return nullptr;
  HGDIOBJ previous = nullptr;
  switch (object->kind) {
    case ObjectKind::Bitmap:
      previous = context->bitmapHandle;
      context->bitmapHandle = obj;
      context->bitmap = object->bitmap;
      break;
    case ObjectKind::Pen:
      previous = context->penHandle;
      context->penHandle = obj;
      context->pen = object->pen;
      break;
    case ObjectKind::Brush:
      previous = context->brushHandle;
      context->brushHandle = obj;
      context->brush = object->brush;
      break;
    case ObjectKind::Font:
      previous = context->fontHandle;
      context->fontHandle = obj;
      context->font = object->font;
      break;
  }
  return previous;
}

BOOL DeleteObject(HGDIOBJ obj) {
  using namespace tsyhost::gdi;
  Object* object = FindObject(obj);
  if (object == nullptr) return FALSE;
  if (!object->stock) R().objects.erase(Key(obj));
  return TRUE;
}

HGDIOBJ GetStockObject(int which) { return tsyhost::gdi::StockObject(which); }

HPEN CreatePen(int style, int width, COLORREF color) {
  using namespace tsyhost::gdi;
  Object object;
  object.kind = ObjectKind::Pen;
  object.pen.style = style;
  // A width of 0 or less becomes one pixel.
  object.pen.width = std::max(width, 1);
  // Drops the top byte so that the stored value is a plain 24-bit colour.
  object.pen.color = color & 0xFFFFFF;
  return AddObject(std::move(object));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  using namespace tsyhost::gdi;
  Object object;
  object.kind = ObjectKind::Brush;
  object.brush.color = color & 0xFFFFFF;
  return AddObject(std::move(object));
}

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  if (context == nullptr || !context->bitmap) return FALSE;
  // A negative size extends left or up from the start point. With x 10 and w -4 this becomes x 6
  // and w 4, which paints columns 6 to 9.
  if (w < 0) {
    x += w;
    w = -w;
  }
  if (h < 0) {
    y += h;
    h = -h;
  }
  Bitmap& bitmap = *context->bitmap;
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + w, bitmap.width), bottom = std::min(y + h, bitmap.height);
  for (int py = top; py < bottom; ++py) {
    for (int px = left; px < right; ++px) {
      COLORREF& pixel = bitmap.At(px, py);
      switch (rop) {
        case PATCOPY:
          // A hollow brush leaves the pixels as they are, yet the call still succeeds.
          if (!context->brush.hollow) pixel = context->brush.color;
          break;
        case 0x005A0049:  // PATINVERT
          if (!context->brush.hollow) pixel = (pixel ^ context->brush.color) & 0xFFFFFF;
          break;
        case 0x00550009:  // DSTINVERT
          // The mask keeps the inverted value to 24 bits; black becomes 0xFFFFFF rather than
          // 0xFFFFFFFF.
          pixel = ~pixel & 0xFFFFFF;
          break;
        case 0x00000042:  // BLACKNESS
          pixel = RGB(0, 0, 0);
          break;
        case 0x00FF0062:  // WHITENESS
          pixel = RGB(255, 255, 255);
          break;
        default:
          return FALSE;
      }
    }
  }
  return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  using namespace tsyhost::gdi;
  // Any other operation goes to PatBlt, which works on the destination only; src, sx and sy are
  // then ignored and may be null.
  if (rop != SRCCOPY) return PatBlt(dst, x, y, w, h, rop);
  DeviceContext* to = FindDC(dst);
  DeviceContext* from = FindDC(src);
  if (to == nullptr || from == nullptr || !to->bitmap || !from->bitmap || w <= 0 || h <= 0) return FALSE;
  // Copy through a buffer: source and destination may be the same bitmap.
  const Bitmap source = *from->bitmap;
  Bitmap& target = *to->bitmap;
  for (int dy = 0; dy < h; ++dy) {
    for (int dx = 0; dx < w; ++dx) {
      // Each pixel must lie inside both bitmaps. Where the source has none, the destination keeps
      // its old colour.
      if (source.Contains(sx + dx, sy + dy) && target.Contains(x + dx, y + dy)) {
        target.At(x + dx, y + dy) = source.At(sx + dx, sy + dy);
      }
    }
  }
  return TRUE;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  if (context == nullptr) return FALSE;
  if (old != nullptr) *old = context->position;
  context->position = {x, y};
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  if (context == nullptr) return FALSE;
  DrawLine(*context, context->position.x, context->position.y, x, y);
  // DrawLine leaves out the end point, but the position still moves there. The next LineTo starts
  // by drawing it, so a joint is drawn once.
  context->position = {x, y};
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* pts, int count) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  if (context == nullptr || pts == nullptr || count < 2) return FALSE;
  for (int i = 1; i < count; ++i) DrawLine(*context, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y);
  return TRUE;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  if (context == nullptr) return FALSE;
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (!context->brush.hollow) FillArea(*context, left, top, right, bottom, context->brush.color);
  if (right - left >= 1 && bottom - top >= 1) {
    // The outline lies inside the exclusive right and bottom edges. The four lines form a loop in
    // which each starts at the corner the one before left out. For 0,0 to 4,3 they draw 3, 2, 3
    // and 2 points, the 10 border pixels once each.
    const int r = right - 1, b = bottom - 1;
    DrawLine(*context, left, top, r, top);
    DrawLine(*context, r, top, r, b);
    DrawLine(*context, r, b, left, b);
    DrawLine(*context, left, b, left, top);
  }
  return TRUE;
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  COLORREF color;
  if (context == nullptr || rect == nullptr || !BrushColor(brush, &color)) return 0;
  FillArea(*context, rect->left, rect->top, rect->right, rect->bottom, color);
  return 1;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  // The failure value has its top byte set, so it differs from every masked colour this function
  // returns, white included.
  if (context == nullptr || !context->bitmap || !context->bitmap->Contains(x, y)) return static_cast<COLORREF>(-1);
  context->bitmap->At(x, y) = color & 0xFFFFFF;
  return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  if (context == nullptr || !context->bitmap || !context->bitmap->Contains(x, y)) return 0xFFFFFFFF;
  return context->bitmap->At(x, y);
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  if (context == nullptr) return 0xFFFFFFFF;
  return std::exchange(context->textColor, color & 0xFFFFFF);
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  if (context == nullptr) return 0xFFFFFFFF;
  return std::exchange(context->bkColor, color & 0xFFFFFF);
}

int SetBkMode(HDC dc, int mode) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(context->bkMode, mode);
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int len) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  if (context == nullptr || text == nullptr) return FALSE;
  // A negative length means the text ends at its NUL. Otherwise exactly len characters are read
  // and no terminator is needed.
  if (len < 0) len = static_cast<int>(std::strlen(text));
  DrawText(*context, x, y, text, len);
  return TRUE;
}

BOOL GetTextExtentPoint32(HDC dc, const char* text, int len, SIZE* size) {
  using namespace tsyhost::gdi;
  DeviceContext* context = FindDC(dc);
  if (context == nullptr || text == nullptr || size == nullptr) return FALSE;
  if (len < 0) len = static_cast<int>(std::strlen(text));
  // Uses the same cell size as DrawText, so the result matches the area that opaque text fills.
  size->cx = len * context->font.cellWidth;
  size->cy = context->font.cellHeight;
  return TRUE;
}

}  // extern "C"
