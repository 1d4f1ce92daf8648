// Running a command of the module on a Document as a host does: the
// selection and channel choice in the SoundData record, the preset dialog
// told what to do, the row's EffectProc called, and its result read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/core/module.h"
#include "host/document.h"
#include "host/session.h"

namespace tsyfx {

// Channel choices of SoundData::channelSelect.
constexpr int32_t kChannelLeft = 0;
constexpr int32_t kChannelRight = 1;
constexpr int32_t kChannelBoth = 2;

struct Selection {
  std::optional<std::pair<uint32_t, uint32_t>> range;  // inclusive frames; none: the whole sound
  std::optional<uint32_t> cursor;                      // none: the selection's first frame
  std::optional<int32_t> channel;                      // none: both (left on a mono sound)
};

// Sets the selection, cursor and channel choice of the sound. A cursor
// without a range leaves the host with only a cursor (cursorMark
// 0xFFFFFFFF, selStart..selEnd the whole sound). The cursor may stand at
// 0 to length (after the last frame). Throws Error (kUsage) for frames
// outside the sound or the right channel of a mono sound.
void ApplySelection(tsyhost::Document& document, const Selection& selection);

struct EffectCall {
  int32_t result = 0;
  bool cancelled = false;            // the user (or the test hook) cancelled a progress bar
  size_t undoEntries = 0;            // entries the command added to the undo log
  bool beeped = false;               // the module beeped: it rejected the parameter block
  tsyhost::ResourceReports reports;  // the module said that temp space or memory ran out
  tsyhost::PresetOutcome outcome;
};

// Calls the command's EffectProc after handing request to the preset dialog.
EffectCall CallEffect(const Command& command, tsyhost::Document& document, const tsyhost::PresetRequest& request);

// Undoes the latest count entries. Throws Error (kFailed) when one fails.
void UndoEntries(tsyhost::Document& document, size_t count);

// Runs the command and answers only when it succeeded. Otherwise the Error
// for the outcome is thrown and the sound is left as the command left it
// (tsyfx then writes nothing and drops it; it keeps no undo data): kUsage for an unknown preset or field or a bad value, kFailed when the
// module said that temp space or memory ran out (whatever it answered),
// kCancelled for a cancel, kFailed for any other non-zero result.
EffectCall RunEffect(const Command& command, tsyhost::Document& document, const tsyhost::PresetRequest& request);

// One field of a parameter block, as `params` shows it.
struct FieldValue {
  std::string name;
  std::string value;  // arrays as comma lists, point lists as "x:y,x:y"
  std::string unit;
  std::string help;
};

// The fields of block described by the module's field table of dialogId;
// without a table every word is shown as "word<n>".
std::vector<FieldValue> DescribeBlock(HINSTANCE instance, uint32_t dialogId, const std::vector<uint32_t>& block);

// Where the fields of a table lie in their record, in bytes, as the
// module's compiler lays it out (tsyfx is built for the same target): each
// field naturally aligned (a double as the target aligns one in a struct, a
// pointer at its size), and a run of fields named "group.field" a record of
// its own (left.*, right.*: an array of two records), aligned as its widest
// field and padded to that. size: the whole record, padded as well.
struct RecordLayout {
  std::vector<size_t> offsets;
  size_t size = 0;
};
RecordLayout LayoutOf(const rsrc::FieldTable& table);

// The parameter block after the dialog accepted the request's preset and
// field values, without running the command. A command without parameters
// opens no dialog (outcome.opened is false). Throws Error (kUsage for
// unknown names or bad values, kFailed when the command failed).
// With a graphPath the dialog's graph is saved there as a PNG file, with a
// dialogPath a picture of the whole dialog.
tsyhost::PresetOutcome CaptureParameters(const Command& command, tsyhost::Document& document, const std::string& preset,
                                         const std::vector<std::pair<std::string, std::string>>& sets,
                                         const std::string& graphPath = {}, const std::string& dialogPath = {});

// The built-in and user presets the dialog offers. Throws as CaptureParameters.
tsyhost::PresetOutcome ListPresets(const Command& command, tsyhost::Document& document);

}  // namespace tsyfx
