// The user preset store as tsyfx users meet it: concurrent saves, names the
// store could not find again or that built-in presets would hide, stores
// that cannot be read or are damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/e2e/e2e_support.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Drives the presets and params commands against a preset store in the workspace and checks exit
// status, messages and stored values. Stores are filled by saves, or written directly as text
// where a test needs contents that a save would not produce. Results are read back through the
// commands: UserPresets takes the names from a listing, and params shows the values a preset
// holds.
constexpr int kUsage = 2;
constexpr int kCancelled = 5;
constexpr int kFile = 3;

using PresetsTest = Workspace;

// The names follow a line that is exactly "User presets:", in the first column of each non-empty
// line. A listing that says "User presets: none" has no such line, so the result is empty.
std::vector<std::string> UserPresets(const Result& r) {
  const auto lines = Lines(r.out);
  std::vector<std::string> names;
  const auto user = std::find(lines.begin(), lines.end(), "User presets:");
  // Without the heading the loop must start at end itself, since stepping past end is undefined.
  for (auto it = user == lines.end() ? lines.end() : user + 1; it != lines.end(); ++it) {
    const auto columns = Columns(*it);
    if (!columns.empty()) names.push_back(columns[0]);
  }
  return names;
}

TEST_F(PresetsTest, ConcurrentSavesAreAllKept) {
  constexpr int kRounds = 4;
  constexpr int kSavers = 4;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<Launch> launches;
    std::vector<std::string> expected;
    for (int k = 0; k < kSavers; ++k) {
      const std::string name = "R" + std::to_string(round) + "S" + std::to_string(k);
      Launch launch;
      // Each name gets its own frequency, so a value stored under the wrong name is noticed: round
      // 2, saver 3 is R2S3 with 123.
      launch.args = {"presets", "amplitude-modulation",
                     "--save",  name,
                     "--set",   "frequency=" + std::to_string(100 + 10 * round + k)};
      launch.timeoutSeconds = 60;
      launches.push_back(launch);
      expected.push_back(name);
    }
    // The launches of a round are handed over together, so its savers compete for one store that
    // still holds the presets of earlier rounds.
    const std::vector<Result> results = TsyfxAll(launches);
    for (const Result& r : results) ASSERT_EQ(r.status, 0) << r.err;
    const Result list = Tsyfx({"presets", "amplitude-modulation"});
    ASSERT_EQ(list.status, 0) << list.err;
    const std::vector<std::string> names = UserPresets(list);
    for (const std::string& name : expected) {
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << "round " << round << ": " << name;
      // Each one holds its own values.
      const Result params = Tsyfx({"params", "amplitude-modulation", "--preset", name});
      ASSERT_EQ(params.status, 0) << params.err;
      // The saver number is the last character of the name, which works while kSavers is at most
      // 10.
      const int k = name.back() - '0';
      const auto lines = Lines(params.out);
      ASSERT_FALSE(lines.empty());
      const auto columns = Columns(lines[0]);
      ASSERT_GE(columns.size(), 2u);
      EXPECT_EQ(columns[0], "frequency");
      EXPECT_EQ(columns[1], std::to_string(100 + 10 * round + k)) << name;
    }
  }
}

TEST_F(PresetsTest, NamesTheStoreCouldNotFindAgainAreRefused) {
  // Amplitude Modulation's built-in presets include "440 Hz AM" and index 1.
  for (const std::string name : {";y", "#x", "1", "0", "99", "440 Hz AM", "440 hz am", "a=b", "[x"}) {
    const Result r = Tsyfx({"presets", "amplitude-modulation", "--save", name});
    EXPECT_EQ(r.status, kUsage) << name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  // A refused save must not even create the store file.
  EXPECT_FALSE(fs::exists(Path("presets")));
  // Names that only look alike are fine.
  for (const std::string name : {"y;", "x#1", "1st", "440 Hz AM 2"}) {
    const Result r = Tsyfx({"presets", "amplitude-modulation", "--save", name});
    EXPECT_EQ(r.status, 0) << name << ": " << r.err;
  }
  // The exact list, in the order saved, also shows that a name with spaces comes back as one
  // column.
  EXPECT_EQ(UserPresets(Tsyfx({"presets", "amplitude-modulation"})),
            (std::vector<std::string>{"y;", "x#1", "1st", "440 Hz AM 2"}));
}

TEST_F(PresetsTest, AnEmptyPresetIsAUsageError) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"params", "amplitude-modulation", "--preset", ""},
           {"presets", "amplitude-modulation", "--save", "x", "--preset", ""},
           {"presets", "amplitude-modulation", "--save", ""},
       }) {
    // An option given with an empty value must be refused, not treated as if it were absent.
    const Result r = Tsyfx(args);
    EXPECT_EQ(r.status, kUsage) << r.err;
  }
}

TEST_F(PresetsTest, BuiltInPresetsWinOverUserPresetsOfAnOlderStore) {
  // An older tsyfx let these names in.
  WriteBytes(Path("presets"), "[Amplitude Modulation]\n1=4321 0 0 0 103\n440 Hz AM=1234 0 0 0 103\n");
  // Here 1 is both the number of a built-in preset and a name in the store written above.
  const Result builtin = Tsyfx({"params", "amplitude-modulation", "--preset", "1"});
  const Result byName = Tsyfx({"params", "amplitude-modulation", "--preset", "440 Hz AM"});
  ASSERT_EQ(builtin.status, 0) << builtin.err;
  ASSERT_EQ(byName.status, 0) << byName.err;
  // The stored frequencies serve as markers: finding one would mean the user preset was used, and
  // the built-in values need not be known here.
  EXPECT_EQ(builtin.out.find("4321"), std::string::npos) << builtin.out;
  EXPECT_EQ(byName.out.find("1234"), std::string::npos) << byName.out;
}

TEST_F(PresetsTest, UnreadableAndDamagedStoresAreFileErrors) {
  fs::create_directory(Path("dir.presets"));
  // The explicit length is needed because a plain C string would end at the NUL, after 38 bytes;
  // with it, the store holds the NUL and text behind it.
  WriteBytes(Path("nul.presets"), std::string("[Amplitude Modulation]\nA=10 0 0 0 103\n\0B=20 0 0 0 103\n", 52));
  const struct {
    std::string store;
    const char* says;
  } cases[] = {
      {Path("dir.presets"), "a directory"},
      {Path("nul.presets"), "damaged"},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"presets", "amplitude-modulation"},
             {"params", "amplitude-modulation", "--preset", "A"},
             {"presets", "amplitude-modulation", "--save", "C"},
         }) {
      std::vector<std::string> full = {"--preset-store", c.store};
      full.insert(full.end(), args.begin(), args.end());
      const Result r = Tsyfx(full);
      EXPECT_EQ(r.status, kFile) << c.store << " " << args[0] << ": " << r.out << r.err;
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      // An unusable store must not pass for an empty one, or users would believe they had no
      // presets.
      EXPECT_EQ(r.out.find("User presets: none"), std::string::npos) << r.out;
    }
  }
  // The damaged store was not rewritten.
  EXPECT_EQ(ReadBytes(Path("nul.presets")).size(), 52u);
}

TEST_F(PresetsTest, DeleteRemovesOneUserPreset) {
  ASSERT_EQ(Tsyfx({"presets", "amplitude-modulation", "--save", "Keep"}).status, 0);
  ASSERT_EQ(Tsyfx({"presets", "amplitude-modulation", "--save", "Drop"}).status, 0);
  ASSERT_EQ(Tsyfx({"presets", "chorus", "--save", "Drop"}).status, 0);
  // The lower-case name must find Drop, and the message gives the stored spelling.
  const Result r = Tsyfx({"presets", "amplitude-modulation", "--delete", "drop"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("deleted user preset 'Drop'"), std::string::npos) << r.out;
  EXPECT_EQ(UserPresets(Tsyfx({"presets", "amplitude-modulation"})), std::vector<std::string>{"Keep"});
  EXPECT_EQ(UserPresets(Tsyfx({"presets", "chorus"})), std::vector<std::string>{"Drop"});  // another effect's
  // A name that is not there, or --delete with what saves take, is a usage error.
  EXPECT_EQ(Tsyfx({"presets", "amplitude-modulation", "--delete", "Drop"}).status, kUsage);
  // This combination must be refused before anything is deleted; the next check finds Keep still
  // there.
  EXPECT_EQ(Tsyfx({"presets", "amplitude-modulation", "--delete", "Keep", "--save", "X"}).status, kUsage);
  EXPECT_EQ(UserPresets(Tsyfx({"presets", "amplitude-modulation"})), std::vector<std::string>{"Keep"});
}

// A save over a user preset of the same name (in any case) replaces it only
// with --force; without a terminal to ask, the old one is kept (status 5).
TEST_F(PresetsTest, SavingOverAUserPresetNeedsForce) {
  // Reads a preset's frequency from the second column of the first params line. Without output it
  // returns an empty string, so the comparison fails and no missing line is indexed.
  auto frequency = [this](const std::string& preset) {
    const Result params = Tsyfx({"params", "amplitude-modulation", "--preset", preset});
    EXPECT_EQ(params.status, 0) << params.err;
    const auto lines = Lines(params.out);
    return lines.empty() ? std::string() : Columns(lines[0])[1];
  };
  ASSERT_EQ(Tsyfx({"presets", "amplitude-modulation", "--save", "Mine", "--set", "frequency=100"}).status, 0);
  const Result kept = Tsyfx({"presets", "amplitude-modulation", "--save", "mine", "--set", "frequency=200"});
  EXPECT_EQ(kept.status, kCancelled) << kept.err;
  EXPECT_NE(kept.err.find("answered No (not a terminal); use --force to replace it"), std::string::npos) << kept.err;
  EXPECT_EQ(kept.out, "");
  // The refused save asked for 200, so 100 shows that the old preset was left as it was.
  EXPECT_EQ(frequency("Mine"), "100");

  const Result replaced =
      Tsyfx({"presets", "amplitude-modulation", "--save", "Mine", "--set", "frequency=300", "--force"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(frequency("Mine"), "300");
  // A single entry shows that the forced save replaced the old preset and did not add a second
  // one.
  EXPECT_EQ(UserPresets(Tsyfx({"presets", "amplitude-modulation"})), std::vector<std::string>{"Mine"});
  // --force belongs to --save.
  EXPECT_EQ(Tsyfx({"presets", "amplitude-modulation", "--force"}).status, kUsage);
}

}  // namespace
}  // namespace e2e
