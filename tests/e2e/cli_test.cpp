// The command-line contract of tsyfx: list, presets, params, the exit
// statuses and one-line messages, user presets, help.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

using CliTest = Workspace;

// Exit statuses.
constexpr int kUsage = 2;
// Expected when a sound cannot be opened or written, and also when the module named by --module
// cannot be loaded.
constexpr int kFile = 3;

// One line of `tsyfx list`, with the fields in column order. The menu number is kept as text
// because it is compared with a printed column.
struct ListRow {
  const char* slug;
  const char* menu;
  const char* text;
  const char* description;
};

// The effect table in its stored order.
constexpr ListRow kTable[] = {
    {"auto-trim-crop", "100", "Auto Trim/Crop...", "Automatically trims extraneous data from a sound file."},
    {"amplitude-modulation", "101", "Amplitude Modulation...", "Modulates the amplitude of the selection."},
    {"time-compress-expand", "100", "Time Compress/Expand...",
     "Changes the length of the selection without affecting the pitch."},
    {"chorus", "101", "Chorus...", "Adds a chorusing effect to the selection."},
    {"graphic-dynamics", "101", "Dynamics > Graphic...",
     "Applies a compression, expansion, or limiting process to the selection."},
    {"multi-band-dynamics", "101", "Dynamics > Multi-Band...",
     "Applies frequency selective dynamic compression to the selection."},
    {"multi-tap-delay", "101", "Delay/Echo > Multi-Tap...", "Applies a multi-tap delay to the selection."},
    {"reverb", "101", "Reverb...", "Adds reverberation to the selection."},
    {"resample", "100", "Resample...", "Resamples the sound file to a new sample rate."},
    {"pitch-shift", "101", "Pitch > Shift...", "Changes the pitch of a selection without affecting the length."},
    {"gapper-snipper", "101", "Gapper/Snipper...", "Periodically inserts gaps or deletes regions from the selection."},
    {"flange-wah-wah", "101", "Flange/Wah-Wah...", "Adds flanging, phasing, or wah-wah effects to the selection."},
    {"vibrato", "101", "Vibrato...", "Applies a vibrato effect to the selection."},
    {"noise-gate", "101", "Noise Gate...", "Removes low-level signals from the selection."},
    {"envelope", "101", "Envelope...", "Applies an amplitude envelope to the selection."},
    {"pitch-bend", "101", "Pitch > Bend...", "Varies the pitch of the selection over time."},
    {"normalize", "100", "Normalize...", "Adjusts the peak or overall loudness of a selection to a specific level."},
    {"find", "102", "Find...", "Locates glitches, peaks, or a specific or maximum level."},
    {"statistics", "102", "Statistics...", "Computes statistics for the selection."},
    {"auto-region", "102", "Auto Region...", "Creates regions based on sound levels or periodic times."},
};

// A failure is reported on exactly one line of standard error.
void ExpectOneLineError(const Result& r) {
  // The prefix has to be at the very start of standard error, so nothing may be printed ahead of
  // it.
  EXPECT_EQ(r.err.rfind("tsyfx: ", 0), 0u) << r.err;
  // Exactly one newline: a second line fails, and so does a message that does not end its line.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// name -> value of `tsyfx params` output.
std::vector<std::pair<std::string, std::string>> ParamValues(const Result& r) {
  // A vector of pairs, not a map, so that comparing it with an expected list also checks the order
  // in which the fields are printed.
  std::vector<std::pair<std::string, std::string>> values;
  for (const auto& line : Lines(r.out)) {
    const auto columns = Columns(line);
    // Lines with fewer than two columns are skipped, and a third column, which holds the unit
    // text, is ignored.
    if (columns.size() >= 2) values.emplace_back(columns[0], columns[1]);
  }
  return values;
}

TEST_F(CliTest, ListShowsTheTwentyCommandsInTableOrder) {
  const Result r = Tsyfx({"list"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  // Has to stop the test on a mismatch, because the loop below uses the line number as an index
  // into kTable.
  ASSERT_EQ(lines.size(), std::size(kTable)) << r.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto columns = Columns(lines[i]);
    ASSERT_EQ(columns.size(), 4u) << lines[i];
    EXPECT_EQ(columns[0], kTable[i].slug) << "row " << i;
    EXPECT_EQ(columns[1], kTable[i].menu) << "row " << i;
    EXPECT_EQ(columns[2], kTable[i].text) << "row " << i;
    EXPECT_EQ(columns[3], kTable[i].description) << "row " << i;
  }
}

// Picks the built-in presets out of the listing by their shape, then checks that each number
// equals the row's position. That number is what --preset accepts in place of a name, so a changed
// order would change what `--preset 6` means.
TEST_F(CliTest, PresetsListsTheSevenBuiltInRows) {
  const Result r = Tsyfx({"presets", "amplitude-modulation"});
  ASSERT_EQ(r.status, 0) << r.err;
  const char* names[] = {"(defaults)",      "440 Hz AM",       "Slow tremolo",           "Fast tremolo",
                         "3 Hz stereo pan", "1 Hz stereo pan", "2,000 Hz ring modulator"};
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& line : Lines(r.out)) {
    const auto columns = Columns(line);
    // Only rows of two columns with a number first are built-in presets; headings and user
    // presets, which print as a single column, drop out here.
    if (columns.size() == 2 && std::all_of(columns[0].begin(), columns[0].end(), ::isdigit)) {
      rows.emplace_back(columns[0], columns[1]);
    }
  }
  ASSERT_EQ(rows.size(), std::size(names)) << r.out;
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].first, std::to_string(i));
    EXPECT_EQ(rows[i].second, names[i]);
  }
  EXPECT_NE(r.out.find("User presets: none"), std::string::npos) << r.out;
}

// Checks the values after presets, --set and validation have all been applied, in that order: a
// --set value replaces the preset's, and the result is then brought into range.
TEST_F(CliTest, ParamsShowsTheValidatedBlock) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> expected;
  };
  // Together the cases show both ends of a range. Shape 7 is raised to 103 and shape 200 lowered
  // to 104; frequency 0 becomes 1 and 60000 becomes 50000. A value inside its range, such as
  // modulatedLevel -311, comes through unchanged.
  const Case cases[] = {
      // The stored defaults: the levels of 50 are clamped to 0.
      {{}, {{"frequency", "10"}, {"modulatedLevel", "0"}, {"dryLevel", "0"}, {"outOfPhase", "0"}, {"shape", "104"}}},
      // A preset, then a frequency of 0 that validation makes 1.
      {{"--preset", "440 Hz AM", "--set", "frequency=0"},
       {{"frequency", "1"}, {"modulatedLevel", "0"}, {"dryLevel", "-8000"}, {"outOfPhase", "0"}, {"shape", "103"}}},
      // A preset by index; out-of-range values clamped.
      {{"--preset", "6", "--set", "frequency=60000", "--set", "dryLevel=-9000", "--set", "shape=200"},
       {{"frequency", "50000"}, {"modulatedLevel", "0"}, {"dryLevel", "-8000"}, {"outOfPhase", "1"}, {"shape", "104"}}},
      {{"--set", "shape=7", "--set", "modulatedLevel=-311"},
       {{"frequency", "10"}, {"modulatedLevel", "-311"}, {"dryLevel", "0"}, {"outOfPhase", "0"}, {"shape", "103"}}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"params", "amplitude-modulation"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Tsyfx(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ParamValues(r), c.expected) << r.out;
  }
}

// --dialog-png: the Windows build writes a picture of the dialog (for
// Statistics, of the report that run shows); a build whose window layer is
// headless draws no real dialog and refuses it, a usage error before
// anything runs, for params and run, with no file made. Which build this
// is, its help says.
TEST_F(CliTest, DialogPictureIsWrittenOrRefusedBeforeAnythingRuns) {
  const Result help = Tsyfx({"params", "chorus", "--help"});
  ASSERT_EQ(help.status, 0) << help.err;
  // The option is listed by both builds, so its absence is an error and not a sign of the headless
  // one.
  ASSERT_NE(help.out.find("--dialog-png"), std::string::npos) << help.out;
  const bool headless = help.out.find("(Windows build only)") != std::string::npos;
  // The run cases name no input file, so where they do run they work on the built-in sample.
  const std::vector<std::vector<std::string>> cases = {
      {"params", "chorus", "--dialog-png", "d.png"},
      {"run", "chorus", "-o", "out.wav", "--quiet", "--dialog-png", "d.png"},
      {"run", "statistics", "--quiet", "--dialog-png", "d.png"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    // The cases share their file names. Without this, a picture from an earlier case could pass
    // for a new one, or make a refusal look as if it had written something. Removing a file that
    // does not exist is not an error.
    std::filesystem::remove(Path("d.png"));
    std::filesystem::remove(Path("out.wav"));
    const Result r = Tsyfx(args);
    if (headless) {
      EXPECT_EQ(r.status, kUsage) << r.err;
      EXPECT_NE(r.err.find("--dialog-png: pictures of dialogs are made by the Windows build"), std::string::npos)
          << r.err;
      // Empty standard output shows that the refusal came before any parameters or report were
      // printed.
      EXPECT_TRUE(r.out.empty()) << r.out;
      EXPECT_FALSE(std::filesystem::exists(Path("d.png")));
      EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      // The first eight bytes of a PNG file are its fixed signature. substr at 0 accepts a shorter
      // string, so an empty or cut-off file fails the comparison and does not throw.
      EXPECT_EQ(ReadBytes(Path("d.png")).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    }
  }
  // Statistics has no parameter dialog for params to picture: a usage
  // error that names run.
  const Result r = Tsyfx({"params", "statistics", "--dialog-png", "d.png"});
  // Both builds give this status, but the headless one may refuse the option before it looks at
  // the command, so the wording that points to run is checked only in the other build.
  EXPECT_EQ(r.status, kUsage) << r.err;
  if (!headless) {
    EXPECT_NE(r.err.find("'tsyfx run statistics --dialog-png PATH'"), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, ParamsShowsUnits) {
  const Result r = Tsyfx({"params", "amplitude-modulation"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  // Guards the use of lines[0] below; the column count is guarded in the same way before
  // columns[2] is read.
  ASSERT_FALSE(lines.empty());
  const auto columns = Columns(lines[0]);
  ASSERT_GE(columns.size(), 3u) << lines[0];
  EXPECT_EQ(columns[0], "frequency");
  EXPECT_NE(columns[2].find("Hz"), std::string::npos) << lines[0];
}

// Follows one preset through its life: saved from a built-in preset with two values changed,
// listed, read back with params, then used by run. Each command is a separate call, so the preset
// has to survive in the workspace's store between them.
TEST_F(CliTest, UserPresetIsSavedListedAndUsed) {
  Result r = Tsyfx({"presets", "amplitude-modulation", "--save", "My ring", "--preset", "440 Hz AM", "--set",
                    "dryLevel=-600", "--set", "frequency=1234"});
  ASSERT_EQ(r.status, 0) << r.err;

  r = Tsyfx({"presets", "amplitude-modulation"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = Lines(r.out);
  // Matches the whole line. With no presets saved the line reads "User presets: none", which does
  // not match and leaves user at the end.
  const auto user = std::find(lines.begin(), lines.end(), "User presets:");
  ASSERT_NE(user, lines.end()) << r.out;
  // The heading must have a line after it before that line is read.
  ASSERT_NE(user + 1, lines.end());
  EXPECT_EQ(Columns(*(user + 1)), std::vector<std::string>{"My ring"});

  r = Tsyfx({"params", "amplitude-modulation", "--preset", "My ring"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"frequency", "1234"}, {"modulatedLevel", "0"}, {"dryLevel", "-600"}, {"outOfPhase", "0"}, {"shape", "103"}};
  // Frequency and dryLevel come from --set; modulatedLevel 0, outOfPhase 0 and shape 103 are
  // carried over from "440 Hz AM". The saved preset therefore holds the full set of values and not
  // just the changed ones.
  EXPECT_EQ(ParamValues(r), expected) << r.out;

  // Running with the user preset gives what the same values give by hand.
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, RampStereo(5000));
  r = Tsyfx({"run", "amplitude-modulation", "in.wav", "-o", "user.wav", "--preset", "My ring"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Tsyfx({"run", "amplitude-modulation", "in.wav", "-o", "hand.wav", "--preset", "440 Hz AM", "--set",
             "dryLevel=-600", "--set", "frequency=1234"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadSound(Path("user.wav")).samples, ReadSound(Path("hand.wav")).samples);
  // Without this, two runs that both left the sound unchanged would pass the comparison above.
  EXPECT_NE(ReadSound(Path("user.wav")).samples, ReadSound(Path("in.wav")).samples);
}

// The option is given once before the subcommand and once after it, and both places must lead to
// the same store.
TEST_F(CliTest, GlobalOptionsNameThePresetStore) {
  const std::string store = Path("elsewhere.presets");
  Result r = Tsyfx({"--preset-store", store, "presets", "amplitude-modulation", "--save", "Kept"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Reading the file directly shows that the name went to the given path, whatever the listing
  // says.
  EXPECT_NE(ReadBytes(store).find("Kept"), std::string::npos);
  r = Tsyfx({"presets", "amplitude-modulation", "--preset-store", store});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Kept"), std::string::npos) << r.out;
  // The default store of the workspace does not have it.
  r = Tsyfx({"presets", "amplitude-modulation"});
  // The same listing without the option must not find the preset, or the save would have gone to
  // the default store as well.
  EXPECT_EQ(r.out.find("Kept"), std::string::npos) << r.out;
}

TEST_F(CliTest, UnknownNamesAndBadValuesAreUsageErrors) {
  // The length matters to the cases below: with 3000 frames the last one is 2999.
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, RampStereo(3000));
  // Several cases sit just outside a limit. Preset 7 is one past the last built-in index, 6; the
  // selection 0:3000 ends one past the last frame, 2999; and cursor 3001 lies past the end of the
  // sound. Others are wrong only in combination, such as --yes with --no, or presets with --preset
  // but without --save.
  const std::vector<std::vector<std::string>> cases = {
      {"run", "no-such-command", "in.wav", "-o", "out.wav"},
      {"params", "no-such-command"},
      {"presets", "no-such-command"},
      {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--preset", "No such preset"},
      {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--preset", "7"},
      {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--set", "noSuchField=1"},
      {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--set", "frequency=abc"},
      {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--set", "frequency"},
      {"params", "amplitude-modulation", "--set", "noSuchField=1"},
      {"presets", "amplitude-modulation", "--save", "x", "--preset", "No such preset"},
      {"presets", "amplitude-modulation", "--preset", "1"},
      {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--select", "10:5"},
      {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--select", "0:3000"},
      {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--select", "a:b"},
      {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--channel", "middle"},
      {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--cursor", "3001"},
      {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--no-such-option"},
      {"run", "amplitude-modulation", "in.wav", "-o", "out.wav", "--yes", "--no"},
      {"run"},
      {},
  };
  for (const auto& args : cases) {
    const Result r = Tsyfx(args);
    std::string joined;
    // The whole command line goes into the failure message, since many cases differ only in their
    // last argument. It also copes with the case that has no arguments at all.
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(r.status, kUsage) << joined << "\n" << r.err;
    ExpectOneLineError(r);
  }
  // One check after the loop is enough, because the run cases that name an output all name this
  // one and nothing in the test removes it.
  EXPECT_EQ(ReadBytes(Path("out.wav")), "");  // never written
}

TEST_F(CliTest, FileErrorsHaveTheirStatus) {
  // The length 16 is needed because the literal contains zero bytes; without it the string would
  // end after "RIFF" and the byte 0x24. The header is that of a WAVE file, but the first chunk is
  // "junk" with a size of 0x7f7f7f7f, far beyond the end of the file, and no format chunk comes
  // before it.
  WriteBytes(Path("corrupt.wav"), std::string("RIFF\x24\0\0\0WAVEjunk", 16) + std::string(200, '\x7f'));
  // The extension promises a sound and the content is plain text, so the open has to fail on the
  // content.
  WriteBytes(Path("text.flac"), "this is not a sound\n");
  {
    // Three channels are not a sound the host can open.
    std::vector<int16_t> samples(3 * 1000, 100);
    WriteSound(Path("three.wav"), 44100, 3, SF_FORMAT_WAV | SF_FORMAT_PCM_16, samples);
  }
  // A valid input, so that the cases using it can fail only because of their output.
  WriteSound(Path("in.wav"), 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, RampStereo(3000));
  // The first four cases fail on the input, the next four on the output: an unknown extension, a
  // missing directory, and the input itself under two spellings. "./in.wav" shows that comparing
  // the two names as text would not be enough. The last case fails before any sound is involved.
  const std::vector<std::vector<std::string>> cases = {
      {"run", "amplitude-modulation", "missing.wav", "-o", "out.wav"},
      {"run", "amplitude-modulation", "corrupt.wav", "-o", "out.wav"},
      {"run", "amplitude-modulation", "text.flac", "-o", "out.wav"},
      {"run", "amplitude-modulation", "three.wav", "-o", "out.wav"},
      {"run", "amplitude-modulation", "in.wav", "-o", "out.xyz"},
      {"run", "amplitude-modulation", "in.wav", "-o", "no/such/dir/out.wav"},
      {"run", "amplitude-modulation", "in.wav", "-o", "in.wav"},
      {"run", "amplitude-modulation", "in.wav", "-o", "./in.wav"},
      {"--module", "/no/such/module.so", "list"},
  };
  // Taken before the loop so that the check after it can show that naming the input as the output
  // left it byte for byte as it was.
  const std::string input = ReadBytes(Path("in.wav"));
  for (const auto& args : cases) {
    const Result r = Tsyfx(args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(r.status, kFile) << joined << "\n" << r.err;
    ExpectOneLineError(r);
  }
  EXPECT_EQ(ReadBytes(Path("in.wav")), input);
  EXPECT_EQ(ReadBytes(Path("out.wav")), "");
  // Run again because the loop checks only the status and the form of the message; here the text
  // has to say that the sound is unsupported, not merely that it failed.
  const Result three = Tsyfx({"run", "amplitude-modulation", "three.wav", "-o", "out.wav"});
  EXPECT_NE(three.err.find("unsupported"), std::string::npos) << three.err;
}

// Help is a success: status 0, with the text on standard output. Each case looks for one word that
// belongs to that page, for a subcommand mostly one of its own options.
TEST_F(CliTest, HelpForTheProgramAndEverySubcommand) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--help"}, "run"},
      {{"list", "--help"}, "list"},
      {{"presets", "--help"}, "--save"},
      {{"params", "--help"}, "--set"},
      {{"run", "--help"}, "--select"},
  };
  for (const auto& [args, word] : cases) {
    const Result r = Tsyfx(args);
    EXPECT_EQ(r.status, 0) << args[0];
    EXPECT_NE(r.out.find(word), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace e2e
