// The golden table: every command with each of its built-in presets (index
// 0, the defaults, included), on the mono and the stereo fixture, run in
// process through the loaded module. Each row pins what the run gave: its
// result, the length and rate, a checksum of the samples, the regions,
// playlist and loops where they changed, the cursor where it moved, and a
// checksum of the reports and messages shown. Questions are answered Yes.
//
// The table is tests/sweep/golden.tsv. TSY_GOLDEN_UPDATE=1 rewrites it from
// this build instead of comparing; an intended change of output updates its
// rows in the same commit, with the reason in the message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/sweep/sweep_support.h"

namespace {

using tsysweep::Fnv1a;

constexpr const char* kHeader =
    "# Golden outputs of every command and built-in preset on the sweep fixture (tests/sweep/sweep_support.h).\n"
    "# Rewrite: TSY_GOLDEN_UPDATE=1 build/tests/sweep_tests --gtest_filter=GoldenTest.*\n"
    "# An intended change of output updates its rows in the same commit, with the reason in the message.\n"
    "# '=' means unchanged from the fixture, '-' nothing shown. Checksums are FNV-1a (32 bits).\n"
    "#slug\tpreset\tname\tchannels\tresult\tframes\trate\tsamples\tregions\tloops\tcursor\treports\n";

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

std::string Key(const std::string& line) {
  // slug, preset index and channels: the first, second and fourth columns.
  std::istringstream in(line);
  std::string slug, preset, name, channels;
  std::getline(in, slug, '\t');
  std::getline(in, preset, '\t');
  std::getline(in, name, '\t');
  std::getline(in, channels, '\t');
  return slug + " " + preset + " " + channels;
}

std::string Row(const tsyfx::Command& command, size_t preset, const std::string& name, uint32_t channels) {
  const std::unique_ptr<tsyhost::Document> document = tsysweep::MakeFixture(channels);
  if (document == nullptr) return "no fixture";
  const tsysweep::SoundState before = tsysweep::Snapshot(*document);
  const uint32_t cursorBefore = document->sound()->cursorPos, markBefore = document->sound()->cursorMark;
  tsysweep::HostScript script;
  tsyhost::PresetRequest request;
  request.preset = name.empty() && preset == 0 ? std::string() : std::to_string(preset);
  const tsyfx::EffectCall call = tsyfx::CallEffect(command, *document, request);
  const tsysweep::SoundState after = tsysweep::Snapshot(*document);

  std::string reports;
  for (const std::string& dialog : script.dialogs()) reports += "dialog\n" + dialog;
  for (const auto& [text, style] : script.messages()) reports += "message " + std::to_string(style) + "\n" + text;

  const uint32_t cursor = document->sound()->cursorPos, mark = document->sound()->cursorMark;
  std::string regions = tsysweep::RegionsText(after.regions);
  if (after.playlist != before.playlist) {
    regions += " playlist";
    for (const uint32_t entry : after.playlist) regions += " " + std::to_string(entry);
  } else if (regions == tsysweep::RegionsText(before.regions)) {
    regions = "=";
  }
  std::string loops = tsysweep::LoopsText(after.loops);
  if (loops == tsysweep::LoopsText(before.loops)) loops = "=";

  std::string row = command.slug;
  for (const std::string& field : {std::to_string(preset), name.empty() ? std::string("(defaults)") : name,
                                   std::to_string(channels), std::to_string(call.result), std::to_string(after.length),
                                   std::to_string(after.rate), Hex(Fnv1a(after.samples)), regions, loops,
                                   cursor == cursorBefore && mark == markBefore
                                       ? std::string("=")
                                       : std::to_string(cursor) + "/" + std::to_string(static_cast<int32_t>(mark)),
                                   reports.empty() ? std::string("-") : Hex(Fnv1a(reports))}) {
    row += "\t" + field;
  }
  return row;
}

TEST(GoldenTest, EveryCommandAndPresetGivesItsPinnedOutput) {
  std::vector<std::string> rows;
  for (const tsyfx::Command& command : tsysweep::SweepModule().commands()) {
    const std::vector<std::string> presets = tsysweep::BuiltinPresets(command);
    ASSERT_FALSE(presets.empty()) << command.slug;
    for (size_t preset = 0; preset < presets.size(); ++preset) {
      for (const uint32_t channels : {1u, 2u}) rows.push_back(Row(command, preset, presets[preset], channels));
    }
  }

  const char* update = std::getenv("TSY_GOLDEN_UPDATE");
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream out(TSY_GOLDEN_TABLE, std::ios::trunc);
    out << kHeader;
    for (const std::string& row : rows) out << row << "\n";
    ASSERT_TRUE(out.good()) << "cannot write " << TSY_GOLDEN_TABLE;
    std::printf("rewrote %s: %zu rows\n", TSY_GOLDEN_TABLE, rows.size());
    return;
  }

  std::ifstream in(TSY_GOLDEN_TABLE);
  ASSERT_TRUE(in.is_open()) << "no golden table at " << TSY_GOLDEN_TABLE << "; make it with TSY_GOLDEN_UPDATE=1";
  std::map<std::string, std::string> expected;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') expected[Key(line)] = line;
  }
  size_t changed = 0;
  for (const std::string& row : rows) {
    const auto found = expected.find(Key(row));
    if (found == expected.end()) {
      ADD_FAILURE() << "a row that the table lacks:\n" << row;
      ++changed;
      continue;
    }
    if (found->second != row) {
      ADD_FAILURE() << "output moved:\n  table: " << found->second << "\n  now:   " << row;
      ++changed;
    }
    expected.erase(found);
  }
  for (const auto& [key, line] : expected) ADD_FAILURE() << "a row of the table that no run gave:\n" << line;
  EXPECT_EQ(changed + expected.size(), 0u) << "of " << rows.size() << " rows";
}

}  // namespace
