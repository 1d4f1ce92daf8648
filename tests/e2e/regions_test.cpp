// Auto Region and Auto Trim/Crop through tsyfx: regions leave as cue
// markers of the WAV output, the question before existing markers are
// cleared, and the frames a trim keeps.
#include <sndfile.h>

#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using RegionsTest = Workspace;

constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// Frames [from, to) alternate +amplitude, -amplitude.
void Burst(std::vector<int16_t>& samples, size_t from, size_t to, int16_t amplitude) {
  for (size_t k = from; k < to; ++k) samples[k] = static_cast<int16_t>((k - from) % 2 == 0 ? amplitude : -amplitude);
}

std::vector<uint32_t> CuePositions(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  std::vector<uint32_t> positions;
  if (file == nullptr) return positions;
  SF_CUES cues{};
  if (sf_command(file, SFC_GET_CUE, &cues, sizeof cues) == SF_TRUE) {
    for (uint32_t i = 0; i < cues.cue_count; ++i) positions.push_back(cues.cue_points[i].sample_offset);
  }
  sf_close(file);
  return positions;
}

void WriteWithCue(const std::string& path, int rate, const std::vector<int16_t>& samples, uint32_t cue) {
  WriteWav(path, rate, 1, samples, {.cues = {cue}});
}

TEST_F(RegionsTest, AutoRegionWritesOnsetsAsCueMarkers) {
  // At 1,000 Hz the onset of a burst at frame 200 after silence is 199: the
  // regions are 0 .. 199 and 200 .. 599.
  std::vector<int16_t> samples(600, 0);
  Burst(samples, 200, 400, 20000);
  WriteSound(Path("in.wav"), 1000, 1, kWav16, samples);
  const Result r = Tsyfx({"run", "auto-region", "in.wav", "-o", "out.wav", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CuePositions(Path("out.wav")), (std::vector<uint32_t>{0, 200}));
  EXPECT_EQ(ReadSound(Path("out.wav")).samples, samples);
}

TEST_F(RegionsTest, AutoRegionFromTheTempo) {
  // 120 beats per minute in 4/4 at 8,000 Hz: a measure is 16,000 frames.
  WriteSound(Path("in.wav"), 8000, 1, kWav16, std::vector<int16_t>(40000, 3));
  const Result r = Tsyfx({"run", "auto-region", "in.wav", "-o", "out.wav", "--set", "useTempo=1", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CuePositions(Path("out.wav")), (std::vector<uint32_t>{0, 16001, 32001}));
}

TEST_F(RegionsTest, AutoRegionAsksBeforeReplacingMarkers) {
  std::vector<int16_t> samples(600, 0);
  Burst(samples, 200, 400, 20000);
  WriteWithCue(Path("in.wav"), 1000, samples, 50);

  const Result no = Tsyfx({"run", "auto-region", "in.wav", "-o", "no.wav", "--no", "--quiet"});
  EXPECT_NE(no.status, 0);
  EXPECT_NE(no.err.find("The Auto Region function will clear the current Regions List and Playlist."),
            std::string::npos)
      << no.err;

  const Result yes = Tsyfx({"run", "auto-region", "in.wav", "-o", "yes.wav", "--yes", "--quiet"});
  ASSERT_EQ(yes.status, 0) << yes.err;
  EXPECT_EQ(CuePositions(Path("yes.wav")), (std::vector<uint32_t>{0, 200}));
}

TEST_F(RegionsTest, AutoRegionLimitFromTheIniFile) {
  // 4,000-frame periods over 84,000 frames would make 21 regions.
  WriteSound(Path("in.wav"), 8000, 1, kWav16, std::vector<int16_t>(84000, 3));
  WriteBytes(Path("limit.ini"), "[Tessaly]\nMaxRegions=10\n");
  const Result r = Tsyfx({"--ini", Path("limit.ini"), "run", "auto-region", "in.wav", "-o", "out.wav", "--set",
                          "useTempo=1", "--set", "measures=0", "--set", "beats=1", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<uint32_t> cues = CuePositions(Path("out.wav"));
  ASSERT_EQ(cues.size(), 10u);
  EXPECT_EQ(cues.back(), 36001u);
}

TEST_F(RegionsTest, AutoTrimCropKeepsTheSoundingPartBitForBit) {
  // -40 dB is a level of 327: the sound runs from 70 to 119.
  std::vector<int16_t> samples(200, 100);
  for (size_t k = 70; k < 120; ++k) samples[k] = static_cast<int16_t>(k % 2 == 0 ? 1000 + k : -1000 - k);
  WriteSound(Path("in.wav"), 1000, 1, kWav16, samples);
  const Result r = Tsyfx({"run", "auto-trim-crop", "in.wav", "-o", "out.wav", "--preset", "Trim outside of selection",
                          "--set", "fadeInMs=0", "--set", "fadeOutMs=0", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  EXPECT_EQ(out.samples, std::vector<int16_t>(samples.begin() + 70, samples.begin() + 120));
}

TEST_F(RegionsTest, AutoTrimCropPhrasesBecomeCueMarkers) {
  // Phrases at 0 .. 299 and 600 .. 899 with quiet between: the 200-frame
  // silence shrinks to a 20-frame fade-out and a 100-frame block with a
  // fade-in, the quiet end goes; regions 0 .. 320 and 321 .. 719.
  std::vector<int16_t> samples(1000, 200);
  for (size_t k = 0; k < 300; ++k) samples[k] = 10000;
  for (size_t k = 600; k < 900; ++k) samples[k] = 10000;
  WriteSound(Path("in.wav"), 1000, 1, kWav16, samples);
  const Result r = Tsyfx({"run", "auto-trim-crop", "in.wav", "-o", "out.wav", "--set", "trimFunction=2", "--set",
                          "minSilence=1", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadSound(Path("out.wav")).frames(), 720u);
  EXPECT_EQ(CuePositions(Path("out.wav")), (std::vector<uint32_t>{0, 321}));
}

TEST_F(RegionsTest, AutoTrimCropCutsTheDataBeyondTheLoop) {
  const auto samples = RampStereo(4000);
  WriteWav(Path("in.wav"), 8000, 2, samples, {.loops = {{1000, 3000}}});

  const Result r = Tsyfx({"run", "auto-trim-crop", "in.wav", "-o", "out.wav", "--set", "trimFunction=3", "--set",
                          "minTail=200", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  // libsndfile's loop end 3000 is one past the loop's last frame 2999:
  // 200 frames follow it.
  ASSERT_EQ(out.frames(), 3200u);
  EXPECT_EQ(out.samples, std::vector<int16_t>(samples.begin(), samples.begin() + 2 * 3200));
}

}  // namespace
}  // namespace e2e
