// The look of the host's interface: fonts, graph colours, brushes and
// pens, the background fill and the waveform drawing of TsDrawGraph.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "frame/host/tsyusr32.h"
#include "host/document.h"
#include "host/win/gdi.h"

namespace {

// Graph colours by id: 138 the current item, 139 the other items, 140 and
// 141 two accents (taps, markers).
COLORREF UIColor(int32_t which) {
  switch (which) {
    case 138:
      return RGB(0, 64, 192);
    case 139:
      return RGB(128, 128, 128);
    case 140:
      return RGB(0, 160, 0);
    case 141:
      return RGB(208, 0, 0);
    default:
      return RGB(0, 0, 0);
  }
}

constexpr COLORREF kGraphBackground = RGB(255, 255, 255);  // brush 104
constexpr COLORREF kWaveform = RGB(0, 96, 160);            // pen 100

// Frames read per call while drawing: the memory used does not grow with
// the length of the sound.
constexpr uint32_t kChunkFrames = 4096;

}  // namespace

extern "C" {

HFONT TsGetUIFont(int32_t which) { return tsyhost::gdi::UIFont(which); }

COLORREF TsGetUIColor(int32_t which) { return UIColor(which); }

HBRUSH TsGetUIBrush(int32_t which) {
  return tsyhost::gdi::UIBrush(which == 104 ? kGraphBackground : tsyhost::gdi::kFaceColor);
}

HPEN TsGetUIPen(int32_t which) { return tsyhost::gdi::UIPen(which == 100 ? kWaveform : RGB(0, 0, 0)); }

BOOL PatBltBk(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height) {
  const RECT rect{x, y, x + width, y + height};
  return FillRect(dc, &rect, tsyhost::gdi::UIBrush(tsyhost::gdi::kFaceColor)) != 0 ? TRUE : FALSE;
}

// Draws frames first..last of the sound into rect with the DC's pen, one
// pixel column per slice of the range: mode 2 draws the rectified peak
// rising from the bottom edge (for level axes that start at 0), any other
// mode the minimum-to-maximum stroke about the middle line. channel: 0 or 1
// the left channel (or the mono one), 2 the right, 3 the mix of both.
// Answers 0 when drawn, 1 when nothing could be drawn or the progress bar
// was cancelled.
int32_t TsDrawGraph(HDC dc, SoundData* sound, int32_t first, int32_t last, const RECT* rect, int32_t channel,
                    int32_t mode, ProgressBlock* progress) {
  tsyhost::Document* document = sound != nullptr ? tsyhost::Document::FromSound(sound) : nullptr;
  if (dc == nullptr || document == nullptr || rect == nullptr) return 1;
  const int64_t length = document->length();
  const int width = rect->right - rect->left;
  const int height = rect->bottom - rect->top;
  if (length <= 0 || width <= 0 || height <= 0) return 1;
  const int64_t from = std::max<int64_t>(first, 0);
  const int64_t to = std::min<int64_t>(last, length - 1);
  if (from > to) return 1;
  const uint32_t channels = std::max<uint32_t>(document->channels(), 1);
  const int64_t frames = to - from + 1;

  std::vector<int16_t> buffer(static_cast<size_t>(kChunkFrames) * channels);
  int64_t bufferFirst = -1;
  int64_t bufferCount = 0;
  auto sampleAt = [&](int64_t frame, int32_t* value) {
    if (frame < bufferFirst || frame >= bufferFirst + bufferCount) {
      const int64_t count = std::min<int64_t>(kChunkFrames, to + 1 - frame);
      if (!document->ReadFrames(static_cast<uint32_t>(frame), static_cast<uint32_t>(count), buffer.data())) {
        return false;
      }
      bufferFirst = frame;
      bufferCount = count;
    }
    const int16_t* f = &buffer[static_cast<size_t>(frame - bufferFirst) * channels];
    if (channel == 3 && channels > 1) {
      *value = (f[0] + f[1]) / 2;
    } else if (channel == 2 && channels > 1) {
      *value = f[1];
    } else {
      *value = f[0];
    }
    return true;
  };

  if (progress != nullptr) ProgressInitEx(nullptr, progress, nullptr, static_cast<uint32_t>(width));
  const int step = std::max(width / 50, 1);
  int32_t result = 0;
  for (int column = 0; column < width; ++column) {
    if (progress != nullptr && column % step == 0 &&
        ProgressUpdateEx(progress, 0, static_cast<uint32_t>(column), 1) == 0) {
      result = 1;
      break;
    }
    const int64_t start = from + column * frames / width;
    int64_t end = from + (column + 1) * frames / width;
    if (end <= start) end = start + 1;
    int32_t lo = 32767, hi = -32768;
    bool ok = true;
    for (int64_t frame = start; frame < end && ok; ++frame) {
      int32_t value = 0;
      ok = sampleAt(frame, &value);
      if (mode == 2) value = std::abs(value);
      lo = std::min(lo, value);
      hi = std::max(hi, value);
    }
    if (!ok) {
      result = 1;
      break;
    }
    const int x = rect->left + column;
    int yTop, yBottom;
    if (mode == 2) {
      yBottom = rect->bottom - 1;
      yTop = yBottom - static_cast<int>(int64_t{hi} * (height - 1) / 32768);
    } else {
      yTop = rect->top + static_cast<int>((32767 - int64_t{hi}) * (height - 1) / 65535);
      yBottom = rect->top + static_cast<int>((32767 - int64_t{lo}) * (height - 1) / 65535);
    }
    MoveToEx(dc, x, yTop, nullptr);
    LineTo(dc, x, yBottom + 1);
  }
  if (progress != nullptr) ProgressEnd(progress);
  return result;
}

}  // extern "C"
