// The charts of --plot in the Windows build, which has no cairo (Debian
// packages none for mingw): none are drawn, and tsyfx.exe refuses --plot as
// a usage error before anything runs (PlotsAvailable).
#include "app/core/error.h"
#include "app/core/plot.h"

namespace tsyfx {

bool PlotsAvailable() { return false; }

std::optional<Plot> CommandPlot(const Command&, const tsyhost::PresetOutcome&, tsyhost::Document&) {
  return std::nullopt;
}

void WritePlotPng(const Plot&, const std::string& path) {
  throw Error(ExitStatus::kUsage, path + ": " + kNoPlotsReason);
}

}  // namespace tsyfx
