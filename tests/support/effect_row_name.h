// The name of a test over the effect table's rows: the row's menu text and
// subtext, letters and digits only ("MultiTap", "PitchBend").
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "frame/effect_table.h"

namespace tsytest {

inline std::string EffectRowName(const ::testing::TestParamInfo<uint32_t>& info) {
  const EffectEntry& row = EffectTable[info.param];
  std::string name;
  for (const char* text : {row.text, row.subtext}) {
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
      if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    }
  }
  return name;
}

}  // namespace tsytest
