// The band graph of the Multi-Band Dynamics dialog: every band's shape over
// a logarithmic frequency axis (20 Hz to 20 kHz, 100 units an octave) at
// its depth for a full-scale input (0 to -60 dB).
#pragma once

#include <cstdint>

#include "effects/dynamics/multi_band_dynamics/multi_band_dynamics_params.h"
#include "frame/host/win32.h"

struct BandGraphBands {
  int32_t bands;
  BandParams band[kMultiBandMaxBands];
  int32_t current;
};

inline constexpr int32_t kBandGraphUnits = 1000;
inline constexpr int32_t kBandGraphDepth = 600;  // tenths of a dB at the bottom

// x on the axis: trunc(log2(f / 20) x 100), 0 below 1 Hz.
int32_t BandGraphX(double frequency);
// The band's output level for a full-scale input, in tenths of a dB.
int32_t BandGraphDepth(const BandParams* band);

// Paints the graph into dc (width x height pixels); table is the rising
// half cosine of 1000 entries (0 to 2047), or null.
void DrawBandGraph(HDC dc, int32_t width, int32_t height, HBRUSH background, const BandGraphBands* bands,
                   const int32_t* table);
