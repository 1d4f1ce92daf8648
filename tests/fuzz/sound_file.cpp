// Fuzz target: loading a sound file as tsyfx does (LoadSoundFile: the
// samples, the instrument chunk's sampler loops and the cue markers), and
// for a sound that carries loops, markers or an instrument, saving it as WAV
// and loading that again.
//
// The input is the file's bytes, written to a temp file. Checked besides the
// sanitizers: a refused file throws tsyfx's Error with the file status; the
// loaded loops and markers lie inside the sound and within the counts a
// file can carry; the saved file gives back the same length, loops and
// marker positions.
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/error.h"
#include "app/core/sound_file.h"
#include "host/document.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using tsyfuzz::Check;

// What libsndfile's records carry.
constexpr size_t kMaxLoops = 16;
constexpr size_t kMaxMarkers = 100;
// Sounds longer than this are not saved again, to keep one input fast.
constexpr uint32_t kMaxSavedFrames = 1u << 20;

void CheckMarkers(tsyhost::Document& document) {
  const uint32_t length = document.length();
  const std::vector<tsyhost::SampleLoop> loops = document.loops();
  Check(loops.size() <= kMaxLoops, "more loops than an instrument chunk holds");
  for (const auto& loop : loops) {
    Check(loop.start <= loop.end && loop.end < length, "a loop outside the sound",
          std::to_string(loop.start) + ".." + std::to_string(loop.end) + " of " + std::to_string(length));
  }
  Check(document.regions().size() <= kMaxMarkers, "more markers than a cue record holds");
  for (const auto& region : document.regions()) {
    Check(region.first <= region.last && region.last < length, "a marker outside the sound",
          std::to_string(region.first) + " of " + std::to_string(length));
  }
}

std::vector<uint32_t> MarkerPositions(tsyhost::Document& document) {
  std::vector<uint32_t> positions;
  for (const auto& region : document.regions()) positions.push_back(region.first);
  return positions;
}

bool SameLoops(const std::vector<tsyhost::SampleLoop>& a, const std::vector<tsyhost::SampleLoop>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].type != b[i].type || a[i].start != b[i].start || a[i].end != b[i].end ||
        a[i].playCount != b[i].playCount) {
      return false;
    }
  }
  return true;
}

void SaveAndReload(tsyfx::LoadedSound& loaded) {
  tsyhost::Document& document = *loaded.document;
  const auto format = tsyfx::OutputFormatForPath("out.wav");
  Check(format.has_value(), "no output format for .wav");
  const std::string path = tsyfuzz::TempDir() + "/out.wav";
  tsyfx::SaveSoundFile(document, &loaded.info, path, *format);
  tsyfx::LoadedSound again = tsyfx::LoadSoundFile(path, tsyfuzz::TempDir());
  Check(again.document->length() == document.length(), "the saved sound has another length");
  Check(again.document->channels() == document.channels(), "the saved sound has other channels");
  Check(SameLoops(again.document->loops(), document.loops()), "the saved sound has other loops");
  Check(MarkerPositions(*again.document) == MarkerPositions(document), "the saved sound has other markers");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = tsyfuzz::WriteTempFile("input", data, size);
  tsyfx::LoadedSound loaded;
  try {
    loaded = tsyfx::LoadSoundFile(path, tsyfuzz::TempDir());
  } catch (const tsyfx::Error& e) {
    Check(e.status() == tsyfx::ExitStatus::kFile, "a refused file is not a file error", e.what());
    return 0;
  }
  Check(loaded.document != nullptr && loaded.document->length() > 0, "a loaded sound without frames");
  Check(loaded.document->channels() == 1 || loaded.document->channels() == 2, "a loaded sound of other channels");
  CheckMarkers(*loaded.document);
  const bool carriesMarkers =
      loaded.info.hasInstrument || !loaded.document->loops().empty() || !loaded.document->regions().empty();
  if (carriesMarkers && loaded.document->length() <= kMaxSavedFrames) SaveAndReload(loaded);
  return 0;
}
