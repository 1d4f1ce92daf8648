// The sound's sample window, the quick caches and the float streams: where
// windows are placed, that nothing is lost when they move, and that all
// views of one sound agree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "frame/host/tsykrn32.h"
#include "frame/protocol.h"
#include "host/document.h"
#include "host/session.h"
#include "tests/host/kernel_support.h"

namespace {

using kerneltest::AllFrames;
using kerneltest::MakeSound;
using kerneltest::Pattern;
using kerneltest::TempDir;

// Window capacity in samples, as the sound reports it.
uint32_t WindowSamples(const SoundData* s) { return s->cacheSize / 2; }

TEST(SampleWindow, SampleAtCacheLastIsInsideAndTheNextIsNot) {
  TempDir dir;
  auto doc = MakeSound(dir, 2, 300000);
  SoundData* s = doc->sound();
  EXPECT_EQ(GetSampleValue16(s, 10, 1, 1), Pattern(10, 1));
  ASSERT_LE(s->cacheFirst, s->cacheLast);
  // The window starts at the requested frame and holds whole frames.
  EXPECT_EQ(s->cacheFirst, 10u * 2 * 2);
  const uint32_t lastSample = s->cacheLast / 2;
  const uint32_t lastFrame = lastSample / 2;
  ASSERT_EQ(lastSample % 2, 1u);
  // A marker placed in the buffer is what the inline rule serves at cacheLast.
  s->cacheData[(s->cacheLast - s->cacheFirst) / 2] = 1234;
  EXPECT_EQ(ReadSample(s, lastFrame, 1), 1234);
  // cacheLast + 2 is the next sample: the host moves the window and serves the file.
  const uint32_t firstBefore = s->cacheFirst;
  EXPECT_EQ(ReadSample(s, lastFrame + 1, 0), Pattern(lastFrame + 1, 0));
  EXPECT_NE(s->cacheFirst, firstBefore);
}

TEST(SampleWindow, NeverExtendsPastTheEnd) {
  TempDir dir;
  auto doc = MakeSound(dir, 2, 1000);
  SoundData* s = doc->sound();
  EXPECT_EQ(GetSampleValue16(s, 900, 0, 1), Pattern(900, 0));
  EXPECT_EQ(s->cacheFirst, 900u * 4);
  EXPECT_EQ(s->cacheLast, (1000u * 2 - 1) * 2);
}

TEST(SampleWindow, ReadsBeyondTheEndAnswerZeroAndWritesThereAreIgnored) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 100);
  SoundData* s = doc->sound();
  EXPECT_EQ(GetSampleValue16(s, 100, 0, 1), 0);
  EXPECT_EQ(GetSampleValue16(s, 5, 1, 1), 0);  // no channel 1 in a mono sound
  SetSampleValue16(s, 100, 0, 77);
  SetSampleValue16(s, 0xFFFFFFFFu, 0, 77);
  FlushBuffer(s);
  EXPECT_EQ(doc->length(), 100u);
  EXPECT_EQ(AllFrames(*doc), kerneltest::PatternFrames(100, 1));
}

TEST(SampleWindow, ForwardAndBackwardWalksLoseNothingAndLoadEachWindowOnce) {
  TempDir dir;
  const uint32_t frames = 200000;  // three windows of a stereo sound
  auto doc = MakeSound(dir, 2, frames);
  SoundData* s = doc->sound();
  const uint32_t framesPerWindow = WindowSamples(s) / 2;

  std::set<uint32_t> loads;
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < 2; ++c) {
      WriteSample(s, f, c, static_cast<int16_t>(ReadSample(s, f, c) ^ 0x5555));
      loads.insert(s->cacheFirst);
    }
  }
  EXPECT_EQ(loads.size(), (frames + framesPerWindow - 1) / framesPerWindow);

  loads.clear();
  for (uint32_t f = frames; f-- > 0;) {
    for (uint32_t c = 2; c-- > 0;) {
      WriteSample(s, f, c, static_cast<int16_t>(ReadSample(s, f, c) + 3));
      loads.insert(s->cacheFirst);
    }
  }
  // The forward window still held the end; the walk down reloads once per window below it.
  EXPECT_LE(loads.size(), (frames + framesPerWindow - 1) / framesPerWindow + 1);
  FlushBuffer(s);

  const std::vector<int16_t> data = AllFrames(*doc);
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < 2; ++c) {
      ASSERT_EQ(data[f * 2 + c], static_cast<int16_t>((Pattern(f, c) ^ 0x5555) + 3)) << f << " " << c;
    }
  }
}

TEST(SampleWindow, SetSampleValueMovesTheWindowAndMarksItDirty) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 500000);
  SoundData* s = doc->sound();
  SetSampleValue16(s, 400000, 0, -5);
  EXPECT_EQ(s->cacheDirty, 1u);
  EXPECT_EQ(s->cacheFirst, 400000u * 2);
  // Moving the window away writes the change back.
  EXPECT_EQ(GetSampleValue16(s, 3, 0, 1), Pattern(3, 0));
  int16_t value = 0;
  ASSERT_TRUE(doc->ReadFrames(400000, 1, &value));
  EXPECT_EQ(value, -5);
}

TEST(SampleWindow, ReadWithoutMovingKeepsTheWindow) {
  TempDir dir;
  auto doc = MakeSound(dir, 2, 400000);
  SoundData* s = doc->sound();
  GetSampleValue16(s, 0, 0, 1);
  const uint32_t first = s->cacheFirst;
  const uint32_t last = s->cacheLast;
  EXPECT_EQ(GetSampleValue16(s, 350000, 1, 0), Pattern(350000, 1));
  EXPECT_EQ(GetSampleValue16(s, 350001, 0, 0), Pattern(350001, 0));
  EXPECT_EQ(s->cacheFirst, first);
  EXPECT_EQ(s->cacheLast, last);
  // A pending change in the window is what a read inside it gives.
  WriteSample(s, 7, 1, 999);
  EXPECT_EQ(GetSampleValue16(s, 7, 1, 0), 999);
}

TEST(SampleWindow, ReadingTheTempFileIntoTheWindowBufferEmptiesTheWindow) {
#ifdef _WIN32
  GTEST_SKIP() << "the system's old-style file calls do not tell the host's sample window";
#endif
  TempDir dir;
  auto doc = MakeSound(dir, 2, 200000);
  SoundData* s = doc->sound();
  WriteSample(s, 0, 0, 42);  // loads the window at 0 and changes it
  QuickCache cache{};
  ASSERT_NE(AllocQC(s, &cache, 0, 0), 0);
  WriteSampleQC(&cache, 60000, 1, 43);  // pending in a quick cache
  // A scan of the temp file through the window's own buffer ...
  const HFILE file = _lopen(s->tempFileName, OF_READWRITE);
  ASSERT_GE(file, 0);
  ASSERT_EQ(_llseek(file, static_cast<LONG>(s->dataOffset), FILE_BEGIN), static_cast<LONG>(s->dataOffset));
  ASSERT_EQ(_lread(file, s->cacheData, s->cacheSize), s->cacheSize);
  EXPECT_EQ(s->cacheData[0], 42);              // the file held the pending change
  EXPECT_EQ(s->cacheData[60000 * 2 + 1], 43);  // also the quick cache's
  EXPECT_GT(s->cacheFirst, s->cacheLast);      // and the window is empty now
  _lclose(file);
  // ... then the reload call, and the window serves the file again.
  EXPECT_EQ(GetSampleValue16(s, 0, 0, 1), 42);
  EXPECT_EQ(ReadSample(s, 1, 0), Pattern(1, 0));
  FreeQC(&cache);
}

TEST(SampleWindow, WritingTheTempFileDirectlyLeavesNoWindowStale) {
#ifdef _WIN32
  GTEST_SKIP() << "the system's old-style file calls do not tell the host's sample window";
#endif
  TempDir dir;
  auto doc = MakeSound(dir, 1, 1000);
  SoundData* s = doc->sound();
  EXPECT_EQ(ReadSample(s, 10, 0), Pattern(10, 0));
  const HFILE file = _lopen(s->tempFileName, OF_READWRITE);
  ASSERT_GE(file, 0);
  const int16_t value = -1234;
  _llseek(file, static_cast<LONG>(s->dataOffset + 10 * 2), FILE_BEGIN);
  ASSERT_EQ(_lwrite(file, reinterpret_cast<const char*>(&value), 2), 2u);
  _lclose(file);
  EXPECT_EQ(ReadSample(s, 10, 0), -1234);
}

TEST(QuickCache, ReadsWhatTheMainWindowWroteBeforeItsLoad) {
  TempDir dir;
  auto doc = MakeSound(dir, 2, 100000);
  SoundData* s = doc->sound();
  for (uint32_t f = 0; f < 50; ++f) WriteSample(s, f, 0, static_cast<int16_t>(f));
  QuickCache cache{};
  ASSERT_NE(AllocQC(s, &cache, 0, 0), 0);
  EXPECT_EQ(cache.channels, 2u);
  EXPECT_GT(cache.first, cache.last);  // empty until the first access
  for (uint32_t f = 0; f < 50; ++f) ASSERT_EQ(ReadSampleQC(&cache, f, 0), static_cast<int16_t>(f));
  FreeQC(&cache);
}

TEST(QuickCache, InlineReadsSeeTheMainWindowAfterItsFlush) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 100000);
  SoundData* s = doc->sound();
  QuickCache cache{};
  ASSERT_NE(AllocQC(s, &cache, 0, 0), 0);
  EXPECT_EQ(ReadSampleQC(&cache, 10, 0), Pattern(10, 0));
  cache.fellBack = 0;
  WriteSample(s, 20, 0, 2020);
  FlushBuffer(s);
  EXPECT_EQ(ReadSampleQC(&cache, 20, 0), 2020);
  EXPECT_EQ(cache.fellBack, 0);  // served inline from the updated cache window
  FreeQC(&cache);
}

TEST(QuickCache, TheReloadCallPicksUpWritesPendingInACache) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 1000);
  SoundData* s = doc->sound();
  EXPECT_EQ(ReadSample(s, 0, 0), Pattern(0, 0));
  QuickCache cache{};
  ASSERT_NE(AllocQC(s, &cache, 1, 0), 0);
  for (uint32_t f = 999; f > 500; --f) WriteSampleQC(&cache, f, 0, static_cast<int16_t>(f));
  EXPECT_EQ(ReadSample(s, 600, 0), Pattern(600, 0));  // not yet: still pending in the cache
  GetSampleValue16(s, 0, 0, 1);
  EXPECT_EQ(ReadSample(s, 600, 0), 600);
  FreeQC(&cache);
}

TEST(QuickCache, ChangesPendingInTwoOverlappingWindowsBothSurvive) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 100000);
  SoundData* s = doc->sound();
  QuickCache cache{};
  ASSERT_NE(AllocQC(s, &cache, 0, 0), 0);
  ReadSample(s, 0, 0);
  ReadSampleQC(&cache, 0, 0);
  WriteSample(s, 100, 0, 1);         // only in the main window
  WriteSampleQC(&cache, 200, 0, 2);  // only in the cache
  FlushBufferQC(&cache);
  FlushBuffer(s);
  int16_t values[2] = {};
  ASSERT_TRUE(doc->ReadFrames(100, 1, &values[0]));
  ASSERT_TRUE(doc->ReadFrames(200, 1, &values[1]));
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 2);
  // Each window now shows the other's change as well.
  EXPECT_EQ(ReadSample(s, 200, 0), 2);
  EXPECT_EQ(ReadSampleQC(&cache, 100, 0), 1);
  FreeQC(&cache);
}

TEST(QuickCache, BackwardCacheEndsAtTheRequestedFrame) {
  TempDir dir;
  auto doc = MakeSound(dir, 2, 300000);
  SoundData* s = doc->sound();
  QuickCache cache{};
  ASSERT_NE(AllocQC(s, &cache, 1, 0), 0);
  EXPECT_EQ(GetSampleValueQC(&cache, 250000, 0), Pattern(250000, 0));
  EXPECT_EQ(cache.last, (250000u * 2 + 1) * 2);
  EXPECT_EQ(cache.last - cache.first, s->cacheSize - 2);
  // A walk down is served from the window until its first frame.
  for (uint32_t f = 250000; f > 250000 - 1000; --f) {
    ASSERT_EQ(ReadSampleQC(&cache, f, 1), Pattern(f, 1));
  }
  EXPECT_EQ(cache.last, (250000u * 2 + 1) * 2);
  FreeQC(&cache);
}

TEST(QuickCache, FreeWritesBackAndFailsCleanlyWithoutMemory) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 1000);
  SoundData* s = doc->sound();
  QuickCache cache{};
  ASSERT_NE(AllocQC(s, &cache, 0, 0), 0);
  SetSampleValueQC(&cache, 500, 0, -777);
  FreeQC(&cache);
  EXPECT_EQ(cache.buffer, nullptr);
  EXPECT_EQ(GetSampleValue16(s, 500, 0, 1), -777);

#ifdef _WIN32
  GTEST_SKIP() << "the system's GlobalAlloc cannot be made to fail";
#else
  QuickCache failing{};
  tsyhost::ClearResourceReports();
  EXPECT_FALSE(tsyhost::ResourceReportsShown().lowMemory);  // the good one above is not a report
  tsyhost::FailGlobalAllocAfter(1);
  EXPECT_EQ(AllocQC(s, &failing, 0, 0), 0);
  // Noted for the host, as some callers say nothing and go on.
  EXPECT_TRUE(tsyhost::ResourceReportsShown().lowMemory);
  EXPECT_FALSE(tsyhost::ResourceReportsShown().tempSpace);
  tsyhost::ClearResourceReports();
  EXPECT_EQ(failing.buffer, nullptr);
  EXPECT_GT(failing.first, failing.last);
  EXPECT_EQ(GetSampleValueQC(&failing, 0, 0), 0);
  FreeQC(&failing);  // harmless on a cache that never opened
#endif
}

TEST(AudioStream, ScalesBy32768AndConvertsBackWithRoundingAndLimits) {
  TempDir dir;
  tsyhost::DocumentFormat format;
  format.channels = 1;
  std::string error;
  auto doc = tsyhost::Document::Create(format, &error, dir.path());
  ASSERT_NE(doc, nullptr);
  // Every 16-bit value once.
  std::vector<int16_t> all(65536);
  for (int32_t v = -32768; v <= 32767; ++v) all[static_cast<size_t>(v + 32768)] = static_cast<int16_t>(v);
  ASSERT_TRUE(doc->AppendFrames(all.data(), 65536, &error));
  SoundData* s = doc->sound();

  TsAudioStream* stream = nullptr;
  ASSERT_EQ(TsAudioStream_OpenBuffers(&stream, s, 0x10000), 0);
  std::vector<float> frames(65536);
  uint32_t done = 0;
  ASSERT_EQ(TsAudioStream_Read(stream, frames.data(), 65536, &done), 0);
  EXPECT_EQ(done, 65536u);
  EXPECT_EQ(frames[0], -1.0f);
  EXPECT_EQ(frames[32768 + 16384], 0.5f);
  // Read then write changes nothing.
  ASSERT_EQ(TsAudioStream_Seek(stream, 0), 0);
  ASSERT_EQ(TsAudioStream_Write(stream, frames.data(), 65536, &done), 0);
  EXPECT_EQ(AllFrames(*doc), all);

  // Halves round away from zero; beyond full scale is limited; NaN writes 0.
  const float lsb = 1.0f / 32768.0f;
  const float in[7] = {0.5f * lsb, -0.5f * lsb, 0.49f * lsb, 1.0f, -2.0f, std::nanf(""), 100.4f * lsb};
  const int16_t expected[7] = {1, -1, 0, 32767, -32768, 0, 100};
  ASSERT_EQ(TsAudioStream_Seek(stream, 10), 0);
  ASSERT_EQ(TsAudioStream_Write(stream, in, 7, &done), 0);
  int16_t out[7] = {};
  ASSERT_TRUE(doc->ReadFrames(10, 7, out));
  for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], expected[i]) << i;
  EXPECT_EQ(TsAudioStream_Close(stream), 0);
}

TEST(AudioStream, EndOfSoundAndSeekLimits) {
  TempDir dir;
  auto doc = MakeSound(dir, 2, 100);
  SoundData* s = doc->sound();
  TsAudioStream* stream = nullptr;
  ASSERT_EQ(TsAudioStream_OpenBuffers(&stream, s, 16), 0);
  EXPECT_EQ(TsAudioStream_Seek(stream, 100), 0);
  EXPECT_NE(TsAudioStream_Seek(stream, 101), 0);
  ASSERT_EQ(TsAudioStream_Seek(stream, 90), 0);
  std::vector<float> frames(40, 9.0f);
  uint32_t done = 0;
  EXPECT_EQ(TsAudioStream_Read(stream, frames.data(), 20, &done), 0);
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(frames[19], Pattern(99, 1) / 32768.0f);
  EXPECT_EQ(frames[20], 0.0f);  // the part beyond the end is zeroed
  // A write that reaches the end writes what fits and says so.
  ASSERT_EQ(TsAudioStream_Seek(stream, 95), 0);
  std::vector<float> zeros(40, 0.0f);
  EXPECT_NE(TsAudioStream_Write(stream, zeros.data(), 20, &done), 0);
  EXPECT_EQ(done, 5u);
  EXPECT_EQ(doc->length(), 100u);
  EXPECT_EQ(GetSampleValue16(s, 99, 1, 1), 0);
  EXPECT_EQ(GetSampleValue16(s, 94, 1, 1), Pattern(94, 1));
  TsAudioStream_Close(stream);
}

TEST(AudioStream, CoherentWithTheSampleWindow) {
  TempDir dir;
  auto doc = MakeSound(dir, 2, 1000);
  SoundData* s = doc->sound();
  WriteSample(s, 10, 1, 16384);  // pending in the window
  TsAudioStream* stream = nullptr;
  ASSERT_EQ(TsAudioStream_OpenBuffers(&stream, s, 64), 0);
  ASSERT_EQ(TsAudioStream_Seek(stream, 10), 0);
  float frame[2] = {};
  uint32_t done = 0;
  ASSERT_EQ(TsAudioStream_Read(stream, frame, 1, &done), 0);
  EXPECT_EQ(frame[1], 0.5f);
  // The window, still held, shows what the stream writes.
  const float quarter[2] = {0.25f, -0.25f};
  ASSERT_EQ(TsAudioStream_Seek(stream, 11), 0);
  ASSERT_EQ(TsAudioStream_Write(stream, quarter, 1, &done), 0);
  EXPECT_EQ(ReadSample(s, 11, 0), 8192);
  EXPECT_EQ(ReadSample(s, 11, 1), -8192);
  TsAudioStream_Close(stream);
}

TEST(AudioStream, ChannelMask) {
  EXPECT_EQ(TsChannelSelectToMask(0), 1u);
  EXPECT_EQ(TsChannelSelectToMask(1), 2u);
  EXPECT_EQ(TsChannelSelectToMask(2), 3u);
}

}  // namespace
