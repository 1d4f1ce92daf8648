// Dialog 23: the report, the left channel's record in the left column and
// the right channel's in the right one.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/host/tsykrn32.h"
#include "frame/host/tsyusr32.h"
#include "frame/math.h"
#include "tools/statistics/statistics.h"
#include "tools/statistics/statistics_ids.h"

namespace {

using namespace statistics_ids;

// Turns the two finished records into the text of the report and runs the dialog until it is
// closed. WM_INITDIALOG brings the records in lParam, and the whole report is written then; later
// messages only close the dialog or open the help. One routine fills either column, with a table
// of control ids telling it where each text goes. Fractions travel as whole hundredths and are
// split by / 100 and % 100 when shown.
constexpr uint32_t kHelpId = 2202;

// The controls of one column.
struct Column {
  // The two tables below fill these by position, and all have the same type: a changed order here
  // still compiles but puts values into the wrong controls. The order differs from that of the id
  // numbers.
  int32_t cursorPosition, valueAtCursor, minimumPosition, minimum, maximumPosition, maximum, rms, average, crossings;
};

constexpr Column kLeftColumn = {kLeftCursor,       kLeftSampleAtCursor,  kLeftMinimumPosition,
                                kLeftMinimumValue, kLeftMaximumPosition, kLeftMaximumValue,
                                kLeftRms,          kLeftAverage,         kLeftZeroCrossings};
constexpr Column kRightColumn = {kRightCursor,       kRightSampleAtCursor,  kRightMinimumPosition,
                                 kRightMinimumValue, kRightMaximumPosition, kRightMaximumValue,
                                 kRightRms,          kRightAverage,         kRightZeroCrossings};

// "0:00:01.000  (44,100)": the sound's time format, then samples.
void ShowPosition(HWND dialog, int32_t id, SoundData* sound, int32_t position) {
  char text[160];
  char samples[64];
  TsFormatStatusStringEx(sound, text, static_cast<uint32_t>(position), -1, 0, 0);
  TsFormatStatusStringEx(sound, samples, static_cast<uint32_t>(position), 0, 0, 0);
  // Each limit is the room left less one for the terminating zero, so a long text is cut short
  // instead of overrunning the buffer.
  std::strncat(text, "  (", sizeof(text) - std::strlen(text) - 1);
  std::strncat(text, samples, sizeof(text) - std::strlen(text) - 1);
  std::strncat(text, ")", sizeof(text) - std::strlen(text) - 1);
  SetDlgItemText(dialog, id, text);
}

// The value with its level below full scale and its percentage; an 8-bit
// sound shows its own sample value, the percentage still from 16 bits.
void ShowValue(HWND dialog, int32_t id, const SoundData* sound, int32_t value) {
  const int32_t magnitude = std::abs(value);
  // Hundredths of a percent, rounded down: 16384 gives 163840000 / 32767 = 5000, shown as 50.00.
  // Both 32767 and -32768 come out as 100.00.
  const int32_t percent = static_cast<int32_t>(static_cast<int64_t>(magnitude) * 10000 / 32767);
  char number[48];
  if (sound->bitsPerSample == 8) {
    // The division drops the fraction towards zero, so -384 shows as -1 and -100 as 0.
    std::snprintf(number, sizeof(number), "%ld", static_cast<long>(value / 256));
  } else {
    std::snprintf(number, sizeof(number), "%ld", static_cast<long>(value));
    PrettyNumber(number);
  }
  // The sign is printed apart because the whole part may be 0 and would lose it: -100 gives 30
  // hundredths, shown as -0.30.
  const char* sign = value < 0 ? "-" : "";
  char format[64];
  if (value != 0) {
    // Hundredths of a decibel below 32768, kept positive because the format supplies the minus:
    // 16384 is half of full scale and gives 602, shown as -6.02. Zero has no logarithm, hence the
    // other branch.
    const auto below = static_cast<long>(std::trunc(tsymath::Log10(magnitude * 3.0517578125e-5) * -2000.0));
    InternationalizeFmtEx(format, "%s (-%ld#%.02ld dB! %s%ld#%.02ld %%)", 35, 44, 33);
    TsSetDlgItemText(dialog, id, format, number, below / 100, below % 100, sign, static_cast<long>(percent / 100),
                     static_cast<long>(percent % 100));
  } else {
    InternationalizeFmtEx(format, "%s (-Inf. dB! %s%ld#%.02ld %%)", 35, 44, 33);
    TsSetDlgItemText(dialog, id, format, number, sign, static_cast<long>(percent / 100),
                     static_cast<long>(percent % 100));
  }
}

void ShowValueAtCursor(HWND dialog, int32_t id, const SoundData* sound, int32_t value) {
  // Must be tested before formatting: ShowValue would take the marker 100000 for a sample and
  // report 305.18 %.
  if (value == kValueEndOfSample) {
    SetDlgItemText(dialog, id, "(end of sample)");
    return;
  }
  ShowValue(dialog, id, sound, value);
}

void ShowRms(HWND dialog, int32_t id, double rms) {
  // -100.0 stands for silence, where there is no logarithm to take; the comparison below can be
  // exact because this same constant is assigned, not calculated.
  const double level = rms > 0.0 ? 20.0 * tsymath::Log10(rms) : -100.0;
  const auto percent = static_cast<long>(std::trunc(rms * 10000.0 + 0.5));
  const auto below = -static_cast<long>(std::trunc(level * 100.0 + 0.5));
  char format[64];
  if (level != -100.0) {
    InternationalizeFmtEx(format, "-%ld#%.02ld dB (%ld#%.02ld %%)", 35, 44, 33);
    TsSetDlgItemText(dialog, id, format, below / 100, below % 100, percent / 100, percent % 100);
  } else {
    InternationalizeFmtEx(format, "-Inf. dB (%ld#%.02ld %%)", 35, 44, 33);
    TsSetDlgItemText(dialog, id, format, percent / 100, percent % 100);
  }
}

void ShowRate(HWND dialog, int32_t id, int32_t rate) {
  char format[32];
  char number[64];
  InternationalizeFmtEx(format, "%ld#%.02ld", 35, 44, 33);
  // The precision of two keeps the leading zero of the remainder: 44105 becomes 441 and 05, not
  // 441 and 5.
  std::snprintf(number, sizeof(number), format, static_cast<long>(rate / 100), static_cast<long>(rate % 100));
  PrettyNumber(number);
  TsSetDlgItemText(dialog, id, "%s Hz", number);
}

void ShowColumn(HWND dialog, const Column& column, const ChannelStatistics& record, SoundData* sound) {
  ShowPosition(dialog, column.cursorPosition, sound, record.cursor);
  ShowValueAtCursor(dialog, column.valueAtCursor, sound, record.valueAtCursor);
  ShowPosition(dialog, column.minimumPosition, sound, record.minimumPosition);
  ShowValue(dialog, column.minimum, sound, record.minimum);
  ShowPosition(dialog, column.maximumPosition, sound, record.maximumPosition);
  ShowValue(dialog, column.maximum, sound, record.maximum);
  ShowRms(dialog, column.rms, record.rms);
  ShowValue(dialog, column.average, sound, record.average);
  ShowRate(dialog, column.crossings, record.zeroCrossingRate);
}

void FillStatisticsDialog(HWND dialog, const ChannelStatistics* records) {
  // Both columns use the sound of the first record. The right column is filled whatever the
  // channel count, so a mono sound shows zeros there.
  SoundData* sound = records[0].sound;
  TsSetDialogTitle(dialog, sound);
  ShowColumn(dialog, kLeftColumn, records[0], sound);
  ShowColumn(dialog, kRightColumn, records[1], sound);
}

}  // namespace

INT_PTR CALLBACK StatisticsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      WndCenter(dialog, nullptr, 0, 32769);
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      const auto font = reinterpret_cast<WPARAM>(TsGetUIFont(102));
      // Relies on the value controls having consecutive ids; one added outside this range would
      // keep the dialog's own font. The last argument 0 asks for no redraw, as the texts are set
      // next.
      for (int32_t id = kFirstValueId; id <= kLastValueId; ++id) SendDlgItemMessage(dialog, id, WM_SETFONT, font, 0);
      FillStatisticsDialog(dialog, reinterpret_cast<const ChannelStatistics*>(lParam));
      return 1;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
          // Ends the modal loop, which lets DialogBoxParam return in StatisticsProc and the
          // records go out of scope. Escape arrives here too, as IDCANCEL.
          EndDialog(dialog, LOWORD(wParam));
          return 1;
        case IDHELP:
          TsHelp(1, kHelpId);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}
