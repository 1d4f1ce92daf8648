// tsyfx for people: values the dialog changes are told (and refused with
// --strict), questions nobody can answer end as declined, and --set takes
// natural units and the names the dialogs show.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using PeopleTest = Workspace;

constexpr int kUsage = 2;
constexpr int kDeclined = 5;
constexpr int kWav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

// The value column of `params` for field.
std::string ParamValue(const Result& r, const std::string& field) {
  for (const auto& line : Lines(r.out)) {
    const auto columns = Columns(line);
    if (columns.size() >= 2 && columns[0] == field) return columns[1];
  }
  return "(absent)";
}

TEST_F(PeopleTest, AChangedValueIsToldInItsUnitAndTheRunGoesOn) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, std::vector<int16_t>(800, 1000));
  const Result r = Tsyfx({"run", "resample", "in.wav", "-o", "out.wav", "--set", "newRate=96000", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tsyfx: resample: newRate 96000 Hz is above the largest allowed, 60000 Hz; using 60000 Hz\n");
  EXPECT_EQ(ReadSound(Path("out.wav")).rate, 60000);
}

TEST_F(PeopleTest, ChangedValuesOneLineEachInNaturalUnitsAndByName) {
  struct Case {
    std::vector<std::string> args;
    std::string line;  // the one line on standard error
  };
  const Case cases[] = {
      // 6.0 s asked, the validator's largest decay is 50 tenths.
      {{"params", "reverb", "--set", "decay=60"},
       "tsyfx: reverb: decay 6.0 s is above the largest allowed, 5.0 s; using 5.0 s"},
      // Below the smallest: 1 to 2000 ms of release.
      {{"params", "noise-gate", "--set", "release=0"},
       "tsyfx: noise-gate: release 0 ms is below the smallest allowed, 1 ms; using 1 ms"},
      // A choice number that names no choice.
      {{"params", "flange-wah-wah", "--set", "mode=7"},
       "tsyfx: flange-wah-wah: mode 7 is not one of its choices (0 Flange, 1 Phaser, 2 Wah-Wah); using 2 (Wah-Wah)"},
      // A point list: the envelope's last point is moved to position 500.
      {{"params", "envelope", "--set", "points=0:0,400:50"},
       "tsyfx: envelope: points 0:0,400:50 was changed by the dialog; using 0:0,500:50"},
      // A preset's own value that the validator clamps (Reverb's preset 11
      // stores -90 dB of early reflections).
      {{"params", "reverb", "--preset", "11"},
       "tsyfx: reverb: earlyLevel -90.0 dB is below the smallest allowed, -80.0 dB; using -80.0 dB"},
      // A count without a unit.
      {{"params", "multi-tap-delay", "--set", "taps=12"},
       "tsyfx: multi-tap-delay: taps 12 is above the largest allowed, 8; using 8"},
  };
  for (const Case& c : cases) {
    const Result r = Tsyfx(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.line + "\n") << c.args[1];
  }
  // Values the dialog keeps are not mentioned.
  const Result kept = Tsyfx({"params", "reverb", "--set", "decay=45"});
  EXPECT_EQ(kept.status, 0);
  EXPECT_EQ(kept.err, "");
}

TEST_F(PeopleTest, StrictRefusesAChangeAndProcessesNothing) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, std::vector<int16_t>(800, 1000));
  const Result r =
      Tsyfx({"run", "resample", "in.wav", "-o", "out.wav", "--set", "newRate=96000", "--strict", "--quiet"});
  EXPECT_EQ(r.status, kUsage);
  EXPECT_NE(r.err.find("newRate 96000 Hz is above the largest allowed, 60000 Hz"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("--strict"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
  // A value the dialog keeps passes --strict.
  const Result ok =
      Tsyfx({"run", "resample", "in.wav", "-o", "out.wav", "--set", "newRate=11025", "--strict", "--quiet"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ReadSound(Path("out.wav")).rate, 11025);
  // params and presets --save take it too.
  EXPECT_EQ(Tsyfx({"params", "reverb", "--set", "decay=60", "--strict"}).status, kUsage);
  EXPECT_EQ(Tsyfx({"presets", "reverb", "--save", "strictly", "--set", "decay=60", "--strict"}).status, kUsage);
  EXPECT_EQ(Tsyfx({"presets", "reverb"}).out.find("strictly"), std::string::npos);
}

// Vibrato's trim of one channel asks first; with standard input not a
// terminal nobody answers, so No is taken and the run ends as declined.
TEST_F(PeopleTest, AQuestionNobodyCanAnswerEndsAsDeclined) {
  std::vector<int16_t> samples(2 * 2000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
  WriteSound(Path("in.wav"), 8000, 2, kWav16, samples);
  const Result r = Tsyfx({"run", "vibrato", "in.wav", "-o", "out.wav", "--select", "0:999", "--channel", "left",
                          "--set", "rate=10", "--set", "depth=15", "--set", "trim=1", "--quiet"});
  EXPECT_EQ(r.status, kDeclined);
  EXPECT_NE(r.err.find("tsyfx: answered No (not a terminal); use --yes to answer Yes\n"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
  // An explicit --no is an answer: the command's failure, as before.
  const Result no = Tsyfx({"run", "vibrato", "in.wav", "-o", "out.wav", "--select", "0:999", "--channel", "left",
                           "--set", "rate=10", "--set", "depth=15", "--set", "trim=1", "--quiet", "--no"});
  EXPECT_EQ(no.status, 4);
  EXPECT_EQ(no.err.find("not a terminal"), std::string::npos) << no.err;
}

TEST_F(PeopleTest, SetTakesNaturalUnitsAndChoiceNames) {
  struct Case {
    const char* command;
    const char* set;
    const char* field;
    const char* value;  // in the block's units, worked out by hand
  };
  const Case cases[] = {
      {"reverb", "reverbLevel=-12dB", "reverbLevel", "-120"},
      {"reverb", "decay=4.5s", "decay", "45"},
      {"reverb", "decay=4500ms", "decay", "45"},
      {"reverb", "decay=450ms", "decay", "5"},  // 4.5 tenths, half away from zero
      {"reverb", "preDelay=20ms", "preDelay", "20"},
      {"reverb", "preDelay=0.02s", "preDelay", "20"},
      {"reverb", "reverbMode=Medium hall 2", "reverbMode", "6"},
      {"reverb", "earlyStyle=mode 3", "earlyStyle", "2"},
      {"resample", "newRate=48kHz", "newRate", "48000"},
      {"resample", "newRate=22.05 kHz", "newRate", "22050"},
      {"amplitude-modulation", "frequency=440Hz", "frequency", "4400"},
      {"amplitude-modulation", "modulatedLevel=-3.255dB", "modulatedLevel", "-326"},  // half away from zero
      {"amplitude-modulation", "shape=square", "shape", "104"},
      {"time-compress-expand", "finalLength=117.65%", "finalLength", "11765"},
      {"time-compress-expand", "stretchMode=A03", "stretchMode", "2"},
      {"time-compress-expand", "stretchMode=b02", "stretchMode", "20"},
      {"pitch-shift", "cents=33.3ct", "cents", "333"},
      {"pitch-shift", "cents=-33.35ct", "cents", "-334"},
      {"flange-wah-wah", "mode=phaser", "mode", "1"},
      {"normalize", "mode=average RMS power", "mode", "102"},
      {"normalize", "clipping=stop processing", "clipping", "3"},
      {"find", "searchType=largest peak", "searchType", "4"},
      {"gapper-snipper", "function=snipper", "function", "104"},
      {"multi-tap-delay", "tapDelays=100ms,0.25s", "tapDelays", "100,250,1,1,1,1,1,1"},  // the rest as stored
      // The block's own units keep working.
      {"reverb", "decay=45", "decay", "45"},
      {"flange-wah-wah", "mode=2", "mode", "2"},
  };
  for (const Case& c : cases) {
    const Result r = Tsyfx({"params", c.command, "--set", c.set});
    ASSERT_EQ(r.status, 0) << c.set << ": " << r.err;
    EXPECT_EQ(ParamValue(r, c.field), c.value) << c.set;
  }
}

TEST_F(PeopleTest, SetRefusesAmbiguousFormsWithBothAcceptedOnes) {
  struct Case {
    const char* command;
    const char* set;
    const char* message;
  };
  const Case cases[] = {
      {"reverb", "decay=4.5", "tsyfx: decay is in 0.1 s: write 45 or 4.5s\n"},
      {"pitch-shift", "cents=33.3", "tsyfx: cents is in 0.1 cent: write 333 or 33.3ct\n"},
      {"time-compress-expand", "finalLength=117.65", "tsyfx: finalLength is in 0.01 %: write 11765 or 117.65%\n"},
      {"reverb", "decay=4.5dB", "tsyfx: decay: 'dB' is not a unit of this field (in 0.1 s; write s or ms)\n"},
      {"reverb", "reverbMode=Medium hall",
       "tsyfx: reverbMode: 'Medium hall' could be any of Medium hall 1, Medium hall 2\n"},
      {"flange-wah-wah", "mode=phazer", "tsyfx: mode: 'phazer' is not one of its choices (Flange, Phaser, Wah-Wah)\n"},
      {"multi-tap-delay", "taps=3ms", "tsyfx: taps takes no unit: write its value in count\n"},
      {"reverb", "decy=45",
       "tsyfx: unknown field 'decy'; did you mean 'decay'? (fields: reverbLevel, dryLevel, "
       "earlyLevel, preDelay, highCut, highCutFrequency, lowCut, lowCutFrequency, decay, "
       "reverbMode, earlyStyle)\n"},
  };
  for (const Case& c : cases) {
    const Result r = Tsyfx({"params", c.command, "--set", c.set});
    EXPECT_EQ(r.status, kUsage) << c.set;
    EXPECT_EQ(r.err, c.message) << c.set;
  }
}

// The columns of `params`: name, block value, unit, natural value or "-", note.
TEST_F(PeopleTest, ParamsShowsNaturalValuesAndChoiceNames) {
  const Result r = Tsyfx({"params", "reverb", "--set", "decay=45", "--set", "reverbLevel=-125", "--set", "reverbMode=3",
                          "--set", "highCut=1"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::map<std::string, std::vector<std::string>> rows;
  for (const auto& line : Lines(r.out)) {
    const auto columns = Columns(line);
    if (!columns.empty()) rows[columns[0]] = columns;
  }
  const std::vector<std::vector<std::string>> expected = {
      {"decay", "45", "0.1 s", "4.5 s"},
      {"reverbLevel", "-125", "0.1 dB", "-12.5 dB"},
      {"reverbMode", "3", "index", "Deep hall"},
      {"highCut", "1", "flag", "-"},
  };
  for (const auto& row : expected) {
    ASSERT_EQ(rows[row[0]].size(), 5u) << row[0];
    for (size_t i = 0; i < row.size(); ++i) EXPECT_EQ(rows[row[0]][i], row[i]) << row[0];
  }
  const Result taps = Tsyfx({"params", "multi-tap-delay", "--set", "tapDelays=100,2500"});
  ASSERT_EQ(taps.status, 0) << taps.err;
  EXPECT_NE(taps.out.find("100 ms, 2500 ms, 1 ms,"), std::string::npos) << taps.out;
}

TEST_F(PeopleTest, CommandHelpListsFieldsChoicesAndPresets) {
  for (const std::vector<std::string>& args : {std::vector<std::string>{"help", "flange-wah-wah"},
                                               std::vector<std::string>{"run", "flange-wah-wah", "--help"}}) {
    const Result r = Tsyfx(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Adds flanging, phasing, or wah-wah effects to the selection."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Choices of mode:"), std::string::npos) << r.out;
    bool rate = false, phaser = false, preset = false;
    for (const auto& line : Lines(r.out)) {
      const auto columns = Columns(line);
      rate |= columns.size() == 5 && columns[0] == "rate" && columns[2] == "0.1 Hz" && columns[3] == "5.0 Hz";
      phaser |= columns == std::vector<std::string>{"1", "Phaser"};
      preset |= columns == std::vector<std::string>{"12", "Phaser 1"};
    }
    EXPECT_TRUE(rate && phaser && preset) << r.out;
  }
  // run's own options stay in its help.
  EXPECT_NE(Tsyfx({"run", "reverb", "--help"}).out.find("--select"), std::string::npos);
  const Result general = Tsyfx({"help"});
  ASSERT_EQ(general.status, 0);
  EXPECT_NE(general.out.find("Subcommands:"), std::string::npos) << general.out;
  // A subcommand's name shows that subcommand's help.
  const Result run = Tsyfx({"help", "run"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("--labels-out"), std::string::npos) << run.out;
  const Result none = Tsyfx({"help", "statistics"});
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.out.find("statistics has no parameters"), std::string::npos) << none.out;
}

TEST_F(PeopleTest, VersionAndDidYouMean) {
  const Result version = Tsyfx({"--version"});
  ASSERT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tsyfx ", 0), 0u) << version.out;
  EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '.'), 2) << version.out;
  struct Case {
    std::vector<std::string> args;
    const char* hint;
  };
  const Case cases[] = {
      {{"lst"}, "unknown subcommand 'lst'; did you mean 'list'?"},
      {{"--module", "x.so", "parms", "reverb"}, "unknown subcommand 'parms'; did you mean 'params'?"},
      {{"run", "reverbb"}, "unknown command 'reverbb'; did you mean 'reverb'?"},
      {{"params", "pitch-shfit"}, "unknown command 'pitch-shfit'; did you mean 'pitch-shift'?"},
      {{"run", "reverb", "--preset", "medium rom"}, "reverb: unknown preset 'medium rom'; did you mean 'Medium room'?"},
      {{"params", "reverb", "--set", "predelay2=3"}, "unknown field 'predelay2'; did you mean 'preDelay'?"},
  };
  for (const Case& c : cases) {
    const Result r = Tsyfx(c.args);
    EXPECT_EQ(r.status, kUsage) << c.hint;
    EXPECT_NE(r.err.find(c.hint), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("reverb.wav")));
  }
  // Far from every name: no guess.
  EXPECT_EQ(Tsyfx({"run", "zzzzzz"}).err.find("did you mean"), std::string::npos);
}

// A square wave at +-16000 with two samples already at full scale; +12 dB
// of output gain (x 3.98) drives every other sample past full scale.
std::vector<int16_t> LoudSquare() {
  std::vector<int16_t> samples(1000);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 4) % 2 == 0 ? 16000 : -16000;
  samples[900] = 32767;
  samples[901] = -32768;
  return samples;
}

TEST_F(PeopleTest, SummaryLineCountsTheSamplesTheCommandClipped) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, LoudSquare());
  struct Case {
    std::vector<std::string> extra;
    std::string line;
  };
  const Case cases[] = {
      // 1000 samples at full scale after, 2 of them were before.
      {{}, "wrote out.wav: mono, 8000 Hz, 1000 frames (0.125 s), 998 samples clipped\n"},
      // Only the processed range counts.
      {{"--select", "0:499"}, "wrote out.wav: mono, 8000 Hz, 1000 frames (0.125 s), 500 samples clipped\n"},
      {{"--select", "890:909"}, "wrote out.wav: mono, 8000 Hz, 1000 frames (0.125 s), 18 samples clipped\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"run", "graphic-dynamics", "in.wav", "-o", "out.wav", "--set", "outputGain=12dB"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Result r = Tsyfx(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.line);
  }
  // A gain that keeps every sample inside full scale clips nothing.
  const Result soft = Tsyfx({"run", "graphic-dynamics", "in.wav", "-o", "out.wav", "--set", "outputGain=-6dB"});
  EXPECT_EQ(soft.out, "wrote out.wav: mono, 8000 Hz, 1000 frames (0.125 s), no samples clipped\n");
  // --quiet: no summary.
  EXPECT_EQ(Tsyfx({"run", "graphic-dynamics", "in.wav", "-o", "out.wav", "--quiet"}).out, "");
}

TEST_F(PeopleTest, SummaryShowsLengthAndRateBeforeAndAfter) {
  WriteSound(Path("in.wav"), 8000, 2, kWav16, RampStereo(8000));
  // Resample to 4000 Hz: half the frames, the same duration.
  Result r = Tsyfx({"run", "resample", "in.wav", "-o", "out.wav", "--set", "newRate=4000"});
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t frames = ReadSound(Path("out.wav")).frames();
  EXPECT_NEAR(static_cast<double>(frames), 4000.0, 2.0);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.3f s", frames / 4000.0);
  EXPECT_EQ(r.out, "wrote out.wav: stereo, 8000 -> 4000 Hz, 8000 -> " + std::to_string(frames) +
                       " frames (1.000 s -> " + seconds + "), no samples clipped\n");
  // Time Compress/Expand to 50 %: half the frames at the same rate.
  r = Tsyfx({"run", "time-compress-expand", "in.wav", "-o", "half.wav", "--set", "finalLength=50%"});
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t half = ReadSound(Path("half.wav")).frames();
  EXPECT_EQ(r.out.rfind("wrote half.wav: stereo, 8000 Hz, 8000 -> " + std::to_string(half) + " frames (1.000 s -> ", 0),
            0u)
      << r.out;
}

TEST_F(PeopleTest, JsonIsOneObjectForEveryCommand) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, LoudSquare());
  Result r = Tsyfx({"run", "graphic-dynamics", "in.wav", "-o", "out.wav", "--set", "outputGain=12dB", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"command\": \"graphic-dynamics\", \"input\": \"in.wav\", \"output\": \"out.wav\", \"channels\": 1, "
            "\"rateBefore\": 8000, \"rate\": 8000, \"framesBefore\": 1000, \"frames\": 1000, \"secondsBefore\": "
            "0.125000, \"seconds\": 0.125000, \"clipped\": 998, \"clippedOnLoad\": 0, \"inputFormat\": \"16-bit\", "
            "\"inputBits\": 16, \"regions\": []}\n");
  // A report nests its record; nothing is written.
  r = Tsyfx({"run", "statistics", "in.wav", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;
  EXPECT_EQ(r.out.rfind("{\"command\": \"statistics\", \"input\": \"in.wav\", \"output\": null,", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\"report\": {\"left\": {\"maximum\": 32767,"), std::string::npos) << r.out;
  // A search adds the cursor it moved to.
  r = Tsyfx({"run", "find", "in.wav", "--preset", "Find clipping", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"cursor\": 900, \"cursorTime\": \"cursor 900 ("), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\ncursor"), std::string::npos) << r.out;
}

// Writes a float WAV of the given samples (full scale +-1.0).
void WriteFloatWav(const std::string& path, int rate, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
}

TEST_F(PeopleTest, InputsNotIn16BitsAreToldAndTheirClippingCounted) {
  // 1.5 and -2.0 lie beyond full scale, 0.99 and -1.0 do not.
  WriteFloatWav(Path("in.wav"), 8000, {0.5f, 1.5f, -2.0f, 0.99f, -1.0f, 0.0f, 0.25f, -0.25f});
  Result r = Tsyfx({"run", "graphic-dynamics", "in.wav", "-o", "out.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tsyfx: 32-bit float input is processed at 16 bits\n");
  EXPECT_EQ(r.out.find("2 samples clipped on loading"),
            r.out.size() - std::string("2 samples clipped on loading\n").size())
      << r.out;
  r = Tsyfx({"run", "statistics", "in.wav", "--json"});
  EXPECT_NE(r.out.find("\"clippedOnLoad\": 2, \"inputFormat\": \"32-bit float\""), std::string::npos) << r.out;

  WriteSound(Path("in24.wav"), 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_24, std::vector<int16_t>(100, 1000));
  r = Tsyfx({"run", "graphic-dynamics", "in24.wav", "-o", "out.wav", "--quiet"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "tsyfx: 24-bit input is processed at 16 bits\n");
  // 16-bit input: nothing to say.
  WriteSound(Path("in16.wav"), 8000, 1, kWav16, std::vector<int16_t>(100, 1000));
  EXPECT_EQ(Tsyfx({"run", "graphic-dynamics", "in16.wav", "-o", "out.wav", "--quiet"}).err, "");
}

// --from and --to in times and frames: the frames that -6 dB of output gain
// changed on a constant sound show the selection.
TEST_F(PeopleTest, FromAndToSelectInTimeOrFrames) {
  WriteSound(Path("in.wav"), 8000, 1, kWav16, std::vector<int16_t>(16000, 1000));
  struct Case {
    std::vector<std::string> args;
    size_t first, last;  // at 8000 Hz, worked out by hand
  };
  const Case cases[] = {
      {{"--from", "0.5s", "--to", "1s"}, 4000, 7999},
      {{"--from", "250ms", "--to", "500ms"}, 2000, 3999},
      {{"--from", "0:01.5"}, 12000, 15999},
      {{"--from", "0:00:00.125", "--to", "0:00:00.250"}, 1000, 1999},
      {{"--from", "100", "--to", "199"}, 100, 199},
      {{"--from", "0.0000625s", "--to", "3"}, 1, 3},  // 0.5 frame, half away from zero
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"run",   "graphic-dynamics", "in.wav", "-o", "out.wav",
                                     "--set", "outputGain=-6dB",  "--quiet"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Tsyfx(args);
    ASSERT_EQ(r.status, 0) << c.args[1] << ": " << r.err;
    const Sound out = ReadSound(Path("out.wav"));
    size_t first = out.frames(), last = 0;
    for (size_t f = 0; f < out.frames(); ++f) {
      if (out.at(f, 0) != 1000) {
        first = std::min(first, f);
        last = f;
      }
    }
    EXPECT_EQ(first, c.first) << c.args[1];
    EXPECT_EQ(last, c.last) << c.args[1];
  }
  const std::vector<std::vector<std::string>> refused = {
      {"--to", "1:00.001"},              // a minute past the end
      {"--to", "3s"},                    // past the end (2 s)
      {"--from", "1s", "--to", "0.5s"},  // ends before it starts
      {"--from", "16000"},               // frames 0 to 15999
      {"--from", "abc"},                 // no time
      {"--from", "1:75"},                // 75 seconds in a minutes form
      {"--from", "1s", "--select", "0:9"},
  };
  for (const auto& extra : refused) {
    std::vector<std::string> args = {"run", "graphic-dynamics", "in.wav", "-o", "bad.wav", "--quiet"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Result r = Tsyfx(args);
    EXPECT_EQ(r.status, kUsage) << extra[1];
    EXPECT_EQ(r.err.rfind("tsyfx: --", 0), 0u) << r.err;
    EXPECT_FALSE(std::filesystem::exists(Path("bad.wav")));
  }
}

// -o - writes the sound to standard output in the format --type names, and
// every text goes to standard error; - reads the input from standard input,
// and its default output is <slug>.wav.
TEST_F(PeopleTest, StandardInputAndOutput) {
  WriteSound(Path("in.wav"), 8000, 2, kWav16, RampStereo(3000));
  const Result file = Tsyfx({"run", "amplitude-modulation", "in.wav", "-o", "file.flac", "--quiet"});
  ASSERT_EQ(file.status, 0) << file.err;
  const Result piped = Tsyfx({"run", "amplitude-modulation", "in.wav", "-o", "-", "--type", "flac"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err, "wrote -: stereo, 8000 Hz, 3000 frames (0.375 s), no samples clipped\n");
  WriteBytes(Path("piped.flac"), piped.out);
  const Sound fromPipe = ReadSound(Path("piped.flac"));
  EXPECT_EQ(fromPipe.format, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  EXPECT_EQ(fromPipe.samples, ReadSound(Path("file.flac")).samples);
  EXPECT_TRUE(TempFiles().empty());

  const Result in = Tsyfx({"run", "amplitude-modulation", "-", "--quiet"}, {}, Path("in.wav"));
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(ReadSound(Path("amplitude-modulation.wav")).samples, fromPipe.samples);

  EXPECT_EQ(Tsyfx({"run", "amplitude-modulation", "in.wav", "-o", "-"}).status, kUsage);  // no --type
  EXPECT_EQ(Tsyfx({"run", "amplitude-modulation", "in.wav", "-o", "x.wav", "--type", "wav"}).status, kUsage);
  EXPECT_EQ(Tsyfx({"run", "amplitude-modulation", "in.wav", "-o", "-", "--type", "mp9"}).status, 3);
}

// A graph from a command without a parameter dialog is a usage error, and
// the command does not run.
TEST_F(PeopleTest, GraphOfACommandWithoutADialogIsRefused) {
  for (const char* sub : {"params", "run"}) {
    const Result r = Tsyfx({sub, "statistics", "--graph", "g.png"});
    EXPECT_EQ(r.status, kUsage) << sub;
    EXPECT_EQ(r.out, "") << sub;
    EXPECT_EQ(r.err, "tsyfx: statistics: the command has no parameter dialog, so no graph\n") << sub;
    EXPECT_FALSE(std::filesystem::exists(Path("g.png")));
  }
}

// --keep-format writes the input's sample format where the container holds
// it, with the same 16-bit result in it; else the 16-bit format, said once.
TEST_F(PeopleTest, KeepFormatWritesTheInputsSampleFormat) {
  std::vector<int16_t> samples(400);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int16_t>(i * 50 - 10000);
  WriteSound(Path("in.wav"), 8000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_24, samples);
  ASSERT_EQ(Tsyfx({"run", "amplitude-modulation", "in.wav", "-o", "plain.wav", "--quiet"}).status, 0);
  struct Case {
    const char* output;
    int format;
    const char* note;  // besides the sample-format line
  };
  const Case cases[] = {
      {"kept.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24, ""},
      {"kept.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, ""},
      {"kept.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS,
       "tsyfx: the ogg format cannot hold 24-bit samples; writing Ogg Vorbis (lossy), quality 0.9\n"},
  };
  for (const Case& c : cases) {
    const Result r = Tsyfx({"run", "amplitude-modulation", "in.wav", "-o", c.output, "--keep-format", "--quiet"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, std::string("tsyfx: 24-bit input is processed at 16 bits\n") + c.note) << c.output;
    const Sound out = ReadSound(Path(c.output));
    EXPECT_EQ(out.format, c.format) << c.output;
    if ((c.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24) {
      EXPECT_EQ(out.samples, ReadSound(Path("plain.wav")).samples) << c.output;
    }
  }
  // A 16-bit input keeps its 16 bits either way.
  WriteSound(Path("in16.aiff"), 8000, 1, SF_FORMAT_AIFF | SF_FORMAT_PCM_16, samples);
  ASSERT_EQ(Tsyfx({"run", "amplitude-modulation", "in16.aiff", "-o", "k.aiff", "--keep-format", "--quiet"}).status, 0);
  EXPECT_EQ(ReadSound(Path("k.aiff")).format, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
}

}  // namespace
}  // namespace e2e
