/*
 * Turns the parameter block a dialog accepted into a chart and draws it as a PNG. CommandPlot
 * picks a builder by the command's slug; the builders read fields by name through FieldValues,
 * convert the block's units and fill a Plot with axes, series and perhaps a waveform. WritePlotPng
 * then paints that Plot through one Mapping from values to pixels, back to front: waveform, grid
 * and labels, curves, legend. The builders draw nothing and the drawing code knows no command, so
 * a new chart needs a builder and a slug, and new drawing code just when Plot cannot express it.
 */
#include "app/core/plot.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "app/core/error.h"
#include "frame/field_table.h"
#include "host/files.h"

namespace tsyfx {
namespace {

// The frame around the plot area.
constexpr double kLeft = kPlotX0 - kPlotInset, kRight = kPlotX1 + kPlotInset;
// With the present sizes the frame runs from 80 to 776 across and 48 to 436 down. WritePlotPng
// clips to it rather than to the plot area, so a dot of radius 3.5 on an axis end is drawn whole.
constexpr double kTop = kPlotY0 - kPlotInset, kBottom = kPlotY1 + kPlotInset;
// Frames read per call while the waveform is summed up.
constexpr uint32_t kChunkFrames = 32768;
// A curve's position axis: the selection's end, in 500ths.
constexpr double kPositionUnits = 500;

// The words of a field of the accepted block, by name; empty when absent.
std::vector<int32_t> FieldValues(const tsyhost::PresetOutcome& outcome, const char* name) {
  // The block holds its fields back to back without names, so a field's place is the sum of the
  // word counts of the fields before it in the table.
  const rsrc::FieldTable* table = tsyhost::FindFieldTable(outcome.instance, outcome.dialogId);
  uint32_t offset = 0;
  for (uint32_t i = 0; table != nullptr && i < table->fieldCount; ++i) {
    const rsrc::FieldInfo& field = table->fields[i];
    const uint32_t words = FieldWords(field);
    // A field that would run past the block's end counts as absent, so callers must handle an
    // empty result and pick their own default.
    if (field.name != nullptr && std::strcmp(field.name, name) == 0 && offset + words <= outcome.block.size()) {
      return std::vector<int32_t>(outcome.block.begin() + offset, outcome.block.begin() + offset + words);
    }
    // Unnamed fields and fields that do not match still take up room; skipping this for one of
    // them would shift whatever is read after it.
    offset += words;
  }
  return {};
}

// The x:y pairs of a Points field (count first).
std::vector<std::pair<double, double>> Points(const std::vector<int32_t>& words) {
  std::vector<std::pair<double, double>> points;
  if (words.empty()) return points;
  // The stored count is not relied on: a negative one becomes 0, and a large one is cut to the
  // pairs present. Seven words hold at most three pairs, even when the first says 5.
  const size_t count = std::min<size_t>(static_cast<size_t>(std::max(words[0], 0)), (words.size() - 1) / 2);
  for (size_t i = 0; i < count; ++i) points.emplace_back(words[1 + 2 * i], words[2 + 2 * i]);
  return points;
}

// The selection's waveform in columns: for each, the lowest and highest
// sample of every channel as a fraction of full scale.
std::vector<Plot::Column> Waveform(tsyhost::Document& document, double seconds0, double rate) {
  const SoundData* sound = document.sound();
  const uint32_t first = static_cast<uint32_t>(std::max(sound->selStart, 0));
  // selEnd is the last selected frame itself, not the one after it, hence the + 1 in the frame
  // count below.
  const uint32_t last = std::min<uint32_t>(static_cast<uint32_t>(std::max(sound->selEnd, 0)), document.length() - 1);
  const uint32_t frames = last >= first ? last - first + 1 : 0;
  // One column per pixel of the plot area, 684 with the present sizes.
  const int columns = static_cast<int>(kPlotX1 - kPlotX0);
  std::vector<Plot::Column> out(static_cast<size_t>(columns));
  // Columns start with lo above hi, so the first sample that falls in one replaces both. The time
  // is that of the column's middle, which lets WritePlotPng floor it to exactly one pixel.
  for (int c = 0; c < columns; ++c) out[c] = {seconds0 + (c + 0.5) * frames / columns / rate, 1.0, -1.0};
  const uint32_t channels = document.channels();
  std::vector<int16_t> buffer(static_cast<size_t>(kChunkFrames) * channels);
  for (uint32_t at = 0; at < frames;) {
    const uint32_t n = std::min(kChunkFrames, frames - at);
    // A failed read ends the scan without an error; the chart then shows the waveform as far as it
    // was read.
    if (!document.ReadFrames(first + at, n, buffer.data())) break;
    for (uint32_t i = 0; i < n; ++i) {
      // The product needs 64 bits: frame 10,000,000 times 684 columns is already past the 32-bit
      // range. As at + i stays below frames, the index stays below columns.
      Plot::Column& column = out[static_cast<size_t>(uint64_t{at + i} * columns / frames)];
      for (uint32_t ch = 0; ch < channels; ++ch) {
        const double v = buffer[static_cast<size_t>(i) * channels + ch] / 32768.0;
        column.lo = std::min(column.lo, v);
        column.hi = std::max(column.hi, v);
      }
    }
    at += n;
  }
  // With fewer frames than columns some get no sample and still have lo above hi; they are dropped
  // here, as their start values would otherwise be drawn as a full-height bar.
  out.erase(std::remove_if(out.begin(), out.end(), [](const Plot::Column& c) { return c.lo > c.hi; }), out.end());
  return out;
}

// The selection's start and length in seconds.
std::pair<double, double> SelectionSeconds(tsyhost::Document& document) {
  const SoundData* sound = document.sound();
  const double rate = document.sampleRate();
  const double first = std::max(sound->selStart, 0);
  // An end before the start is raised to the start, so the length is then one frame and the time
  // axis does not collapse. Frames 0 to 44099 at 44100 Hz give a start of 0 and a length of 1 s.
  const double last = std::max(sound->selEnd, sound->selStart);
  return {first / rate, (last - first + 1) / rate};
}

// A curve over the selection: positions in 500ths become seconds.
Plot CurveOverWaveform(tsyhost::Document& document, const std::vector<std::pair<double, double>>& points,
                       double yScale) {
  // The result has exactly one series, which the callers name through series[0], and a waveform
  // still in fractions of full scale, which they must bring to their own y axis.
  Plot plot;
  const auto [start, length] = SelectionSeconds(document);
  plot.x = {"time (s)", start, start + length};
  PlotSeries curve;
  for (const auto& [position, value] : points) {
    // With a selection from 1 s to 3 s, position 250 lands at 1 + 250 / 500 * 2 = 2 s.
    curve.points.emplace_back(start + position / kPositionUnits * length, value * yScale);
  }
  curve.blue = 0.8;
  curve.green = 0.2;
  plot.series.push_back(curve);
  plot.waveform = Waveform(document, start, document.sampleRate());
  return plot;
}

Plot EnvelopePlot(const tsyhost::PresetOutcome& outcome, tsyhost::Document& document) {
  Plot plot = CurveOverWaveform(document, Points(FieldValues(outcome, "points")), 1.0);
  plot.title = "Envelope: gain over the selection";
  plot.y = {"level (% of full scale)", 0, 100};
  plot.series[0].name = "envelope (%)";
  // The waveform's peak level in percent, from 0.
  for (Plot::Column& column : plot.waveform) {
    // hi has to be computed before lo is cleared, since the peak may be on the negative side: lo
    // -0.5 and hi 0.3 give a bar from 0 to 50.
    column.hi = 100 * std::max(-column.lo, column.hi);
    column.lo = 0;
  }
  plot.waveformName = "waveform peak (%)";
  return plot;
}

Plot PitchBendPlot(const tsyhost::PresetOutcome& outcome, tsyhost::Document& document) {
  const std::vector<int32_t> range = FieldValues(outcome, "bendRange");
  // At least 1, because the range is also both ends of the y axis and a range of 0 would make
  // Mapping::Y divide by zero.
  const double semitones = range.empty() ? 1 : std::max(range[0], 1);
  // An offset of 100 % is the whole bend range.
  Plot plot = CurveOverWaveform(document, Points(FieldValues(outcome, "points")), semitones / 100);
  plot.title = "Pitch Bend: pitch change over the selection";
  plot.y = {"pitch change (semitones)", -semitones, semitones};
  plot.series[0].name = "bend (semitones)";
  for (Plot::Column& column : plot.waveform) {
    // The waveform's -1 to 1 is stretched to fill the axis; its height carries no pitch.
    column.lo *= semitones;
    column.hi *= semitones;
  }
  plot.waveformName = "waveform (scaled to the axis)";
  return plot;
}

Plot DynamicsPlot(const tsyhost::PresetOutcome& outcome) {
  Plot plot;
  plot.title = "Graphic Dynamics: transfer curve";
  PlotSeries curve;
  curve.name = "output against input";
  curve.red = 0.8;
  // The axes reach down to -84 dB, or further when a point lies lower. Both share the same lower
  // end, so the unity line runs from corner to corner.
  double lowest = -84;
  for (const auto& [input, output] : Points(FieldValues(outcome, "points"))) {
    // The block's levels are in tenths of a dB: -240 is drawn at -24.
    curve.points.emplace_back(input / 10, output / 10);
    lowest = std::min({lowest, input / 10, output / 10});
  }
  plot.x = {"input level (dB)", lowest, 0};
  plot.y = {"output level (dB)", lowest, 0};
  PlotSeries unity;
  unity.name = "unity (1:1)";
  unity.points = {{lowest, lowest}, {0, 0}};
  unity.red = unity.green = unity.blue = 0.55;
  unity.dashed = true;
  // Series are painted in this order, so the curve lies over the unity line.
  plot.series = {unity, curve};
  return plot;
}

// The echo response's floor and its longest and shortest time axis.
constexpr double kEchoFloorDb = -60;
// The axis length in EchoPlot is a multiple of the shorter value, so the longer one should stay a
// multiple of it too.
constexpr int kEchoMinMs = 500, kEchoMaxMs = 5000;

// 10^(dB / 20) for a level in 0.1 dB; -800 and below is silence.
double LevelFactor(int32_t tenths) { return tenths <= -800 ? 0.0 : std::pow(10.0, tenths / 200.0); }

// The impulse response of the taps and the feedback loop, in 1 ms steps:
// each tap reads the loop at its delay with its gain (split by its pan on
// stereo sound: the far side gets the gain times (100 - |pan|) / 100); the
// loop takes the taps' sum (the mean of both sides on stereo) times
// feedback / (100 x the gains' sum, at least 1).
Plot EchoPlot(const tsyhost::PresetOutcome& outcome, tsyhost::Document& document) {
  const std::vector<int32_t> delays = FieldValues(outcome, "tapDelays"), gains = FieldValues(outcome, "tapGains"),
                             pans = FieldValues(outcome, "tapPans"), tapCount = FieldValues(outcome, "taps"),
                             wet = FieldValues(outcome, "wetLevel"), feedback = FieldValues(outcome, "feedback");
  const bool stereo = document.channels() == 2;
  // A present tap count is raised to at least 1, then cut to the shortest of the three lists so
  // that indexing stays inside each of them. Without the count field there are no taps and the
  // chart has no echoes.
  const size_t taps = std::min<size_t>(tapCount.empty() ? 0 : static_cast<size_t>(std::max(tapCount[0], 1)),
                                       std::min({delays.size(), gains.size(), pans.size()}));
  std::vector<double> left(taps), right(taps);
  double sum = 0;
  int longest = 1;
  for (size_t i = 0; i < taps; ++i) {
    const double g = gains[i] * 0.01;
    const int32_t p = stereo ? pans[i] : 0;
    // A pan of 50 leaves the right side at the full gain g and gives the left g * 50 / 100; a
    // negative pan weakens the right side in the same way. Mono sound uses pan 0, so left alone
    // holds the gains.
    left[i] = p > 0 ? g * (100 - p) / 100 : g;
    right[i] = p < 0 ? g * (100 + p) / 100 : g;
    sum += stereo ? left[i] + right[i] : g;
    longest = std::max(longest, delays[i]);
  }
  sum = std::max(sum, 1.0);
  // Two mono taps with a gain of 100 make a sum of 2, so a feedback of 50 becomes a loop factor of
  // 50 / 200 = 0.25. The floor of 1 above also rules out a division by zero.
  const double fb = (feedback.empty() ? 0 : feedback[0]) / (sum * 100);
  const double gWet = LevelFactor(wet.empty() ? 0 : wet[0]);
  // Four times the longest delay, rounded up to the next 500 ms and held between the two limits:
  // 300 ms gives 1200, drawn as 1500.
  const int length = std::clamp((longest * 4 + kEchoMinMs - 1) / kEchoMinMs * kEchoMinMs, kEchoMinMs, kEchoMaxMs);
  std::vector<double> loop(static_cast<size_t>(length) + 1, 0.0);
  // The unit impulse goes in at time 0. The steps below begin at 1, so the input itself is not
  // drawn, just what the taps return.
  loop[0] = 1;
  PlotSeries l, r;
  l.name = stereo ? "left" : "response";
  r.name = "right";
  l.blue = 0.8;
  l.green = 0.2;
  r.red = 0.85;
  r.green = 0.3;
  l.stems = r.stems = true;
  double peak = kEchoFloorDb;
  // Values under the floor are left out rather than drawn at it, so a missing stem means an echo
  // below -60 dB. peak follows the loudest one kept and sets the top of the y axis.
  auto add = [&peak](PlotSeries& series, int n, double value) {
    if (value == 0) return;
    const double db = 20 * std::log10(std::fabs(value));
    if (db < kEchoFloorDb) return;
    series.points.emplace_back(n, db);
    peak = std::max(peak, db);
  };
  // Time has to run upwards: step n reads loop entries from earlier steps and then writes its own.
  for (int n = 1; n <= length; ++n) {
    double accL = 0, accR = 0;
    for (size_t i = 0; i < taps; ++i) {
      // A delay below 1 would read the entry this step has yet to fill; one above n would reach
      // back before the impulse.
      if (delays[i] < 1 || delays[i] > n) continue;
      accL += left[i] * loop[static_cast<size_t>(n - delays[i])];
      accR += right[i] * loop[static_cast<size_t>(n - delays[i])];
    }
    loop[static_cast<size_t>(n)] = fb * (stereo ? (accL + accR) * 0.5 : accL);
    // The wet level scales what is drawn and stays out of the loop, so it shifts the whole
    // response without changing its decay.
    add(l, n, accL * gWet);
    if (stereo) add(r, n, accR * gWet);
  }
  Plot plot;
  plot.title = stereo ? "Multi-Tap Delay: echo response, left and right" : "Multi-Tap Delay: echo response";
  plot.x = {"time after the input (ms)", 0, static_cast<double>(length)};
  // The top is 0 dB unless an echo is louder, then the next multiple of 6: a peak of 2 dB gives an
  // axis up to 6.
  plot.y = {"level (dB, relative to the input)", kEchoFloorDb, std::max(0.0, std::ceil(peak / 6) * 6)};
  plot.series.push_back(l);
  if (stereo) plot.series.push_back(r);
  return plot;
}

// The band graph's frequency axis.
constexpr double kBandLowHz = 20, kBandHighHz = 20000;

// Reads the fields band1Threshold, band1Amount and so on for each band shown. A missing field
// counts as 0, which draws a flat or default shape instead of failing.
Plot BandPlot(const tsyhost::PresetOutcome& outcome) {
  Plot plot;
  plot.title = "Multi-Band Dynamics: gain reduction of each band at full scale";
  plot.x = {"frequency (Hz)", kBandLowHz, kBandHighHz, true};
  const std::vector<int32_t> count = FieldValues(outcome, "bands");
  // The upper limit of 4 matches the rows of colours; raising it needs another colour for each
  // added band.
  const int bands = std::clamp(count.empty() ? 1 : count[0], 1, 4);
  const double colours[4][3] = {{0.0, 0.2, 0.8}, {0.85, 0.3, 0.0}, {0.1, 0.6, 0.2}, {0.6, 0.1, 0.6}};
  double deepest = -12;
  for (int b = 0; b < bands; ++b) {
    const std::string prefix = "band" + std::to_string(b + 1);
    auto value = [&](const char* name) {
      const std::vector<int32_t> v = FieldValues(outcome, (prefix + name).c_str());
      return v.empty() ? 0 : v[0];
    };
    // The amount is the ratio in tenths and a divisor below, hence at least 1. A threshold of -240
    // and an amount of 20 (2:1) give (-240 + 120) / 10 = -12 dB.
    const int32_t threshold = value("Threshold"), amount = std::max(value("Amount"), 1), type = value("Type");
    // Tenths of a dB: a full-scale input is threshold below the threshold,
    // and comes out threshold / ratio below it.
    const double depth = (threshold - threshold * 10.0 / amount) / 10;
    // Kept within the axis because the logarithmic mapping needs values above 0; a missing
    // frequency lands at 20 Hz.
    const double frequency = std::clamp<double>(value("Frequency"), kBandLowHz, kBandHighHz);
    PlotSeries series;
    series.name = "band " + std::to_string(b + 1) + (type == 0 ? " (low shelf)" : type == 2 ? " (high shelf)" : "");
    series.red = colours[b][0];
    series.green = colours[b][1];
    series.blue = colours[b][2];
    if (type == 0 || type == 2) {  // shelves: 0 low, 2 high
      const double end = type == 0 ? kBandLowHz : kBandHighHz;
      // Flat at depth from the axis end to the corner frequency, then straight up to 0 there. For
      // a high shelf the points run from right to left, which draws the same line.
      series.points = {{end, depth}, {frequency, depth}, {frequency, 0}};
    } else {
      // The 81 points below are samples of a shape, not points someone set, so they get no dots.
      series.dots = false;
      // The width is in tenths of an octave and this is half of it: 20 gives 1 octave to either
      // side, so a band at 1000 Hz spans 500 to 2000 Hz.
      const double halfOctaves = value("Width") / 20.0;
      for (int k = -40; k <= 40; ++k) {
        const double octaves = halfOctaves * k / 40;
        // The cosine term is 1 at the centre (full depth), a half at k = 20 and 0 at both edges.
        series.points.emplace_back(frequency * std::pow(2, octaves), depth * 0.5 * (1 + std::cos(M_PI * k / 40)));
      }
    }
    deepest = std::min(deepest, depth);
    plot.series.push_back(series);
  }
  // Rounded down to a multiple of 6 for even ticks: a deepest band of -20 dB gives -24. The axis
  // reaches at least -12.
  plot.y = {"gain reduction (dB)", std::floor(deepest / 6) * 6, 0};
  return plot;
}

// Where a value falls in the plot area, in pixels; x0 .. y1 is the frame.
struct Mapping {
  // The plot is held by pointer, so it must outlive the mapping.
  double x0, x1, y0, y1;
  const Plot* plot;
  double X(double v) const {
    // Values below lo are pulled up to it, which keeps the logarithm defined for lo above 0. On 20
    // to 20000 Hz, 200 Hz falls at log 10 / log 1000, a third of the way. Values above hi map past
    // the plot area and are left to the clip.
    const double t = plot->x.log ? std::log(std::max(v, plot->x.lo) / plot->x.lo) / std::log(plot->x.hi / plot->x.lo)
                                 : (v - plot->x.lo) / (plot->x.hi - plot->x.lo);
    return kPlotX0 + t * (kPlotX1 - kPlotX0);
  }
  // Pixels count downwards, so the value is subtracted from the bottom: y.lo lands on kPlotY1 and
  // y.hi on kPlotY0.
  double Y(double v) const { return kPlotY1 - (v - plot->y.lo) / (plot->y.hi - plot->y.lo) * (kPlotY1 - kPlotY0); }
};

// Prints as many decimals as the step needs: 2 for 0.05, none from 1 upwards. The 1e-9 keeps a
// step of 0.1 at one decimal when its logarithm comes out a hair off, and a tiny remainder from
// adding up steps prints as 0 instead of -0.
std::string TickText(double value, double step) {
  char text[32];
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value) < step / 1e6 ? 0.0 : value);
  return text;
}

// The alignment says which part of the drawn text sits on (x, y): 0 its left or top edge, 0.5 the
// middle, 1 its right or bottom edge. Subtracting the bearings aligns the inked box rather than
// cairo's text origin.
void Text(cairo_t* cr, const std::string& text, double x, double y, double alignX, double alignY) {
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_move_to(cr, x - extents.width * alignX - extents.x_bearing, y - extents.height * alignY - extents.y_bearing);
  cairo_show_text(cr, text.c_str());
}

void DrawAxes(cairo_t* cr, const Mapping& m, const Plot& plot) {
  cairo_set_font_size(cr, 12);
  cairo_set_line_width(cr, 1);
  std::vector<double> xs = AxisTicks(plot.x.lo, plot.x.hi, 8);
  if (plot.x.log) {
    // Even steps would crowd a logarithmic axis, so 1, 2 and 5 times each decade replace them. For
    // a lower end of 20 the decades start at 10, and the bounds test, slightly widened for
    // rounding, drops 10 but keeps 20.
    xs.clear();
    for (double decade = std::pow(10, std::floor(std::log10(plot.x.lo))); decade <= plot.x.hi; decade *= 10)
      for (double m : {1.0, 2.0, 5.0})
        if (m * decade >= plot.x.lo * (1 - 1e-9) && m * decade <= plot.x.hi * (1 + 1e-9)) xs.push_back(m * decade);
  }
  const std::vector<double> ys = AxisTicks(plot.y.lo, plot.y.hi, 6);
  // The spacing of the first two ticks sets the decimals of the labels; with a single tick or none
  // it falls back to 1.
  const double xStep = xs.size() > 1 ? xs[1] - xs[0] : 1, yStep = ys.size() > 1 ? ys[1] - ys[0] : 1;
  for (double v : xs) {
    // A one-pixel line is sharp when its centre lies on a half pixel; on a whole one cairo would
    // smear it over two.
    const double x = std::round(m.X(v)) + 0.5;
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, x, m.y0);
    cairo_line_to(cr, x, m.y1);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, x, m.y1);
    cairo_line_to(cr, x, m.y1 + 5);
    cairo_stroke(cr);
    Text(cr, plot.x.log ? TickText(v, 1) : TickText(v, xStep), x, m.y1 + 8, 0.5, 0);
  }
  for (double v : ys) {
    const double y = std::round(m.Y(v)) + 0.5;
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, m.x0, y);
    cairo_line_to(cr, m.x1, y);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, m.x0 - 5, y);
    cairo_line_to(cr, m.x0, y);
    cairo_stroke(cr);
    Text(cr, TickText(v, yStep), m.x0 - 8, y, 1, 0.5);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, m.x0 + 0.5, m.y0 + 0.5, m.x1 - m.x0, m.y1 - m.y0);
  cairo_stroke(cr);
  cairo_set_font_size(cr, 13);
  Text(cr, plot.x.label, (m.x0 + m.x1) / 2, kPlotHeight - 12, 0.5, 1);
  // The rotation is undone by the restore below; without it the title would be drawn sideways.
  cairo_save(cr);
  cairo_translate(cr, 18, (m.y0 + m.y1) / 2);
  cairo_rotate(cr, -M_PI / 2);
  Text(cr, plot.y.label, 0, 0, 0.5, 0.5);
  cairo_restore(cr);
  cairo_set_font_size(cr, 16);
  Text(cr, plot.title, kPlotWidth / 2.0, kTop / 2, 0.5, 0.5);
}

// Expects to run last, as its nearly opaque box covers what lies under it.
void DrawLegend(cairo_t* cr, const Mapping& m, const Plot& plot) {
  // A null series marks the waveform's row. The other pointers point into plot.series, which must
  // not change while the entries are in use.
  struct Entry {
    std::string name;
    const PlotSeries* series;
  };
  std::vector<Entry> entries;
  if (!plot.waveform.empty()) entries.push_back({plot.waveformName, nullptr});
  for (const PlotSeries& series : plot.series) entries.push_back({series.name, &series});
  cairo_set_font_size(cr, 12);
  double width = 0;
  for (const Entry& entry : entries) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, entry.name.c_str(), &extents);
    width = std::max(width, extents.x_advance);
  }
  // 48 is the 40 pixels before the text, with the sample line inside them, plus 8 after it; three
  // rows make a box 62 high.
  const double row = 18, boxW = width + 48, boxH = row * entries.size() + 8;
  // The corner where the box hides the least of the curves.
  double left = m.x1 - boxW - 10, top = m.y0 + 10;
  size_t fewest = SIZE_MAX;
  for (const auto& [cornerX, cornerY] : {std::pair{m.x1 - boxW - 10, m.y0 + 10}, std::pair{m.x0 + 10, m.y0 + 10},
                                         std::pair{m.x1 - boxW - 10, m.y1 - boxH - 10},
                                         std::pair{m.x0 + 10, m.y1 - boxH - 10}}) {
    size_t hidden = 0;
    for (const PlotSeries& series : plot.series) {
      for (size_t i = 0; i + 1 < series.points.size(); ++i) {
        // Each segment is sampled at 51 places, and those inside the box at this corner are
        // counted.
        for (int k = 0; k <= 50; ++k) {
          const double t = k / 50.0;
          const double x = m.X(series.points[i].first + t * (series.points[i + 1].first - series.points[i].first));
          const double y = m.Y(series.points[i].second + t * (series.points[i + 1].second - series.points[i].second));
          hidden += x >= cornerX && x <= cornerX + boxW && y >= cornerY && y <= cornerY + boxH;
        }
      }
    }
    // A tie keeps the earlier corner, in the order top right, top left, bottom right, bottom left.
    if (hidden < fewest) {
      fewest = hidden;
      left = cornerX;
      top = cornerY;
    }
  }
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_rectangle(cr, left, top, boxW, boxH);
  // Keeps the rectangle as the current path, so the stroke below outlines the same box.
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  for (size_t i = 0; i < entries.size(); ++i) {
    const double y = top + 4 + row * (i + 0.5);
    if (entries[i].series == nullptr) {
      cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
      cairo_rectangle(cr, left + 8, y - 5, 24, 10);
      cairo_fill(cr);
    } else {
      const PlotSeries& s = *entries[i].series;
      cairo_set_source_rgb(cr, s.red, s.green, s.blue);
      cairo_set_line_width(cr, 2);
      const double dash[] = {6, 4};
      cairo_set_dash(cr, dash, s.dashed ? 2 : 0, 0);
      cairo_move_to(cr, left + 8, y);
      cairo_line_to(cr, left + 32, y);
      cairo_stroke(cr);
      cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    Text(cr, entries[i].name, left + 40, y, 0, 0.5);
  }
}

// Called by cairo with successive pieces of the PNG. The error text is dropped here because cairo
// passes back a status alone; WritePlotPng asks the file for the cause afterwards.
cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  std::string error;
  return static_cast<tsyhost::AtomicWrite*>(closure)->Write(data, length, &error) ? CAIRO_STATUS_SUCCESS
                                                                                  : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

std::vector<double> AxisTicks(double lo, double hi, int count) {
  std::vector<double> ticks;
  // Written as a negation so that a NaN bound also gives no ticks.
  if (!(hi > lo) || count < 1) return ticks;
  const double raw = (hi - lo) / count;
  const double power = std::pow(10, std::floor(std::log10(raw)));
  double step = power;
  // Takes the first round step not below the raw one. -84 to 0 with count 8 gives raw 10.5 and
  // power 10, so the step is 20 and the ticks are -80, -60, -40, -20 and 0.
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    if (step >= raw) break;
  }
  // The small tolerances keep a tick on lo or hi that rounding has pushed just outside.
  for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi + step * 1e-9; v += step) ticks.push_back(v);
  return ticks;
}

bool PlotsAvailable() { return true; }

// The slugs and the field names in the builders are plain strings: a renamed slug yields no chart,
// and a renamed field quietly falls back to the builder's default.
std::optional<Plot> CommandPlot(const Command& command, const tsyhost::PresetOutcome& outcome,
                                tsyhost::Document& document) {
  if (command.slug == "envelope") return EnvelopePlot(outcome, document);
  if (command.slug == "pitch-bend") return PitchBendPlot(outcome, document);
  if (command.slug == "graphic-dynamics") return DynamicsPlot(outcome);
  if (command.slug == "multi-tap-delay") return EchoPlot(outcome, document);
  if (command.slug == "multi-band-dynamics") return BandPlot(outcome);
  return std::nullopt;
}

void WritePlotPng(const Plot& plot, const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPlotWidth, kPlotHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  Mapping m{kLeft, kRight, kTop, kBottom, &plot};

  cairo_save(cr);
  cairo_rectangle(cr, m.x0, m.y0, m.x1 - m.x0, m.y1 - m.y0);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
  for (const Plot::Column& column : plot.waveform) {
    // Columns are one pixel wide and at least one high, so silence still shows as a thin line. The
    // rectangles gather in one path that is filled once after the loop.
    const double x = std::floor(m.X(column.x));
    const double top = m.Y(column.hi), bottom = m.Y(column.lo);
    cairo_rectangle(cr, x, top, 1, std::max(bottom - top, 1.0));
  }
  cairo_fill(cr);
  cairo_restore(cr);
  // Drawn between waveform and curves, with the clip lifted because the tick labels lie outside
  // the frame.
  DrawAxes(cr, m, plot);

  cairo_save(cr);
  cairo_rectangle(cr, m.x0, m.y0, m.x1 - m.x0, m.y1 - m.y0);
  cairo_clip(cr);
  for (const PlotSeries& series : plot.series) {
    cairo_set_source_rgb(cr, series.red, series.green, series.blue);
    cairo_set_line_width(cr, 2);
    const double dash[] = {6, 4};
    cairo_set_dash(cr, dash, series.dashed ? 2 : 0, 0);
    if (series.stems) {
      // One crisp pixel column each.
      cairo_set_line_width(cr, 1);
      for (const auto& [vx, vy] : series.points) {
        // Move and line pairs add separate stems to one path, stroked together after the loop.
        cairo_move_to(cr, std::round(m.X(vx)) + 0.5, m.Y(plot.y.lo));
        cairo_line_to(cr, std::round(m.X(vx)) + 0.5, m.Y(vy));
      }
      cairo_stroke(cr);
      continue;
    }
    for (size_t i = 0; i < series.points.size(); ++i) {
      const double x = m.X(series.points[i].first), y = m.Y(series.points[i].second);
      i == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    // Dots mark points of solid lines; dashed reference lines and sampled shapes go without.
    if (!series.dashed && series.dots) {
      for (const auto& [vx, vy] : series.points) {
        cairo_arc(cr, m.X(vx), m.Y(vy), 3.5, 0, 2 * M_PI);
        cairo_fill(cr);
      }
    }
  }
  cairo_restore(cr);
  DrawLegend(cr, m, plot);
  cairo_destroy(cr);

  tsyhost::AtomicWrite file;
  std::string why;
  if (!file.Begin(path, &why)) {
    cairo_surface_destroy(surface);
    throw Error(ExitStatus::kFile, path + ": cannot write: " + why);
  }
  // The status is kept, not acted on at once, so that the surface and caches are released on
  // failure too.
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, WriteToFile, &file);
  cairo_surface_destroy(surface);
  // A chart is drawn once in a run: the font caches cairo and fontconfig
  // keep for the process are given back now that nothing of cairo is alive.
  cairo_debug_reset_static_data();
  FcFini();
  if (status != CAIRO_STATUS_SUCCESS) {
    throw Error(ExitStatus::kFile, path + ": cannot write: " +
                                       (file.Failure() != 0 ? tsyhost::FileErrorText(file.Failure())
                                                            : std::string(cairo_status_to_string(status))));
  }
  // The file takes its place at path in this step, so a failure above does not leave a
  // half-written chart there.
  if (!file.Commit(&why)) throw Error(ExitStatus::kFile, path + ": cannot write: " + why);
}

}  // namespace tsyfx
