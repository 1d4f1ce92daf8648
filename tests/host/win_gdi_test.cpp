// In-memory GDI: drawing into bitmaps, pictures written as PNG and read
// back with libpng, the waveform drawing of TsDrawGraph.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/host/tsyusr32.h"
#include "host/document.h"
#include "host/session.h"
#include "host/win/gdi.h"
#include "host/win/window.h"
#include "tests/host/ui_test_png.h"
#include "tests/host/ui_test_resources.h"

namespace {

using testpng::Image;
using testpng::ReadPng;

// A directory of its own for each object, removed with its contents when the object goes, so tests
// neither share pictures nor leave them behind.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the final name over the X's, so the pattern must be a writable array and not
    // a pointer to a literal.
    char pattern[] = "/tmp/tsy_gdi_XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A memory DC with a fresh white bitmap selected.
class Canvas {
 public:
  Canvas(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    // The previous bitmap is kept so that the destructor can select it back.
    old = SelectObject(dc, bitmap);
    // Starting from white lets the tests read kWhite as "nothing was drawn here".
    const RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    // The order matters: the bitmap leaves the DC before it is deleted, and the DC goes last
    // because the selection needs it.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

TEST(Gdi, LinesLeaveOutTheirEndPoint) {
  Canvas canvas(20, 20);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ old = SelectObject(canvas.dc, pen);
  MoveToEx(canvas.dc, 2, 18, nullptr);
  // From x 2 to 12 this sets ten pixels, 2 to 11.
  LineTo(canvas.dc, 12, 18);
  EXPECT_EQ(GetPixel(canvas.dc, 2, 18), kRed);
  EXPECT_EQ(GetPixel(canvas.dc, 11, 18), kRed);
  EXPECT_EQ(GetPixel(canvas.dc, 12, 18), kWhite);
  // A diagonal of slope 1 sets exactly one pixel per column.
  MoveToEx(canvas.dc, 0, 10, nullptr);
  LineTo(canvas.dc, 5, 15);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(GetPixel(canvas.dc, i, 10 + i), kRed) << i;
  EXPECT_EQ(GetPixel(canvas.dc, 1, 10), kWhite);
  // A shallow line from (0,0) to (10,5) passes through the middle point (5, 2 or 3).
  MoveToEx(canvas.dc, 0, 0, nullptr);
  LineTo(canvas.dc, 10, 5);
  EXPECT_TRUE(GetPixel(canvas.dc, 4, 2) == kRed || GetPixel(canvas.dc, 5, 2) == kRed ||
              GetPixel(canvas.dc, 5, 3) == kRed);
  // At column 7 the ideal height is 3.5, so row 3 or row 4 may be chosen; the test only demands
  // that one of them is red and not both.
  int reds = 0;
  for (int y = 0; y < 6; ++y) reds += GetPixel(canvas.dc, 7, y) == kRed ? 1 : 0;
  EXPECT_EQ(reds, 1);
  // The old pen goes back first, so that the pen being deleted is no longer selected.
  SelectObject(canvas.dc, old);
  DeleteObject(pen);
}

TEST(Gdi, DottedPenSkipsEveryOtherPixel) {
  Canvas canvas(20, 4);
  HPEN pen = CreatePen(PS_DOT, 1, kBlack);
  SelectObject(canvas.dc, pen);
  // The end point is left out, so the line covers columns 0 to 9, and a pen that sets every other
  // pixel leaves five black ones.
  const POINT line[] = {{0, 1}, {10, 1}};
  Polyline(canvas.dc, line, 2);
  int on = 0;
  for (int x = 0; x < 10; ++x) {
    on += GetPixel(canvas.dc, x, 1) == kBlack ? 1 : 0;
    if (x > 0) {
      EXPECT_FALSE(GetPixel(canvas.dc, x, 1) == kBlack && GetPixel(canvas.dc, x - 1, 1) == kBlack) << x;
    }
  }
  EXPECT_EQ(on, 5);
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(Gdi, RectangleFillsAndOutlines) {
  Canvas canvas(10, 10);
  HBRUSH brush = CreateSolidBrush(kBlue);
  SelectObject(canvas.dc, brush);
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  // Right and bottom are exclusive: the figure covers columns 2 to 7 and rows 2 to 6, which makes
  // (7, 6) its last outline pixel and (8, 6) untouched.
  Rectangle(canvas.dc, 2, 2, 8, 7);
  EXPECT_EQ(GetPixel(canvas.dc, 2, 2), kBlack);  // outline on the top-left
  EXPECT_EQ(GetPixel(canvas.dc, 7, 6), kBlack);  // and on right - 1, bottom - 1
  EXPECT_EQ(GetPixel(canvas.dc, 8, 6), kWhite);
  EXPECT_EQ(GetPixel(canvas.dc, 4, 4), kBlue);
  // PatBlt paints with the selected brush, clipped to the bitmap.
  PatBlt(canvas.dc, 8, 8, 10, 10, PATCOPY);
  EXPECT_EQ(GetPixel(canvas.dc, 9, 9), kBlue);
  // The bitmap ends at column and row 9. Outside it GetPixel answers CLR_INVALID, which no RGB
  // colour equals.
  EXPECT_EQ(GetPixel(canvas.dc, 10, 10), 0xFFFFFFFFu);  // outside
  SelectObject(canvas.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(Gdi, BitBltCopiesARegion) {
  Canvas source(8, 8);
  Canvas target(8, 8);
  SetPixel(source.dc, 1, 1, kRed);
  SetPixel(source.dc, 2, 1, kBlue);
  // Copies two pixels in one row from (1, 1) to (4, 5). The checks also look just past the copied
  // width, at (6, 5), and at the source position in the target, which must both stay white.
  BitBlt(target.dc, 4, 5, 2, 1, source.dc, 1, 1, SRCCOPY);
  EXPECT_EQ(GetPixel(target.dc, 4, 5), kRed);
  EXPECT_EQ(GetPixel(target.dc, 5, 5), kBlue);
  EXPECT_EQ(GetPixel(target.dc, 6, 5), kWhite);
  EXPECT_EQ(GetPixel(target.dc, 1, 1), kWhite);
}

TEST(Gdi, TextUsesAFixedCell) {
  Canvas canvas(40, 10);
  SIZE size;
  ASSERT_TRUE(GetTextExtentPoint32(canvas.dc, "12 dB", 5, &size));
  // The space counts as a full cell, so five characters measure five cell widths.
  EXPECT_EQ(size.cx, 5 * tsyhost::gdi::kFontCellWidth);
  EXPECT_EQ(size.cy, tsyhost::gdi::kFontCellHeight);
  SetBkMode(canvas.dc, OPAQUE);
  SetBkColor(canvas.dc, kBlue);
  SetTextColor(canvas.dc, kRed);
  TextOut(canvas.dc, 0, 0, "1", 1);
  int red = 0, blue = 0;
  // Walks one cell, 6 wide and 8 high. As red and blue must add up to 48, no pixel may have a
  // blended colour or keep the canvas white.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 6; ++x) {
      red += GetPixel(canvas.dc, x, y) == kRed ? 1 : 0;
      blue += GetPixel(canvas.dc, x, y) == kBlue ? 1 : 0;
    }
  }
  EXPECT_GT(red, 0);
  EXPECT_EQ(red + blue, 48);  // the whole cell painted
  EXPECT_EQ(GetPixel(canvas.dc, 6, 0), kWhite);
  // Transparent text leaves the background.
  SetBkMode(canvas.dc, TRANSPARENT);
  // The background colour is still blue here, so a white pixel inside the space's cell shows that
  // the mode, not the colour, kept it unpainted.
  TextOut(canvas.dc, 12, 0, " ", 1);
  EXPECT_EQ(GetPixel(canvas.dc, 13, 1), kWhite);
}

TEST(Gdi, StaleHandlesAreRefused) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
  SelectObject(dc, bitmap);
  // Deletion succeeds while the bitmap is still selected. The handle is dead from then on, which
  // the second call shows, but the DC goes on using the pixels.
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_FALSE(DeleteObject(bitmap));
  // The DC still draws into the bitmap it holds.
  EXPECT_EQ(SetPixel(dc, 1, 1, kRed), kRed);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  // SetPixel normally answers the colour it set; for a deleted DC it answers CLR_INVALID.
  EXPECT_EQ(SetPixel(dc, 1, 1, kRed), 0xFFFFFFFFu);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // stock objects stay
  EXPECT_NE(GetStockObject(BLACK_PEN), nullptr);
}

TEST(Gdi, BitmapPngReadsBackPixelForPixel) {
  TempDir dir;
  Canvas canvas(7, 5);
  // Marks two opposite corners, the second with three different channel values, so that a flipped
  // picture or swapped channels would show up in the file.
  SetPixel(canvas.dc, 0, 0, kRed);
  SetPixel(canvas.dc, 6, 4, RGB(1, 2, 3));
  // The bottom edge is exclusive, so the band is row 2 alone; that is why (3, 2) is blue and (3,
  // 1) still white.
  const RECT band{0, 2, 7, 3};
  FillRect(canvas.dc, &band, tsyhost::gdi::UIBrush(kBlue));
  const std::string path = dir.File("bitmap.png");
  std::string error;
  ASSERT_TRUE(tsyhost::SaveBitmapPng(canvas.bitmap, path, &error)) << error;
  Image image;
  ASSERT_TRUE(ReadPng(path, &image));
  EXPECT_EQ(image.width, 7);
  EXPECT_EQ(image.height, 5);
  EXPECT_EQ(image.At(0, 0), kRed);
  EXPECT_EQ(image.At(6, 4), RGB(1, 2, 3));
  EXPECT_EQ(image.At(3, 2), kBlue);
  EXPECT_EQ(image.At(3, 1), kWhite);
  // No temporary file is left beside it; an unwritable place is an error.
  EXPECT_FALSE(tsyhost::SaveBitmapPng(canvas.bitmap, dir.File("missing/dir/x.png"), &error));
  // The path was written successfully above, so the null bitmap is what makes this call fail.
  EXPECT_FALSE(tsyhost::SaveBitmapPng(nullptr, path, &error));
}

TEST(Gdi, WindowPictureShowsItsControls) {
  TempDir dir;
  const rsrc::DialogTemplate* tmpl = tsyhost::FindDialog(testres::Instance(), testres::kControlsDialog);
  ASSERT_NE(tmpl, nullptr);
  std::string error;
  // The lambda captures nothing and so converts to a plain dialog procedure. It answers 0 to each
  // message, leaving the work to the default handling.
  HWND dialog = tsyhost::win::CreateDialogFromTemplate(
      testres::Instance(), *tmpl, nullptr, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, &error);
  ASSERT_NE(dialog, nullptr);
  const std::string path = dir.File("dialog.png");
  ASSERT_TRUE(tsyhost::SaveWindowPng(dialog, path, &error)) << error;
  Image image;
  ASSERT_TRUE(ReadPng(path, &image));
  // The template is 170 by 190 dialog units, and a unit is two pixels both ways.
  EXPECT_EQ(image.width, 340);
  EXPECT_EQ(image.height, 380);
  // The edit (x 4, y 50 in dialog units) is white inside, the face grey around it.
  EXPECT_EQ(image.At(8 + 60, 100 + 20), kWhite);
  // The first controls begin at (8, 8), so this corner shows bare dialog face.
  EXPECT_EQ(image.At(2, 2), tsyhost::gdi::kFaceColor);
  DestroyWindow(dialog);
}

TEST(Gdi, EnvelopeDrawsTheBackgroundItWasHanded) {
  TempDir dir;
  const rsrc::DialogTemplate* tmpl = tsyhost::FindDialog(testres::Instance(), testres::kCurveDialog);
  ASSERT_NE(tmpl, nullptr);
  std::string error;
  HWND dialog = tsyhost::win::CreateDialogFromTemplate(
      testres::Instance(), *tmpl, nullptr, nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return 0; }, &error);
  ASSERT_NE(dialog, nullptr) << error;
  const HWND envelope = GetDlgItem(dialog, testres::kCurve);
  // A waveform picture as the Envelope dialog makes one: the control's size, a red band.
  RECT client;
  GetClientRect(envelope, &client);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP background = CreateCompatibleBitmap(screen, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, background);
  FillRect(memory, &client, TsGetUIBrush(104));
  const RECT band{0, 30, client.right, 40};
  FillRect(memory, &band, tsyhost::gdi::UIBrush(kRed));
  // The finished bitmap is selected out before its DC is deleted, so it is free to be handed over.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // Ownership passes to the control with this message: from here on the test only keeps the handle
  // value and must not delete the bitmap while the dialog lives.
  SendMessage(envelope, HCM_ENVSETBACKGROUND, 0, reinterpret_cast<LPARAM>(background));
  // The control keeps the picture even when the sender lets the handle go.
  const std::string path = dir.File("envelope.png");
  ASSERT_TRUE(tsyhost::SaveWindowPng(envelope, path, &error)) << error;
  Image image;
  ASSERT_TRUE(ReadPng(path, &image));
  // Row 35 lies inside the red band, rows 30 to 39, and row 20 above it, where the background
  // brush left white.
  EXPECT_EQ(image.At(client.right / 2, 35), kRed);
  EXPECT_EQ(image.At(client.right / 2, 20), kWhite);
  DestroyWindow(dialog);
  EXPECT_FALSE(DeleteObject(background));  // the control deleted it with itself
}

// A sound of `frames` frames whose left channel is +16384 in the first half
// and -16384 in the second; the right channel is its negation.
std::unique_ptr<tsyhost::Document> HalfAndHalf(uint32_t frames, uint32_t channels) {
  tsyhost::DocumentFormat format;
  format.channels = channels;
  std::string error;
  auto document = tsyhost::Document::Create(format, &error);
  // The ASSERT macros return without a value, so a helper that returns something has to use
  // EXPECT.
  EXPECT_NE(document, nullptr) << error;
  std::vector<int16_t> samples;
  for (uint32_t f = 0; f < frames; ++f) {
    // 16384 is half of the 16-bit full scale. With 200 frames, frames 0 to 99 are positive and 100
    // to 199 negative.
    const int16_t left = f < frames / 2 ? 16384 : -16384;
    samples.push_back(left);
    // Samples are interleaved, left then right within each frame.
    if (channels == 2) samples.push_back(static_cast<int16_t>(-left));
  }
  EXPECT_TRUE(document->AppendFrames(samples.data(), frames, &error)) << error;
  document->SelectAll();
  return document;
}

// Rows of a column drawn in the pen's colour.
std::vector<int> DrawnRows(HDC dc, int x, int height, COLORREF color) {
  // Rows are collected from the top down, so front() is the highest drawn row and back() the
  // lowest; an empty result means the column holds none of the colour.
  std::vector<int> rows;
  for (int y = 0; y < height; ++y) {
    if (GetPixel(dc, x, y) == color) rows.push_back(y);
  }
  return rows;
}

TEST(DrawGraph, EachColumnStrokesItsSlice) {
  // 200 frames over 100 columns give two frames a column: column 10 shows frames 20 and 21, in the
  // first half, and column 70 shows 140 and 141, in the second.
  auto document = HalfAndHalf(200, 2);
  Canvas canvas(100, 65);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(canvas.dc, pen);
  const RECT rect{0, 0, 100, 65};
  // Channel 1 is the left, 2 the right. For 3 the two opposite channels cancel out and the line
  // stays in the middle, while 0 is expected to match the left. In 65 rows the middle is row 32,
  // so half scale lies 16 rows away, near row 16 or 48; the bounds leave one row for rounding.
  struct Case {
    int32_t channel;
    int column;
    int lo, hi;  // the rows where a quarter, middle or three quarters of the height lie
  };
  // +half scale lies a quarter of the way down, -half scale three quarters.
  const Case cases[] = {
      {1, 10, 15, 16}, {1, 70, 47, 48}, {2, 10, 47, 48}, {2, 70, 15, 16}, {3, 10, 31, 32}, {0, 10, 15, 16},
  };
  for (const Case& c : cases) {
    const RECT all{0, 0, 100, 65};
    // Wiped for each case, or the strokes of the case before would be counted too.
    FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // The last frame is inclusive: 0 to 199 is the whole sound.
    ASSERT_EQ(TsDrawGraph(canvas.dc, document->sound(), 0, 199, &rect, c.channel, 1, nullptr), 0);
    const std::vector<int> rows = DrawnRows(canvas.dc, c.column, 65, kRed);
    ASSERT_FALSE(rows.empty()) << c.channel;
    EXPECT_GE(rows.front(), c.lo) << c.channel;
    EXPECT_LE(rows.back(), c.hi) << c.channel;
  }
  // The column where the sign changes strokes from one level to the other.
  const RECT all{0, 0, 100, 65};
  FillRect(canvas.dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const RECT narrow{0, 0, 1, 65};
  // Frames 99 and 100 are the last positive and the first negative one, squeezed together into a
  // single column.
  ASSERT_EQ(TsDrawGraph(canvas.dc, document->sound(), 99, 100, &narrow, 1, 1, nullptr), 0);
  const std::vector<int> rows = DrawnRows(canvas.dc, 0, 65, kRed);
  ASSERT_FALSE(rows.empty());
  EXPECT_LE(rows.front(), 16);
  EXPECT_GE(rows.back(), 47);
  // The count equals the span only if no row between the two levels was skipped.
  EXPECT_EQ(static_cast<int>(rows.size()), rows.back() - rows.front() + 1);
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(DrawGraph, RectifiedModeRisesFromTheBottom) {
  auto document = HalfAndHalf(200, 1);
  Canvas canvas(50, 65);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(canvas.dc, pen);
  const RECT rect{0, 0, 50, 65};
  // The mode argument is 2 here and 1 in the other drawing tests. Sample sizes then count without
  // their sign, so the negative second half must look like the first.
  ASSERT_EQ(TsDrawGraph(canvas.dc, document->sound(), 0, 199, &rect, 1, 2, nullptr), 0);
  for (int column : {5, 40}) {  // both halves reach half the height
    const std::vector<int> rows = DrawnRows(canvas.dc, column, 65, kRed);
    ASSERT_FALSE(rows.empty());
    // Each stroke must start on the bottom row, 64, and reach about row 32 for half scale.
    EXPECT_EQ(rows.back(), 64);
    EXPECT_GE(rows.front(), 31);
    EXPECT_LE(rows.front(), 33);
  }
  SelectObject(canvas.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(DrawGraph, NothingToDrawAnswersOne) {
  auto document = HalfAndHalf(10, 1);
  Canvas canvas(10, 10);
  const RECT rect{0, 0, 10, 10};
  EXPECT_EQ(TsDrawGraph(canvas.dc, nullptr, 0, 9, &rect, 1, 1, nullptr), 1);
  // A first frame after the last one is an empty range, and the rectangle below has no width; both
  // are answered with 1, like the missing sound.
  EXPECT_EQ(TsDrawGraph(canvas.dc, document->sound(), 5, 4, &rect, 1, 1, nullptr), 1);
  const RECT empty{0, 0, 0, 10};
  EXPECT_EQ(TsDrawGraph(canvas.dc, document->sound(), 0, 9, &empty, 1, 1, nullptr), 1);
  // A range past the end is drawn up to the last frame.
  EXPECT_EQ(TsDrawGraph(canvas.dc, document->sound(), 0, 1000, &rect, 1, 1, nullptr), 0);
}

TEST(DrawGraph, CancelledProgressStopsTheDrawing) {
  auto document = HalfAndHalf(1000, 1);
  Canvas canvas(100, 20);
  const RECT rect{0, 0, 100, 20};
  ProgressBlock progress{};
  // The request takes no argument and so is not tied to this progress block. Once it is cleared,
  // the same block lets the drawing finish with 0.
  tsyhost::RequestCancel();
  EXPECT_EQ(TsDrawGraph(canvas.dc, document->sound(), 0, 999, &rect, 1, 1, &progress), 1);
  tsyhost::ClearCancel();
  EXPECT_EQ(TsDrawGraph(canvas.dc, document->sound(), 0, 999, &rect, 1, 1, &progress), 0);
}

TEST(UiLook, BackgroundAndGraphObjects) {
  Canvas canvas(10, 10);
  // Covers columns and rows 2 to 4, so (5, 5) is the first diagonal pixel beyond it.
  ASSERT_TRUE(PatBltBk(canvas.dc, 2, 2, 3, 3));
  EXPECT_EQ(GetPixel(canvas.dc, 3, 3), tsyhost::gdi::kFaceColor);
  EXPECT_EQ(GetPixel(canvas.dc, 5, 5), kWhite);
  EXPECT_NE(TsGetUIFont(100), nullptr);
  EXPECT_NE(TsGetUIFont(102), nullptr);
  // These checks ask only that the numbered fonts and colours differ from each other, not for
  // particular values.
  EXPECT_NE(TsGetUIFont(100), TsGetUIFont(102));
  EXPECT_NE(TsGetUIColor(138), TsGetUIColor(139));
  EXPECT_NE(TsGetUIColor(140), TsGetUIColor(141));
  const RECT cell{0, 0, 1, 1};
  // The pixel is made red first, so the white found afterwards must come from the brush and not
  // from the fresh canvas.
  SetPixel(canvas.dc, 0, 0, kRed);
  FillRect(canvas.dc, &cell, TsGetUIBrush(104));
  EXPECT_EQ(GetPixel(canvas.dc, 0, 0), kWhite);
  EXPECT_NE(TsGetUIPen(100), nullptr);
}

}  // namespace
