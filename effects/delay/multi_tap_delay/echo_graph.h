// The echo graph of the Multi-Tap Delay dialog: the recirculating response
// of the feedback loop in 1 ms steps, with the taps drawn over it.
#pragma once

#include <cstdint>

#include "effects/delay/multi_tap_delay/multi_tap_delay_params.h"
#include "frame/host/win32.h"

constexpr int32_t kEchoGraphMinMs = 500;
constexpr int32_t kEchoGraphMaxMs = 5000;

// Fills h[0 .. lengthMs] (lengthMs + 1 entries) with the response of the
// feedback loop of block in 1 ms steps, 10000 = 100 %.
void ComputeEchoResponse(const MultiTapParams* block, int32_t lengthMs, int32_t* h);

// Draws the graph into dc over 0, 0 .. width, height: the response of the
// block's feedback loop over lengthMs, the active taps in one colour and
// the current tap in another.
void PaintEchoGraph(HDC dc, int32_t width, int32_t height, const MultiTapParams* block, int32_t currentTap,
                    int32_t lengthMs);
