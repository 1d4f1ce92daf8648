// The host's progress bar: a one-line bar on standard error (when asked for
// and standard error is a terminal) and the cancel that the module sees as
// a 0 from ProgressUpdateEx.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "frame/host/tsyusr32.h"
#include "host/session.h"
#include "host/ui/progress_line.h"

namespace tsyhost {

namespace {

std::atomic<bool> cancelFlag{false};
// Set when ProgressUpdateEx has answered 0, for whatever reason.
std::atomic<bool> answeredCancel{false};
std::atomic<int> interrupts{0};

struct Progress {
  bool visible = false;   // asked for and standard error is a terminal
  bool prepared = false;  // between ProgressPrepare and ProgressUnprepare
  std::string title;
  uint32_t total = 0;
  uint32_t done = 0;
  bool drawn = false;
  std::chrono::steady_clock::time_point lastDraw{};
  // CancelAfterUpdates: calls still answered 1 (0: the hook is off).
  uint32_t cancelAfter = 0;
  uint32_t updates = 0;
  // CancelOnceAtUpdate: calls left before the one answered 0 (0: the hook is off).
  uint32_t cancelOnceIn = 0;
};

Progress& P() {
  static Progress progress;
  return progress;
}

constexpr auto kRedrawInterval = std::chrono::milliseconds(50);  // at most 20 redraws a second

void Clear() {
  Progress& p = P();
  if (!p.drawn) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  p.drawn = false;
}

void Draw(bool force) {
  Progress& p = P();
  if (!p.visible) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && p.drawn && now - p.lastDraw < kRedrawInterval) return;
  p.lastDraw = now;
  constexpr int kWidth = 30;
  const std::string title = p.title.empty() ? std::string("Working") : p.title;
  if (p.total > 0) {
    const double fraction = std::min(1.0, static_cast<double>(p.done) / p.total);
    const int filled = static_cast<int>(fraction * kWidth);
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(kWidth - filled), '.');
    std::fprintf(stderr, "\r\033[K%s [%s] %3d%%", title.c_str(), bar.c_str(), static_cast<int>(fraction * 100.0));
  } else {
    std::fprintf(stderr, "\r\033[K%s ...", title.c_str());
  }
  std::fflush(stderr);
  p.drawn = true;
}

void OnInterrupt(int) {
  // A second Ctrl-C while the first is still pending ends the program.
  if (interrupts.fetch_add(1) >= 1 && cancelFlag.load()) {
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    return;
  }
  cancelFlag.store(true);
  static const char kNote[] = "\ntsyfx: cancelling (press Ctrl-C again to quit)\n";
  const ssize_t written = write(STDERR_FILENO, kNote, sizeof(kNote) - 1);
  (void)written;
}

}  // namespace

void ClearProgressLine() { Clear(); }

void SetProgressVisible(bool visible) { P().visible = visible && isatty(STDERR_FILENO) != 0; }

#ifdef _WIN32
// The console's Ctrl-C comes on a thread of its own; it is handled as the
// signal is elsewhere.
static BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT) return FALSE;
  OnInterrupt(SIGINT);
  return TRUE;
}

void InstallInterruptHandler() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }
#else
void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
}
#endif

void RequestCancel() { cancelFlag.store(true); }

void ClearCancel() {
  cancelFlag.store(false);
  interrupts.store(0);
  answeredCancel.store(false);
}

bool CancelRequested() { return cancelFlag.load(); }

bool ProgressCancelled() { return answeredCancel.load(); }

void CancelAfterUpdates(uint32_t n) {
  P().cancelAfter = n;
  P().updates = 0;
}

void CancelOnceAtUpdate(uint32_t n) { P().cancelOnceIn = n; }

namespace {
constexpr size_t kPhasesKept = 256;
std::vector<std::pair<std::string, uint32_t>>& Phases() {
  static std::vector<std::pair<std::string, uint32_t>> phases;
  return phases;
}
}  // namespace

std::vector<std::pair<std::string, uint32_t>> ProgressPhases() { return Phases(); }

void ClearProgressPhases() { Phases().clear(); }

}  // namespace tsyhost

using tsyhost::P;

extern "C" {

void ProgressPrepare(HWND, ProgressBlock*, const char* text, int32_t, uint32_t) {
  auto& p = P();
  p.prepared = true;
  p.title = text != nullptr ? text : "";
  p.total = 0;
  p.done = 0;
}

void ProgressInitEx(HWND, ProgressBlock*, const char* title, uint32_t total) {
  auto& phases = tsyhost::Phases();
  if (phases.size() == tsyhost::kPhasesKept) phases.erase(phases.begin());
  phases.emplace_back(title != nullptr ? title : "", total);
  auto& p = P();
  if (title != nullptr) p.title = title;
  p.total = total;
  p.done = 0;
  tsyhost::Draw(true);
}

int32_t ProgressUpdateEx(ProgressBlock*, int32_t, uint32_t done, int32_t) {
  auto& p = P();
  const bool cancelOnce = p.cancelOnceIn != 0 && --p.cancelOnceIn == 0;
  if (cancelOnce || (p.cancelAfter != 0 && ++p.updates >= p.cancelAfter) ||
      tsyhost::cancelFlag.load(std::memory_order_relaxed)) {
    tsyhost::answeredCancel.store(true);
    return 0;
  }
  if (p.visible) {
    p.done = done;
    tsyhost::Draw(false);
  }
  return 1;
}

void ProgressEnd(ProgressBlock*) {
  P().done = P().total;
  tsyhost::Clear();
}

void ProgressUnprepare(ProgressBlock*) {
  tsyhost::Clear();
  auto& p = P();
  p.prepared = false;
  p.title.clear();
  p.total = 0;
  p.done = 0;
}

}  // extern "C"
