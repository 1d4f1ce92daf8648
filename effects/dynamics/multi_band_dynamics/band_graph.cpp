// The band graph: a two-pixel line at each band's depth across its extent,
// and one-pixel columns shaping it from the top: a ramp for the shelves, a
// raised cosine for a band. Other bands first, the current band on top.
#include "effects/dynamics/multi_band_dynamics/band_graph.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "frame/host/tsyusr32.h"
#include "frame/math.h"

namespace {

// Heights of the shaping columns are in 2048ths of the graph's height.
constexpr int32_t kFullHeight = 2048;
constexpr int32_t kRampStep = 6;
constexpr int32_t kOtherBandColour = 139;
constexpr int32_t kCurrentBandColour = 138;

struct Area {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
};

int32_t PixelX(const Area& a, int32_t x) {
  return a.left + static_cast<int32_t>(static_cast<int64_t>(x) * (a.width - 1) / (kBandGraphUnits + 1));
}

// Tenths of a dB below the top, as a pixel row.
int32_t PixelY(const Area& a, int32_t depth) {
  if (depth < 0) depth = 0;
  if (depth > kBandGraphDepth) depth = kBandGraphDepth;
  return a.top + static_cast<int32_t>(static_cast<int64_t>(depth) * (a.height - 1) / kBandGraphDepth);
}

void Fill(HDC dc, HBRUSH brush, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (right <= left || bottom <= top) return;
  const RECT r{left, top, right, bottom};
  FillRect(dc, &r, brush);
}

// A column at axis unit x from the top down to height / 2048 of the graph.
void Column(HDC dc, HBRUSH brush, const Area& a, int32_t x, int32_t height) {
  if (height <= 0) return;
  const int32_t px = PixelX(a, x);
  const int64_t tenths = static_cast<int64_t>(kBandGraphDepth) * height / kFullHeight;
  Fill(dc, brush, px, a.top, px + 1, PixelY(a, static_cast<int32_t>(tenths)) + 1);
}

void DrawBand(HDC dc, HBRUSH brush, const Area& a, const BandParams* band, const int32_t* table) {
  const int32_t depth = std::abs(BandGraphDepth(band));
  const int32_t edge = BandGraphX(band->frequency);
  const int32_t most = depth >= kBandGraphDepth ? 4 * kFullHeight : depth * kFullHeight / kBandGraphDepth;
  int32_t from = 0;
  int32_t to = kBandGraphUnits;
  switch (band->type) {
    case BAND_LOW_SHELF:
      to = edge;
      for (int32_t x = edge, h = 0; x >= 0; --x, h += kRampStep) Column(dc, brush, a, x, h < most ? h : most);
      break;
    case BAND_HIGH_SHELF:
      from = edge;
      for (int32_t x = edge, h = 0; x <= kBandGraphUnits; ++x, h += kRampStep)
        Column(dc, brush, a, x, h < most ? h : most);
      break;
    default: {
      const int32_t half = band->width * 5;
      from = edge - half;
      to = edge + half;
      if (table != nullptr && half > 0) {
        for (int32_t x = from; x <= to; ++x) {
          if (x < 0 || x > kBandGraphUnits) continue;
          // The table rises from the edge of the bump to its centre.
          const int32_t k = (half - std::abs(x - edge)) * (kBandGraphTableEntries - 1) / half;
          Column(dc, brush, a, x, static_cast<int32_t>(static_cast<int64_t>(table[k]) * most / kFullHeight));
        }
      }
      break;
    }
  }
  if (from < 0) from = 0;
  if (to > kBandGraphUnits) to = kBandGraphUnits;
  const int32_t y = PixelY(a, depth);
  Fill(dc, brush, PixelX(a, from), y > a.top ? y - 1 : y, PixelX(a, to) + 1, y + 1);
}

}  // namespace

int32_t BandGraphX(double frequency) {
  if (frequency < 1.0) return 0;
  return static_cast<int32_t>(tsymath::Log(frequency * 0.05) * 144.269504);
}

int32_t BandGraphDepth(const BandParams* band) {
  if (band->amount == 0) return band->threshold;
  return band->threshold - band->threshold * 10 / band->amount;
}

void DrawBandGraph(HDC dc, int32_t width, int32_t height, HBRUSH background, const BandGraphBands* bands,
                   const int32_t* table) {
  if (background != nullptr) {
    Fill(dc, background, 0, 0, width, height);
  } else {
    PatBltBk(dc, 0, 0, width, height);
  }
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  Fill(dc, black, 0, 0, 1, height);
  Fill(dc, black, 0, 0, width, 1);
  const Area area{1, 1, width - 2, height - 1};
  if (area.width < 2 || area.height < 2 || bands == nullptr) return;

  const int32_t count = bands->bands < 1 ? 1 : (bands->bands > kMultiBandMaxBands ? kMultiBandMaxBands : bands->bands);
  HBRUSH other = CreateSolidBrush(TsGetUIColor(kOtherBandColour));
  HBRUSH current = CreateSolidBrush(TsGetUIColor(kCurrentBandColour));
  for (int32_t i = 0; i < count; ++i)
    if (i != bands->current) DrawBand(dc, other, area, &bands->band[i], table);
  if (bands->current >= 0 && bands->current < count) DrawBand(dc, current, area, &bands->band[bands->current], table);
  DeleteObject(other);
  DeleteObject(current);
}
