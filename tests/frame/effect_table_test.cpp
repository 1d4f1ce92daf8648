// The effect table, the string table and the bitmap as the host reads them.
#include "frame/effect_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame/module.h"
#include "host/session.h"
#include "tests/support/module_support.h"

namespace {

// Compares the module's effect table, string table and bitmap with values written out by hand.
// kExpected follows EffectTable row for row, so the same index means the same effect in both, and
// a row's description id leads through the string table to its descriptionText. The tests of the
// string list and the bitmap take the resource directory from FindResources and check its counts
// before they use the entries. The bitmap is read as raw file bytes through LittleEndian.
struct ExpectedRow {
  uint32_t flags;
  uint32_t menu;
  const char* text;
  const char* subtext;
  uint32_t ordinal;
  uint32_t description;
  const char* descriptionText;
  uint32_t help;
};

// The order is part of what is checked, so a row moved or added in the effect table needs the same
// change here. A null subtext marks an effect with a single text; the Dynamics and Pitch rows
// share a text and differ in the subtext.
constexpr ExpectedRow kExpected[] = {
    {0, 100, "Auto Trim/Crop...", nullptr, 14, 124, "Automatically trims extraneous data from a sound file.", 2103},
    {0, 101, "Amplitude Modulation...", nullptr, 6, 106, "Modulates the amplitude of the selection.", 2003},
    {0, 100, "Time Compress/Expand...", nullptr, 10, 102,
     "Changes the length of the selection without affecting the pitch.", 2120},
    {0, 101, "Chorus...", nullptr, 13, 100, "Adds a chorusing effect to the selection.", 2004},
    {0, 101, "Dynamics", "Graphic...", 3, 101,
     "Applies a compression, expansion, or limiting process to the selection.", 2007},
    {0, 101, "Dynamics", "Multi-Band...", 17, 129, "Applies frequency selective dynamic compression to the selection.",
     2018},
    {0, 101, "Delay/Echo", "Multi-Tap...", 9, 103, "Applies a multi-tap delay to the selection.", 2017},
    {0, 101, "Reverb...", nullptr, 7, 128, "Adds reverberation to the selection.", 2014},
    {0, 100, "Resample...", nullptr, 18, 105, "Resamples the sound file to a new sample rate.", 2117},
    {0, 101, "Pitch", "Shift...", 0, 104, "Changes the pitch of a selection without affecting the length.", 2013},
    {0, 101, "Gapper/Snipper...", nullptr, 12, 107, "Periodically inserts gaps or deletes regions from the selection.",
     2010},
    {0, 101, "Flange/Wah-Wah...", nullptr, 8, 118, "Adds flanging, phasing, or wah-wah effects to the selection.",
     2009},
    {0, 101, "Vibrato...", nullptr, 11, 119, "Applies a vibrato effect to the selection.", 2015},
    {0, 101, "Noise Gate...", nullptr, 4, 120, "Removes low-level signals from the selection.", 2011},
    {0, 101, "Envelope...", nullptr, 2, 121, "Applies an amplitude envelope to the selection.", 2008},
    {0, 101, "Pitch", "Bend...", 1, 122, "Varies the pitch of the selection over time.", 2012},
    {0, 100, "Normalize...", nullptr, 20, 130,
     "Adjusts the peak or overall loudness of a selection to a specific level.", 2113},
    {0x24, 102, "Find...", nullptr, 15, 125, "Locates glitches, peaks, or a specific or maximum level.", 2205},
    {0xA4, 102, "Statistics...", nullptr, 19, 123, "Computes statistics for the selection.", 2202},
    {0x4, 102, "Auto Region...", nullptr, 16, 126, "Creates regions based on sound levels or periodic times.", 2212},
};
// The loops below use one index for both tables up to kEffectCount. A shorter list would be read
// past its end, and a longer one would leave rows unchecked.
static_assert(std::size(kExpected) == kEffectCount);

TEST(EffectTableTest, RowsInStoredOrder) {
  for (uint32_t row = 0; row < kEffectCount; ++row) {
    const EffectEntry& entry = EffectTable[row];
    const ExpectedRow& expected = kExpected[row];
    SCOPED_TRACE(expected.text);
    EXPECT_EQ(entry.flags, expected.flags);
    // Checked for presence alone, since the expected rows hold no procedure to compare.
    EXPECT_NE(entry.entry, nullptr);
    EXPECT_EQ(entry.menu, expected.menu);
    EXPECT_STREQ(entry.text, expected.text);
    // A missing subtext has to be a null pointer; an empty string would fail.
    if (expected.subtext == nullptr) {
      EXPECT_EQ(entry.subtext, nullptr);
    } else {
      EXPECT_STREQ(entry.subtext, expected.subtext);
    }
    EXPECT_EQ(entry.ordinal, expected.ordinal);
    EXPECT_EQ(entry.description, expected.description);
    EXPECT_EQ(entry.help, expected.help);
    EXPECT_EQ(entry.reserved[0] | entry.reserved[1] | entry.reserved[2], 0u);
  }
}

TEST(EffectTableTest, OrdinalsAreUniqueAndSkipFive) {
  bool seen[21] = {};
  for (const EffectEntry& entry : EffectTable) {
    // ASSERT, because the ordinal is the index into seen: its 21 places cover 0 to 20, and a
    // larger one has to stop the test first.
    ASSERT_LE(entry.ordinal, 20u);
    EXPECT_FALSE(seen[entry.ordinal]) << entry.ordinal;
    seen[entry.ordinal] = true;
  }
  // Twenty rows without a repeat fill all but one of the 21 places, so a free place 5 also means
  // that the other ordinals from 0 to 20 are all in use.
  EXPECT_FALSE(seen[5]);
}

TEST(EffectTableTest, DescriptionsResolveThroughTheStringTable) {
  for (uint32_t row = 0; row < kEffectCount; ++row) {
    EXPECT_EQ(tsyhost::LoadModuleString(ModuleInstance, EffectTable[row].description), kExpected[row].descriptionText);
    char buffer[256] = {};
    // LoadString returns the number of characters it copied, and 0 when the id does not exist, so
    // this tells a missing string from a wrong one.
    EXPECT_GT(LoadString(ModuleInstance, EffectTable[row].description, buffer, sizeof(buffer)), 0);
    EXPECT_STREQ(buffer, kExpected[row].descriptionText);
  }
  EXPECT_EQ(tsyhost::LoadModuleString(ModuleInstance, 5), "Tessaly Cool Effects");
}

TEST(EffectTableTest, StringTableHoldsOnlyTheTitleAndDescriptions) {
  const rsrc::ResourceDirectory* directory = tsyhost::FindResources(ModuleInstance);
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(std::memcmp(directory->magic, rsrc::kMagic, sizeof(rsrc::kMagic)), 0);
  // One title and 20 descriptions. The ids allowed below come to the same number: 100 to 130 are
  // 31 ids, less the ten from 108 to 117 and less 127 leaves 20, and 5 makes 21.
  ASSERT_EQ(directory->stringCount, 21u);
  for (uint32_t i = 0; i < directory->stringCount; ++i) {
    const uint32_t id = directory->strings[i].id;
    EXPECT_TRUE(id == 5 || (id >= 100 && id <= 130 && !(id >= 108 && id <= 117) && id != 127)) << id;
  }
  // The ends and the inside of the gap, the single hole at 127, and the ids just outside: 4 below
  // the title's 5 and 131 above the last description.
  for (uint32_t absent : {108u, 112u, 117u, 127u, 131u, 4u}) {
    char buffer[64] = {};
    EXPECT_EQ(LoadString(ModuleInstance, absent, buffer, sizeof(buffer)), 0) << absent;
  }
}

// Starts at the highest byte and shifts each lower one in below it, so the result does not depend
// on the machine's byte order. The two bytes 0x54 0x01 give 0x01, then 0x0154, which is 340. The
// caller makes sure that the bytes exist, and four are the most that fit.
uint32_t LittleEndian(const uint8_t* at, int bytes) {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

TEST(EffectTableTest, BitmapTenIsA16ColourStrip) {
  const rsrc::ResourceDirectory* directory = tsyhost::FindResources(ModuleInstance);
  ASSERT_NE(directory, nullptr);
  ASSERT_EQ(directory->bitmapCount, 1u);
  const rsrc::BitmapEntry& bitmap = directory->bitmaps[0];
  EXPECT_EQ(bitmap.id, 10u);
  const uint8_t* file = bitmap.data;
  // 118 bytes are the 14 of the file header, the 40 of the info header and 16 palette entries of 4
  // bytes. The ASSERT also keeps the fixed offsets read below inside the data.
  ASSERT_GE(bitmap.size, 118u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(LittleEndian(file + 2, 4), bitmap.size);
  EXPECT_EQ(LittleEndian(file + 14, 4), 40u);   // BITMAPINFOHEADER
  EXPECT_EQ(LittleEndian(file + 18, 4), 34u);   // width
  EXPECT_EQ(LittleEndian(file + 22, 4), 340u);  // height
  EXPECT_EQ(LittleEndian(file + 28, 2), 4u);    // 16 colours
  // 34 pixels of 4 bits are 136 bits or 17 bytes, and a bitmap row is padded to a multiple of 4
  // bytes, hence 20.
  const uint32_t rowBytes = 20;                 // 34 pixels of 4 bits, whole words
  // The pixels start at the offset stored at byte 10, and 340 rows of 20 bytes, 6800 in all, have
  // to end exactly where the data ends.
  EXPECT_EQ(LittleEndian(file + 10, 4) + rowBytes * 340, bitmap.size);
  // The picture is not blank: more than one colour is used.
  bool differs = false;
  const uint8_t* pixels = file + LittleEndian(file + 10, 4);
  for (uint32_t i = 1; i < rowBytes * 340 && !differs; ++i) differs = pixels[i] != pixels[0];
  EXPECT_TRUE(differs);
}

}  // namespace
