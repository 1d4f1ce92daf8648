// The twenty commands in the order the host builds its menus from.
#include "frame/effect_table.h"

#include <iterator>

#include "effects/delay/multi_tap_delay/multi_tap_delay.h"
#include "effects/delay/reverb/reverb.h"
#include "effects/dynamics/envelope/envelope.h"
#include "effects/dynamics/graphic_dynamics/graphic_dynamics.h"
#include "effects/dynamics/multi_band_dynamics/multi_band_dynamics.h"
#include "effects/dynamics/noise_gate/noise_gate.h"
#include "effects/dynamics/normalize/normalize.h"
#include "effects/modulation/amplitude_modulation/amplitude_modulation.h"
#include "effects/modulation/chorus/chorus.h"
#include "effects/modulation/flange_wah_wah/flange_wah_wah.h"
#include "effects/modulation/vibrato/vibrato.h"
#include "effects/pitch/pitch_shift/pitch_shift.h"
#include "effects/pitch/pitch_bend/pitch_bend.h"
#include "effects/pitch/resample/resample.h"
#include "effects/time/gapper_snipper/gapper_snipper.h"
#include "effects/time/time_compress_expand/time_compress_expand.h"
#include "tools/auto_region/auto_region.h"
#include "tools/auto_trim_crop/auto_trim_crop.h"
#include "tools/find/find.h"
#include "tools/statistics/statistics.h"
#include "frame/host/tsykrn32.h"

// flags, entry, menu, text, subtext, ordinal, description, help
const EffectEntry EffectTable[] = {
    {0, AutoTrimCropProc, 100, "Auto Trim/Crop...", nullptr, 14, 124, 2103, {}},
    {0, AmplitudeModulationProc, 101, "Amplitude Modulation...", nullptr, 6, 106, 2003, {}},
    {0, TimeCompressExpandProc, 100, "Time Compress/Expand...", nullptr, 10, 102, 2120, {}},
    {0, ChorusProc, 101, "Chorus...", nullptr, 13, 100, 2004, {}},
    {0, GraphicDynamicsProc, 101, "Dynamics", "Graphic...", 3, 101, 2007, {}},
    {0, MultiBandProc, 101, "Dynamics", "Multi-Band...", 17, 129, 2018, {}},
    {0, MultiTapProc, 101, "Delay/Echo", "Multi-Tap...", 9, 103, 2017, {}},
    {0, ReverbProc, 101, "Reverb...", nullptr, 7, 128, 2014, {}},
    {0, ResampleProc, 100, "Resample...", nullptr, 18, 105, 2117, {}},
    {0, PitchShiftProc, 101, "Pitch", "Shift...", 0, 104, 2013, {}},
    {0, GapperSnipperProc, 101, "Gapper/Snipper...", nullptr, 12, 107, 2010, {}},
    {0, FlangeProc, 101, "Flange/Wah-Wah...", nullptr, 8, 118, 2009, {}},
    {0, VibratoProc, 101, "Vibrato...", nullptr, 11, 119, 2015, {}},
    {0, NoiseGateProc, 101, "Noise Gate...", nullptr, 4, 120, 2011, {}},
    {0, EnvelopeProc, 101, "Envelope...", nullptr, 2, 121, 2008, {}},
    {0, PitchBendProc, 101, "Pitch", "Bend...", 1, 122, 2012, {}},
    {0, NormalizeProc, 100, "Normalize...", nullptr, 20, 130, 2113, {}},
    {0x24, FindProc, 102, "Find...", nullptr, 15, 125, 2205, {}},
    {0xA4, StatisticsProc, 102, "Statistics...", nullptr, 19, 123, 2202, {}},
    {0x4, AutoRegionProc, 102, "Auto Region...", nullptr, 16, 126, 2212, {}},
};
// ModuleDescriptor hands out kEffectCount beside a pointer to the table, and a pointer carries no
// length, so the count and the rows have to change together: a twenty-first command needs its row
// here and kEffectCount raised to 21 in the header. What the rows hold is not checked. Ordinals
// are distinct and independent of position; the first row has 14 and the tenth has 0.
static_assert(std::size(EffectTable) == kEffectCount, "the effect table has one row per command");

// TessalyPlugIn returns the address of this object for message 100, so it has to be a static
// object that outlives the call, not a local built per request. The values are matched to the
// members of PlugInDescriptor by position alone; a member inserted or moved in that record shifts
// every later value unless this list changes with it. Taking the size with sizeof lets it follow
// the pointer width of the build. The extern declaration in the header gives this const object the
// external linkage that the entry code needs.
const PlugInDescriptor ModuleDescriptor = {
    sizeof(PlugInDescriptor),  // 48 on the 32-bit host
    0,
    {'T', 'C', 'F', 'X'},
    kModuleVersion,
    kModuleVersion,
    0,
    0,
    10,
    0,
    5,
    kEffectCount,
    EffectTable,
};
