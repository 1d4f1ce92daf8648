// The host audio stream: interleaved 32-bit float frames on a sound.
#pragma once

#include <cstdint>

namespace tsyhost {
class DocumentImpl;
}

struct TsAudioStream {
  tsyhost::DocumentImpl* doc = nullptr;  // null once the document has closed
  uint64_t position = 0;                 // frame of the next read or write
  uint32_t blockFrames = 0;              // frames converted per block
  void* memory = nullptr;                // GlobalAlloc block of the conversion buffer
  int16_t* block = nullptr;
};
