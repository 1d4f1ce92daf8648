// The descriptor returned by message 100 and the effect table it points to:
// the only place that knows every command.
#pragma once

#include <cstdint>

#include "frame/records.h"

inline constexpr uint32_t kEffectCount = 20;
inline constexpr uint32_t kModuleVersion = 0x0400004A;  // 4.0, build 74

extern const EffectEntry EffectTable[kEffectCount];
extern const PlugInDescriptor ModuleDescriptor;

