/*
 * Builds sounds, scripts the host and checks results for the module tests. The script is state
 * that the whole host shares: the preset request, cancel hooks, locale, question policy and
 * message sink. A helper sets its part, calls the command and then reads the outcome or the
 * document. RunCommand leaves its request in place, so a test that must not pass it on holds a
 * ClearedHooks. The scoped classes undo their settings in their destructors, also when a test
 * returns early.
 */
#include "tests/support/module_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tsytest {

std::unique_ptr<tsyhost::Document> MakeDocument(const std::vector<int16_t>& interleaved, uint32_t channels,
                                                uint32_t sampleRate) {
  tsyhost::DocumentFormat format;
  format.sampleRate = sampleRate;
  format.channels = channels;
  std::string error;
  std::unique_ptr<tsyhost::Document> document = tsyhost::Document::Create(format, &error);
  // An ASSERT macro needs a function returning void, so the failure is recorded here and null
  // handed back for the caller to check.
  EXPECT_NE(document, nullptr) << error;
  if (document == nullptr) return nullptr;
  // The count is in frames: 6 interleaved samples on 2 channels are 3 frames, and an incomplete
  // last frame is dropped.
  EXPECT_TRUE(document->AppendFrames(interleaved.data(), static_cast<uint32_t>(interleaved.size() / channels), &error))
      << error;
  document->SelectAll();
  document->SetChannelSelect(channels == 2 ? 2 : 0);
  return document;
}

std::vector<int16_t> ReadAll(tsyhost::Document& document) {
  std::vector<int16_t> samples(static_cast<size_t>(document.length()) * document.channels());
  EXPECT_TRUE(document.ReadFrames(0, document.length(), samples.data()));
  return samples;
}

std::vector<int16_t> Constant(uint32_t frames, uint32_t channels, int16_t value) {
  return std::vector<int16_t>(static_cast<size_t>(frames) * channels, value);
}

std::vector<int16_t> Ramp(uint32_t frames, uint32_t channels, int32_t step) {
  std::vector<int16_t> samples(static_cast<size_t>(frames) * channels);
  for (size_t i = 0; i < samples.size(); ++i) {
    // The product is taken in 64 bits so that long sounds cannot overflow it. A step of zero or
    // more keeps the value within -32768 to 32767: with step 37, frame 0 gives -32768 and frame 1
    // gives -32731.
    const int32_t value = static_cast<int32_t>((static_cast<int64_t>(i / channels) * step) % 65536) - 32768;
    // The added 1 keeps the mirrored value in 16 bits: -32768 becomes 32767, where plain negation
    // would give 32768.
    samples[i] = static_cast<int16_t>(i % channels == 0 ? value : -(value + 1));
  }
  return samples;
}

int32_t RunCommand(EffectProcFn proc, tsyhost::Document& document, const tsyhost::PresetRequest& request) {
  tsyhost::SetPresetRequest(request);
  return proc(document.sound());
}

tsyhost::PresetRequest AcceptPreset(const std::string& preset) {
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::Accept;
  request.preset = preset;
  return request;
}

MemoryCanvas::MemoryCanvas(int width, int height) {
  HDC screen = GetDC(nullptr);
  dc_ = CreateCompatibleDC(screen);
  bitmap_ = CreateCompatibleBitmap(screen, width, height);
  ReleaseDC(nullptr, screen);
  // The DC's first bitmap is kept because the destructor must select it back.
  old_ = SelectObject(dc_, bitmap_);
}

MemoryCanvas::~MemoryCanvas() {
  // GDI does not delete a bitmap that is still selected into a DC, so this comes first.
  SelectObject(dc_, old_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

MessageCapture::MessageCapture(tsyhost::QuestionPolicy policy) {
  tsyhost::SetQuestionPolicy(policy);
  // The sink holds this object's address, so it must be removed before messages_ goes away.
  tsyhost::SetMessageSink([this](const std::string& text, uint32_t style) { messages_.emplace_back(text, style); });
}

MessageCapture::~MessageCapture() {
  tsyhost::SetMessageSink(nullptr);
  // Sets No rather than the earlier policy, so captures do not nest.
  tsyhost::SetQuestionPolicy(tsyhost::QuestionPolicy::No);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tsytest-XXXXXX").string();
  const char* made = mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  // mkdtemp has replaced the X's in pattern itself, which now holds the directory's real path.
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failure without throwing a filesystem error out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& contents) const {
  const std::string file = (std::filesystem::path(path_) / name).string();
  // Binary mode keeps line ends as given; the stream closes on return, so the caller finds the
  // file complete.
  std::ofstream out(file, std::ios::binary);
  out << contents;
  return file;
}

void ClearedHooks::Clear() {
  tsyhost::CancelAfterUpdates(0);
  tsyhost::CancelOnceAtUpdate(0);
  tsyhost::ClearCancel();
  tsyhost::SetPresetRequest(tsyhost::PresetRequest{});
}

void ExpectPresetsRoundTripTheDialog(EffectProcFn proc, tsyhost::Document& document, size_t presets,
                                     const std::function<std::vector<uint32_t>(size_t preset)>& expected) {
  const SavedLocale saved;
  const std::vector<int16_t> samples = ReadAll(document);
  for (const tsyhost::Locale& locale : {tsyhost::Locale{'.', ',', ';'}, tsyhost::Locale{',', '.', ';'}}) {
    tsyhost::SetLocale(locale);
    for (size_t i = 0; i < presets; ++i) {
      SCOPED_TRACE(std::string("preset ") + std::to_string(i) + " decimal " + locale.decimal);
      tsyhost::PresetRequest request;
      request.action = tsyhost::PresetRequest::Action::Capture;
      request.preset = std::to_string(i);
      EXPECT_EQ(RunCommand(proc, document, request), -1);
      const tsyhost::PresetOutcome& outcome = tsyhost::LastPresetOutcome();
      EXPECT_EQ(outcome.error, "");
      EXPECT_EQ(outcome.block, expected(i));
      // Compared with the samples from before the first run, since all presets and both locales
      // share one document.
      EXPECT_EQ(ReadAll(document), samples);
    }
  }
}

tsyhost::PresetOutcome ListPresets(EffectProcFn proc, tsyhost::Document& document) {
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::ListPresets;
  EXPECT_EQ(RunCommand(proc, document, request), -1);
  return tsyhost::LastPresetOutcome();
}

int32_t RunCancelledAfter(uint32_t updates, const std::function<int32_t()>& run) {
  tsyhost::CancelAfterUpdates(updates);
  const int32_t result = run();
  // Disarmed first, then the cancel already raised is cleared, so that the next run starts without
  // one.
  tsyhost::CancelAfterUpdates(0);
  tsyhost::ClearCancel();
  return result;
}

void ExpectDeclinedUndoChangesNothing(tsyhost::Document& document, const std::function<int32_t()>& run,
                                      int32_t handleAnswer) {
  const std::vector<int16_t> samples = ReadAll(document);
  const uint32_t length = document.length();
  const uint32_t rate = document.sampleRate();
  const uint32_t flags = document.sound()->resultFlags;
  const size_t undoEntries = document.UndoCount();
  document.SetUndoAnswers(2, handleAnswer);
  EXPECT_EQ(run(), -21);
  // Put back before the checks, which do not stop the function when they fail.
  document.SetUndoAnswers(0, 0);
  EXPECT_EQ(ReadAll(document), samples);
  EXPECT_EQ(document.length(), length);
  EXPECT_EQ(document.sampleRate(), rate);
  EXPECT_EQ(document.sound()->resultFlags, flags);
  EXPECT_EQ(document.UndoCount(), undoEntries);
}

}  // namespace tsytest
