// The built-in input of `tsyfx run` when no file is given: a short stereo
// chord that shows what an effect does without any file at hand.
#pragma once

#include <memory>
#include <string>

#include "host/document.h"

namespace tsyfx {

constexpr uint32_t kDefaultSoundRate = 44100;
constexpr uint32_t kDefaultSoundFrames = 3 * kDefaultSoundRate;

// Three seconds of an A major chord at 44.1 kHz, stereo, with a short
// attack, a decay to a sustain level and a release to silence; the voices
// are spread across the two channels. Throws Error (kFile) when the temp
// file cannot be made.
std::unique_ptr<tsyhost::Document> CreateDefaultSound(const std::string& tempDir = {});

}  // namespace tsyfx
