// Sound files through tsyfx: the output's extension picks the format, the
// rate is kept, sampler loops and cue markers survive, the input is never
// touched.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using SoundFilesTest = Workspace;

TEST_F(SoundFilesTest, OutputFormatFollowsTheExtension) {
  const auto input = RampStereo(3000);
  WriteSound(Path("in.wav"), 22050, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, input);
  struct Case {
    const char* output;
    int format;
  };
  // The WAV row has to stay first, because its samples become the reference for the rows after it.
  // OUT.AIF covers both the short spelling and upper case.
  const Case cases[] = {
      {"out.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},   {"out.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
      {"out.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16}, {"OUT.AIF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
      {"out.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
  };
  // Stays empty until the first 16-bit PCM row fills it; later PCM rows must match it sample for
  // sample.
  std::vector<int16_t> reference;
  for (const auto& c : cases) {
    const Result r = Tsyfx({"run", "amplitude-modulation", "in.wav", "-o", c.output, "--preset", "Fast tremolo"});
    ASSERT_EQ(r.status, 0) << c.output << ": " << r.err;
    // 3000 frames at 22050 Hz are 0.136 s.
    EXPECT_EQ(r.out,
              std::string("wrote ") + c.output + ": stereo, 22050 Hz, 3000 frames (0.136 s), no samples clipped\n");
    const Sound out = ReadSound(Path(c.output));
    EXPECT_EQ(out.format, c.format) << c.output;
    EXPECT_EQ(out.rate, 22050) << c.output;
    EXPECT_EQ(out.channels, 2) << c.output;
    // The mask strips the container bits and leaves the encoding, so FLAC and AIFF go on to the
    // exact comparison while Vorbis stops here, with its format, rate and channels already
    // checked.
    if ((c.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16) continue;  // lossy
    ASSERT_EQ(out.frames(), 3000u) << c.output;
    if (reference.empty()) reference = out.samples;
    EXPECT_EQ(out.samples, reference) << c.output << " holds other samples than the WAV";
  }
  // Without this, a command that changed nothing would still pass, as all the outputs would agree
  // with each other.
  EXPECT_NE(reference, input);
}

TEST_F(SoundFilesTest, FloatInputIsConvertedAndClipped) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(Path("float.wav").c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  // Full scale for float is 1.0, so the last two samples lie half as much again beyond it.
  const float samples[] = {0.0f, 0.5f, -0.5f, 1.5f, -1.5f};
  sf_write_float(file, samples, 5);
  // Closing completes the header and the data on disk, so it has to come before the run reads the
  // file.
  sf_close(file);
  // Modulated level at minus infinity and dry at 0 dB: both levels of the
  // square modulator are 1.0, so the command passes the samples through.
  const Result r = Tsyfx({"run", "amplitude-modulation", "float.wav", "-o", "out.wav", "--set", "modulatedLevel=-8000",
                          "--set", "dryLevel=0"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Sound out = ReadSound(Path("out.wav"));
  ASSERT_EQ(out.frames(), 5u);
  EXPECT_EQ(out.at(0, 0), 0);
  // 0.5 x 32768 = 16384; the tolerance also admits a scale of 32767 and either rounding.
  EXPECT_NEAR(out.at(1, 0), 16384, 2);
  EXPECT_NEAR(out.at(2, 0), -16384, 2);
  // Wrapped to 16 bits, 1.5 x 32768 = 49152 would come out as -16384 and fail here.
  EXPECT_GE(out.at(3, 0), 32766);  // beyond full scale: clipped, not wrapped
  EXPECT_LE(out.at(4, 0), -32766);
}

TEST_F(SoundFilesTest, LoopsAndCueMarkersAreCarried) {
  // Different numbers for each position and the note make a swapped or shifted field show up.
  WriteWav(Path("in.wav"), 44100, 2, RampStereo(4000), {.loops = {{1000, 3000}}, .cues = {500, 2500}, .baseNote = 57});

  const Result r = Tsyfx({"run", "amplitude-modulation", "in.wav", "-o", "out.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  SF_INFO info{};
  SNDFILE* file = sf_open(Path("out.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  SF_INSTRUMENT out{};
  ASSERT_EQ(sf_command(file, SFC_GET_INSTRUMENT, &out, sizeof out), SF_TRUE);
  EXPECT_EQ(out.basenote, 57);
  ASSERT_EQ(out.loop_count, 1);
  EXPECT_EQ(out.loops[0].mode, SF_LOOP_FORWARD);
  EXPECT_EQ(out.loops[0].start, 1000u);
  // The end is exclusive in libsndfile, so an off-by-one in either reading or writing the loop
  // would give 2999 or 3001.
  EXPECT_EQ(out.loops[0].end, 3000u);
  SF_CUES outCues{};
  ASSERT_EQ(sf_command(file, SFC_GET_CUE, &outCues, sizeof outCues), SF_TRUE);
  ASSERT_EQ(outCues.cue_count, 2u);
  EXPECT_EQ(outCues.cue_points[0].sample_offset, 500u);
  EXPECT_EQ(outCues.cue_points[1].sample_offset, 2500u);
  sf_close(file);
}

}  // namespace
}  // namespace e2e
