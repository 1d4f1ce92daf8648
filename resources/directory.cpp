// The resource directory: dialog templates, strings, the bitmap and the
// field tables. A new command adds its row to kCommands below.
#include "resources/directory.h"

#include <iterator>

#include "effects/delay/multi_tap_delay/multi_tap_delay_params.h"
#include "effects/delay/reverb/reverb_params.h"
#include "effects/dynamics/graphic_dynamics/graphic_dynamics_params.h"
#include "effects/dynamics/multi_band_dynamics/multi_band_dynamics_params.h"
#include "effects/dynamics/noise_gate/noise_gate_params.h"
#include "effects/dynamics/normalize/normalize_params.h"
#include "effects/modulation/amplitude_modulation/amplitude_modulation_params.h"
#include "effects/pitch/pitch_bend/pitch_bend_params.h"
#include "effects/pitch/pitch_shift/pitch_shift_params.h"
#include "effects/pitch/resample/resample_params.h"
#include "effects/time/time_compress_expand/time_compress_expand_params.h"
#include "resources/bitmap.h"
#include "resources/command_resources.h"
#include "resources/dialogs/amplitude_modulation.h"
#include "resources/dialogs/auto_region.h"
#include "resources/dialogs/auto_trim_crop.h"
#include "resources/dialogs/chorus.h"
#include "resources/dialogs/envelope.h"
#include "resources/dialogs/find.h"
#include "resources/dialogs/flange_wah_wah.h"
#include "resources/dialogs/gapper_snipper.h"
#include "resources/dialogs/graphic_dynamics.h"
#include "resources/dialogs/multi_band_dynamics.h"
#include "resources/dialogs/multi_tap_delay.h"
#include "resources/dialogs/noise_gate.h"
#include "resources/dialogs/normalize.h"
#include "resources/dialogs/pitch_bend.h"
#include "resources/dialogs/pitch_shift.h"
#include "resources/dialogs/resample.h"
#include "resources/dialogs/reverb.h"
#include "resources/dialogs/statistics.h"
#include "resources/dialogs/time_compress_expand.h"
#include "resources/dialogs/vibrato.h"

namespace {

// One row per command, in the order of the directory's dialog and field
// table lists: its dialog template, the field table of its parameter block
// (for the same dialog id) and the string its effect table row describes
// it by.
constexpr CommandResources kCommands[] = {
    {kAmplitudeModulationDialogTemplate,
     kAmplitudeModulationFieldTable,
     {106, "Modulates the amplitude of the selection."}},
    {kChorusDialogTemplate, kChorusFieldTable, {100, "Adds a chorusing effect to the selection."}},
    {kFlangeDialogTemplate, kFlangeFieldTable, {118, "Adds flanging, phasing, or wah-wah effects to the selection."}},
    {kVibratoDialogTemplate, kVibratoFieldTable, {119, "Applies a vibrato effect to the selection."}},
    {kResampleDialogTemplate, kResampleFieldTable, {105, "Resamples the sound file to a new sample rate."}},
    {kNoiseGateDialogTemplate, kNoiseGateFieldTable, {120, "Removes low-level signals from the selection."}},
    {kGraphicDynamicsDialogTemplate,
     kGraphicDynamicsFieldTable,
     {101, "Applies a compression, expansion, or limiting process to the selection."}},
    {kMultiBandDialogTemplate,
     kMultiBandFieldTable,
     {129, "Applies frequency selective dynamic compression to the selection."}},
    {kEnvelopeDialogTemplate, kEnvelopeFieldTable, {121, "Applies an amplitude envelope to the selection."}},
    {kGapperSnipperDialogTemplate,
     kGapperSnipperFieldTable,
     {107, "Periodically inserts gaps or deletes regions from the selection."}},
    {kStatisticsDialogTemplate, kStatisticsFieldTable, {123, "Computes statistics for the selection."}},
    {kFindDialogTemplate, kFindFieldTable, {125, "Locates glitches, peaks, or a specific or maximum level."}},
    {kAutoRegionDialogTemplate,
     kAutoRegionFieldTable,
     {126, "Creates regions based on sound levels or periodic times."}},
    {kAutoTrimCropDialogTemplate,
     kAutoTrimCropFieldTable,
     {124, "Automatically trims extraneous data from a sound file."}},
    {kMultiTapDialogTemplate, kMultiTapFieldTable, {103, "Applies a multi-tap delay to the selection."}},
    {kReverbDialogTemplate, kReverbFieldTable, {128, "Adds reverberation to the selection."}},
    {kTimeCompressExpandDialogTemplate,
     kTimeCompressExpandFieldTable,
     {102, "Changes the length of the selection without affecting the pitch."}},
    {kPitchShiftDialogTemplate,
     kPitchShiftFieldTable,
     {104, "Changes the pitch of a selection without affecting the length."}},
    {kPitchBendDialogTemplate, kPitchBendFieldTable, {122, "Varies the pitch of the selection over time."}},
    {kNormalizeDialogTemplate,
     kNormalizeFieldTable,
     {130, "Adjusts the peak or overall loudness of a selection to a specific level."}},
};

constexpr rsrc::StringEntry kModuleTitle = {5, "Tessaly Cool Effects"};

constexpr auto kDialogs = CommandDialogs(kCommands);
constexpr auto kFieldTables = CommandFieldTables(kCommands);
constexpr auto kModuleStrings = ModuleStrings(kModuleTitle, kCommands);

constexpr rsrc::BitmapEntry kBitmaps[] = {
    {10, bmp::kButtonStrip.data(), static_cast<uint32_t>(bmp::kButtonStrip.size())},
};

}  // namespace

[[gnu::section(".tsyrsrc"), gnu::used]] const rsrc::ResourceDirectory ModuleResourceDirectory = {
    {rsrc::kMagic[0], rsrc::kMagic[1], rsrc::kMagic[2], rsrc::kMagic[3], rsrc::kMagic[4], rsrc::kMagic[5],
     rsrc::kMagic[6], rsrc::kMagic[7]},
    1,
    kDialogs.data(),
    static_cast<uint32_t>(kDialogs.size()),
    kModuleStrings.data(),
    static_cast<uint32_t>(kModuleStrings.size()),
    kBitmaps,
    static_cast<uint32_t>(std::size(kBitmaps)),
    kFieldTables.data(),
    static_cast<uint32_t>(kFieldTables.size()),
};
