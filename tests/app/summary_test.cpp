// The clip count of the summary: samples at full scale after a command that
// were not before, sample by sample while their positions are listed, and
// the growth of their number beyond that, with memory that stays flat.
#include "app/core/summary.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/sound_file.h"
#include "host/document.h"
#include "tests/support/module_support.h"

namespace {

struct ClipCase {
  const char* name;
  uint32_t loudBefore;  // samples 0 .. loudBefore - 1 of the left channel at full scale
  uint32_t leave;       // of them, the first `leave` come down
  uint32_t join;        // samples of the right channel that reach full scale
  uint64_t expected;
};

TEST(SummaryTest, NewlyClippedCountsTheSamplesThatReachFullScale) {
  const uint64_t many = tsyfx::kListedFullScale + 10;
  const ClipCase cases[] = {
      {"none before", 0, 0, 7, 7},
      {"listed: a sample that left does not hide one that came", 100, 30, 20, 20},
      {"listed: the same ones stay", 100, 0, 0, 0},
      // Too many to list: the growth of the count.
      {"not listed: the growth", static_cast<uint32_t>(many), 5, 12, 7},
      {"not listed: fewer than before", static_cast<uint32_t>(many), 20, 12, 0},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t frames = static_cast<uint32_t>(many) + 100;
    std::vector<int16_t> samples(2 * size_t{frames}, 1000);
    for (uint32_t f = 0; f < c.loudBefore; ++f) samples[2 * f] = f % 2 == 0 ? 32767 : -32768;
    auto document = tsytest::MakeDocument(samples, 2);
    ASSERT_NE(document, nullptr);
    document->SelectAll();
    const tsyfx::FullScaleScan before = tsyfx::ScanFullScale(*document);
    EXPECT_EQ(before.count, c.loudBefore);
    EXPECT_EQ(before.listed, c.loudBefore <= tsyfx::kListedFullScale);
    // Beyond the list nothing is kept: memory does not grow with the sound.
    EXPECT_LE(before.samples.capacity(), tsyfx::kListedFullScale);
    if (!before.listed) {
      EXPECT_EQ(before.samples.capacity(), 0u);
    }

    for (uint32_t f = 0; f < c.leave; ++f) samples[2 * f] = 0;
    for (uint32_t f = 0; f < c.join; ++f) samples[2 * (frames - 1 - f) + 1] = -32768;
    ASSERT_TRUE(document->WriteFrames(0, frames, samples.data()));
    EXPECT_EQ(tsyfx::NewlyClipped(*document, before), c.expected);
  }
}

// The loader notes which of its chunks hold a full-scale sample; the scan
// before the command reads only those blocks and finds the same samples.
TEST(SummaryTest, TheScanReadsOnlyTheBlocksTheLoaderSawLoud) {
  tsytest::TempDir dir;
  const std::string path = dir.path() + "/loud.wav";
  constexpr uint32_t kFrames = 300000;
  std::vector<int16_t> samples(2 * size_t{kFrames}, 100);
  samples[2 * 140000 + 1] = -32768;  // the third chunk of 65,536 frames
  samples[2 * 299999] = 32767;       // the last, short one
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(sf_writef_short(file, samples.data(), kFrames), kFrames);
  sf_close(file);

  tsyfx::LoadedSound loaded = tsyfx::LoadSoundFile(path, dir.path());
  ASSERT_EQ(loaded.fullScale.blockFrames, 65536u);
  EXPECT_EQ(loaded.fullScale.any, (std::vector<bool>{false, false, true, false, true}));
  loaded.document->SelectAll();
  const tsyfx::FullScaleScan scan = tsyfx::ScanFullScale(*loaded.document, &loaded.fullScale);
  EXPECT_EQ(scan.samples, (std::vector<uint32_t>{2 * 140000 + 1, 2 * 299999}));
  // A block the map calls clean is not read at all.
  tsyfx::FullScaleBlocks quiet = loaded.fullScale;
  quiet.any[2] = false;
  EXPECT_EQ(tsyfx::ScanFullScale(*loaded.document, &quiet).samples, std::vector<uint32_t>{2 * 299999});
  EXPECT_EQ(tsyfx::ScanFullScale(*loaded.document).count, 2u);
}

}  // namespace
