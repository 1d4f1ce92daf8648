// The host's progress bar: a one-line bar on standard error (when asked for
// and standard error is a terminal) and the cancel that the module sees as
// a 0 from ProgressUpdateEx.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "frame/host/tsyusr32.h"
#include "host/document.h"
#include "host/session.h"
#include "host/ui/progress_line.h"

namespace tsyhost {

namespace {

// Where the run stands for a signal: running, a cancel pending (the next
// progress update answers 0), or finishing (past the point where a cancel
// could still stop it: the result is being put in place).
enum RunState : int { kRunning = 0, kCancelling = 1, kFinishing = 2 };
std::atomic<int> runState{kRunning};
// Set when ProgressUpdateEx has answered 0, for whatever reason.
std::atomic<bool> answeredCancel{false};
// InterruptAtFinish: raise SIGINT just before (-1) or just after (1) the
// next FinishRun decides (0: never).
int interruptAtFinish = 0;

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

// Ctrl-C, a termination request and a hang-up cancel the run the first
// time. A second one while that cancel is pending, or a broken pipe, ends
// the program at once: the sound's files and the output's temp file are
// removed first, then the signal takes its default course. A signal that
// comes while the run is finishing is ignored: the run ends in a moment,
// as it would have without it.
// Answers true when the program must end now (the paths are removed then).
bool OnInterruption(bool interrupt, bool endNow) {
  int state = kRunning;
  if (!endNow && runState.compare_exchange_strong(state, kCancelling)) {
    static const char kInterruptNote[] = "\ntsyfx: cancelling (press Ctrl-C again to quit)\n";
    static const char kSignalNote[] = "\ntsyfx: cancelling\n";
    const auto written = write(STDERR_FILENO, interrupt ? kInterruptNote : kSignalNote,
                               interrupt ? sizeof(kInterruptNote) - 1 : sizeof(kSignalNote) - 1);
    (void)written;
    return false;
  }
  if (!endNow && state != kCancelling) return false;
  RemoveSignalExitPaths();
  return true;
}

#ifndef _WIN32
void OnSignal(int signal) {
  const int savedErrno = errno;
  if (OnInterruption(signal == SIGINT, signal == SIGPIPE)) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    std::raise(signal);  // delivered when this handler returns
  }
  errno = savedErrno;
}

constexpr int kHandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
#endif

}  // namespace

void ClearProgressLine() { Clear(); }

void SetProgressVisible(bool visible) { P().visible = visible && isatty(STDERR_FILENO) != 0; }

#ifdef _WIN32
// The console's Ctrl-C and Ctrl-Break come on a thread of their own and
// are handled as the signals are elsewhere; the second, answered FALSE,
// ends the process through the default handler. When the console closes
// or the session ends, the process ends after the handler: the paths are
// removed first.
static BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    return tsyhost::OnInterruption(event == CTRL_C_EVENT, false) ? FALSE : TRUE;
  }
  RemoveSignalExitPaths();
  return FALSE;
}

void InstallInterruptHandler() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

// A Ctrl-C as the console's handler takes it (raise(SIGINT) would end the
// process through the C runtime's default handler instead).
static void RaiseInterrupt() { OnConsoleControl(CTRL_C_EVENT); }
#else
void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  // One handler at a time: a second signal waits until the first is noted.
  sigemptyset(&action.sa_mask);
  for (const int signal : kHandledSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = SA_RESTART;
  for (const int signal : kHandledSignals) sigaction(signal, &action, nullptr);
}

static void RaiseInterrupt() { std::raise(SIGINT); }
#endif

void RequestCancel() { runState.store(kCancelling); }

void ClearCancel() {
  runState.store(kRunning);
  answeredCancel.store(false);
}

bool CancelRequested() { return runState.load() == kCancelling; }

bool FinishRun() {
  const int interrupt = std::exchange(interruptAtFinish, 0);
  if (interrupt < 0) RaiseInterrupt();
  int state = kRunning;
  const bool finishing = runState.compare_exchange_strong(state, kFinishing) || state == kFinishing;
  if (interrupt > 0) RaiseInterrupt();
  return finishing;
}

void InterruptAtFinish(int when) { interruptAtFinish = when; }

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
      tsyhost::runState.load(std::memory_order_relaxed) == tsyhost::kCancelling) {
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
