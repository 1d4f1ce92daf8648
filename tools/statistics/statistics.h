// Statistics: peaks and their positions, average, RMS power, zero-crossing
// rate and the value under the cursor of each channel of the selection,
// shown in a modal report dialog. Changes nothing.
#pragma once

#include <cstdint>

#include "frame/field_table.h"
#include "frame/host/win32.h"
#include "frame/records.h"

inline constexpr uint32_t kStatisticsDialogId = 23;
inline constexpr char kStatisticsName[] = "Statistics";
// The value at the cursor when the cursor is at or beyond the end.
inline constexpr int32_t kValueEndOfSample = 100000;

struct ChannelStatistics {
  SoundData* sound;
  int32_t maximum;
  int32_t maximumPosition;  // first frame holding the maximum
  int32_t minimum;
  int32_t minimumPosition;   // first frame holding the minimum
  int32_t average;           // trunc(sum / frames)
  double rms;                // sqrt(sum of squares / frames), a fraction of full scale
  int32_t zeroCrossingRate;  // hundredths of a hertz
  int32_t cursor;
  int32_t valueAtCursor;  // kValueEndOfSample past the end
};

// The two records (left, right) the report dialog receives; described to
// the host so that it can show their raw values.
inline constexpr rsrc::FieldInfo kStatisticsFields[] = {
    {"left.sound", "", rsrc::FieldKind::Pointer, 1, nullptr},
    {"left.maximum", "sample", rsrc::FieldKind::Signed, 1, nullptr},
    {"left.maximumPosition", "frame", rsrc::FieldKind::Signed, 1, nullptr},
    {"left.minimum", "sample", rsrc::FieldKind::Signed, 1, nullptr},
    {"left.minimumPosition", "frame", rsrc::FieldKind::Signed, 1, nullptr},
    {"left.average", "sample", rsrc::FieldKind::Signed, 1, nullptr},
    {"left.rms", "full scale", rsrc::FieldKind::Double, 1, nullptr},
    {"left.zeroCrossingRate", "0.01 Hz", rsrc::FieldKind::Signed, 1, nullptr, {}, rsrc::Quantity::Frequency, -2},
    {"left.cursor", "frame", rsrc::FieldKind::Signed, 1, nullptr},
    {"left.valueAtCursor", "sample", rsrc::FieldKind::Signed, 1, "100000: the cursor is at the end"},
    {"right.sound", "", rsrc::FieldKind::Pointer, 1, nullptr},
    {"right.maximum", "sample", rsrc::FieldKind::Signed, 1, nullptr},
    {"right.maximumPosition", "frame", rsrc::FieldKind::Signed, 1, nullptr},
    {"right.minimum", "sample", rsrc::FieldKind::Signed, 1, nullptr},
    {"right.minimumPosition", "frame", rsrc::FieldKind::Signed, 1, nullptr},
    {"right.average", "sample", rsrc::FieldKind::Signed, 1, nullptr},
    {"right.rms", "full scale", rsrc::FieldKind::Double, 1, nullptr},
    {"right.zeroCrossingRate", "0.01 Hz", rsrc::FieldKind::Signed, 1, nullptr, {}, rsrc::Quantity::Frequency, -2},
    {"right.cursor", "frame", rsrc::FieldKind::Signed, 1, nullptr},
    {"right.valueAtCursor", "sample", rsrc::FieldKind::Signed, 1, "100000: the cursor is at the end"},
};

inline constexpr rsrc::FieldTable kStatisticsFieldTable = MakeFieldTable(kStatisticsDialogId, kStatisticsFields);

int32_t StatisticsProc(SoundData* sound);

// 0 done, -1 cancelled. records[1] is filled only for a stereo sound.
int32_t ComputeStatistics(SoundData* sound, ChannelStatistics* records, uint32_t first, uint32_t frames);

INT_PTR CALLBACK StatisticsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
