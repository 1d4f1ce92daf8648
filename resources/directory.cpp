// The resource directory: dialog templates, strings, the bitmap and the
// field tables. A new command adds its dialog file and field table below.
#include "resources/directory.h"

#include <iterator>

#include "effects/delay/multi_tap_delay/multi_tap_delay_params.h"
#include "effects/delay/reverb/reverb_params.h"
#include "effects/dynamics/graphic_dynamics/graphic_dynamics_params.h"
#include "effects/dynamics/multi_band_dynamics/multi_band_dynamics_params.h"
#include "effects/dynamics/noise_gate/noise_gate_params.h"
#include "effects/dynamics/normalize/normalize_params.h"
#include "effects/modulation/amplitude_modulation/amplitude_modulation_params.h"
#include "effects/pitch/pitch_shift/pitch_shift_params.h"
#include "effects/pitch/pitch_bend/pitch_bend_params.h"
#include "effects/pitch/resample/resample_params.h"
#include "effects/time/time_compress_expand/time_compress_expand_params.h"
#include "resources/bitmap.h"
#include "resources/dialogs/amplitude_modulation.h"
#include "resources/dialogs/envelope.h"
#include "resources/dialogs/gapper_snipper.h"
#include "resources/dialogs/chorus.h"
#include "resources/dialogs/flange_wah_wah.h"
#include "resources/dialogs/multi_tap_delay.h"
#include "resources/dialogs/reverb.h"
#include "resources/dialogs/vibrato.h"
#include "resources/dialogs/resample.h"
#include "resources/dialogs/pitch_shift.h"
#include "resources/dialogs/pitch_bend.h"
#include "resources/dialogs/find.h"
#include "resources/dialogs/auto_region.h"
#include "resources/dialogs/auto_trim_crop.h"
#include "resources/dialogs/graphic_dynamics.h"
#include "resources/dialogs/multi_band_dynamics.h"
#include "resources/dialogs/noise_gate.h"
#include "resources/dialogs/normalize.h"
#include "resources/dialogs/statistics.h"
#include "resources/dialogs/time_compress_expand.h"
#include "resources/strings.h"

namespace {

// Gathers the module's dialogs, field tables, strings and bitmap into constant arrays and ties
// them together in one exported directory object. The arrays are private to this file, so the
// directory's pointers and counts are the way to them from outside. The order here is not that of
// the dialog ids: Reverb, 28, stands before Time Compress/Expand, 12, so an entry has to be found
// by its id and not by its position.
constexpr rsrc::DialogTemplate kDialogs[] = {
    kAmplitudeModulationDialogTemplate,
    kChorusDialogTemplate,
    kFlangeDialogTemplate,
    kVibratoDialogTemplate,
    kResampleDialogTemplate,
    kNoiseGateDialogTemplate,
    kGraphicDynamicsDialogTemplate,
    kMultiBandDialogTemplate,
    kEnvelopeDialogTemplate,
    kGapperSnipperDialogTemplate,
    kStatisticsDialogTemplate,
    kFindDialogTemplate,
    kAutoRegionDialogTemplate,
    kAutoTrimCropDialogTemplate,
    kMultiTapDialogTemplate,
    kReverbDialogTemplate,
    kTimeCompressExpandDialogTemplate,
    kPitchShiftDialogTemplate,
    kPitchBendDialogTemplate,
    kNormalizeDialogTemplate,
};

// Holds one table for each entry of kDialogs, in the same order. Nothing here checks that the two
// lists match, so a command added to one must be added to the other by hand.
constexpr rsrc::FieldTable kFieldTables[] = {
    kAmplitudeModulationFieldTable,
    kChorusFieldTable,
    kFlangeFieldTable,
    kVibratoFieldTable,
    kResampleFieldTable,
    kNoiseGateFieldTable,
    kGraphicDynamicsFieldTable,
    kMultiBandFieldTable,
    kEnvelopeFieldTable,
    kGapperSnipperFieldTable,
    kStatisticsFieldTable,
    kFindFieldTable,
    kAutoRegionFieldTable,
    kAutoTrimCropFieldTable,
    kMultiTapFieldTable,
    kReverbFieldTable,
    kTimeCompressExpandFieldTable,
    kPitchShiftFieldTable,
    kPitchBendFieldTable,
    kNormalizeFieldTable,
};

// The entry keeps a pointer to the pixels and not a copy. Being constexpr, it needs kButtonStrip
// to have static storage.
constexpr rsrc::BitmapEntry kBitmaps[] = {
    {10, bmp::kButtonStrip.data(), static_cast<uint32_t>(bmp::kButtonStrip.size())},
};

}  // namespace

// The extern declaration in directory.h gives this const object external linkage, which it would
// otherwise lack, and gnu::used makes the compiler emit it though no code here refers to it. The
// magic is spelled out element by element because an array member cannot be initialised from
// another array. The values go by position, so each array must stay next to its own count;
// std::size keeps the counts right when entries are added.
[[gnu::section(".tsyrsrc"), gnu::used]] const rsrc::ResourceDirectory ModuleResourceDirectory = {
    {rsrc::kMagic[0], rsrc::kMagic[1], rsrc::kMagic[2], rsrc::kMagic[3], rsrc::kMagic[4], rsrc::kMagic[5],
     rsrc::kMagic[6], rsrc::kMagic[7]},
    1,
    kDialogs,
    static_cast<uint32_t>(std::size(kDialogs)),
    kModuleStrings,
    static_cast<uint32_t>(std::size(kModuleStrings)),
    kBitmaps,
    static_cast<uint32_t>(std::size(kBitmaps)),
    kFieldTables,
    static_cast<uint32_t>(std::size(kFieldTables)),
};
