// Statistics: the two records on small fixtures worked out by hand, and the
// report texts as the dialog shows them.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "tests/support/module_support.h"
#include "tools/statistics/statistics.h"

namespace {

using tsytest::MakeDocument;

// Holds what the handler saw, so that checks can run after the dialog has closed. A command that
// opens no dialog leaves shown false and texts empty.
struct Report {
  bool shown = false;
  std::map<int, std::string> texts;  // control id -> text
};

// Runs the command; the modal report is read and closed with OK.
Report RunStatistics(tsyhost::Document& document) {
  Report report;
  // The handler goes in before the command runs, because the dialog's texts can be read only while
  // it is open.
  tsyhost::SetModalDialogHandler([&report](HWND dialog) {
    report.shown = true;
    char text[256];
    // A right-column id is its left-column counterpart plus 8: 100 and 108 show the maximum, 105
    // and 113 the RMS.
    for (int id = 100; id <= 117; ++id) {
      GetDlgItemText(dialog, id, text, sizeof(text));
      report.texts[id] = text;
    }
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  const int32_t result = StatisticsProc(document.sound());
  // The handler refers to the local report, so it has to be removed before this function returns.
  tsyhost::SetModalDialogHandler({});
  EXPECT_EQ(result, 0);
  return report;
}

// Measures the document's selection directly, without the dialog, and returns one channel's
// record. A nonzero status fails the test but does not stop it, so the record is still returned.
ChannelStatistics Measure(tsyhost::Document& document, int channel) {
  ChannelStatistics records[2] = {};
  SoundData* sound = document.sound();
  // selEnd is inclusive, hence the + 1: Select(2, 2) gives a count of one frame.
  EXPECT_EQ(ComputeStatistics(sound, records, static_cast<uint32_t>(sound->selStart),
                              static_cast<uint32_t>(sound->selEnd - sound->selStart) + 1),
            0);
  return records[channel];
}

// Samples are interleaved by frame, so the left channel takes the even entries of the list and the
// right channel the odd ones.
TEST(ComputeStatistics, ExtremesAverageRmsAndCrossings) {
  // Left 3, -2, 5, -2: maximum 5 at 2, minimum -2 first at 1, average
  // trunc(4 / 4) = 1, RMS sqrt(42 / 4) / 32768, one crossing (-2 -> 5).
  // Right -7, -7, -7, -6: no crossing, average trunc(-27 / 4) = -6.
  auto document = MakeDocument({3, -7, -2, -7, 5, -7, -2, -6}, 2);
  const ChannelStatistics left = Measure(*document, 0);
  EXPECT_EQ(left.maximum, 5);
  EXPECT_EQ(left.maximumPosition, 2);
  EXPECT_EQ(left.minimum, -2);
  EXPECT_EQ(left.minimumPosition, 1);
  EXPECT_EQ(left.average, 1);
  EXPECT_DOUBLE_EQ(left.rms, std::sqrt(42.0 / 4.0) / 32768.0);
  // The rate is in hundredths of a hertz: one crossing in 4 frames gives 11,025 Hz, stored as
  // 1102500. Only the rise from -2 to 5 counts; the falls 3 to -2 and 5 to -2 do not.
  EXPECT_EQ(left.zeroCrossingRate, 44100 / 4 * 100);
  const ChannelStatistics right = Measure(*document, 1);
  EXPECT_EQ(right.maximum, -6);
  EXPECT_EQ(right.maximumPosition, 3);
  EXPECT_EQ(right.minimum, -7);
  // Frames 0, 1 and 2 all hold -7, and the earliest of them is reported.
  EXPECT_EQ(right.minimumPosition, 0);
  // -27 / 4 is -6.75; rounding down instead of toward zero would give -7.
  EXPECT_EQ(right.average, -6);
  EXPECT_EQ(right.zeroCrossingRate, 0);
}

TEST(ComputeStatistics, SquareWaveCountsOneCrossingPerPeriod) {
  std::vector<int16_t> samples(100);
  // The wave rises at frames 1, 3, ... 99, which makes the 50 crossings; the falls between them
  // add none.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 == 0 ? -1 : 1;
  auto document = MakeDocument(samples, 1);
  // 50 crossings in 100 frames at 44,100 Hz: 22,050.00 Hz.
  EXPECT_EQ(Measure(*document, 0).zeroCrossingRate, 2205000);
}

TEST(ComputeStatistics, FirstFrameNeverCountsAndConstantHasNone) {
  // If a 0 were assumed before the first frame, the opening 5 would look like a rise and count.
  auto document = MakeDocument({5, 5, 5, 5, 5}, 1);
  EXPECT_EQ(Measure(*document, 0).zeroCrossingRate, 0);
  document = MakeDocument({0, 1, 1}, 1);  // 0 then 1: one crossing, at frame 1
  EXPECT_EQ(Measure(*document, 0).zeroCrossingRate, static_cast<int32_t>(44100.0 / 3 * 1 * 100.0));
}

TEST(ComputeStatistics, OneFrameIsItsOwnExtremesAndAverage) {
  auto document = MakeDocument({10, 20, -123, 30, 40, 50}, 1);
  // The neighbours 20 and 30 lie outside the selection and would change the maximum and average if
  // they were read.
  document->Select(2, 2);
  const ChannelStatistics left = Measure(*document, 0);
  EXPECT_EQ(left.maximum, -123);
  EXPECT_EQ(left.minimum, -123);
  EXPECT_EQ(left.average, -123);
  // Positions count from the start of the sound, not of the selection, so this is 2 and not 0.
  EXPECT_EQ(left.maximumPosition, 2);
  EXPECT_EQ(left.zeroCrossingRate, 0);
}

TEST(StatisticsCommand, MonoRightColumnShowsTheZeroRecord) {
  auto document = MakeDocument({-16384, 32767, 0, 0}, 1);
  const Report report = RunStatistics(*document);
  // Stops here if no dialog came up, since at() would throw on the empty map.
  ASSERT_TRUE(report.shown);
  // Left maximum 32767: trunc(log10(32767 / 32768) * -2000) = 0, 10000 / 10000.
  EXPECT_EQ(report.texts.at(100), "32,767 (-0.00 dB; 100.00 %)");
  // Left minimum -16384: half scale, 602 hundredths of a dB, 5000 hundredths of a percent.
  EXPECT_EQ(report.texts.at(101), "-16,384 (-6.02 dB; -50.00 %)");
  // The right column of a mono sound: zeros in the minus-infinity forms.
  EXPECT_EQ(report.texts.at(108), "0 (-Inf. dB; 0.00 %)");
  EXPECT_EQ(report.texts.at(113), "-Inf. dB (0.00 %)");
  EXPECT_EQ(report.texts.at(115), "0.00 Hz");
  // Positions end with the frame in samples.
  EXPECT_NE(report.texts.at(102).find("(1)"), std::string::npos) << report.texts.at(102);
}

TEST(StatisticsCommand, RmsAndRateTexts) {
  std::vector<int16_t> samples(100);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = i % 2 == 0 ? -16384 : 16384;
  auto document = MakeDocument(samples, 1);
  const Report report = RunStatistics(*document);
  // RMS 0.5: 20 log10(0.5) = -6.0206 dB, e = -trunc(-602.06 + 0.5) = 601; q = 5000.
  EXPECT_EQ(report.texts.at(105), "-6.01 dB (50.00 %)");
  // 50 rises in 100 frames give 44,100 * 50 / 100 Hz.
  EXPECT_EQ(report.texts.at(107), "22,050.00 Hz");
}

TEST(StatisticsCommand, CursorAtTheEndReadsEndOfSample) {
  auto document = MakeDocument({1, 2, 3, 4, 5, 6}, 2);
  // Six samples in two channels make three frames, 0 to 2, so position 3 has no sample to show.
  document->sound()->cursorPos = 3;  // == length
  const Report report = RunStatistics(*document);
  EXPECT_EQ(report.texts.at(106), "(end of sample)");
  EXPECT_EQ(report.texts.at(114), "(end of sample)");
}

TEST(StatisticsCommand, EightBitSoundShowsItsOwnValues) {
  auto document = MakeDocument({32512, -32768, 0}, 1);
  // The samples keep their 16-bit scale; only the displayed value is reduced, by a factor of 256.
  document->sound()->bitsPerSample = 8;
  const Report report = RunStatistics(*document);
  // 32512 is 127 << 8: trunc(log10(32512 / 32768) * -2000) = 6; 32512 * 10000 / 32767 = 9922.
  EXPECT_EQ(report.texts.at(100), "127 (-0.06 dB; 99.22 %)");
  // -32768 / 256 is -128. The percentage divides by 32767, and 32768 * 10000 / 32767 truncates to
  // 10000, so it stays at 100.00.
  EXPECT_EQ(report.texts.at(101), "-128 (-0.00 dB; -100.00 %)");
}

TEST(StatisticsCommand, CancelEndsQuietlyWithoutADialog) {
  auto document = MakeDocument(tsytest::Constant(5000, 1, 3), 1);
  // The setting belongs to the host and not to the document, so it is put back to 0 after the run.
  tsyhost::CancelAfterUpdates(1);
  const Report report = RunStatistics(*document);
  tsyhost::CancelAfterUpdates(0);
  EXPECT_FALSE(report.shown);
  // A cancelled run leaves the flags at 0, and RunStatistics has already checked that the command
  // still returns 0.
  EXPECT_EQ(document->sound()->resultFlags, 0u);
}

TEST(StatisticsCommand, HelpButtonAsksForItsTopic) {
  auto document = MakeDocument({1, 2, 3}, 1);
  tsyhost::SetModalDialogHandler([](HWND dialog) {
    // Help has to be pressed before OK, because OK ends the dialog.
    SendMessage(dialog, WM_COMMAND, IDHELP, 0);
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  EXPECT_EQ(StatisticsProc(document->sound()), 0);
  tsyhost::SetModalDialogHandler({});
  EXPECT_EQ(tsyhost::LastHelpRequest(), (std::pair<int32_t, uint32_t>{1, 2202}));
}

}  // namespace
