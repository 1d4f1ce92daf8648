/*
 * Loads the effect module, talks to it through its single message entry and builds the command
 * list from its effect table. Load sends the messages in a fixed order: initialise, fetch the
 * descriptor, set up the menu; the destructor sends the matching tear-down before freeing the
 * module. Commands keep pointers into the module's own table, so they must not be used after the
 * Module is gone.
 */
#include "app/core/module.h"

#include <cctype>
#include <cstring>

#include "app/core/error.h"

namespace tsyfx {
namespace {

constexpr uint32_t kMessageInit = 3;
constexpr uint32_t kMessageDescriptor = 100;
constexpr uint32_t kMessageMenuSetUp = 4;
constexpr uint32_t kMessageMenuTearDown = 5;

struct SubmenuName {
  const char* text;
  const char* subtext;
  const char* slug;
};

constexpr SubmenuName kSubmenuNames[] = {
    {"Dynamics", "Graphic...", "graphic-dynamics"},
    {"Dynamics", "Multi-Band...", "multi-band-dynamics"},
    {"Delay/Echo", "Multi-Tap...", "multi-tap-delay"},
    {"Pitch", "Shift...", "pitch-shift"},
    {"Pitch", "Bend...", "pitch-bend"},
};

// "Delay/Echo..." becomes "delay-echo". The trailing dots go first, and the cast to unsigned char
// is needed because tolower is undefined for negative char values.
std::string SlugOf(std::string_view text) {
  if (text.size() >= 3 && text.substr(text.size() - 3) == "...") text.remove_suffix(3);
  std::string slug;
  for (const char c : text) {
    if (c == '/' || c == ' ') {
      slug += '-';
    } else if (c != '&') {  // a menu accelerator mark is not part of the name
      slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return slug;
}

}  // namespace

std::string SlugForRow(const char* text, const char* subtext) {
  const std::string_view t = text ? text : "";
  if (!subtext) return SlugOf(t);
  // The table is matched on the exact menu texts, dots included. A pair it does not hold, such as
  // "Pitch" and "Wobble...", falls through to "pitch-wobble".
  for (const auto& row : kSubmenuNames) {
    if (t == row.text && std::strcmp(subtext, row.subtext) == 0) return row.slug;
  }
  return SlugOf(t) + "-" + SlugOf(subtext);
}

std::unique_ptr<Module> Module::Load(const std::string& path) {
  // The Module owns the handle from the start, so each throw below runs the destructor and with it
  // FreeModule.
  std::unique_ptr<Module> module(new Module);
  std::string error;
  if (!tsyhost::LoadModule(path, &module->module_, &error)) {
    throw Error(ExitStatus::kFile, "cannot load the module " + path + ": " + error);
  }
  module->module_.entry(kMessageInit, 0, 0, 0);
  const auto* descriptor =
      reinterpret_cast<const PlugInDescriptor*>(module->module_.entry(kMessageDescriptor, 0, 0, 0));
  if (!descriptor || !descriptor->effects) {
    throw Error(ExitStatus::kFailed, "the module " + path + " gave no usable descriptor");
  }
  // Stored only once it is known to be usable, and before the menu set-up: the destructor takes a
  // non-null descriptor_ as the sign that a tear-down is due.
  module->descriptor_ = descriptor;
  // Menu set-up: the host's record whose second word is its main window.
  module->module_.entry(kMessageMenuSetUp, reinterpret_cast<uintptr_t>(tsyhost::HostMenuRecord()), 0, 0);
  for (uint32_t row = 0; row < descriptor->effectCount; ++row) {
    const EffectEntry& entry = descriptor->effects[row];
    Command command;
    command.slug = SlugForRow(entry.text, entry.subtext);
    command.row = row;
    command.entry = &entry;
    command.menuText = entry.text ? entry.text : "";
    if (entry.subtext) command.menuText += std::string(" > ") + entry.subtext;
    command.description = tsyhost::LoadModuleString(module->module_.instance, entry.description);
    module->commands_.push_back(std::move(command));
  }
  return module;
}

Module::~Module() {
  if (descriptor_ != nullptr) module_.entry(kMessageMenuTearDown, 0, 0, 0);
  tsyhost::FreeModule(&module_);
}

const Command* Module::Find(std::string_view slug) const {
  // If two rows had the same slug, the earlier one would win.
  for (const auto& command : commands_) {
    if (command.slug == slug) return &command;
  }
  return nullptr;
}

}  // namespace tsyfx
