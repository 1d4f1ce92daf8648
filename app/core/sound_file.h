// Audio files in and out of a Document through libsndfile: any format the
// library reads, mono or stereo, converted to the temp file's 16-bit
// samples; output as 16-bit PCM (or the container's own codec) in the
// format named by the output's extension. Both directions work in bounded
// chunks, so memory does not grow with the length of the file.
#pragma once

#include <sndfile.h>

#include <memory>
#include <optional>
#include <string>

#include "app/core/summary.h"
#include "host/document.h"

namespace tsyfx {

// What the input file held besides its samples, kept so that a save can
// write it back (the instrument's notes, gain and key ranges; the loops
// themselves travel in the Document).
struct SoundFileInfo {
  int format = 0;              // libsndfile major format | subtype of the input
  uint64_t clippedOnLoad = 0;  // floating-point samples beyond full scale, clipped to 16 bits
  bool hasInstrument = false;
  SF_INSTRUMENT instrument{};
};

struct LoadedSound {
  std::unique_ptr<tsyhost::Document> document;
  SoundFileInfo info;
  FullScaleBlocks fullScale;  // as loaded; empty for a sound made otherwise
};

// One writable format, found from the output's extension.
struct OutputFormat {
  const char* extension;
  int format;  // libsndfile major format | subtype
  const char* description;
};

// The format for an output path, or nothing when its extension names none
// that this build's libsndfile writes.
std::optional<OutputFormat> OutputFormatForPath(const std::string& path);
// Every writable extension, for help texts and errors ("wav, aiff, ...").
std::string OutputExtensions();
// The extensions of the table that this build's libsndfile lacks (the
// Windows build's has no external codecs: "flac, ogg, oga"); empty when it
// has them all.
std::string MissingOutputExtensions();

// Opens path as a new Document (temp file in tempDir; empty: $TMPDIR or
// /tmp). Samples, sampler loops and cue markers (as one-frame regions) are
// carried over. Throws Error (kFile; kCancelled when the user cancels).
LoadedSound LoadSoundFile(const std::string& path, const std::string& tempDir = {});

// Writes document to path in the given format: first to a temporary file
// beside path, which is renamed over path only when everything was written.
// A failure or cancel leaves path as it was. source, when given, supplies
// the instrument header of the input. clips, when given, is handed every
// frame as it is read. Throws Error (kFile, kCancelled).
void SaveSoundFile(tsyhost::Document& document, const SoundFileInfo* source, const std::string& path,
                   const OutputFormat& format, ClipCounter* clips = nullptr);

// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace tsyfx
