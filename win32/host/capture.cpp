// Pictures of windows on Windows: the window and its visible children
// drawn by their own window procedures into a 32-bit bitmap in memory,
// through WM_PRINT (the non-client area), WM_ERASEBKGND and WM_PRINTCLIENT.
// Nothing is read from the screen, so the windows need not be seen (the
// preset dialog stands far off the screen) and no display is needed. The system's
// WM_PRINT does not draw the children itself: each child is drawn here,
// at its place, clipped to its parent's client area.
#include <algorithm>
#include <string>
#include <vector>

#include "host/session.h"
#include "win32/host/host_dll.h"

namespace tsyhost {

namespace {

bool IsGroupBox(HWND window) {
  char name[16] = {};
  GetClassNameA(window, name, sizeof name);
  return _stricmp(name, "Button") == 0 && (GetWindowLongA(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

// The format of a 32-bit bitmap in memory, top row first: pixels 0x00RRGGBB.
BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// A 32-bit bitmap in memory, top row first, selected into a DC of its own,
// whose device origin is the bitmap's corner: the system's controls clip
// their drawing to their client rectangle in device units, so each window
// part is drawn into a bitmap of its own size and then copied into place.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width) {
    const BITMAPINFO info = TopDown32(width, height);
    dc_ = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    if (dc_ != nullptr) bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap_ != nullptr && bits != nullptr) {
      old_ = SelectObject(dc_, bitmap_);
      bits_ = static_cast<uint32_t*>(bits);
    }
  }
  ~Canvas() {
    if (old_ != nullptr) SelectObject(dc_, old_);
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
    if (dc_ != nullptr) DeleteDC(dc_);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  bool ok() const { return bits_ != nullptr; }
  HDC dc() const { return dc_; }
  uint32_t& At(int x, int y) { return bits_[static_cast<size_t>(y) * width_ + x]; }

 private:
  int width_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;  // 0x00RRGGBB
};

// The picture being made: 0x00RRGGBB pixels, top row first.
struct Picture {
  int width;
  int height;
  std::vector<uint32_t> pixels;
  uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The window's rectangle, and its client area's, in the picture's pixels
// (origin: the top left corner of the window pictured).
struct Placement {
  RECT window;
  RECT client;
};

Placement PlaceIn(HWND window, POINT origin) {
  RECT outer{};
  GetWindowRect(window, &outer);
  RECT client{};
  GetClientRect(window, &client);
  POINT clientOrigin{0, 0};
  ClientToScreen(window, &clientOrigin);
  Placement p;
  p.window = {outer.left - origin.x, outer.top - origin.y, outer.right - origin.x, outer.bottom - origin.y};
  p.client = {clientOrigin.x - origin.x, clientOrigin.y - origin.y, clientOrigin.x - origin.x + client.right,
              clientOrigin.y - origin.y + client.bottom};
  return p;
}

// Copies what the picture holds within `within` into the canvas, whose
// corner is at `at` in the picture: what lies below the window.
void CopyIn(const Picture& picture, Canvas& canvas, POINT at, const RECT& within) {
  for (int y = within.top; y < within.bottom; ++y) {
    for (int x = within.left; x < within.right; ++x) canvas.At(x - at.x, y - at.y) = picture.At(x, y);
  }
}

// Copies the canvas, whose corner is at `at` in the picture, into the
// picture within `within`, leaving out `except`.
void CopyBack(Canvas& canvas, POINT at, Picture& picture, const RECT& within, const RECT* except) {
  for (int y = within.top; y < within.bottom; ++y) {
    for (int x = within.left; x < within.right; ++x) {
      if (except != nullptr && x >= except->left && x < except->right && y >= except->top && y < except->bottom) {
        continue;
      }
      picture.At(x, y) = canvas.At(x - at.x, y - at.y);
    }
  }
}

// The frame of a window drawn from its styles, for a system whose WM_PRINT
// leaves the non-client area undrawn (Wine's): the border, the sunken edge
// of an edit or list, the raised frame and the caption of a dialog.
void DrawFrame(HWND window, HDC dc, int width, int height) {
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  const LONG exStyle = GetWindowLongA(window, GWL_EXSTYLE);
  RECT r{0, 0, width, height};
  const bool dialogFrame = (exStyle & WS_EX_DLGMODALFRAME) != 0 || (style & WS_CAPTION) == WS_DLGFRAME ||
                           (style & WS_THICKFRAME) != 0;
  if (dialogFrame) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_3DFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    const int thickness = GetSystemMetrics((style & WS_THICKFRAME) != 0 ? SM_CXSIZEFRAME : SM_CXDLGFRAME) - 2;
    InflateRect(&r, -std::max(thickness, 0), -std::max(thickness, 0));
  } else if ((style & WS_BORDER) != 0) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if ((style & WS_CAPTION) == WS_CAPTION) {
    RECT caption{r.left, r.top, r.right, r.top + GetSystemMetrics(SM_CYCAPTION) - 1};
    DrawCaption(window, dc, &caption, DC_ACTIVE | DC_TEXT | DC_GRADIENT);
    r.top = caption.bottom + 1;
  }
  if ((exStyle & WS_EX_CLIENTEDGE) != 0) DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if ((exStyle & WS_EX_STATICEDGE) != 0) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
}

// Draws the window (whose parent's client area is `clip`, in pixels of the
// picture) and then its visible children into the picture.
void Draw(Picture& picture, HWND window, POINT origin, const RECT& clip) {
  const Placement p = PlaceIn(window, origin);
  RECT visible{};
  if (!IntersectRect(&visible, &p.window, &clip)) return;

  // The frame and caption, where there are any: drawn over what is below.
  if (!EqualRect(&p.window, &p.client)) {
    Canvas frame(p.window.right - p.window.left, p.window.bottom - p.window.top);
    if (!frame.ok()) return;
    CopyIn(picture, frame, {p.window.left, p.window.top}, visible);
    const int width = p.window.right - p.window.left, height = p.window.bottom - p.window.top;
    const std::vector<uint32_t> before(&frame.At(0, 0), &frame.At(0, 0) + static_cast<size_t>(width) * height);
    SendMessageA(window, WM_PRINT, reinterpret_cast<WPARAM>(frame.dc()), PRF_NONCLIENT);
    GdiFlush();
    if (std::equal(before.begin(), before.end(), &frame.At(0, 0))) {
      DrawFrame(window, frame.dc(), width, height);
      GdiFlush();
    }
    CopyBack(frame, {p.window.left, p.window.top}, picture, visible, &p.client);
  }

  // The client area: erased and drawn over what is below (a control that
  // leaves its background shows its parent's).
  RECT inside{};
  if (!IntersectRect(&inside, &p.client, &visible)) return;
  {
    Canvas client(p.client.right - p.client.left, p.client.bottom - p.client.top);
    if (!client.ok()) return;
    CopyIn(picture, client, {p.client.left, p.client.top}, inside);
    SendMessageA(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(client.dc()), 0);
    SendMessageA(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(client.dc()), PRF_CLIENT);
    GdiFlush();
    CopyBack(client, {p.client.left, p.client.top}, picture, inside, nullptr);
  }

  // The children from the bottom of the z-order up; group boxes first, as
  // they frame the controls inside them.
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if ((GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) != 0) children.push_back(child);
  }
  for (bool groupBoxes : {true, false}) {
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (IsGroupBox(*it) == groupBoxes) Draw(picture, *it, origin, inside);
    }
  }
}

// A bitmap of 32-bit DIB pixels (0x00RRGGBB, top row first).
gdi::Bitmap FromDibPixels(const std::vector<uint32_t>& pixels, int width, int height) {
  gdi::Bitmap picture(width, height);
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    const uint32_t p = pixels[i];
    picture.pixels[i] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  return picture;
}

}  // namespace

bool CaptureWindow(HWND window, gdi::Bitmap* picture, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  if (window == nullptr || !IsWindow(window)) return fail("no such window");
  RECT outer{};
  GetWindowRect(window, &outer);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return fail("the window has no size to picture");
  {
    Canvas probe(width, height);  // the largest bitmap needed
    if (!probe.ok()) {
      return fail("cannot make a bitmap of " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
    }
  }
  const COLORREF face = GetSysColor(COLOR_3DFACE);
  const uint32_t faceRgb = (uint32_t{GetRValue(face)} << 16) | (uint32_t{GetGValue(face)} << 8) | GetBValue(face);
  Picture drawn{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, faceRgb)};
  Draw(drawn, window, {outer.left, outer.top}, RECT{0, 0, width, height});

  *picture = FromDibPixels(drawn.pixels, width, height);
  return true;
}

bool DialogPicturesAvailable() { return true; }

bool SaveWindowPng(HWND window, const std::string& path, std::string* error) {
  gdi::Bitmap picture(0, 0);
  std::string why;
  if (!CaptureWindow(window, &picture, &why)) {
    if (error != nullptr) *error = "cannot picture the window for '" + path + "': " + why;
    return false;
  }
  return gdi::WritePng(picture, path, error);
}

bool SaveBitmapPng(HBITMAP bitmap, const std::string& path, std::string* error) {
  BITMAP info{};
  if (bitmap == nullptr || GetObjectA(bitmap, sizeof info, &info) != static_cast<int>(sizeof info) ||
      info.bmWidth <= 0 || info.bmHeight <= 0) {
    if (error != nullptr) *error = "no such bitmap";
    return false;
  }
  BITMAPINFO format = TopDown32(info.bmWidth, info.bmHeight);
  std::vector<uint32_t> pixels(static_cast<size_t>(info.bmWidth) * info.bmHeight);
  HDC dc = CreateCompatibleDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &format, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (rows != info.bmHeight) {
    if (error != nullptr) *error = "cannot read the bitmap for '" + path + "'";
    return false;
  }
  return gdi::WritePng(FromDibPixels(pixels, info.bmWidth, info.bmHeight), path, error);
}

}  // namespace tsyhost
