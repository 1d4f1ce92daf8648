// What a run works on: the selected frames and the selected channels, read
// from the sound's record.
#pragma once

#include <cstdint>
#include <optional>

#include "frame/records.h"

// First frame and number of frames of a range.
struct FrameRange {
  uint32_t first;
  uint32_t frames;
};

// The frames selStart to selEnd (inclusive); none when selStart is
// negative or selEnd lies before it.
inline std::optional<FrameRange> SelectedFrames(const SoundData* sound) {
  if (sound->selStart < 0 || sound->selEnd < sound->selStart) return std::nullopt;
  return FrameRange{static_cast<uint32_t>(sound->selStart), static_cast<uint32_t>(sound->selEnd - sound->selStart) + 1};
}

// Every frame of the sound, for the commands that work on the whole file.
inline std::optional<FrameRange> WholeSound(const SoundData* sound) { return FrameRange{0, sound->length}; }

// The channels a run processes: both channels of a stereo sound when
// channelSelect is 2, else the one channel selected (1 is the right
// channel); a mono sound has only channel 0, whatever the choice says.
struct ChannelPlan {
  bool both;
  uint32_t channel;  // the channel processed when not both
};

inline ChannelPlan PlanChannels(const SoundData* sound) {
  const bool stereo = sound->channels >= 2;
  return {sound->channelSelect == 2 && stereo, sound->channelSelect == 1 && stereo ? 1u : 0u};
}
