// The loaded module as a host sees it: initialised with message 3, its
// descriptor from message 100, and one command per row of the effect
// table, named by a slug derived from the row's menu texts.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frame/records.h"
#include "host/session.h"

namespace tsyfx {

struct Command {
  std::string slug;  // "amplitude-modulation"
  uint32_t row = 0;  // index in the effect table
  const EffectEntry* entry = nullptr;
  std::string menuText;     // "Amplitude Modulation...", or "Dynamics > Graphic..." for submenu rows
  std::string description;  // from the module's string table
};

// The command-line name of a row: the menu text in lower case without
// "...", with '/' and ' ' turned into '-'. Submenu rows (text names the
// submenu, subtext the item) are named by a small table, as the two texts
// alone read badly ("pitch-shift" from "Pitch"/"Shift...", but
// "multi-tap-delay" from "Delay/Echo"/"Multi-Tap..."); an unknown submenu
// row is named "<text>-<subtext>".
std::string SlugForRow(const char* text, const char* subtext);

class Module {
 public:
  // Loads the module from path and reads its effect table. Throws Error
  // (kFile when it cannot be loaded, kFailed when it answers wrongly).
  static std::unique_ptr<Module> Load(const std::string& path);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const std::vector<Command>& commands() const { return commands_; }
  // The command with this slug, or null.
  const Command* Find(std::string_view slug) const;
  HINSTANCE instance() const { return module_.instance; }
  const PlugInDescriptor* descriptor() const { return descriptor_; }

 private:
  Module() = default;
  tsyhost::LoadedModule module_;
  const PlugInDescriptor* descriptor_ = nullptr;
  std::vector<Command> commands_;
};

}  // namespace tsyfx
