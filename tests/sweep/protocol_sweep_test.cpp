// The run protocol over the effect table: every command with a
// representative preset (several for commands with several engines), on
// the mono fixture and on the stereo one with both channels or only the
// right one chosen, run in process through the loaded module as tsyfx runs
// it (undo data kept, questions answered Yes).
//
//   undo after success      restores the sound bit for bit (samples, length,
//                           rate, regions, playlist, loops);
//   cancelled dialog        -1, the sound and the result flags untouched;
//   cancel                  at progress updates 1, 2, 3, 5, 8, ... while the
//                           run reaches them (from there on, or that update
//                           only): after the run's undo the sound is as
//                           before, and no fault is reported;
//   declined undo           the host answers the undo question with Cancel:
//                           -21, the sound and the result flags untouched,
//                           no undo entry;
//   allocation failure      at each allocation in turn: the low-memory
//                           message and the sound intact after the run's
//                           undo, or (where the command has a fallback) the
//                           run's normal output without a message;
//   temp-space failure      at each write of the temp file that needs new
//                           space (inserts and cuts) in turn: the temp-space
//                           message and the sound intact after the run's undo;
//   undo-data failure       at each write of undo data in turn: the run stops
//                           at its undo step (-21, the sound untouched), or,
//                           when the undo data was written after the change,
//                           the run gives its normal output.
//
// Every run must also give back every global memory block it took.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/faults.h"
#include "host/session.h"
#include "tests/sweep/sweep_support.h"

namespace {

struct SweepCase {
  const char* label;  // the test name's part
  const char* slug;
  const char* preset;  // built-in name or index; empty: the defaults
  std::vector<std::pair<std::string, std::string>> sets;
};

const std::vector<SweepCase>& Cases() {
  static const std::vector<SweepCase> cases = {
      {"AmplitudeModulation", "amplitude-modulation", "440 Hz AM", {}},
      {"Chorus", "chorus", "Chorus 1", {}},
      {"Flange", "flange-wah-wah", "", {}},
      {"WahWah", "flange-wah-wah", "Wah-wah 1", {}},
      {"Phaser", "flange-wah-wah", "Phaser 1", {}},
      {"Vibrato", "vibrato", "", {}},
      {"VibratoTrim", "vibrato", "", {{"trim", "1"}}},
      {"MultiTapDelay", "multi-tap-delay", "Small hall 1", {}},
      {"Reverb", "reverb", "", {}},
      {"NoiseGate", "noise-gate", "", {}},
      {"GraphicDynamics", "graphic-dynamics", "2:1 compression starting at -18 dB", {}},
      {"MultiBandDynamics", "multi-band-dynamics", "Anti-DTMF talk-off", {}},
      {"NormalizeRms", "normalize", "Normalize RMS to -16 dB (music)", {}},
      {"NormalizeLoud", "normalize", "Normalize RMS to -6 dB (very loud!)", {}},
      {"Envelope", "envelope", "Percussive", {}},
      {"TimeSpliceCompress", "time-compress-expand", "", {{"finalLength", "8500"}, {"stretchMode", "2"}}},
      {"TimeSpliceExpand", "time-compress-expand", "", {{"finalLength", "12000"}, {"stretchMode", "9"}}},
      {"TimeFoldCompress", "time-compress-expand", "", {{"finalLength", "8500"}, {"stretchMode", "19"}}},
      {"TimeFoldExpand", "time-compress-expand", "", {{"finalLength", "12000"}, {"stretchMode", "19"}}},
      {"TimeCrossingCompress", "time-compress-expand", "", {{"finalLength", "8500"}, {"stretchMode", "24"}}},
      {"TimeCrossingExpand", "time-compress-expand", "", {{"finalLength", "12000"}, {"stretchMode", "24"}}},
      {"Gapper", "gapper-snipper", "", {}},
      {"Snipper", "gapper-snipper", "Very fast clipper", {}},
      {"PitchShiftResample", "pitch-shift", "Fifth up", {}},
      {"PitchShiftSplice", "pitch-shift", "Fifth down", {{"preserveDuration", "1"}}},
      {"PitchShiftFold", "pitch-shift", "Fifth up", {{"preserveDuration", "1"}, {"mode", "19"}}},
      {"PitchShiftSpectral", "pitch-shift", "Fifth up", {{"preserveDuration", "1"}, {"mode", "23"}}},
      {"PitchBendUp", "pitch-bend", "Octave up", {}},
      {"PitchBendDown", "pitch-bend", "Octave down", {}},
      {"ResampleDown", "resample", "11,025 Hz with anti-alias filter", {}},
      {"ResampleUp", "resample", "48,000 Hz with anti-alias filter", {}},
      {"ResampleUnfiltered", "resample", "", {{"newRate", "32000"}, {"antiAlias", "0"}}},
      {"AutoTrimCrop", "auto-trim-crop", "Trim silence from ends", {}},
      {"PhraseConcatenator", "auto-trim-crop", "Phrase concatenator 1", {}},
      {"Statistics", "statistics", "", {}},
      {"Find", "find", "Find largest peak (maximum value)", {}},
      {"AutoRegion", "auto-region", "Drum beats", {}},
  };
  return cases;
}

constexpr const char* kLowMemory = "There is not enough memory to complete the operation.";
constexpr const char* kNoTempSpace = "You do not have enough temporary disk space to complete the operation.";
constexpr const char* kTempShrink = "An error has occured while reducing the size of the temporary file.";
constexpr int32_t kResultUndoCancelled = -21;
// Put in the sound's result flags before a run that must leave them alone.
constexpr uint32_t kUntouchedFlags = 0x5A5A;
// A run that reaches more points than this is taken to be stuck.
constexpr uint32_t kMostPoints = 400;

// Points reached per case and kind, printed at the end.
std::map<std::string, std::map<std::string, uint32_t>>& Figures() {
  static std::map<std::string, std::map<std::string, uint32_t>> figures;
  return figures;
}

// The columns: points reached per kind, the fault messages that came with
// a result of 0 (which the host must still treat as a failure), and runs.
constexpr const char* kFigureColumns[] = {"cancel", "allocation", "temp space", "undo data", "0 after fault", "runs"};

class FiguresPrinter : public ::testing::Environment {
 public:
  void TearDown() override {
    if (Figures().empty()) return;
    std::map<std::string, uint32_t> totals;
    std::printf("[ sweep    ] %-34s", "case");
    for (const char* kind : kFigureColumns) std::printf(" %13s", kind);
    std::printf("\n");
    for (const auto& [name, kinds] : Figures()) {
      std::printf("[ sweep    ] %-34s", name.c_str());
      for (const char* kind : kFigureColumns) {
        const auto found = kinds.find(kind);
        const uint32_t n = found == kinds.end() ? 0 : found->second;
        totals[kind] += n;
        std::printf(" %13u", n);
      }
      std::printf("\n");
    }
    std::printf("[ sweep    ] %-34s", "total");
    for (const char* kind : kFigureColumns) std::printf(" %13u", totals[kind]);
    std::printf("\n");
  }
};
const auto* const kFiguresPrinter = ::testing::AddGlobalTestEnvironment(new FiguresPrinter);

bool Shown(const tsysweep::HostScript& script, const std::string& text) {
  for (const auto& message : script.messages()) {
    if (message.first == text) return true;
  }
  return false;
}

std::string MessagesText(const tsysweep::HostScript& script) {
  std::string text;
  for (const auto& message : script.messages()) text += "\n  message: " + message.first;
  return text.empty() ? "\n  no message" : text;
}

// The sounds each case runs on: the mono fixture, the stereo fixture with
// both channels chosen, and with only the right one.
struct Variant {
  const char* name;
  uint32_t channels;
  int32_t channel;
};
constexpr Variant kVariants[] = {
    {"Mono", 1, tsyfx::kChannelLeft},
    {"Stereo", 2, tsyfx::kChannelBoth},
    {"StereoRight", 2, tsyfx::kChannelRight},
};

using Param = std::pair<size_t, size_t>;  // case index, variant index

class ProtocolSweep : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override {
    const SweepCase& c = Case();
    command_ = tsysweep::SweepModule().Find(c.slug);
    ASSERT_NE(command_, nullptr) << c.slug;
    document_ = Fixture();
    ASSERT_NE(document_, nullptr);
    before_ = tsysweep::Snapshot(*document_);
  }

  void TearDown() override {
    tsyhost::FailAllocationAt(0);
    tsyhost::FailTempSpaceAt(0);
    tsyhost::FailUndoDataAt(0);
  }

  const SweepCase& Case() const { return Cases()[GetParam().first]; }
  std::string Name() const { return std::string(Case().label) + " " + kVariants[GetParam().second].name; }
  std::unique_ptr<tsyhost::Document> Fixture() const {
    const Variant& variant = kVariants[GetParam().second];
    std::unique_ptr<tsyhost::Document> document = tsysweep::MakeFixture(variant.channels);
    if (document != nullptr) document->SetChannelSelect(variant.channel);
    return document;
  }
  void Count(const char* kind) { ++Figures()[Name()][kind]; }

  // Runs the case's command once on the document; the host's answers and
  // the messages are in script. Checks that every global memory block the
  // run took was given back.
  tsyfx::EffectCall Run(const std::string& what) {
    tsyhost::PresetRequest request;
    request.preset = Case().preset;
    request.sets = Case().sets;
    const size_t blocksBefore = tsyhost::LiveGlobalBlocks();
    const tsyfx::EffectCall call = tsyfx::CallEffect(*command_, *document_, request);
    EXPECT_EQ(tsyhost::LiveGlobalBlocks(), blocksBefore) << what << ": global memory blocks left behind";
    EXPECT_TRUE(call.outcome.error.empty()) << what << ": " << call.outcome.error;
    Count("runs");
    return call;
  }

  // Undoes the run's entries, as tsyfx does after a failed or cancelled run.
  void UndoRun(const tsyfx::EffectCall& call, const std::string& what) {
    for (size_t i = 0; i < call.undoEntries; ++i) {
      std::string error;
      ASSERT_TRUE(document_->Undo(&error)) << what << ": " << error;
    }
  }

  void ExpectIntact(const std::string& what) { ExpectOutput(before_, what); }

  void ExpectOutput(const tsysweep::SoundState& expected, const std::string& what) {
    const std::string difference = tsysweep::Difference(expected, tsysweep::Snapshot(*document_));
    EXPECT_TRUE(difference.empty()) << what << ": " << difference;
  }

  // Runs the case with the n-th point of one kind failing, for n = 1, 2, ...
  // until a run no longer reaches the n-th point; check sees each run that
  // reached it.
  template <typename Check>
  void EachFaultPoint(const char* kind, void (*arm)(uint32_t), uint32_t (*counted)(), Check check) {
    for (uint32_t n = 1; n <= kMostPoints; ++n) {
      const std::string what = std::string(kind) + " " + std::to_string(n) + " fails";
      tsysweep::HostScript script;
      arm(n);
      const tsyfx::EffectCall call = Run(what);
      const bool reached = counted() >= n;
      arm(0);
      if (!reached) {
        UndoRun(call, what);
        return;
      }
      Count(kind);
      check(call, script, what);
      if (HasFatalFailure()) return;
    }
    ADD_FAILURE() << kind << ": more than " << kMostPoints << " points; the run seems stuck";
  }

  // The output of a plain run, then the sound put back.
  tsysweep::SoundState PlainOutput() {
    tsysweep::HostScript script;
    const tsyfx::EffectCall call = Run("plain run");
    EXPECT_EQ(call.result, 0) << "plain run" << MessagesText(script);
    tsysweep::SoundState output = tsysweep::Snapshot(*document_);
    UndoRun(call, "plain run");
    return output;
  }

  const tsyfx::Command* command_ = nullptr;
  std::unique_ptr<tsyhost::Document> document_;
  tsysweep::SoundState before_;
};

TEST_P(ProtocolSweep, UndoAfterSuccessRestoresTheSound) {
  tsysweep::HostScript script;
  const tsyfx::EffectCall call = Run("run");
  ASSERT_EQ(call.result, 0) << MessagesText(script);
  EXPECT_FALSE(call.cancelled);
  EXPECT_FALSE(Shown(script, kLowMemory) || Shown(script, kNoTempSpace) || Shown(script, kTempShrink))
      << MessagesText(script);
  const std::string changed = tsysweep::Difference(before_, tsysweep::Snapshot(*document_));
  if (!changed.empty()) {
    EXPECT_GT(call.undoEntries, 0u) << "the sound changed without an undo entry: " << changed;
  }
  UndoRun(call, "undo");
  ExpectIntact("after undo");
}

TEST_P(ProtocolSweep, CancelAtProgressPointsRestoresTheSound) {
  // From the point on every update answers "cancelled" (the user keeps
  // pressing), or only that one does (one progress bar cancelled).
  for (const bool once : {false, true}) {
    uint32_t reached = 0;
    for (uint32_t a = 1, b = 2; a <= kMostPoints; std::swap(a, b), b += a) {
      const std::string what = std::string(once ? "one cancel" : "cancel") + " at update " + std::to_string(a);
      tsysweep::HostScript script;
      if (once) {
        tsyhost::CancelOnceAtUpdate(a);
      } else {
        tsyhost::CancelAfterUpdates(a);
      }
      const tsyfx::EffectCall call = Run(what);
      const bool cancelled = tsyhost::ProgressCancelled();
      tsyhost::CancelAfterUpdates(0);
      tsyhost::CancelOnceAtUpdate(0);
      tsyhost::ClearCancel();
      if (!cancelled) {
        EXPECT_EQ(call.result, 0) << what << ": not reached, yet the run failed" << MessagesText(script);
        UndoRun(call, what);
        break;
      }
      ++reached;
      Count("cancel");
      EXPECT_TRUE(call.cancelled) << what;
      EXPECT_FALSE(Shown(script, kLowMemory) || Shown(script, kNoTempSpace) || Shown(script, kTempShrink))
          << what << ": a cancel reported as a fault" << MessagesText(script);
      UndoRun(call, what);
      ExpectIntact(what);
      if (HasFatalFailure()) return;
    }
    // Every command shows progress on the fixture.
    EXPECT_GT(reached, 0u) << "no progress update to cancel at";
  }
}

TEST_P(ProtocolSweep, CancelledDialogAnswersMinusOneAndChangesNothing) {
  tsysweep::HostScript script;
  document_->sound()->resultFlags = kUntouchedFlags;
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::Cancel;
  const tsyfx::EffectCall call = tsyfx::CallEffect(*command_, *document_, request);
  if (!call.outcome.opened) {
    // A command without parameters opens no dialog and just runs.
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(call.undoEntries, 0u);
  } else {
    EXPECT_EQ(call.result, -1);
    EXPECT_EQ(call.undoEntries, 0u);
    EXPECT_EQ(document_->sound()->resultFlags, kUntouchedFlags);
    EXPECT_TRUE(script.messages().empty()) << MessagesText(script);
  }
  ExpectIntact("cancelled dialog");
}

TEST_P(ProtocolSweep, DeclinedUndoAnswersMinus21AndLeavesTheSound) {
  size_t undoEntries = 0;
  {
    tsysweep::HostScript script;
    const tsyfx::EffectCall call = Run("plain run");
    undoEntries = call.undoEntries;
    UndoRun(call, "plain run");
  }
  tsysweep::HostScript script;
  document_->SetUndoAnswers(2, 2);
  const size_t undoBefore = document_->UndoCount();
  document_->sound()->resultFlags = kUntouchedFlags;
  const tsyfx::EffectCall call = Run("declined undo");
  document_->SetUndoAnswers(0, 2);
  EXPECT_EQ(document_->UndoCount(), undoBefore);
  ExpectIntact("declined undo");
  if (undoEntries == 0) {
    // A report or a search keeps no undo data and asks nothing.
    EXPECT_EQ(call.result, 0);
  } else {
    EXPECT_EQ(call.result, kResultUndoCancelled) << MessagesText(script);
    EXPECT_EQ(document_->sound()->resultFlags, kUntouchedFlags) << "-21 leaves the result flags alone";
  }
}

TEST_P(ProtocolSweep, AllocationFailureAtEachPointIsReportedAndHarmless) {
  const tsysweep::SoundState plain = PlainOutput();
  if (HasFailure()) return;
  EachFaultPoint("allocation", tsyhost::FailAllocationAt, tsyhost::AllocationsCounted,
                 [&](const tsyfx::EffectCall& call, const tsysweep::HostScript& script, const std::string& what) {
                   if (Shown(script, kLowMemory)) {
                     if (call.result == 0) Count("0 after fault");
                     UndoRun(call, what);
                     ExpectIntact(what);
                     return;
                   }
                   // No message: only a fallback that gives the same output will do.
                   EXPECT_EQ(call.result, 0)
                       << what << ": a failure without the low-memory message" << MessagesText(script);
                   ExpectOutput(plain, what + ": no message, but the output differs");
                   UndoRun(call, what);
                   ExpectIntact(what + ", undone");
                 });
}

TEST_P(ProtocolSweep, TempSpaceFailureAtEachInsertAndCutIsReported) {
  EachFaultPoint("temp space", tsyhost::FailTempSpaceAt, tsyhost::TempSpaceRequestsCounted,
                 [&](const tsyfx::EffectCall& call, const tsysweep::HostScript& script, const std::string& what) {
                   EXPECT_TRUE(Shown(script, kNoTempSpace) || Shown(script, kTempShrink))
                       << what << ": no temp-space message (result " << call.result << ")" << MessagesText(script);
                   if (call.result == 0) Count("0 after fault");
                   UndoRun(call, what);
                   ExpectIntact(what);
                 });
}

TEST_P(ProtocolSweep, UndoDataFailureAtEachWriteStopsCleanly) {
  const tsysweep::SoundState plain = PlainOutput();
  if (HasFailure()) return;
  EachFaultPoint("undo data", tsyhost::FailUndoDataAt, tsyhost::UndoDataWritesCounted,
                 [&](const tsyfx::EffectCall& call, const tsysweep::HostScript& script, const std::string& what) {
                   if (call.result == kResultUndoCancelled) {
                     EXPECT_EQ(call.undoEntries, 0u) << what;
                     ExpectIntact(what);
                     return;
                   }
                   EXPECT_EQ(call.result, 0) << what << MessagesText(script);
                   ExpectOutput(plain, what + ": the run went on, but its output differs");
                   // The undo data that was kept is usable; without any, a new fixture.
                   if (call.undoEntries > 0) {
                     UndoRun(call, what);
                     ExpectIntact(what + ", undone");
                   } else {
                     document_ = Fixture();
                     ASSERT_NE(document_, nullptr);
                   }
                 });
}

std::vector<Param> AllParams() {
  std::vector<Param> params;
  for (size_t i = 0; i < Cases().size(); ++i) {
    for (size_t v = 0; v < std::size(kVariants); ++v) params.emplace_back(i, v);
  }
  return params;
}

INSTANTIATE_TEST_SUITE_P(EffectTable, ProtocolSweep, ::testing::ValuesIn(AllParams()),
                         [](const ::testing::TestParamInfo<Param>& info) {
                           return std::string(Cases()[info.param.first].label) + kVariants[info.param.second].name;
                         });

}  // namespace
