// The layout tsyfx reads a report's record with (a field table's rows),
// against the compiler's own layout of the same record: two records of a
// pointer, words and a double, as the Statistics report hands its left and
// right channel's. The second record starts where the compiler's array
// puts it, after the first one's padding.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "app/core/effect_run.h"

namespace {

struct Channel {
  void* sound;
  int32_t maximum;
  double rms;
  int32_t count;
};

struct Report {
  Channel channel[2];
  int32_t points[3];
};

TEST(RecordLayoutTest, GroupsAreRecordsOfTheirOwnAsTheCompilerLaysThemOut) {
  const rsrc::FieldInfo fields[] = {
      {"left.sound", "", rsrc::FieldKind::Pointer, 1, nullptr},
      {"left.maximum", "", rsrc::FieldKind::Signed, 1, nullptr},
      {"left.rms", "", rsrc::FieldKind::Double, 1, nullptr},
      {"left.count", "", rsrc::FieldKind::Signed, 1, nullptr},
      {"right.sound", "", rsrc::FieldKind::Pointer, 1, nullptr},
      {"right.maximum", "", rsrc::FieldKind::Signed, 1, nullptr},
      {"right.rms", "", rsrc::FieldKind::Double, 1, nullptr},
      {"right.count", "", rsrc::FieldKind::Signed, 1, nullptr},
      {"points", "", rsrc::FieldKind::Array, 3, nullptr},
  };
  const rsrc::FieldTable table{1, fields, 9};
  const tsyfx::RecordLayout layout = tsyfx::LayoutOf(table);
  const size_t right = sizeof(Channel);
  const std::vector<size_t> expected = {offsetof(Channel, sound),         offsetof(Channel, maximum),
                                        offsetof(Channel, rms),           offsetof(Channel, count),
                                        right + offsetof(Channel, sound), right + offsetof(Channel, maximum),
                                        right + offsetof(Channel, rms),   right + offsetof(Channel, count),
                                        offsetof(Report, points)};
  EXPECT_EQ(layout.offsets, expected);
  EXPECT_EQ(layout.size, sizeof(Report));
}

}  // namespace
