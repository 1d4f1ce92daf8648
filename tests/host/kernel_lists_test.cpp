// Regions, playlist and sampler loops: the host calls the module makes, the
// RIFF "smpl" chunk, and how FixListsAndLoops moves them after a length
// change (positions worked out by hand below each case).
#include <gtest/gtest.h>

#include <cstring>

#include "frame/host/tsykrn32.h"
#include "host/document.h"
#include "tests/host/kernel_support.h"

namespace {

using kerneltest::MakeSound;
using kerneltest::TempDir;
using tsyhost::Region;
using tsyhost::SampleLoop;

uint32_t Word(const uint8_t* bytes, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes + offset, 4);
  return value;
}

std::vector<std::pair<uint32_t, uint32_t>> Spans(const std::vector<Region>& regions) {
  std::vector<std::pair<uint32_t, uint32_t>> spans;
  for (const Region& r : regions) spans.emplace_back(r.first, r.last);
  return spans;
}

std::vector<std::pair<uint32_t, uint32_t>> Spans(const std::vector<SampleLoop>& loops) {
  std::vector<std::pair<uint32_t, uint32_t>> spans;
  for (const SampleLoop& l : loops) spans.emplace_back(l.start, l.end);
  return spans;
}

using Spanned = std::vector<std::pair<uint32_t, uint32_t>>;

TEST(Lists, RegionCallsAndTheirHandle) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 1000);
  SoundData* s = doc->sound();
  EXPECT_EQ(Info_GetCount(s->regionList), 0u);
  EXPECT_EQ(Info_GetCount(nullptr), 0u);
  RegionEntry entry{};
  entry.words[0] = 1;
  entry.words[1] = 0;
  entry.words[2] = 10;
  entry.words[3] = 99;
  entry.words[9] = 60;
  EXPECT_EQ(edlAddEntry(s, &entry, "Region 001"), 0);
  entry.words[1] = 1;
  entry.words[2] = 100;
  entry.words[3] = 199;
  EXPECT_EQ(edlAddEntry(s, &entry, "Region 002"), 1);
  entry.words[2] = 300;
  entry.words[3] = 200;  // last before first: refused
  EXPECT_EQ(edlAddEntry(s, &entry, "bad"), -1);
  EXPECT_EQ(Info_GetCount(s->regionList), 2u);
  EXPECT_EQ(doc->regions()[1].name, "Region 002");
  EXPECT_EQ(doc->regions()[1].first, 100u);
  EXPECT_EQ(doc->regions()[1].last, 199u);
  EXPECT_EQ(doc->regions()[1].entry[9], 60u);
  EXPECT_EQ(doc->regions()[1].entry[1], 1u);

  EXPECT_EQ(edlCopyTopl(s, 0, -1), 0);
  EXPECT_EQ(edlCopyTopl(s, 1, -1), 0);
  EXPECT_EQ(edlCopyTopl(s, 1, 0), 0);  // at the front
  EXPECT_NE(edlCopyTopl(s, 2, -1), 0);
  EXPECT_EQ(doc->playlist(), (std::vector<uint32_t>{1, 0, 1}));
  plDeleteAll(s);
  EXPECT_TRUE(doc->playlist().empty());
  EXPECT_EQ(Info_GetCount(s->regionList), 2u);
  edlCopyTopl(s, 0, -1);
  edlDeleteAll(s);
  EXPECT_EQ(Info_GetCount(s->regionList), 0u);
  EXPECT_TRUE(doc->playlist().empty());
}

TEST(Lists, SamplerChunkFollowsTheLoops) {
  TempDir dir;
  auto doc = MakeSound(dir, 2, 1000, 48000);
  SoundData* s = doc->sound();
  EXPECT_EQ(s->samplerChunk, nullptr);
  EXPECT_EQ(GetPcmRiffLoop(s), nullptr);
  doc->SetLoops({{7, 0, 100, 500, 0, 0}, {8, 1, 600, 900, 0, 3}});
  ASSERT_NE(s->samplerChunk, nullptr);
  EXPECT_EQ(Word(s->samplerChunk, 8), 20833u);  // sample period in ns at 48 kHz
  EXPECT_EQ(Word(s->samplerChunk, 28), 2u);     // loop count
  const uint8_t* loop = GetPcmRiffLoop(s);
  ASSERT_EQ(loop, s->samplerChunk + 36);
  EXPECT_EQ(Word(loop, 0), 7u);
  EXPECT_EQ(Word(loop, 8), 100u);
  EXPECT_EQ(Word(loop, 12), 500u);  // the end frame at offset 12
  EXPECT_EQ(Word(loop, 24 + 4), 1u);
  EXPECT_EQ(Word(loop, 24 + 20), 3u);
  doc->SetLoops({});
  EXPECT_EQ(s->samplerChunk, nullptr);
  EXPECT_EQ(GetPcmRiffLoop(s), nullptr);
}

struct Fix {
  const char* name;
  uint32_t length;  // of the sound after the change
  ListFixRecord record;
  Spanned regionsBefore;
  Spanned regionsAfter;
};

const Fix kModeTwo[] = {
    // 500 frames at 1000 became 700 (ratio 1.4, shift +200). Inside:
    // 1000 + round(100 x 1.4) = 1140, 1000 + round(400 x 1.4) = 1560.
    {"grow, positive shift",
     10200,
     {2, 1000, 500, 0, 1.4, 200},
     {{100, 199}, {1100, 1400}, {2000, 2100}, {900, 1600}},
     {{100, 199}, {1140, 1560}, {2200, 2300}, {900, 1800}}},
    // 1000 frames at 1000 became w - start = 600 (ratio 0.6) but the shift
    // says end - w = 399. Inside: 1000 + round(500 x 0.6) = 1300,
    // 1000 + round(999 x 0.6) = 1599. After: -400.
    {"shrink, positive shift one frame off",
     9600,
     {2, 1000, 1000, 0, 0.6, 399},
     {{1500, 1999}, {3000, 3100}, {0, 999}},
     {{1300, 1599}, {2600, 2700}, {0, 999}}},
    // 3000 frames at 0 became 2000 (shift 1000 as a count).
    // Inside: round(1500 x 2 / 3) = 1000, round(2999 x 2 / 3) = 1999.
    {"shrink, shift as a count",
     4000,
     {2, 0, 3000, 0, 2000.0 / 3000.0, 1000},
     {{1500, 2999}, {3000, 3500}},
     {{1000, 1999}, {2000, 2500}}},
    // 1000 frames at 2000 of a 10000-frame sound became
    // 1500; the record holds the whole sound's ratio 10500 / 10000 and the
    // signed shift +500. Inside: 2000 + round(500 x 1.5) = 2750,
    // 2000 + round(999 x 1.5) = 3499 (halves up). After: +500.
    {"whole-sound ratio",
     10500,
     {2, 2000, 1000, 0, 1.05, 500},
     {{2500, 2999}, {5000, 5100}, {1000, 1999}},
     {{2750, 3499}, {5500, 5600}, {1000, 1999}}},
    // 1000 frames became 1400 (ratio 1.4, shift |w - n| = 400).
    {"grow, shift as a count", 10400, {2, 0, 1000, 0, 1.4, 400}, {{0, 999}, {1000, 1000}}, {{0, 1399}, {1400, 1400}}},
    // Signed negative shift with the range's own ratio.
    {"shrink, negative shift", 9500, {2, 100, 1000, 0, 0.5, -500}, {{1100, 1200}}, {{600, 700}}},
};

TEST(FixListsAndLoops, ModeTwoMovesRegionsAndLoops) {
  for (const Fix& fix : kModeTwo) {
    SCOPED_TRACE(fix.name);
    TempDir dir;
    auto doc = MakeSound(dir, 1, fix.length);
    SoundData* s = doc->sound();
    std::vector<SampleLoop> loops;
    for (const auto& [first, last] : fix.regionsBefore) {
      doc->regions().push_back({first, last, "r", {}});
      loops.push_back({0, 0, first, last, 0, 0});
    }
    doc->SetLoops(loops);
    const uint32_t bits = FixListsAndLoops(s, &fix.record, 1);
    EXPECT_EQ(Spans(doc->regions()), fix.regionsAfter);
    EXPECT_EQ(Spans(doc->loops()), fix.regionsAfter);
    EXPECT_EQ(bits, 0x40u | 0x200u);  // the playlist is empty and stays so
    EXPECT_EQ(Word(GetPcmRiffLoop(s), 8), fix.regionsAfter[0].first);
    EXPECT_EQ(Word(GetPcmRiffLoop(s), 12), fix.regionsAfter[0].second);
  }
}

// Positions scale exactly where offset x new count passes 64 bits: 4e9
// frames at 0 became 3e9 (ratio 0.75, no shift). 3.5e9 x 0.75 =
// 2,625,000,000; 3,500,000,001 x 0.75 = 2,625,000,000.75, up to ...001;
// 3,999,999,999 x 0.75 = 2,999,999,999.25, down to ...999.
TEST(FixListsAndLoops, ModeTwoScalesLongRangesExactly) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 1000);
  SoundData* s = doc->sound();
  doc->regions() = {{3500000000u, 3500000001u, "r", {}}, {1000, 3999999999u, "s", {}}};
  const ListFixRecord record{2, 0, 4000000000u, 0, 0.75, 0};
  FixListsAndLoops(s, &record, 1);
  EXPECT_EQ(Spans(doc->regions()), (Spanned{{2625000000u, 2625000001u}, {750, 2999999999u}}));
}

TEST(FixListsAndLoops, ModeOneCollapsesTheCutAndDropsWhatLayInside) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 4500);
  SoundData* s = doc->sound();
  // 500 frames at 1000 were cut.
  doc->regions() = {{100, 199, "before", {}},         {1100, 1300, "inside", {}},
                    {900, 1200, "loses its end", {}}, {1200, 1700, "loses its start", {}},
                    {900, 1600, "spans", {}},         {2000, 3000, "after", {}}};
  doc->playlist() = {1, 5, 1, 0};
  doc->SetLoops({{0, 0, 1100, 1300, 0, 0}, {1, 0, 900, 1200, 0, 0}, {2, 0, 2000, 3000, 0, 0}});
  const ListFixRecord record{1, 1000, 500, 0, 0.0, 0};
  EXPECT_EQ(FixListsAndLoops(s, &record, 1), 0x40u | 0x80u | 0x200u);
  EXPECT_EQ(Spans(doc->regions()), (Spanned{{100, 199}, {900, 999}, {1000, 1200}, {900, 1100}, {1500, 2500}}));
  EXPECT_EQ(doc->regions()[1].name, "loses its end");
  // "inside" (index 1) went with its playlist entries; "after" is now index 4.
  EXPECT_EQ(doc->playlist(), (std::vector<uint32_t>{4, 0}));
  EXPECT_EQ(Spans(doc->loops()), (Spanned{{900, 999}, {1500, 2500}}));
  EXPECT_EQ(Word(s->samplerChunk, 28), 2u);
}

TEST(FixListsAndLoops, NothingToMoveAnswersZero) {
  TempDir dir;
  auto doc = MakeSound(dir, 1, 5000);
  SoundData* s = doc->sound();
  doc->regions() = {{0, 99, "early", {}}};
  doc->playlist() = {0};
  doc->SetLoops({{0, 0, 10, 20, 0, 0}});
  const ListFixRecord cut{1, 1000, 500, 0, 0.0, 0};
  EXPECT_EQ(FixListsAndLoops(s, &cut, 0), 0u);
  const ListFixRecord grow{2, 1000, 500, 0, 2.0, 500};
  EXPECT_EQ(FixListsAndLoops(s, &grow, 1), 0u);
  const ListFixRecord unknown{7, 0, 500, 0, 2.0, 500};
  EXPECT_EQ(FixListsAndLoops(s, &unknown, 1), 0u);
  EXPECT_EQ(FixListsAndLoops(s, nullptr, 1), 0u);
  EXPECT_EQ(Spans(doc->regions()), (Spanned{{0, 99}}));
}

}  // namespace
