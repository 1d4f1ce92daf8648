// The mode table and the dispatcher of the time-stretch engines.
#include "effects/time/stretch_modes.h"

#include "effects/time/fold_stretch.h"
#include "effects/time/splice_stretch.h"
#include "effects/time/time_compress_expand/time_compress_expand_params.h"
#include "effects/time/zero_crossing_stretch.h"
#include "frame/host/tsykrn32.h"
#include "frame/validate.h"

namespace {

// Holds the fixed tuning of the table-driven stretch modes and starts the engine that a mode
// number selects. A run copies the mode's row and overlays the two values the user controls, the
// ratio and the edge blend, so those two columns of the table never reach an engine through the
// dispatcher. The zero-crossing modes have no row: their engine receives a copy of the caller's
// whole block instead.
constexpr int32_t kChange = kStretchChangeLength;

// The two modes of the zero-crossing engine follow the table in the list.
constexpr const char* kCrossingModeNames[] = {"C01. Tessaly 3.0", "C02. Tessaly 3.0, drums"};

}  // namespace

// segmentMs, ratio, searchMs, searchStep, fadeMs, lengthMode, acceptLevel, spare7, spare8, blendEdges
const StretchMode StretchModeTable[kStretchModeRows] = {
    {"A01. Music 1 (minimum flange, may echo)", {300, 11500, 15, 2, 15, kChange, 2500, 300, -100, 0}},
    {"A02. Music 2", {275, 10593, 22, 2, 20, kChange, 10000, 300, -100, 0}},
    {"A03. Music 3 (less echo)", {150, 8849, 15, 2, 15, kChange, 1500, 300, -100, 0}},
    {"A04. Music 4 (fast, good for bass)", {220, 10310, 15, 4, 15, kChange, 1500, 300, -100, 0}},
    {"A05. Music 5", {190, 10310, 15, 2, 15, kChange, 1500, 300, -100, 0}},
    {"A06. Music 6", {150, 11500, 15, 3, 10, kChange, 1000, 300, -100, 0}},
    {"A07. Speech 1", {90, 19916, 15, 2, 30, kChange, 2500, 300, -100, 0}},
    {"A08. Speech 2", {78, 10674, 12, 2, 10, kChange, 2000, 300, -200, 0}},
    {"A09. Speech 3 (fast)", {80, 10674, 12, 4, 10, kChange, 2000, 300, -200, 0}},
    {"A10. Solo instruments 1", {150, 12131, 25, 2, 30, kChange, 2500, 300, -100, 0}},
    {"A11. Solo instruments 2", {130, 11347, 25, 3, 30, kChange, 2500, 300, -100, 0}},
    {"A12. Solo instruments 3", {110, 7392, 25, 2, 30, kChange, 2500, 300, -100, 0}},
    {"A13. Solo instruments 4 (less echo)", {75, 9215, 10, 2, 10, kChange, 1000, 300, -100, 0}},
    {"A14. Solo instruments 5", {90, 10308, 15, 2, 12, kChange, 2000, 300, -100, 0}},
    {"A15. Solo instruments 6", {85, 11403, 15, 4, 12, kChange, 2000, 300, -100, 0}},
    {"A16. Solo instruments 7 (fast)", {95, 10674, 15, 8, 12, kChange, 2000, 300, -100, 0}},
    {"A17. Drums, unpitched (minimum echo)", {30, 11402, 5, 2, 3, kChange, 1000, 300, -100, 0}},
    {"A18. Drums (better for toms)", {70, 8853, 9, 2, 8, kChange, 2000, 300, -100, 0}},
    {"A19. Drums (tiny echo)", {50, 10676, 7, 2, 8, kChange, 1000, 300, -100, 0}},
    {"B01. Music (small changes, slight chorusing)", {52, 9000, 26, 25, 25, kChange, 10, 300, 1, 0}},
    {"B02. Speed up", {82, 7500, 41, 25, 20, kChange, 10, 300, 1, 0}},
    {"B03. Slow down", {93, 15000, 31, 50, 50, kChange, 10, 300, 1, 0}},
    {"B04. Unpitched drums", {20, 10500, 10, 50, 25, kChange, 10, 300, 1, 0}},
    {"B05. Speech", {50, 7600, 25, 25, 70, kChange, 10, 300, 1, 0}},
};

// Numbers below 0 or above 25 give null. Modes 24 and 25 index the separate name array from 0, so
// 25 reads entry 25 - 24 = 1. The names are string literals, so the caller never frees them.
const char* StretchModeName(int32_t mode) {
  if (mode >= 0 && mode < static_cast<int32_t>(kStretchModeRows)) return StretchModeTable[mode].name;
  if (mode >= kFirstCrossingMode && mode <= kLastStretchMode) return kCrossingModeNames[mode - kFirstCrossingMode];
  return nullptr;
}

int32_t RunTimeStretch(SoundData* sound, TimeCompressExpandParams* block, uint32_t start, uint32_t length,
                       const char* name) {
  // Has to precede the table lookup: with the mode held to 0 to 25 and 24 and up leaving early,
  // only 0 to 23 can index the 24 rows.
  ClampSigned(block->stretchMode, kStretchModeRange);
  const int32_t mode = block->stretchMode;
  if (mode >= kFirstCrossingMode) {
    // The engine gets its own mode number on a copy: the caller's block (the
    // dialog's, during a preview) keeps the mode the user chose.
    TimeCompressExpandParams crossing = *block;
    // Mode 24 becomes 0 and mode 25 becomes 1.
    crossing.stretchMode = mode - kFirstCrossingMode;
    return CrossingStretch(sound, &crossing, start, length, name);
  }
  StretchParams params = StretchModeTable[mode].params;
  // Both fields count ten-thousandths, so no conversion is needed: 15000 makes the range 1.5 times
  // as long.
  params.ratio = static_cast<int32_t>(block->finalLength);
  params.blendEdges = block->blendEdges;
  // The zero-crossing modes would pass this test too, so they have to be dispatched before it.
  if (mode >= kFirstFoldMode) return FoldStretch(sound, &params, start, length, name);
  return SpliceStretch(sound, &params, start, length, name);
}
