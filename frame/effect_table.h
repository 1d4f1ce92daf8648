// The descriptor returned by message 100 and the effect table it points to:
// the only place that knows every command.
#pragma once

#include <cstdint>

#include "frame/records.h"

inline constexpr uint32_t kEffectCount = 20;
inline constexpr uint32_t kModuleVersion = 0x0400004A;  // 4.0, build 74

extern const EffectEntry EffectTable[kEffectCount];
extern const PlugInDescriptor ModuleDescriptor;

// The entry of a command that this build does not carry yet: it says so and
// answers -1, as a refused run does.
int32_t ReportCommandNotAvailable(SoundData* sound, const char* name);

template <const char* kName>
int32_t CommandNotAvailable(SoundData* sound) {
  return ReportCommandNotAvailable(sound, kName);
}
