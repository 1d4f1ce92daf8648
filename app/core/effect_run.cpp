/*
 * Runs one command on a Document and turns what the module did into an outcome or an Error, and
 * also decodes parameter blocks into readable fields. ApplySelection prepares the sound record,
 * CallEffect makes the raw call and gathers its traces, and RunEffect and AskDialog judge those
 * traces in their own ways. CaptureParameters and ListPresets go through AskDialog, which undoes
 * whatever the call added to the undo log. The preset request, beep count, resource reports and
 * outcome live in the host session, not in the arguments, so each call must set or sample them
 * before the entry runs and read them after it. DescribeBlock relies on LayoutOf to find each
 * field in the block.
 */
#include "app/core/effect_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "app/core/error.h"
#include "app/core/units.h"

namespace tsyfx {
namespace {

constexpr int32_t kResultUndoCancelled = -21;
// This result counts as a cancel in CallEffect, whereas the undo-step result above goes through
// FailureText and ends as kFailed.
constexpr int32_t kResultInsertCutCancelled = -20;
constexpr int32_t kResultNothingFound = 101;

std::string Frames(uint32_t n) { return std::to_string(n) + (n == 1 ? " frame" : " frames"); }

std::string FailureText(const Command& command, int32_t result, bool beeped) {
  const std::string code = " (result " + std::to_string(result) + ")";
  // The result -1 alone is not enough to blame the parameters; without a beep it falls through to
  // the general failure text.
  if (beeped && result == -1) return command.slug + ": the command rejected its parameters" + code;
  switch (result) {
    case kResultUndoCancelled:
      return command.slug + ": stopped at the undo step; nothing was changed" + code;
    case kResultNothingFound:
      return command.slug + ": nothing found" + code;
    default:
      return command.slug + ": the command failed" + code;
  }
}

// A dialog request that failed over a file (the preset store, the graph's
// picture) is a file error; anything else is a bad command line.
ExitStatus DialogErrorStatus(const tsyhost::PresetOutcome& outcome) {
  return outcome.fileError ? ExitStatus::kFile : ExitStatus::kUsage;
}

// Runs the command with a request that never lets it process (capture or
// list) and checks that its dialog was really opened.
tsyhost::PresetOutcome AskDialog(const Command& command, tsyhost::Document& document,
                                 const tsyhost::PresetRequest& request) {
  EffectCall call = CallEffect(command, document, request);
  // The undo comes before the checks below, so the document is put back even when one of them
  // throws.
  UndoEntries(document, call.undoEntries);
  // Once a dialog has opened without an error text, a non-zero result is accepted, since the
  // request stops the command before it processes; the result only matters when no dialog opened.
  if (!call.outcome.error.empty())
    throw Error(DialogErrorStatus(call.outcome), command.slug + ": " + call.outcome.error);
  // A command without parameters opens no dialog and runs to the end.
  if (!call.outcome.opened && call.result != 0)
    throw Error(ExitStatus::kFailed, FailureText(command, call.result, call.beeped));
  return call.outcome;
}

}  // namespace

// Range and cursor are both checked before the document is touched, so a bad one leaves the old
// selection in place. The empty sound is refused first because length - 1 in the message below
// would wrap around at 0.
void ApplySelection(tsyhost::Document& document, const Selection& selection) {
  const uint32_t length = document.length();
  if (length == 0) throw Error(ExitStatus::kFile, "the sound has no frames");
  if (selection.range) {
    const auto [first, last] = *selection.range;
    if (first > last) {
      throw Error(ExitStatus::kUsage, "--select " + std::to_string(first) + ":" + std::to_string(last) +
                                          ": the first frame is after the last");
    }
    // The range is inclusive, so a sound of 10 frames accepts 0:9 and refuses 0:10, while the
    // cursor check below accepts 10.
    if (last >= length) {
      throw Error(ExitStatus::kUsage, "--select " + std::to_string(first) + ":" + std::to_string(last) +
                                          ": the sound has only " + Frames(length) +
                                          " (0:" + std::to_string(length - 1) + ")");
    }
  }
  // The cursor may stand after the last frame, at the sound's length.
  if (selection.cursor && *selection.cursor > length) {
    throw Error(ExitStatus::kUsage, "--cursor " + std::to_string(*selection.cursor) + ": the sound has only " +
                                        Frames(length) + " (cursor 0 to " + std::to_string(length) + ")");
  }

  if (selection.range) {
    document.Select(selection.range->first, selection.range->second);
    SoundData* sound = document.sound();
    // Written after Select so that a cursor given with a range replaces the default, the first
    // selected frame; the mark stays at the range's last frame.
    sound->cursorPos = selection.cursor.value_or(selection.range->first);
    sound->cursorMark = selection.range->second;
  } else if (selection.cursor) {
    document.SetCursorOnly(*selection.cursor);
  } else {
    document.SelectAll();
  }

  int32_t channel = selection.channel.value_or(kChannelBoth);
  // On a mono sound "both" and "left" both become left; only an explicit right is refused.
  if (document.channels() == 1) {
    if (channel == kChannelRight) throw Error(ExitStatus::kUsage, "--channel right: the sound is mono");
    channel = kChannelLeft;
  }
  document.SetChannelSelect(channel);
}

EffectCall CallEffect(const Command& command, tsyhost::Document& document, const tsyhost::PresetRequest& request) {
  EffectCall call;
  // The undo and beep counts are running totals, so they are sampled here and compared after the
  // call to single out what this command did.
  const size_t undoBefore = document.UndoCount();
  const uint32_t beepsBefore = tsyhost::BeepCount();
  tsyhost::SetPresetRequest(request);
  // Clearing the reports keeps a shortage reported by an earlier call from being charged to this
  // one.
  tsyhost::ClearResourceReports();
  call.result = command.entry->entry(document.sound());
  call.beeped = tsyhost::BeepCount() != beepsBefore;
  call.reports = tsyhost::ResourceReportsShown();
  call.outcome = tsyhost::LastPresetOutcome();
  // A cancel can show up in three ways, and any one of them is enough, whatever the result says.
  call.cancelled =
      tsyhost::CancelRequested() || tsyhost::ProgressCancelled() || call.result == kResultInsertCutCancelled;
  const size_t undoAfter = document.UndoCount();
  // The counts are unsigned, so a log that shrank must give 0 and not a huge difference that
  // UndoEntries would then try to undo.
  call.undoEntries = undoAfter > undoBefore ? undoAfter - undoBefore : 0;
  return call;
}

// Stops at the first entry that fails; the entries undone before it stay undone.
void UndoEntries(tsyhost::Document& document, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    std::string error;
    if (!document.Undo(&error)) throw Error(ExitStatus::kFailed, "cannot undo the command: " + error);
  }
}

// The order of the checks decides which message the user sees: a dialog error comes first, then a
// shortage, then a cancel, then the plain result. The shortage and cancel checks must stay ahead
// of the result check, because either can come with a result of 0 and would otherwise pass as
// success.
EffectCall RunEffect(const Command& command, tsyhost::Document& document, const tsyhost::PresetRequest& request) {
  EffectCall call = CallEffect(command, document, request);
  if (!call.outcome.error.empty()) {
    throw Error(DialogErrorStatus(call.outcome), command.slug + ": " + call.outcome.error);
  }
  // The module has said what ran out; some paths still answer 0 after it.
  if (call.reports.tempSpace || call.reports.lowMemory) {
    throw Error(ExitStatus::kFailed, command.slug + ": stopped for lack of " +
                                         (call.reports.tempSpace ? "temporary disk space" : "memory") +
                                         "; nothing was written (result " + std::to_string(call.result) + ")");
  }
  if (call.cancelled) {
    throw Error(ExitStatus::kCancelled, command.slug + ": cancelled; nothing was written");
  }
  if (call.result == kResultNothingFound) {
    // A search that found nothing has said so in its own message.
    throw Error(ExitStatus::kNothingFound, "");
  }
  if (call.result != 0) {
    throw Error(ExitStatus::kFailed, FailureText(command, call.result, call.beeped));
  }
  // Whether the command opens a dialog is known only after the call, so this is reached once it
  // has already run with result 0. Accepting it would silently ignore the preset or field values
  // the user gave.
  if (!call.outcome.opened && (!request.preset.empty() || !request.sets.empty())) {
    throw Error(ExitStatus::kUsage, command.slug + ": the command has no parameters; --preset and --set do not apply");
  }
  return call;
}

namespace {

// A double as a member of a struct: 4-byte aligned on i386 System V, 8 on
// the 32-bit Windows and the 64-bit targets.
struct DoubleMember {
  double value;
};

// Rounds up to a multiple of align, which must not be 0: (20, 8) gives 27 / 8 * 8 = 24, and 24
// stays 24.
size_t RoundUp(size_t at, size_t align) { return (at + align - 1) / align * align; }

// Takes the text before the first dot, so "left.gain" gives "left". A null name or one without a
// dot gives an empty string, which LayoutOf reads as "in no group".
std::string GroupOf(const char* name) {
  const char* dot = name != nullptr ? std::strchr(name, '.') : nullptr;
  return dot != nullptr ? std::string(name, static_cast<size_t>(dot - name)) : std::string();
}

// Bytes and alignment of one field.
std::pair<size_t, size_t> SizeAndAlign(const rsrc::FieldInfo& field) {
  switch (field.kind) {
    case rsrc::FieldKind::Array:
      return {4 * size_t{field.count}, 4};
    case rsrc::FieldKind::Points:
      // One word for the number of points in use, then room for count x,y pairs whether used or
      // not: a count of 3 takes 4 * (1 + 6) = 28 bytes.
      return {4 * (1 + 2 * size_t{field.count}), 4};
    case rsrc::FieldKind::Double:
      return {sizeof(double), alignof(DoubleMember)};
    case rsrc::FieldKind::Pointer:
      return {sizeof(void*), alignof(void*)};
    default:
      return {4, 4};
  }
}

}  // namespace

RecordLayout LayoutOf(const rsrc::FieldTable& table) {
  RecordLayout layout;
  size_t at = 0, largest = 4, groupAlign = 1;
  std::string group;
  for (uint32_t i = 0; i < table.fieldCount; ++i) {
    const std::string name = GroupOf(table.fields[i].name);
    // Leaving a group for an ungrouped field also counts as a change, so the group's tail padding
    // is added there too.
    if (name != group) {
      at = RoundUp(at, groupAlign);  // the padding that ends the last group
      groupAlign = 1;
      // Looks ahead over the whole run, because the group's start must already be aligned for its
      // widest field, which may not be its first. An ungrouped field skips the loop and keeps an
      // alignment of 1.
      for (uint32_t j = i; !name.empty() && j < table.fieldCount && GroupOf(table.fields[j].name) == name; ++j) {
        groupAlign = std::max(groupAlign, SizeAndAlign(table.fields[j]).second);
      }
      at = RoundUp(at, groupAlign);
      group = name;
    }
    const auto [size, align] = SizeAndAlign(table.fields[i]);
    at = RoundUp(at, align);
    layout.offsets.push_back(at);
    at += size;
    largest = std::max(largest, align);
  }
  // The last group has no following field to close it, so its padding is added here before that of
  // the whole record.
  layout.size = RoundUp(RoundUp(at, groupAlign), largest);
  return layout;
}

// If the block is shorter than the table expects, the fields completed so far are returned and the
// one that ran out is dropped, so callers cannot count on one entry per table row.
std::vector<FieldValue> DescribeBlock(HINSTANCE instance, uint32_t dialogId, const std::vector<uint32_t>& block) {
  std::vector<FieldValue> fields;
  const rsrc::FieldTable* table = tsyhost::FindFieldTable(instance, dialogId);
  if (!table) {
    for (size_t i = 0; i < block.size(); ++i) {
      fields.push_back({"word" + std::to_string(i), std::to_string(static_cast<int32_t>(block[i])), "", ""});
    }
    return fields;
  }
  size_t word = 0;
  // Reads the word at the cursor and advances, or returns false at the end of the block, which
  // makes the cases below return early.
  auto next = [&](uint32_t* value) {
    if (word >= block.size()) return false;
    *value = block[word++];
    return true;
  };
  const RecordLayout layout = LayoutOf(*table);
  for (uint32_t i = 0; i < table->fieldCount; ++i) {
    const rsrc::FieldInfo& info = table->fields[i];
    // Offsets are in bytes and the block is in words; the division is exact because no field is
    // aligned to less than 4. Setting the cursor afresh for each field skips padding and pointers.
    word = layout.offsets[i] / 4;
    FieldValue field{info.name ? info.name : "", "", info.unit ? info.unit : "", FieldNote(info)};
    uint32_t value = 0;
    switch (info.kind) {
      case rsrc::FieldKind::Signed:
        if (!next(&value)) return fields;
        field.value = std::to_string(static_cast<int32_t>(value));
        break;
      case rsrc::FieldKind::Unsigned:
        if (!next(&value)) return fields;
        field.value = std::to_string(value);
        break;
      case rsrc::FieldKind::Array:
        for (uint32_t k = 0; k < info.count; ++k) {
          if (!next(&value)) return fields;
          if (k) field.value += ',';
          field.value += std::to_string(static_cast<int32_t>(value));
        }
        break;
      case rsrc::FieldKind::Points: {
        uint32_t points = 0;
        if (!next(&points)) return fields;
        for (uint32_t k = 0; k < info.count; ++k) {
          uint32_t x = 0, y = 0;
          if (!next(&x) || !next(&y)) return fields;
          // Unused pairs are read but not shown. The loop bound is the table's count, so a stored
          // number of points larger than that cannot run past the field.
          if (k >= points) continue;
          if (k) field.value += ',';
          field.value += std::to_string(static_cast<int32_t>(x)) + ":" + std::to_string(static_cast<int32_t>(y));
        }
        break;
      }
      case rsrc::FieldKind::Double: {
        // A double spans two words of the block. It is copied with memcpy because a vector of
        // uint32_t guarantees only 4-byte alignment and may not be read through a double pointer.
        if (word + 2 > block.size()) return fields;
        double number;
        std::memcpy(&number, &block[word], sizeof number);
        word += 2;
        char text[32];
        std::snprintf(text, sizeof text, "%.10g", number);
        field.value = text;
        break;
      }
      case rsrc::FieldKind::Pointer:
        // Continues the outer loop, so the push_back below is skipped and the field does not
        // appear at all.
        continue;  // not a value a user sees or sets
    }
    fields.push_back(std::move(field));
  }
  return fields;
}

tsyhost::PresetOutcome CaptureParameters(const Command& command, tsyhost::Document& document, const std::string& preset,
                                         const std::vector<std::pair<std::string, std::string>>& sets,
                                         const std::string& graphPath, const std::string& dialogPath) {
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::Capture;
  request.preset = preset;
  request.sets = sets;
  request.graphPath = graphPath;
  request.dialogPath = dialogPath;
  return AskDialog(command, document, request);
}

tsyhost::PresetOutcome ListPresets(const Command& command, tsyhost::Document& document) {
  tsyhost::PresetRequest request;
  request.action = tsyhost::PresetRequest::Action::ListPresets;
  return AskDialog(command, document, request);
}

}  // namespace tsyfx
