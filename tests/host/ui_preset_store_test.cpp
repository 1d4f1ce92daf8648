// The user preset store: values through the format string and back, the
// file's sections, replacing and deleting, names it refuses.
#include <gtest/gtest.h>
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
  std::string Contents() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string dir_;
  std::string path_;
};

constexpr char kFormat[] = "%lu %d %d %d %d";

TEST_F(StoreTest, SaveThenLoadGivesTheSameBlock) {
  const std::vector<uint32_t> block = {4400, 0, static_cast<uint32_t>(-8000), 1, 103};
  std::string error;
  ASSERT_TRUE(tsyhost::SaveUserPreset("Amplitude Modulation", "Ring 440", kFormat, block, &error)) << error;
  EXPECT_EQ(Contents(), "[Amplitude Modulation]\nRing 440=4400 0 -8000 1 103\n");
  std::vector<uint32_t> loaded;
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
  EXPECT_EQ(Contents(), "[Chorus]\na=5 6\nB=3 4\n\n[Reverb]\nA=9\n");
  std::vector<uint32_t> values;
  ASSERT_TRUE(tsyhost::LoadUserPreset("Reverb", "A", "%d", 1, &values, &error));
  EXPECT_EQ(values, std::vector<uint32_t>{9});
  ASSERT_TRUE(tsyhost::DeleteUserPreset("Chorus", "A", &error)) << error;
  EXPECT_EQ(tsyhost::ListUserPresets("Chorus"), std::vector<std::string>{"B"});
  EXPECT_FALSE(tsyhost::DeleteUserPreset("Chorus", "A", &error));
  EXPECT_FALSE(tsyhost::LoadUserPreset("Chorus", "Nope", "%d %d", 2, &values, &error));
}

TEST_F(StoreTest, CommentsAndOtherLinesAreKept) {
  std::string error;
  ASSERT_TRUE(tsyhost::SaveUserPreset("Chorus", "A", "%d", {1}, &error));
  {
    std::ofstream out(path_, std::ios::app);
    out << "; my note\n";
  }
  ASSERT_TRUE(tsyhost::SaveUserPreset("Chorus", "B", "%d", {2}, &error));
  EXPECT_EQ(Contents(), "[Chorus]\nA=1\nB=2\n; my note\n");
}

TEST_F(StoreTest, RefusedNames) {
  std::string error;
  for (const char* name : {"", "a=b", "[x", "y]", "two\nlines", " padded"}) {
    EXPECT_FALSE(tsyhost::SaveUserPreset("Chorus", name, "%d", {1}, &error)) << name;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(tsyhost::SaveUserPreset("Bad]Effect", "ok", "%d", {1}, &error));
  EXPECT_EQ(access(path_.c_str(), F_OK), -1);  // nothing written
}

TEST_F(StoreTest, DamagedValuesAreReported) {
  {
    std::string error;
    ASSERT_TRUE(tsyhost::SaveUserPreset("Chorus", "ok", "%d", {1}, &error));
    std::ofstream out(path_, std::ios::app);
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
    ASSERT_TRUE(tsyhost::ParsePresetValues(c.format, text, c.words.size(), &back, &error)) << error;
    EXPECT_EQ(back, c.words) << c.format;
  }
}

TEST(PresetValues, ReadingNeverGoesBeyondTheBlock) {
  std::vector<uint32_t> values;
  std::string error;
  ASSERT_TRUE(tsyhost::ParsePresetValues("%d %d %d", "1 2 3", 2, &values, &error));
  EXPECT_EQ(values, (std::vector<uint32_t>{1, 2}));
  // Signed and unsigned ranges; junk; extra text.
  EXPECT_FALSE(tsyhost::ParsePresetValues("%d", "2147483648", 1, &values, &error));
  EXPECT_TRUE(tsyhost::ParsePresetValues("%d", "-2147483648", 1, &values, &error));
  EXPECT_FALSE(tsyhost::ParsePresetValues("%lu", "-1", 1, &values, &error));
  EXPECT_FALSE(tsyhost::ParsePresetValues("%lu", "4294967296", 1, &values, &error));
  EXPECT_FALSE(tsyhost::ParsePresetValues("%d %d", "1 x", 2, &values, &error));
  EXPECT_FALSE(tsyhost::ParsePresetValues("%d", "1 2", 1, &values, &error));
  EXPECT_FALSE(tsyhost::ParsePresetValues("%s", "abc", 1, &values, &error));
  EXPECT_TRUE(tsyhost::ParsePresetValues("%d  %d", "1 2", 2, &values, &error));
}

TEST(PresetStorePath, DefaultsFollowTheEnvironment) {
  auto saved = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  };
  const std::optional<std::string> presets = saved("TSY_PRESETS"), xdg = saved("XDG_CONFIG_HOME");
  tsyhost::SetPresetStorePath("");
  setenv("TSY_PRESETS", "/tmp/a.presets", 1);
  EXPECT_EQ(tsyhost::PresetStorePath(), "/tmp/a.presets");
  unsetenv("TSY_PRESETS");
  setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
  EXPECT_EQ(tsyhost::PresetStorePath(), "/tmp/xdg/tessaly/tsycfx.presets");
  unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (home != nullptr) {
    EXPECT_EQ(tsyhost::PresetStorePath(), std::string(home) + "/.config/tessaly/tsycfx.presets");
  }
  tsyhost::SetPresetStorePath("/tmp/explicit");
  EXPECT_EQ(tsyhost::PresetStorePath(), "/tmp/explicit");
  tsyhost::SetPresetStorePath("");
  if (presets) setenv("TSY_PRESETS", presets->c_str(), 1);
  if (xdg) setenv("XDG_CONFIG_HOME", xdg->c_str(), 1);
}

}  // namespace
