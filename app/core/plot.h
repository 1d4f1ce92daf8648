// Charts of a command's parameters (--plot PATH): the curve a dialog edits,
// drawn with cairo as a labelled PNG (title, axes with units and ticks, a
// legend), from the parameter block the dialog accepted. The curve is the
// block's own points in their natural units; Envelope and Pitch Bend draw
// theirs over the selection's waveform on a time axis. Multi-Tap Delay's
// echo response is the impulse response of its taps and feedback loop in
// 1 ms steps, per channel with the taps' pans (without the low-pass and the
// modulation), at the wet level. Multi-Band Dynamics draws each band's
// gain reduction for a full-scale input (threshold - threshold / ratio)
// over the frequencies it covers, on a logarithmic frequency axis: a shelf
// from its edge to the axis' end, a band as a raised cosine of its width
// in octaves around its centre.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/module.h"
#include "host/document.h"
#include "host/session.h"

namespace tsyfx {

inline constexpr int kPlotWidth = 800;
inline constexpr int kPlotHeight = 500;
// Where the axes' ends fall in the picture, in pixels from its left and top:
// x.lo at kPlotX0, x.hi at kPlotX1, y.hi at kPlotY0, y.lo at kPlotY1 (the
// frame around them lies kPlotInset pixels further out).
inline constexpr double kPlotInset = 6;
inline constexpr double kPlotX0 = 80 + kPlotInset, kPlotX1 = kPlotWidth - 24 - kPlotInset;
inline constexpr double kPlotY0 = 48 + kPlotInset, kPlotY1 = kPlotHeight - 64 - kPlotInset;

struct PlotAxis {
  std::string label;  // with its unit: "input level (dB)"
  double lo = 0;
  double hi = 1;
  bool log = false;  // a logarithmic axis (lo above 0), ticks at 1, 2 and 5 times the powers of ten
};

struct PlotSeries {
  std::string name;
  std::vector<std::pair<double, double>> points;
  double red = 0, green = 0, blue = 0;
  bool dashed = false;
  bool stems = false;  // each point a line up from the axis' bottom, no joining line
  bool dots = true;    // a dot on each point of a joined line (the points a user set)
};

struct Plot {
  std::string title;
  PlotAxis x, y;
  // The waveform behind the curves: per column x, the lowest and highest
  // value on the y axis (empty: none).
  struct Column {
    double x, lo, hi;
  };
  std::vector<Column> waveform;
  std::string waveformName;
  std::vector<PlotSeries> series;
};

// Whether this build draws charts (the Windows build has no cairo; there
// --plot is a usage error, for the reason below).
bool PlotsAvailable();
inline constexpr const char* kNoPlotsReason = "charts are not drawn by the Windows build, which has no cairo";

// The chart of the command for the accepted block (outcome) over the
// document's selection; nothing when tsyfx draws no chart for the command.
std::optional<Plot> CommandPlot(const Command& command, const tsyhost::PresetOutcome& outcome,
                                tsyhost::Document& document);

// Draws plot as a kPlotWidth x kPlotHeight PNG file at path (through a temp
// file and a rename). Throws Error (kFile).
void WritePlotPng(const Plot& plot, const std::string& path);

// Tick values for an axis from lo to hi: steps of 1, 2 or 5 times a power of
// ten, about count of them, all within [lo, hi].
std::vector<double> AxisTicks(double lo, double hi, int count);

}  // namespace tsyfx
