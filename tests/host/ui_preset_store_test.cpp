// The user preset store: values through the format string and back, the
// file's sections, replacing and deleting, names it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/session.h"
#include "host/ui/preset_store.h"

namespace {

// Each test starts without a store file, and even the directories above it are missing, so the
// first save has to create them.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tsy_store_XXXXXX";
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/config/tessaly/tsycfx.presets";
    tsyhost::SetPresetStorePath(path_);
  }
  void TearDown() override {
    tsyhost::SetPresetStorePath("");
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Returns the file's exact text, or an empty string when there is no file.
  std::string Contents() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string dir_;
  std::string path_;
};

// Five conversions, one for each word of the block in the first test.
constexpr char kFormat[] = "%lu %d %d %d %d";

TEST_F(StoreTest, SaveThenLoadGivesTheSameBlock) {
  // The store works on unsigned words. -8000 is held as 4294959296, and the %d at its place in the
  // format brings the sign back in the text.
  const std::vector<uint32_t> block = {4400, 0, static_cast<uint32_t>(-8000), 1, 103};
  std::string error;
  ASSERT_TRUE(tsyhost::SaveUserPreset("Amplitude Modulation", "Ring 440", kFormat, block, &error)) << error;
  EXPECT_EQ(Contents(), "[Amplitude Modulation]\nRing 440=4400 0 -8000 1 103\n");
  std::vector<uint32_t> loaded;
  // The lookup ignores case, while the list below still shows the name as it was saved.
  ASSERT_TRUE(tsyhost::LoadUserPreset("Amplitude Modulation", "ring 440", kFormat, 5, &loaded, &error)) << error;
  EXPECT_EQ(loaded, block);
  EXPECT_EQ(tsyhost::ListUserPresets("Amplitude Modulation"), std::vector<std::string>{"Ring 440"});
  EXPECT_TRUE(tsyhost::ListUserPresets("Chorus").empty());
}

TEST_F(StoreTest, SectionsStaySeparateAndReplaceKeepsOrder) {
  std::string error;
  ASSERT_TRUE(tsyhost::SaveUserPreset("Chorus", "A", "%d %d", {1, 2}, &error));
  ASSERT_TRUE(tsyhost::SaveUserPreset("Reverb", "A", "%d", {9}, &error));
  ASSERT_TRUE(tsyhost::SaveUserPreset("Chorus", "B", "%d %d", {3, 4}, &error));
  ASSERT_TRUE(tsyhost::SaveUserPreset("Chorus", "a", "%d %d", {5, 6}, &error));  // same name, other case
  // "a" took over the line of "A", new spelling included, and stayed ahead of B. B was saved after
  // the Reverb section existed but still went to the end of its own section.
  EXPECT_EQ(Contents(), "[Chorus]\na=5 6\nB=3 4\n\n[Reverb]\nA=9\n");
  std::vector<uint32_t> values;
  ASSERT_TRUE(tsyhost::LoadUserPreset("Reverb", "A", "%d", 1, &values, &error));
  EXPECT_EQ(values, std::vector<uint32_t>{9});
  ASSERT_TRUE(tsyhost::DeleteUserPreset("Chorus", "A", &error)) << error;
  EXPECT_EQ(tsyhost::ListUserPresets("Chorus"), std::vector<std::string>{"B"});
  // The first delete, spelled "A", removed the entry "a", so there is nothing left to delete.
  EXPECT_FALSE(tsyhost::DeleteUserPreset("Chorus", "A", &error));
  EXPECT_FALSE(tsyhost::LoadUserPreset("Chorus", "Nope", "%d %d", 2, &values, &error));
}

TEST_F(StoreTest, CommentsAndOtherLinesAreKept) {
  std::string error;
  ASSERT_TRUE(tsyhost::SaveUserPreset("Chorus", "A", "%d", {1}, &error));
  {
    // The inner scope closes the file, so the note is on disk before the next save reads it.
    std::ofstream out(path_, std::ios::app);
    out << "; my note\n";
  }
  ASSERT_TRUE(tsyhost::SaveUserPreset("Chorus", "B", "%d", {2}, &error));
  // The new entry follows the last entry of its section, not the section's last line, so the note
  // moves down.
  EXPECT_EQ(Contents(), "[Chorus]\nA=1\nB=2\n; my note\n");
}

TEST_F(StoreTest, RefusedNames) {
  std::string error;
  // Each of these would read back differently: "=" ends the name, brackets mark a section, and a
  // newline starts another entry. Spaces at the edge are refused as well.
  for (const char* name : {"", "a=b", "[x", "y]", "two\nlines", " padded"}) {
    EXPECT_FALSE(tsyhost::SaveUserPreset("Chorus", name, "%d", {1}, &error)) << name;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(tsyhost::SaveUserPreset("Bad]Effect", "ok", "%d", {1}, &error));
  // The fixture creates no file, so its absence shows that the names were refused before any
  // write.
  EXPECT_EQ(access(path_.c_str(), F_OK), -1);  // nothing written
}

TEST_F(StoreTest, DamagedValuesAreReported) {
  {
    std::string error;
    ASSERT_TRUE(tsyhost::SaveUserPreset("Chorus", "ok", "%d", {1}, &error));
    std::ofstream out(path_, std::ios::app);
    // Chorus is the last section, so the appended lines belong to it. One value is not a number,
    // and the other entry has one of the three numbers its format asks for.
    out << "bad=12 x 3\nshort=1\n";
  }
  std::vector<uint32_t> values;
  std::string error;
  EXPECT_FALSE(tsyhost::LoadUserPreset("Chorus", "bad", "%d %d %d", 3, &values, &error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  EXPECT_FALSE(tsyhost::LoadUserPreset("Chorus", "short", "%d %d %d", 3, &values, &error));
}

TEST(PresetValues, FormatConversionsPerWord) {
  struct Case {
    const char* format;
    std::vector<uint32_t> words;
    const char* text;
  };
  // The conversion decides how a word reads: 4294967295 is "-1" under %d and "4294967295" under
  // %u. In the last case the words run out first, and the text stops there without a trailing
  // space.
  const Case cases[] = {
      {"%lu %d %d %d %d", {10, 50, 50, 0, 104}, "10 50 50 0 104"},
      {"%d,%d", {static_cast<uint32_t>(-1), 7}, "-1,7"},
      {"%u %x", {4294967295u, 255}, "4294967295 ff"},
      {"%ld %ld %ld", {1, 2}, "1 2"},  // a block shorter than its format
  };
  for (const Case& c : cases) {
    std::string text, error;
    ASSERT_TRUE(tsyhost::FormatPresetValues(c.format, c.words.data(), c.words.size(), &text, &error)) << error;
    EXPECT_EQ(text, c.text);
    std::vector<uint32_t> back;
    // The size of the block is passed as the limit, so a short block reads back from a format with
    // more conversions.
    ASSERT_TRUE(tsyhost::ParsePresetValues(c.format, text, c.words.size(), &back, &error)) << error;
    EXPECT_EQ(back, c.words) << c.format;
  }
}

TEST(PresetValues, ReadingNeverGoesBeyondTheBlock) {
  std::vector<uint32_t> values;
  std::string error;
  // The format and the text hold three numbers but the block only two; the third is dropped
  // without an error.
  ASSERT_TRUE(tsyhost::ParsePresetValues("%d %d %d", "1 2 3", 2, &values, &error));
  EXPECT_EQ(values, (std::vector<uint32_t>{1, 2}));
  // Signed and unsigned ranges; junk; extra text.
  EXPECT_FALSE(tsyhost::ParsePresetValues("%d", "2147483648", 1, &values, &error));
  // The lowest signed value is accepted, while one above the highest is refused.
  EXPECT_TRUE(tsyhost::ParsePresetValues("%d", "-2147483648", 1, &values, &error));
  EXPECT_FALSE(tsyhost::ParsePresetValues("%lu", "-1", 1, &values, &error));
  EXPECT_FALSE(tsyhost::ParsePresetValues("%lu", "4294967296", 1, &values, &error));
  EXPECT_FALSE(tsyhost::ParsePresetValues("%d %d", "1 x", 2, &values, &error));
  EXPECT_FALSE(tsyhost::ParsePresetValues("%d", "1 2", 1, &values, &error));
  EXPECT_FALSE(tsyhost::ParsePresetValues("%s", "abc", 1, &values, &error));
  // The number of spaces in the format need not match the text.
  EXPECT_TRUE(tsyhost::ParsePresetValues("%d  %d", "1 2", 2, &values, &error));
}

TEST_F(StoreTest, NamesReadAsCommentsOrIndexesAreRefused) {
  std::string error;
  // The first two would read back as comment lines; the other two would be taken as indexes when a
  // dialog is asked for a preset by name.
  for (const char* name : {";y", "#x", "1", "007"}) {
    EXPECT_FALSE(tsyhost::SaveUserPreset("Chorus", name, "%d", {1}, &error)) << name;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(access(path_.c_str(), F_OK), -1);  // nothing written
  const std::vector<std::string> builtins = {"", "Plate", "Small room"};
  EXPECT_FALSE(tsyhost::UserPresetNameFree("plate", builtins, &error));
  EXPECT_NE(error.find("built-in"), std::string::npos) << error;
  EXPECT_TRUE(tsyhost::UserPresetNameFree("Plate 2", builtins, &error));
  // The comment signs matter only at the start of a name.
  EXPECT_TRUE(tsyhost::ValidPresetName("y;#", &error)) << error;
}

TEST_F(StoreTest, UnreadableAndDamagedStoresSayWhy) {
  std::vector<std::string> names;
  std::string error;
  // No store yet: nothing to list, no error.
  ASSERT_TRUE(tsyhost::ListUserPresets("Chorus", &names, &error)) << error;
  EXPECT_TRUE(names.empty());

  // Here mkdir makes the store path itself a directory, so opening it as a file cannot work.
  ASSERT_EQ(std::system(("mkdir -p '" + path_ + "'").c_str()), 0);  // a directory where the store should be
  EXPECT_FALSE(tsyhost::ListUserPresets("Chorus", &names, &error));
  EXPECT_NE(error.find("a directory"), std::string::npos) << error;
  EXPECT_FALSE(tsyhost::SaveUserPreset("Chorus", "A", "%d", {1}, &error));
  std::vector<uint32_t> values;
  EXPECT_FALSE(tsyhost::LoadUserPreset("Chorus", "A", "%d", 1, &values, &error));
  EXPECT_NE(error.find("a directory"), std::string::npos) << error;
  // rmdir removes only an empty directory, so this also shows that the refused save left nothing
  // inside.
  ASSERT_EQ(rmdir(path_.c_str()), 0);

  // A NUL byte would hide the entries after it from a reader that stops there.
  {
    std::ofstream out(path_, std::ios::binary);
    // The explicit length keeps the NUL in the string; without it the text would end there.
    out << std::string("[Chorus]\nA=1\n\0B=2\n", 16);
  }
  EXPECT_FALSE(tsyhost::ListUserPresets("Chorus", &names, &error));
  EXPECT_NE(error.find("damaged"), std::string::npos) << error;
  // Saving rewrites what it has read, so a store it cannot read in full is refused, and the size
  // check below confirms it was left alone.
  EXPECT_FALSE(tsyhost::SaveUserPreset("Chorus", "C", "%d", {3}, &error));
  EXPECT_EQ(Contents().size(), 16u);  // left as it was
}

// Each save adds to what the file already holds. Two processes that read the same state and wrote
// in turn would lose one entry, so the test fails unless the whole step from reading to writing is
// exclusive.
TEST_F(StoreTest, SavesOfSeveralProcessesAtOnceAreAllKept) {
  constexpr int kProcesses = 4;
  constexpr int kSaves = 25;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int i = 0; i < kSaves; ++i) {
        std::string error;
        // Unique across processes and rounds, so no save replaces another and a lost one shows as
        // a missing name.
        const std::string name = "P" + std::to_string(p) + "N" + std::to_string(i);
        // The save stands before the && so that it runs even after an earlier failure.
        ok = tsyhost::SaveUserPreset("Chorus", name, "%d %d", {static_cast<uint32_t>(p), static_cast<uint32_t>(i)},
                                     &error) &&
             ok;
      }
      // _exit leaves at once. Returning would let the child run TearDown and delete the directory
      // the others are using. The exit status carries the result, because a failed expectation in
      // a child would not reach the parent.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    // All children must have finished before the store is read.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::vector<std::string> names;
  std::string error;
  ASSERT_TRUE(tsyhost::ListUserPresets("Chorus", &names, &error)) << error;
  // Four processes with 25 saves each make 100 names.
  EXPECT_EQ(names.size(), static_cast<size_t>(kProcesses * kSaves));
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kSaves; ++i) {
      std::vector<uint32_t> values;
      const std::string name = "P" + std::to_string(p) + "N" + std::to_string(i);
      ASSERT_TRUE(tsyhost::LoadUserPreset("Chorus", name, "%d %d", 2, &values, &error)) << error;
      EXPECT_EQ(values, (std::vector<uint32_t>{static_cast<uint32_t>(p), static_cast<uint32_t>(i)}));
    }
  }
}

TEST(PresetValues, RunTogetherConversionsAreWrittenApart) {
  const uint32_t minus5 = static_cast<uint32_t>(-5);
  struct Case {
    const char* format;
    std::vector<uint32_t> words;
    const char* text;
  };
  // Where two conversions touch, the writer puts a space between the numbers; separators already
  // in the format stay, so "%d%d,%d%d" gives "10 0,0 10". Without the space, 1 and 0 would read
  // back as 10.
  const Case cases[] = {
      {"%d%d%d", {1, 0, minus5}, "1 0 -5"},
      {"%d%d,%d%d", {10, 0, 0, 10}, "10 0,0 10"},
      {"%d %ld%ld", {5, 0, 0}, "5 0 0"},
      {"%u%x", {12, 171}, "12 ab"},
  };
  for (const Case& c : cases) {
    std::string text, error;
    ASSERT_TRUE(tsyhost::FormatPresetValues(c.format, c.words.data(), c.words.size(), &text, &error)) << error;
    EXPECT_EQ(text, c.text) << c.format;
    std::vector<uint32_t> back;
    // The same format without spaces reads the spaced text, so the format needs no change.
    ASSERT_TRUE(tsyhost::ParsePresetValues(c.format, text, c.words.size(), &back, &error)) << error;
    EXPECT_EQ(back, c.words) << c.format;
  }
}

TEST(PresetValues, OlderRunTogetherValuesAreReadOnlyWhenOneReadingFits) {
  // Lets the table show signed values although the block holds unsigned words.
  const auto u = [](int32_t v) { return static_cast<uint32_t>(v); };
  struct Case {
    const char* format;
    const char* text;             // as the older writer put the numbers, side by side
    std::vector<uint32_t> words;  // empty: ambiguous
  };
  const Case cases[] = {
      // A sign starts every number: one reading.
      {"%d%d%d", "30-600-2000", {30, u(-600), u(-2000)}},
      // printf writes no leading zeros, so zeros stand alone.
      {"%d%d%d%d", "0000", {0, 0, 0, 0}},
      {"%d %ld%ld%ld%ld %ld%ld", "5 -840-840-240-240 00", {5, u(-840), u(-840), u(-240), u(-240), 0, 0}},
      {"%d%d,%d", "10,7", {1, 0, 7}},
      {"%d%d", "100", {10, 0}},   // "00" is no number printf writes
      {"%d%d", "12", {1, 2}},     // two numbers in two digits
      {"%u%x", "1ff", {1, 255}},  // a decimal number has no "f"
      // More than one reading.
      {"%d%d", "1010", {}},    // 10 10 or 101 0
      {"%d%d%d", "1010", {}},  // 1 0 10 or 10 1 0
      {"%x%x", "1ff", {}},     // 1 ff or 1f f
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> values;
    std::string error;
    // 64 is more than any case has conversions, so the limit cuts nothing off.
    const bool read = tsyhost::ParsePresetValues(c.format, c.text, 64, &values, &error);
    if (c.words.empty()) {
      EXPECT_FALSE(read) << c.format << " " << c.text;
      // The message has to name the ambiguity, so that it can be told from damaged text.
      EXPECT_NE(error.find("ambiguous"), std::string::npos) << error;
    } else {
      ASSERT_TRUE(read) << c.format << " " << c.text << ": " << error;
      EXPECT_EQ(values, c.words) << c.format << " " << c.text;
    }
  }
  // Text that no reading fits is damaged, not ambiguous.
  std::vector<uint32_t> values;
  std::string error;
  // The x fits neither number, however the digits are divided.
  EXPECT_FALSE(tsyhost::ParsePresetValues("%d%d", "1x2", 2, &values, &error));
  EXPECT_EQ(error.find("ambiguous"), std::string::npos) << error;
}

TEST(PresetStorePath, DefaultsFollowTheEnvironment) {
  // Copies the value into a string, because the pointer from getenv may not survive the setenv and
  // unsetenv calls below.
  auto saved = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> presets = saved("TSY_PRESETS"), xdg = saved("XDG_CONFIG_HOME");
  // An explicit path wins over the environment, as the end of the test shows, so it has to be
  // cleared first.
  tsyhost::SetPresetStorePath("");
  setenv("TSY_PRESETS", "/tmp/a.presets", 1);
  EXPECT_EQ(tsyhost::PresetStorePath(), "/tmp/a.presets");
  // TSY_PRESETS names the file itself and comes before XDG_CONFIG_HOME, which names only the
  // directory above, so it must go before the next step can be seen.
  unsetenv("TSY_PRESETS");
  setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(tsyhost::PresetStorePath(), "/tmp/xdg/tessaly/tsycfx.presets");
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // HOME is read but never changed, and the last fallback is checked only where it is set.
  if (home != nullptr) {
    EXPECT_EQ(tsyhost::PresetStorePath(), std::string(home) + "/.config/tessaly/tsycfx.presets");
  }
  tsyhost::SetPresetStorePath("/tmp/explicit");
  EXPECT_EQ(tsyhost::PresetStorePath(), "/tmp/explicit");
  tsyhost::SetPresetStorePath("");
  // Both variables are unset by now, so one that was missing at the start needs no restoring.
  if (presets) setenv("TSY_PRESETS", presets->c_str(), 1);
  if (xdg) setenv("XDG_CONFIG_HOME", xdg->c_str(), 1);
}

}  // namespace
