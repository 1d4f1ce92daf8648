// The module's string table: its title and the one-line descriptions of the
// commands, by the ids of the effect table.
#pragma once

#include "frame/host/resources.h"

// Pairs each text with its number, so that the title and the command descriptions can be looked up
// by id. The ids rise but have gaps, 108 to 117 and 127, so an index into the array is not an id.
// Nor does a dialog number give the string id: Reverb is dialog 28 and string 128, but Time
// Compress/Expand is dialog 12 and string 102. There are 20 descriptions, as many as there are
// dialogs.
inline constexpr rsrc::StringEntry kModuleStrings[] = {
    {5, "Tessaly Cool Effects"},
    {100, "Adds a chorusing effect to the selection."},
    {101, "Applies a compression, expansion, or limiting process to the selection."},
    {102, "Changes the length of the selection without affecting the pitch."},
    {103, "Applies a multi-tap delay to the selection."},
    {104, "Changes the pitch of a selection without affecting the length."},
    {105, "Resamples the sound file to a new sample rate."},
    {106, "Modulates the amplitude of the selection."},
    {107, "Periodically inserts gaps or deletes regions from the selection."},
    {118, "Adds flanging, phasing, or wah-wah effects to the selection."},
    {119, "Applies a vibrato effect to the selection."},
    {120, "Removes low-level signals from the selection."},
    {121, "Applies an amplitude envelope to the selection."},
    {122, "Varies the pitch of the selection over time."},
    {123, "Computes statistics for the selection."},
    {124, "Automatically trims extraneous data from a sound file."},
    {125, "Locates glitches, peaks, or a specific or maximum level."},
    {126, "Creates regions based on sound levels or periodic times."},
    {128, "Adds reverberation to the selection."},
    {129, "Applies frequency selective dynamic compression to the selection."},
    {130, "Adjusts the peak or overall loudness of a selection to a specific level."},
};
