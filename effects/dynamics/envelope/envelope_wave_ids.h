// The ids of the waveform's two controls beside an envelope control, the
// same in every dialog that draws one (Envelope, Pitch Bend).
#pragma once

#include <cstdint>

inline constexpr int32_t kWaveCheckId = 130;  // "Show &wave:"
inline constexpr int32_t kWaveComboId = 131;  // channel of the waveform
