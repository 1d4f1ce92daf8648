#include "app/core/sound_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if !defined(_WIN32)
#include <pthread.h>
#include <signal.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/core/error.h"
#include "app/core/riff_markers.h"
#include "app/core/summary.h"
#include "host/files.h"
#include "host/session.h"

namespace tsyfx {
namespace {

// Frames moved per libsndfile call. Load and save keep two such chunks: one
// is filled while the other is emptied, on a second thread.
constexpr uint32_t kChunkFrames = 65536;
// Chunks written between two starts of the output's flush to disk.
constexpr uint32_t kChunksPerFlush = 16;
// Cue markers a file can carry through libsndfile's fixed cue record.
constexpr size_t kMaxCues = 100;
// Sample loops of the instrument record.
constexpr size_t kMaxLoops = 16;

constexpr OutputFormat kOutputFormats[] = {
    {"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "WAV, 16-bit PCM"},
    {"wave", SF_FORMAT_WAV | SF_FORMAT_PCM_16, "WAV, 16-bit PCM"},
    {"aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "AIFF, 16-bit PCM"},
    {"aif", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "AIFF, 16-bit PCM"},
    {"aifc", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "AIFF, 16-bit PCM"},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "FLAC, 16-bit"},
    {"ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis (lossy), quality 0.9"},
    {"oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "Ogg Vorbis (lossy), quality 0.9"},
    {"au", SF_FORMAT_AU | SF_FORMAT_PCM_16, "Sun/NeXT AU, 16-bit PCM"},
    {"snd", SF_FORMAT_AU | SF_FORMAT_PCM_16, "Sun/NeXT AU, 16-bit PCM"},
    {"caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, "Core Audio, 16-bit PCM"},
    {"w64", SF_FORMAT_W64 | SF_FORMAT_PCM_16, "Sony Wave64, 16-bit PCM"},
    {"rf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, "RF64, 16-bit PCM"},
};

constexpr double kVorbisQuality = 0.9;

// The input name that libsndfile reads as standard input.
constexpr char kStandardInput[] = "-";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

bool IsEightBit(int format) {
  const int subtype = format & SF_FORMAT_SUBMASK;
  return subtype == SF_FORMAT_PCM_S8 || subtype == SF_FORMAT_PCM_U8;
}

bool IsFloat(int format) {
  const int subtype = format & SF_FORMAT_SUBMASK;
  return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

// Full scale +-1.0 to 16 bits, rounded; beyond full scale clipped; a
// sample that is not a number becomes silence. Clipped samples are counted.
int16_t FloatToSample(float value, uint64_t* clipped) {
  if (std::isnan(value)) return 0;
  const double scaled = std::nearbyint(static_cast<double>(value) * 32767.0);
  if (scaled < -32768.0 || scaled > 32767.0) ++*clipped;
  if (scaled < -32768.0) return -32768;
  if (scaled > 32767.0) return 32767;
  return static_cast<int16_t>(scaled);
}

// libsndfile's loop modes against the RIFF sample-loop types.
uint32_t LoopTypeFromMode(int mode) {
  switch (mode) {
    case SF_LOOP_ALTERNATING:
      return 1;
    case SF_LOOP_BACKWARD:
      return 2;
    default:
      return 0;
  }
}

int LoopModeFromType(uint32_t type) {
  switch (type) {
    case 1:
      return SF_LOOP_ALTERNATING;
    case 2:
      return SF_LOOP_BACKWARD;
    default:
      return SF_LOOP_FORWARD;
  }
}

// WAV files carry their regions in chunks tsyfx writes and reads itself
// (riff_markers), without libsndfile's limit of kMaxCues.
bool IsWave(int format) {
  const int major = format & SF_FORMAT_TYPEMASK;
  return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
}

// The regions of a WAV file read from its own cue and adtl chunks (names
// and lengths, any number of them). False when there are none to read
// there (standard input, another container, no cue chunk), so that
// libsndfile's cue points are used.
bool ReadWaveRegions(int fd, int format, uint32_t frames, tsyhost::Document& document) {
  if (fd < 0 || !IsWave(format)) return false;
  std::string warning;
  std::optional<FileMarkers> markers = ReadMarkerChunks(fd, frames, &warning);
  if (!warning.empty()) std::fprintf(stderr, "tsyfx: %s; using the cue points as libsndfile reads them\n", warning.c_str());
  if (!markers) return false;
  for (const std::string& line : markers->warnings) std::fprintf(stderr, "tsyfx: %s\n", line.c_str());
  auto& regions = document.regions();
  regions.insert(regions.end(), markers->regions.begin(), markers->regions.end());
  return true;
}

// Loops and cue markers of the file into the Document. libsndfile's loop
// end is one past the last frame; the RIFF record keeps the last frame.
void ReadMarkers(SNDFILE* file, int fd, uint32_t frames, tsyhost::Document& document, SoundFileInfo& info) {
  SF_INSTRUMENT instrument{};
  if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE) {
    info.hasInstrument = true;
    info.instrument = instrument;
    std::vector<tsyhost::SampleLoop> loops;
    const int count = std::clamp(instrument.loop_count, 0, static_cast<int>(kMaxLoops));
    for (int i = 0; i < count; ++i) {
      const auto& loop = instrument.loops[i];
      if (loop.mode == SF_LOOP_NONE || loop.end <= loop.start || loop.end > frames) continue;
      tsyhost::SampleLoop out;
      out.cuePointId = static_cast<uint32_t>(loops.size());
      out.type = LoopTypeFromMode(loop.mode);
      out.start = loop.start;
      out.end = loop.end - 1;
      out.playCount = loop.count;
      loops.push_back(out);
    }
    if (!loops.empty()) document.SetLoops(loops);
  }

  if (ReadWaveRegions(fd, info.format, frames, document)) return;
  auto cues = std::make_unique<SF_CUES>();
  if (sf_command(file, SFC_GET_CUE, cues.get(), sizeof(SF_CUES)) == SF_TRUE) {
    const uint32_t count = std::min<uint32_t>(cues->cue_count, kMaxCues);
    for (uint32_t i = 0; i < count; ++i) {
      const SF_CUE_POINT& cue = cues->cue_points[i];
      const uint32_t position = cue.sample_offset;
      if (position >= frames) continue;
      tsyhost::Region region;
      region.first = position;
      region.last = position;
      region.name.assign(cue.name, strnlen(cue.name, sizeof cue.name));
      document.regions().push_back(region);
    }
  }
}

void WriteMarkers(SNDFILE* file, tsyhost::Document& document, const SoundFileInfo* source, bool withCues) {
  const uint32_t frames = document.length();
  const std::vector<tsyhost::SampleLoop> loops = document.loops();
  if (!loops.empty() || (source && source->hasInstrument)) {
    SF_INSTRUMENT instrument{};
    if (source && source->hasInstrument) {
      instrument = source->instrument;
    } else {
      instrument.basenote = 60;
      instrument.gain = 1;
      instrument.velocity_lo = 1;
      instrument.velocity_hi = 127;
      instrument.key_lo = 0;
      instrument.key_hi = 127;
    }
    instrument.loop_count = 0;
    for (const auto& loop : loops) {
      if (instrument.loop_count == static_cast<int>(kMaxLoops)) break;
      if (loop.start > loop.end || loop.end >= frames) continue;  // moved past the end by a length change
      auto& out = instrument.loops[instrument.loop_count++];
      out.mode = LoopModeFromType(loop.type);
      out.start = loop.start;
      out.end = loop.end + 1;
      out.count = loop.playCount;
    }
    sf_command(file, SFC_SET_INSTRUMENT, &instrument, sizeof instrument);
  }

  const auto& regions = document.regions();
  if (withCues && !regions.empty()) {
    auto cues = std::make_unique<SF_CUES>();
    cues->cue_count = 0;
    for (const auto& region : regions) {
      if (cues->cue_count == kMaxCues) break;
      if (region.first >= frames) continue;
      SF_CUE_POINT& cue = cues->cue_points[cues->cue_count];
      cue.indx = static_cast<int32_t>(cues->cue_count + 1);
      cue.position = region.first;
      cue.fcc_chunk = 0x61746164;  // "data"
      cue.chunk_start = 0;
      cue.block_start = 0;
      cue.sample_offset = region.first;
      std::snprintf(cue.name, sizeof cue.name, "%s", region.name.c_str());
      ++cues->cue_count;
    }
    if (cues->cue_count) sf_command(file, SFC_SET_CUE, cues.get(), sizeof(SF_CUES));
    const size_t inside = static_cast<size_t>(std::count_if(
        regions.begin(), regions.end(), [frames](const tsyhost::Region& region) { return region.first < frames; }));
    if (cues->cue_count < inside) {
      std::fprintf(stderr, "tsyfx: %zu of %zu regions are not written: the file takes at most %zu cue markers\n",
                   inside - cues->cue_count, inside, kMaxCues);
    }
  }
}

void ThrowIfCancelled() {
  if (tsyhost::CancelRequested()) throw Error(ExitStatus::kCancelled, "cancelled; nothing was written");
}

// Chunks handed from one thread to another: the producer fills an empty
// chunk and passes it on, the consumer empties it and gives it back. A few
// chunks, so that reading the file and writing it overlap while memory
// stays small; a side that has to wait is woken when half of them are
// ready for it (or at the end), not for every chunk, so that the threads
// do not spend their time waking each other.
struct Chunk {
  std::vector<int16_t> samples;
  sf_count_t frames = 0;
};

class ChunkRelay {
 public:
  explicit ChunkRelay(size_t samples) {
    for (Chunk& c : chunks_) {
      c.samples.resize(samples);
      empty_.push_back(&c);
    }
  }
  // The producer's side; null once the relay is stopped.
  Chunk* TakeEmpty() { return Take(empty_); }
  void PassFull(Chunk* chunk) { Put(full_, chunk); }
  // No more chunks will come.
  void Finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    changed_.notify_all();
  }
  // The consumer's side; null when every chunk has been passed, or the
  // relay is stopped.
  Chunk* TakeFull() { return Take(full_); }
  void GiveBack(Chunk* chunk) { Put(empty_, chunk); }
  // Either side gives up (an error, a cancel): the other one stops waiting.
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  static constexpr size_t kChunks = 8;

  Chunk* Take(std::deque<Chunk*>& queue) {
    std::unique_lock lock(mutex_);
    if (queue.empty() && !stopped_ && !(&queue == &full_ && finished_)) {
      ++waiting_;
      changed_.wait(lock, [&] { return stopped_ || queue.size() >= kChunks / 2 || (&queue == &full_ && finished_); });
      --waiting_;
    }
    if (stopped_ || queue.empty()) return nullptr;
    Chunk* chunk = queue.front();
    queue.pop_front();
    return chunk;
  }
  void Put(std::deque<Chunk*>& queue, Chunk* chunk) {
    std::lock_guard lock(mutex_);
    queue.push_back(chunk);
    if (waiting_ > 0 && queue.size() >= kChunks / 2) changed_.notify_all();
  }

  Chunk chunks_[kChunks];
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Chunk*> empty_;
  std::deque<Chunk*> full_;
  bool finished_ = false;
  bool stopped_ = false;
  int waiting_ = 0;
};

// A thread that runs one side of a relay. Signals stay with the main
// thread (Ctrl-C is handled there). Leaving the scope, on an exception
// too, stops the relay and waits for the thread.
class RelayThread {
 public:
  RelayThread(ChunkRelay& relay, std::function<void()> work) : relay_(relay) {
#if !defined(_WIN32)
    // The new thread starts with every signal blocked.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    thread_ = std::thread(std::move(work));
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
#else
    thread_ = std::thread(std::move(work));
#endif
  }
  ~RelayThread() {
    if (thread_.joinable()) {
      relay_.Stop();
      thread_.join();
    }
  }
  RelayThread(const RelayThread&) = delete;
  RelayThread& operator=(const RelayThread&) = delete;
  // Waits for the thread to end by itself.
  void Join() { thread_.join(); }

 private:
  ChunkRelay& relay_;
  std::thread thread_;
};

// libsndfile writes the output through these calls, so that the reason of a
// failed write (a full disk, a file size limit) is known whatever the
// format: some codecs (Vorbis) lose it and report an internal error.
sf_count_t VirtualLength(void* data) {
  struct stat st {};
  return fstat(static_cast<tsyhost::AtomicWrite*>(data)->fd(), &st) == 0 ? st.st_size : -1;
}

sf_count_t VirtualSeek(sf_count_t offset, int whence, void* data) {
  return lseek(static_cast<tsyhost::AtomicWrite*>(data)->fd(), offset, whence);
}

sf_count_t VirtualRead(void* buffer, sf_count_t count, void* data) {
  const ssize_t n = read(static_cast<tsyhost::AtomicWrite*>(data)->fd(), buffer, static_cast<size_t>(count));
  return n < 0 ? 0 : n;
}

sf_count_t VirtualWrite(const void* buffer, sf_count_t count, void* data) {
  auto* file = static_cast<tsyhost::AtomicWrite*>(data);
  const auto* bytes = static_cast<const char*>(buffer);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t n = write(file->fd(), bytes + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      file->NoteFailure(n < 0 ? errno : ENOSPC);
      break;
    }
    done += n;
  }
  return done;
}

sf_count_t VirtualTell(void* data) { return lseek(static_cast<tsyhost::AtomicWrite*>(data)->fd(), 0, SEEK_CUR); }

// The reason of a failed write: the system's, when a write failed, else
// libsndfile's own.
[[noreturn]] void ThrowWriteError(const std::string& path, const tsyhost::AtomicWrite& file,
                                  const std::string& library) {
  const std::string why = file.Failure() != 0 ? tsyhost::FileErrorText(file.Failure()) : library;
  throw Error(ExitStatus::kFile, path + ": cannot write: " + why);
}

// The regions of the document that lie in the sound, their last frames cut
// at its end.
std::vector<tsyhost::Region> RegionsInside(tsyhost::Document& document) {
  const uint32_t frames = document.length();
  std::vector<tsyhost::Region> inside;
  for (const auto& region : document.regions()) {
    if (region.first >= frames) continue;
    tsyhost::Region out = region;
    out.last = std::clamp(region.last, region.first, frames - 1);
    inside.push_back(out);
  }
  return inside;
}

// The regions as cue points with names and lengths, appended to the WAV
// file libsndfile closed. A file too large for them is written without
// them, and said.
void AppendWaveRegions(tsyhost::AtomicWrite& temp, tsyhost::Document& document, const std::string& path) {
  const std::vector<tsyhost::Region> regions = RegionsInside(document);
  if (regions.empty()) return;
  std::string why;
  int errnum = 0;
  if (AppendMarkerChunks(temp.fd(), regions, &why, &errnum)) return;
  if (errnum != 0) {
    temp.NoteFailure(errnum);
    ThrowWriteError(path, temp, why);
  }
  std::fprintf(stderr, "tsyfx: %zu regions are not written: %s\n", regions.size(), why.c_str());
}

// Whether libsndfile has the row's container (its major formats are those
// compiled in: FLAC and Ogg need the external codecs).
bool Writable(const OutputFormat& row) {
  int count = 0;
  sf_command(nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof count);
  for (int i = 0; i < count; ++i) {
    SF_FORMAT_INFO info{};
    info.format = i;
    if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof info) == 0 &&
        info.format == (row.format & SF_FORMAT_TYPEMASK)) {
      return true;
    }
  }
  return false;
}

std::string ExtensionList(bool writable) {
  std::string list;
  for (const auto& row : kOutputFormats) {
    if (Writable(row) != writable) continue;
    if (!list.empty()) list += ", ";
    list += row.extension;
  }
  return list;
}

}  // namespace

std::optional<OutputFormat> OutputFormatForPath(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  if (extension.size() < 2) return std::nullopt;
  extension = Lower(extension.substr(1));
  for (const auto& row : kOutputFormats) {
    if (extension == row.extension) return Writable(row) ? std::optional<OutputFormat>(row) : std::nullopt;
  }
  return std::nullopt;
}

std::string OutputExtensions() { return ExtensionList(true); }

std::string MissingOutputExtensions() { return ExtensionList(false); }

LoadedSound LoadSoundFile(const std::string& path, const std::string& tempDir) {
  SF_INFO sfinfo{};
  struct Descriptor {
    int fd = -1;
    ~Descriptor() {
      if (fd >= 0) close(fd);
    }
  } input;  // outlives the SNDFILE that reads from it
  SndfilePtr file;
  if (path == kStandardInput) {
    file.reset(sf_open(path.c_str(), SFM_READ, &sfinfo));
  } else {
    // Only a regular file is read: a FIFO or a device could block the
    // program or never end.
    std::string why;
    bool missing = false;
    input.fd = tsyhost::OpenRegularFile(path, &why, &missing);
    if (input.fd < 0) throw Error(ExitStatus::kFile, path + (missing ? ": no such file" : ": cannot read: " + why));
    file.reset(sf_open_fd(input.fd, SFM_READ, &sfinfo, SF_FALSE));
  }
  if (!file) throw Error(ExitStatus::kFile, path + ": cannot read: " + sf_strerror(nullptr));
  if (sfinfo.channels < 1 || sfinfo.channels > 2) {
    throw Error(ExitStatus::kFile,
                path + ": unsupported: " + std::to_string(sfinfo.channels) + " channels (only mono or stereo)");
  }
  if (sfinfo.samplerate <= 0) throw Error(ExitStatus::kFile, path + ": unsupported: no sample rate");
  if (sfinfo.frames <= 0) throw Error(ExitStatus::kFile, path + ": the sound has no frames");
  if (sfinfo.frames >= 0x7FFFFFFF / sfinfo.channels) {
    throw Error(ExitStatus::kFile, path + ": unsupported: the sound is too long");
  }
  // Data that a codec decodes beyond full scale is clipped, not wrapped.
  sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);

  tsyhost::DocumentFormat format;
  format.sampleRate = static_cast<uint32_t>(sfinfo.samplerate);
  format.channels = static_cast<uint32_t>(sfinfo.channels);
  format.bitsPerSample = IsEightBit(sfinfo.format) ? 8 : 16;
  std::string error;
  LoadedSound loaded;
  loaded.info.format = sfinfo.format;
  loaded.document = tsyhost::Document::Create(format, &error, tempDir);
  if (!loaded.document) throw Error(ExitStatus::kFile, "cannot create the temp file: " + error);
  loaded.document->ReserveFrames(static_cast<uint64_t>(sfinfo.frames));

  // A second thread decodes the file while this one stores the chunks in
  // the temp file.
  const size_t chunkSamples = static_cast<size_t>(kChunkFrames) * format.channels;
  ChunkRelay relay(chunkSamples);
  SNDFILE* decoder = file.get();
  const bool floating = IsFloat(sfinfo.format);
  RelayThread reader(relay, [&relay, &loaded, decoder, floating, chunkSamples] {
    // libsndfile hands floating-point data to a 16-bit reader unscaled, so
    // those files are read as floats (full scale +-1.0) and converted here.
    std::vector<float> floats(floating ? chunkSamples : 0);
    while (Chunk* chunk = relay.TakeEmpty()) {
      sf_count_t got;
      if (!floating) {
        got = sf_readf_short(decoder, chunk->samples.data(), kChunkFrames);
      } else {
        got = sf_readf_float(decoder, floats.data(), kChunkFrames);
        const size_t values = static_cast<size_t>(std::max<sf_count_t>(got, 0)) * (chunkSamples / kChunkFrames);
        for (size_t i = 0; i < values; ++i) chunk->samples[i] = FloatToSample(floats[i], &loaded.info.clippedOnLoad);
      }
      if (got <= 0) break;
      chunk->frames = got;
      relay.PassFull(chunk);
    }
    relay.Finish();
  });
  sf_count_t total = 0;
  loaded.fullScale.blockFrames = kChunkFrames;
  while (Chunk* chunk = relay.TakeFull()) {
    ThrowIfCancelled();
    if (!loaded.document->AppendFrames(chunk->samples.data(), static_cast<uint32_t>(chunk->frames), &error)) {
      throw Error(ExitStatus::kFile, "cannot write the temp file: " + error);
    }
    // The blocks stay whole chunks only if every chunk but the last is full.
    if (!loaded.fullScale.any.empty() && total % kChunkFrames != 0) loaded.fullScale = {};
    if (loaded.fullScale.blockFrames != 0) {
      loaded.fullScale.any.push_back(
          AnyAtFullScale(chunk->samples.data(), static_cast<size_t>(chunk->frames) * format.channels));
    }
    total += chunk->frames;
    relay.GiveBack(chunk);
  }
  reader.Join();
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) {
    throw Error(ExitStatus::kFile, path + ": cannot read: " + sf_strerror(file.get()));
  }
  if (total == 0) throw Error(ExitStatus::kFile, path + ": the sound has no frames");
  ReadMarkers(file.get(), input.fd, static_cast<uint32_t>(total), *loaded.document, loaded.info);
  return loaded;
}

void SaveSoundFile(tsyhost::Document& document, const SoundFileInfo* source, const std::string& path,
                   const OutputFormat& format, ClipCounter* clips) {
  SF_INFO sfinfo{};
  // The rate as the module left it in the record (Resample writes it there).
  sfinfo.samplerate = static_cast<int>(document.sound()->sampleRate);
  sfinfo.channels = static_cast<int>(document.channels());
  sfinfo.format = format.format;
  if (!sf_format_check(&sfinfo)) {
    throw Error(ExitStatus::kFile, path + ": " + format.description + " cannot hold " +
                                       std::to_string(sfinfo.channels) + " channels at " +
                                       std::to_string(sfinfo.samplerate) + " Hz");
  }
  tsyhost::AtomicWrite temp;
  std::string why;
  if (!temp.Begin(path, &why)) throw Error(ExitStatus::kFile, path + ": cannot write: " + why);
  SF_VIRTUAL_IO io{VirtualLength, VirtualSeek, VirtualRead, VirtualWrite, VirtualTell};
  SndfilePtr file(sf_open_virtual(&io, SFM_WRITE, &sfinfo, &temp));
  if (!file) ThrowWriteError(path, temp, sf_strerror(nullptr));
  if ((format.format & SF_FORMAT_SUBMASK) == SF_FORMAT_VORBIS) {
    double quality = kVorbisQuality;
    sf_command(file.get(), SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  }
  const bool wave = IsWave(format.format);
  WriteMarkers(file.get(), document, source, !wave);
  // A WAV file holds its samples as they are: their space is known.
  if (wave) {
    tsyhost::ReserveSpace(temp.fd(), uint64_t{document.length()} * document.channels() * (InputBits(format.format) / 8));
  }

  // A second thread encodes and writes the chunks that this one reads from
  // the temp file.
  const uint32_t channels = document.channels();
  const uint32_t length = document.length();
  ChunkRelay relay(static_cast<size_t>(kChunkFrames) * channels);
  SNDFILE* encoder = file.get();
  bool writeFailed = false;
  RelayThread writer(relay, [&relay, &temp, encoder, &writeFailed] {
    uint32_t written = 0;
    while (Chunk* chunk = relay.TakeFull()) {
      if (sf_writef_short(encoder, chunk->samples.data(), chunk->frames) != chunk->frames || temp.Failure() != 0) {
        writeFailed = true;
        relay.Stop();
        return;
      }
      relay.GiveBack(chunk);
      // The disk takes the file as it is written, not all at the end.
      if (++written % kChunksPerFlush == 0) temp.StartFlush();
    }
  });
  for (uint32_t first = 0; first < length;) {
    ThrowIfCancelled();
    Chunk* chunk = relay.TakeEmpty();
    if (chunk == nullptr) break;  // the writer failed
    const uint32_t frames = std::min(kChunkFrames, length - first);
    if (!document.ReadFrames(first, frames, chunk->samples.data())) {
      throw Error(ExitStatus::kFile, "cannot read the temp file");
    }
    if (clips != nullptr) clips->Add(first, frames, chunk->samples.data());
    chunk->frames = frames;
    relay.PassFull(chunk);
    first += frames;
  }
  relay.Finish();
  writer.Join();
  if (writeFailed) ThrowWriteError(path, temp, sf_strerror(file.get()));
  const int closed = sf_close(file.release());
  if (closed != 0 || temp.Failure() != 0) ThrowWriteError(path, temp, sf_error_number(closed));
  if (wave) AppendWaveRegions(temp, document, path);
  // The last moment a cancel stops the run; from here the output goes in place.
  if (!tsyhost::FinishRun()) throw Error(ExitStatus::kCancelled, "cancelled; nothing was written");
  if (!temp.Commit(&why)) throw Error(ExitStatus::kFile, path + ": cannot write: " + why);
}

bool SameFile(const std::string& a, const std::string& b) { return tsyhost::SameFile(a, b); }

}  // namespace tsyfx
